#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <utility>

class QLineEdit;
class QPoint;

namespace vorn {

// Keeps the password of a connection URI out of sight in a line edit: the field shows the URI
// with each character of the password as a bullet, while the text typed, pasted or deleted goes
// into the URI itself. A bullet stands for one character, so positions in the field are
// positions in the URI. A character once hidden stays hidden while it is in the field, also when
// an edit leaves it outside any password. Copy and cut take the real text, marked as a secret
// for clipboard managers; undo and redo work on the real text too (the line edit's own history
// would hold bullets).
class MaskedURIField final : public QObject {
    Q_OBJECT
public:
    explicit MaskedURIField(QLineEdit *field);

    QString text() const { return text_; }
    // Replaces the text and forgets the undo history, as QLineEdit::setText does.
    void setText(const QString &text);

    // Where the passwords of `uri` lie (start, length), in order: the userinfo's, the values of
    // its query's "password" items, or those of a key-value string's "password" keys.
    static QList<std::pair<qsizetype, qsizetype>> passwordSpans(const QString &uri);
    static QString masked(const QString &uri);

    void copy();
    void cut();
    void undo();
    void redo();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct State {
        QString text;
        QList<bool> hidden;
        qsizetype cursor = 0;
    };

    // Marks every character of the passwords of `text_` hidden (what is hidden stays hidden).
    void hidePasswords();
    void edited(const QString &shown);
    void show(qsizetype cursor);
    void restore(const State &state);
    void showMenu(const QPoint &globalPosition);

    QLineEdit *field_;
    QString text_;
    // Per character of `text_`: shown as a bullet.
    QList<bool> hidden_;
    QString shown_;
    QList<State> undo_;
    QList<State> redo_;
    // Where the last edit, a typed character, ended; the next one there joins its undo step.
    qsizetype typingEnd_ = -1;
};

} // namespace vorn
