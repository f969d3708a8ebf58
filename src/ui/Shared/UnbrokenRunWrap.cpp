#include "Shared/UnbrokenRunWrap.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <utility>

namespace vorn {

namespace {

bool breaksLine(QChar c)
{
    // No-break spaces join what they separate.
    return c.isSpace() && c != QChar(0x00A0) && c != QChar(0x2007) && c != QChar(0x202F);
}

// The wraps that look for a word's end before they break a line.
bool looksForWords(QTextOption::WrapMode mode)
{
    return mode == QTextOption::WordWrap || mode == QTextOption::WrapAtWordBoundaryOrAnywhere;
}

} // namespace

UnbrokenRunWrap::UnbrokenRunWrap(QPlainTextEdit *view) : QObject(view), view_(view), wanted_(view->wordWrapMode())
{
    QTextDocument *document = view->document();
    // Before the document lays the changed lines out again, so that a long run is never laid
    // out by the word wrap.
    connect(document, &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        if (removed == 0 && added == 0)
            return;
        reported_ = true;
        textChanged(position, position + added);
    });
    // A replacement made inside an outer edit block may end without a report of its range: the
    // whole text is read then, before it is next drawn.
    connect(document, &QTextDocument::contentsChanged, this, [this] {
        if (!std::exchange(reported_, false))
            textChanged(0, view_->document()->characterCount());
    });
    findLongRun(0, document->characterCount());
    apply();
}

bool UnbrokenRunWrap::hasLongRun(QStringView text)
{
    int run = 0;
    for (const QChar c : text) {
        run = breaksLine(c) ? 0 : run + 1;
        if (run > longestWordWrappedRun)
            return true;
    }
    return false;
}

bool UnbrokenRunWrap::findLongRun(int from, int to)
{
    QTextDocument *document = view_->document();
    for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() <= to; block = block.next())
        if (block.length() > longestWordWrappedRun && hasLongRun(block.text())) {
            longRunLine_ = block.blockNumber();
            return true;
        }
    return false;
}

void UnbrokenRunWrap::textChanged(int from, int to)
{
    const bool had = isWrappingAnywhere();
    // A run lies within one line: the changed lines tell whether one came, and the line last
    // found with one (lines above may have come or gone since) whether it is still there; only
    // then is the rest of the text read.
    QTextDocument *document = view_->document();
    if (!findLongRun(from, to) && had && !hasLongRun(document->findBlockByNumber(longRunLine_).text())
        && !findLongRun(0, document->characterCount()))
        longRunLine_ = -1;
    if (had != isWrappingAnywhere())
        apply();
}

void UnbrokenRunWrap::apply()
{
    const QTextOption::WrapMode mode = isWrappingAnywhere() && looksForWords(wanted_) ? QTextOption::WrapAnywhere : wanted_;
    if (view_->wordWrapMode() != mode)
        view_->setWordWrapMode(mode);
}

} // namespace vorn
