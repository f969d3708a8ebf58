#pragma once

#include <QObject>
#include <QStringView>
#include <QTextOption>

class QPlainTextEdit;

namespace vorn {

// Keeps a text view's wrapping linear in its text. Qt's wrap at word boundaries looks for the
// end of the word before it breaks one wider than the line, once a visual line, so a run of
// text without a blank (a hex or base64 value) costs the square of its length to lay out:
// seconds for a few hundred kilobytes, on every change of that line. While the text holds a
// run longer than `longestWordWrappedRun`, the view wraps anywhere instead, which costs what
// the line costs; such a run is broken anywhere under either mode, so only the other words of
// that text may break inside. Any other text keeps the wrap its view asked for.
class UnbrokenRunWrap final : public QObject {
public:
    static constexpr int longestWordWrappedRun = 1000;

    // Follows `view`'s document from now on, taking the view's present word wrap as the one
    // it asks for. Lives as long as the view.
    explicit UnbrokenRunWrap(QPlainTextEdit *view);

    bool isWrappingAnywhere() const { return longRunLine_ >= 0; }

    // Whether `text` holds more than `longestWordWrappedRun` characters without a blank that
    // allows a line break there.
    static bool hasLongRun(QStringView text);

private:
    void textChanged(int from, int to);
    bool findLongRun(int from, int to);
    void apply();

    QPlainTextEdit *view_;
    // The wrap the view asks for; it applies whenever the text has no long run.
    const QTextOption::WrapMode wanted_;
    // A line found to hold a long run while the text has one. (Never a cursor: placing one
    // lays its line out.)
    int longRunLine_ = -1;
    bool reported_ = false;
};

} // namespace vorn
