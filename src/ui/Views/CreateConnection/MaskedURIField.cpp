#include "Views/CreateConnection/MaskedURIField.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace vorn {

namespace {

constexpr char16_t bullet = u'\u2022';

// The white space of a key-value string: ASCII only, as the server's own reader has it.
bool isSpace(QChar c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// The values of a key-value string's password keys (a key at the start or after a space):
// bare up to the next space, or single-quoted with backslash escapes up to the closing quote,
// or to the end when there is none. One pass over the text, so a value of any length is found.
void keyValuePasswordSpans(const QString &text, QList<std::pair<qsizetype, qsizetype>> &spans)
{
    static const QString key = QStringLiteral("password");
    const qsizetype size = text.size();
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(key, from, Qt::CaseInsensitive); at >= 0; at = text.indexOf(key, at + 1, Qt::CaseInsensitive)) {
        if (at != 0 && (at - 1 < from || !isSpace(text[at - 1])))
            continue;
        qsizetype i = at + key.size();
        while (i < size && isSpace(text[i]))
            ++i;
        if (i == size || text[i] != u'=')
            continue;
        ++i;
        while (i < size && isSpace(text[i]))
            ++i;
        const qsizetype start = i;
        if (i < size && text[i] == u'\'') {
            // An escape takes any character but a line feed; a line feed after a backslash ends
            // the value before the backslash.
            for (++i; i < size && text[i] != u'\'';) {
                if (text[i] != u'\\')
                    ++i;
                else if (i + 1 < size && text[i + 1] != u'\n')
                    i += 2;
                else
                    break;
            }
            if (i < size && text[i] == u'\'')
                ++i;
        } else {
            while (i < size && !isSpace(text[i]))
                ++i;
        }
        if (i > start)
            spans.append({start, i - start});
        from = i;
        at = std::max(at, i - 1);
    }
}

} // namespace

MaskedURIField::MaskedURIField(QLineEdit *field) : QObject(field), field_(field)
{
    text_ = field_->text();
    hidden_ = QList<bool>(text_.size(), false);
    hidePasswords();
    connect(field_, &QLineEdit::textEdited, this, &MaskedURIField::edited);
    field_->installEventFilter(this);
    show(field_->cursorPosition());
}

