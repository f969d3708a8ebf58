/*
 * Wraps one workspace record, held in a variant, and derives the texts and keys of its menu entry.
 * The accessors unpack the variant and yield null for a kind the item doesn't hold, and title,
 * subtitle, identities and matching are built on them. Nothing is cached, so a renamed connection
 * or notebook shows its new name on the next call. The free functions at the end measure and
 * shorten text, which menuLabel uses to join both lines into one string.
 */
#include "Core/Windows/MenuBarWorkspaceItem.h"

#include "Database/UnicodeText.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Models/Notebook.h"

#include <QFontMetricsF>

namespace vorn {

namespace {

QString uuidText(const QUuid &id)
{
    // QUuid writes lower-case hex in braces; identities use bare upper-case text, so keys compared
    // with these must be spelled the same way.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// A menu line is one line: breaks and tabs (a tab starts the shortcut column) become spaces.
QString oneLine(QString text)
{
    // Replaces one character by one, so the length stays the same: "a\r\nb" becomes "a", two
    // spaces, "b".
    for (QChar &c : text) {
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return text;
}

} // namespace

MenuBarWorkspaceItem MenuBarWorkspaceItem::openConnection(std::shared_ptr<ConnectionInstance> instance)
{
    return MenuBarWorkspaceItem(Kind::openConnection, std::move(instance));
}

MenuBarWorkspaceItem MenuBarWorkspaceItem::recentConnection(std::shared_ptr<Connection> connection)
{
    return MenuBarWorkspaceItem(Kind::recentConnection, std::move(connection));
}

MenuBarWorkspaceItem MenuBarWorkspaceItem::notebook(std::shared_ptr<Notebook> notebook)
{
    return MenuBarWorkspaceItem(Kind::notebook, std::move(notebook));
}

std::shared_ptr<ConnectionInstance> MenuBarWorkspaceItem::instance() const
{
    const auto *held = std::get_if<std::shared_ptr<ConnectionInstance>>(&record_);
    return held ? *held : nullptr;
}

std::shared_ptr<Connection> MenuBarWorkspaceItem::connection() const
{
    // A recent item holds the saved connection itself, an open one reaches it through its live
    // instance. Notebooks and default-constructed items give null, so callers test the result.
    if (const auto *held = std::get_if<std::shared_ptr<Connection>>(&record_))
        return *held;
    if (auto live = instance())
        return live->connection();
    return nullptr;
}

std::shared_ptr<Notebook> MenuBarWorkspaceItem::notebookRecord() const
{
    const auto *held = std::get_if<std::shared_ptr<Notebook>>(&record_);
    return held ? *held : nullptr;
}

QString MenuBarWorkspaceItem::title() const
{
    if (auto record = notebookRecord())
        return record->title();
    if (auto saved = connection())
        return saved->name();
    return {};
}

QString MenuBarWorkspaceItem::subtitle() const
{
    if (auto record = notebookRecord())
        return QStringLiteral("Notebook \u00B7 ") + rawValue(record->status());
    if (auto saved = connection())
        return connectionSubtitle(*saved);
    return {};
}

QString MenuBarWorkspaceItem::openIdentity() const
{
    switch (kind_) {
    case Kind::openConnection:
        // An item without its record falls through to the empty string, which therefore identifies
        // nothing.
        if (auto live = instance())
            return QStringLiteral("oc-") + uuidText(live->id());
        break;
    case Kind::recentConnection:
        if (auto saved = connection())
            return QStringLiteral("rc-") + saved->keychainId();
        break;
    case Kind::notebook:
        if (auto record = notebookRecord())
            return QStringLiteral("n-") + uuidText(record->id());
        break;
    }
    return {};
}

std::optional<QString> MenuBarWorkspaceItem::connectionRecencyIdentity() const
{
    if (kind_ == Kind::notebook)
        return std::nullopt;
    // Goes through connection(), so an instance and the saved connection behind it give the same
    // key although their openIdentity values differ.
    if (auto saved = connection())
        return QStringLiteral("c-") + saved->keychainId();
    return std::nullopt;
}

bool MenuBarWorkspaceItem::matches(const std::optional<TabType> &tabType) const
{
    if (!tabType)
        return false;
    switch (kind_) {
    case Kind::openConnection: {
        auto live = instance();
        return live && *tabType == TabType::connection(live->id());
    }
    case Kind::notebook: {
        auto record = notebookRecord();
        return record && *tabType == TabType::notebook(record->id());
    }
    // A recent entry stands for a saved connection rather than a tab, so it matches no window.
    case Kind::recentConnection:
        return false;
    }
    return false;
}

QString MenuBarWorkspaceItem::connectionSubtitle(const Connection &connection)
{
    // Missing and empty host names are treated alike; the dereference below relies on this test
    // having found a non-empty value.
    if (connection.databaseType() == DatabaseType::convex && !connection.hostname().value_or(QString()).isEmpty())
        return QStringLiteral("ID: ") + *connection.hostname();
    if (const QString url = connection.displayUrl().value_or(QString()); !url.isEmpty())
        return url;
    if (const auto environment = connection.environment())
        return rawValue(*environment);
    return displayName(connection.databaseType());
}

QString MenuBarWorkspaceItem::menuLabel(const QFont &titleFont, const QFont &subtitleFont) const
{
    // The lines are cut separately, so the label can be as wide as two times maxLineWidth plus the
    // dash. Line breaks are replaced before measuring, so the width is that of the text shown.
    const QString first = truncatedToFit(oneLine(title()), maxLineWidth, titleFont);
    const QString second = truncatedToFit(oneLine(subtitle()), maxLineWidth, subtitleFont);
    return second.isEmpty() ? first : first + QStringLiteral(" \u2014 ") + second;
}

qreal textWidth(const QString &text, const QFont &font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

QString truncatedToFit(const QString &text, qreal maxWidth, const QFont &font)
{
    // The offsets include both ends of the text, hence one more boundary than clusters. Cutting at
    // them keeps an emoji or an accented letter whole.
    const QList<qsizetype> boundaries = UnicodeText::graphemeBoundaries(text);
    const qsizetype count = boundaries.size() - 1;
    // A text of fewer than two clusters has no middle to drop and is returned as it is, whatever
    // its width.
    if (count < 2 || textWidth(text, font) <= maxWidth)
        return text;
    const QString ellipsis = QStringLiteral("\u2026");
    qsizetype front = count / 2;
    qsizetype back = count - front;
    while (back >= 1) {
        const QString candidate = text.left(boundaries[front]) + ellipsis + text.mid(boundaries[count - back]);
        if (textWidth(candidate, font) <= maxWidth)
            return candidate;
        // Shortens the longer side, or the front on a tie, so the cut stays near the middle. With
        // five clusters the kept front and back go 2+3, 2+2, 1+2, 1+1; if that is still too wide,
        // the front reaches 0 and the ellipsis alone is returned.
        if (front < back) {
            --back;
            if (front == 0)
                break;
        } else {
            --front;
            if (front == 0)
                break;
        }
    }
    return ellipsis;
}

} // namespace vorn
