#pragma once

#include <QObject>
#include <QString>

#include <utility>

class QLineEdit;

namespace vorn {

// Keeps the password of a connection URI out of sight in a line edit: the field shows the URI
// with each character of the password as a bullet, while the text typed, pasted or deleted goes
// into the URI itself. A bullet stands for one character, so positions in the field are
// positions in the URI. Copying from the field copies the bullets.
class MaskedURIField final : public QObject {
    Q_OBJECT
public:
    explicit MaskedURIField(QLineEdit *field);

    QString text() const { return text_; }
    void setText(const QString &text);

    // Where the password of `uri` lies (start, length); length 0 when it has none.
    static std::pair<qsizetype, qsizetype> passwordSpan(const QString &uri);
    static QString masked(const QString &uri);

private:
    void edited(const QString &shown);
    void show(qsizetype cursor);

    QLineEdit *field_;
    QString text_;
    QString shown_;
};

} // namespace vorn