QList<std::pair<qsizetype, qsizetype>> MaskedURIField::passwordSpans(const QString &uri)
{
    QList<std::pair<qsizetype, qsizetype>> spans;
    const qsizetype separator = uri.indexOf(QStringLiteral("://"));
    if (separator <= 0) {
        keyValuePasswordSpans(uri, spans);
        return spans;
    }
    // scheme://user:password@host…, the authority ending at the first "/", "?" or "#".
    const qsizetype start = separator + 3;
    qsizetype end = start;
    while (end < uri.size() && uri[end] != u'/' && uri[end] != u'?' && uri[end] != u'#')
        ++end;
    const qsizetype at = uri.lastIndexOf(u'@', end - 1);
    if (at >= start) {
        const qsizetype colon = uri.indexOf(u':', start);
        if (colon >= 0 && colon < at - 1)
            spans.append({colon + 1, at - colon - 1});
    }
    // password=… items of the query, their names percent-decoded.
    const qsizetype question = uri.indexOf(u'?', end);
    if (question < 0)
        return spans;
    const qsizetype hash = uri.indexOf(u'#', question);
    const qsizetype queryEnd = hash < 0 ? uri.size() : hash;
    for (qsizetype item = question + 1; item <= queryEnd;) {
        qsizetype next = uri.indexOf(u'&', item);
        if (next < 0 || next > queryEnd)
            next = queryEnd;
        const qsizetype equals = uri.indexOf(u'=', item);
        if (equals >= 0 && equals < next && equals + 1 < next &&
            QUrl::fromPercentEncoding(uri.mid(item, equals - item).toUtf8()).compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            spans.append({equals + 1, next - equals - 1});
        item = next + 1;
    }
    return spans;
}

QString MaskedURIField::masked(const QString &uri)
{
    QString shown = uri;
    for (const auto &[start, length] : passwordSpans(uri))
        std::fill_n(shown.begin() + start, length, QChar(bullet));
    return shown;
}

void MaskedURIField::hidePasswords()
{
    for (const auto &[start, length] : passwordSpans(text_))
        std::fill_n(hidden_.begin() + start, length, true);
}

void MaskedURIField::setText(const QString &text)
{
    text_ = text;
    hidden_ = QList<bool>(text_.size(), false);
    hidePasswords();
    undo_.clear();
    redo_.clear();
    typingEnd_ = -1;
    show(text.size());
}

void MaskedURIField::show(qsizetype cursor)
{
    shown_ = text_;
    for (qsizetype i = 0; i < shown_.size(); ++i)
        if (hidden_[i])
            shown_[i] = QChar(bullet);
    if (field_->text() != shown_)
        field_->setText(shown_);
    field_->setCursorPosition(int(std::clamp<qsizetype>(cursor, 0, shown_.size())));
}

void MaskedURIField::edited(const QString &shown)
{
    // The change ends at the cursor: what follows it is the old text's end, unchanged. Bullets
    // are all alike, so only the cursor tells which of them a deletion took.
    const QString &old = shown_;
    const qsizetype cursor = field_->cursorPosition();
    qsizetype suffix = shown.size() - cursor;
    if (suffix < 0 || suffix > old.size() || !old.endsWith(QStringView(shown).mid(cursor))) {
        suffix = 0;
        while (suffix < old.size() && suffix < shown.size() && old[old.size() - 1 - suffix] == shown[shown.size() - 1 - suffix])
            ++suffix;
    }
    const qsizetype limit = std::min(shown.size() - suffix, old.size() - suffix);
    qsizetype prefix = 0;
    while (prefix < limit && old[prefix] == shown[prefix])
        ++prefix;
    const QString inserted = shown.mid(prefix, shown.size() - suffix - prefix);
    const qsizetype removed = old.size() - suffix - prefix;

    // Typing goes back in one step, as far as the last jump or deletion.
    const bool typed = removed == 0 && inserted.size() == 1;
    if (!(typed && typingEnd_ == prefix))
        undo_.append({text_, hidden_, prefix + removed});
    redo_.clear();
    typingEnd_ = typed ? prefix + 1 : -1;

    // What is typed inside hidden characters is hidden too.
    const bool within = prefix > 0 && hidden_[prefix - 1] && suffix > 0 && hidden_[old.size() - suffix];
    text_ = text_.left(prefix) + inserted + text_.mid(old.size() - suffix);
    hidden_ = hidden_.mid(0, prefix) + QList<bool>(inserted.size(), within) + hidden_.mid(old.size() - suffix);
    hidePasswords();
    show(cursor);
}

void MaskedURIField::restore(const State &state)
{
    text_ = state.text;
    hidden_ = state.hidden;
    typingEnd_ = -1;
    show(state.cursor);
}

void MaskedURIField::undo()
{
    if (undo_.isEmpty())
        return;
    redo_.append({text_, hidden_, field_->cursorPosition()});
    restore(undo_.takeLast());
}

void MaskedURIField::redo()
{
    if (redo_.isEmpty())
        return;
    undo_.append({text_, hidden_, field_->cursorPosition()});
    restore(redo_.takeLast());
}

void MaskedURIField::copy()
{
    if (!field_->hasSelectedText())
        return;
    const qsizetype start = field_->selectionStart();
    const qsizetype length = field_->selectedText().size();
    auto *data = new QMimeData;
    data->setText(text_.mid(start, length));
    // A copied password stays out of clipboard managers' history.
    if (std::any_of(hidden_.cbegin() + start, hidden_.cbegin() + start + length, [](bool hidden) { return hidden; }))
        data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    QApplication::clipboard()->setMimeData(data);
}

void MaskedURIField::cut()
{
    if (!field_->hasSelectedText() || field_->isReadOnly())
        return;
    copy();
    // An edit of the line edit's own, so it comes back through `edited`.
    field_->del();
}

bool MaskedURIField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != field_)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy)) {
            copy();
            return true;
        }
        if (key->matches(QKeySequence::Cut)) {
            cut();
            return true;
        }
        if (key->matches(QKeySequence::Undo)) {
            undo();
            return true;
        }
        if (key->matches(QKeySequence::Redo)) {
            redo();
            return true;
        }
        return false;
    }
    case QEvent::ContextMenu:
        showMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    case QEvent::MouseButtonRelease: {
        // A middle click pastes the selection, which holds the bullets of this field's own
        // selection when it was made here: pasted back they would replace the password.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        QClipboard *clipboard = QApplication::clipboard();
        return mouse->button() == Qt::MiddleButton && clipboard->supportsSelection() && clipboard->ownsSelection() &&
               clipboard->text(QClipboard::Selection).contains(QChar(bullet));
    }
    default:
        return false;
    }
}

void MaskedURIField::showMenu(const QPoint &globalPosition)
{
    // The line edit's own menu would copy bullets and undo into its own history.
    auto *menu = new QMenu(field_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto add = [menu](const QString &text, std::optional<QKeySequence::StandardKey> key, bool enabled, auto run) {
        QAction *action = menu->addAction(key ? text + u'\t' + QKeySequence(*key).toString(QKeySequence::NativeText) : text);
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, menu, run);
    };
    const bool editable = !field_->isReadOnly();
    const bool selected = field_->hasSelectedText();
    const QMimeData *clipboard = QApplication::clipboard()->mimeData();
    if (editable) {
        add(QLineEdit::tr("&Undo"), QKeySequence::Undo, !undo_.isEmpty(), [this] { undo(); });
        add(QLineEdit::tr("&Redo"), QKeySequence::Redo, !redo_.isEmpty(), [this] { redo(); });
        menu->addSeparator();
        add(QLineEdit::tr("Cu&t"), QKeySequence::Cut, selected, [this] { cut(); });
    }
    add(QLineEdit::tr("&Copy"), QKeySequence::Copy, selected, [this] { copy(); });
    if (editable) {
        add(QLineEdit::tr("&Paste"), QKeySequence::Paste, clipboard && clipboard->hasText(), [this] { field_->paste(); });
        add(QLineEdit::tr("Delete"), std::nullopt, selected, [this] { field_->del(); });
    }
    menu->addSeparator();
    add(QLineEdit::tr("Select All"), QKeySequence::SelectAll, !field_->text().isEmpty(), [this] { field_->selectAll(); });
    menu->popup(globalPosition);
}

} // namespace vorn
