#include "Views/CreateConnection/MaskedURIField.h"

#include <QLineEdit>

#include <algorithm>

namespace vorn {

namespace {

constexpr char16_t bullet = u'\u2022';

} // namespace

MaskedURIField::MaskedURIField(QLineEdit *field) : QObject(field), field_(field)
{
    text_ = field_->text();
    shown_ = masked(text_);
    connect(field_, &QLineEdit::textEdited, this, &MaskedURIField::edited);
    show(field_->cursorPosition());
}

std::pair<qsizetype, qsizetype> MaskedURIField::passwordSpan(const QString &uri)
{
    // scheme://user:password@host…, the authority ending at the first "/", "?" or "#".
    const qsizetype separator = uri.indexOf(QStringLiteral("://"));
    if (separator <= 0)
        return {0, 0};
    const qsizetype start = separator + 3;
    qsizetype end = start;
    while (end < uri.size() && uri[end] != u'/' && uri[end] != u'?' && uri[end] != u'#')
        ++end;
    const qsizetype at = uri.lastIndexOf(u'@', end - 1);
    if (at < start)
        return {0, 0};
    const qsizetype colon = uri.indexOf(u':', start);
    if (colon < 0 || colon > at)
        return {0, 0};
    return {colon + 1, at - colon - 1};
}

QString MaskedURIField::masked(const QString &uri)
{
    const auto [start, length] = passwordSpan(uri);
    QString shown = uri;
    for (qsizetype i = start; i < start + length; ++i)
        shown[i] = QChar(bullet);
    return shown;
}

void MaskedURIField::setText(const QString &text)
{
    text_ = text;
    show(text.size());
}

void MaskedURIField::show(qsizetype cursor)
{
    shown_ = masked(text_);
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
    text_ = text_.left(prefix) + inserted + text_.mid(old.size() - suffix);
    show(cursor);
}

} // namespace vorn
