/*
 * Gives connections and notebooks one common set of texts and dates for the home screen. Each
 * accessor asks for the connection first and otherwise reads the notebook, so the record held must
 * never be null. Nothing is cached, so a changed record shows its new values on the next call.
 */
#include "Views/Home/WorkspaceItem.h"

#include "Models/Connection.h"
#include "Models/Notebook.h"

namespace vorn {

std::optional<QString> connectionSubtitle(const Connection &connection)
{
    if (connection.databaseType() == DatabaseType::convex && connection.hostname())
        return QStringLiteral("ID: ") + *connection.hostname();
    return connection.displayUrl();
}

std::shared_ptr<Connection> WorkspaceItem::asConnection() const
{
    const auto *connection = std::get_if<std::shared_ptr<Connection>>(&record_);
    return connection ? *connection : nullptr;
}

std::shared_ptr<Notebook> WorkspaceItem::asNotebook() const
{
    const auto *notebook = std::get_if<std::shared_ptr<Notebook>>(&record_);
    return notebook ? *notebook : nullptr;
}

// The prefix keeps the two kinds apart, so an id is usable as a key across a mixed list.
QString WorkspaceItem::id() const
{
    if (auto connection = asConnection())
        return QStringLiteral("c-") + connection->keychainId();
    return QStringLiteral("n-") + asNotebook()->id().toString(QUuid::WithoutBraces).toUpper();
}

QString WorkspaceItem::name() const
{
    if (auto connection = asConnection())
        return connection->name();
    return asNotebook()->title();
}

std::optional<QString> WorkspaceItem::subtitle() const
{
    if (auto connection = asConnection())
        return connectionSubtitle(*connection);
    // record_ keeps the notebook alive here, even though the pointer returned by asNotebook is
    // only temporary.
    const QString &description = asNotebook()->descriptionText();
    if (description.isEmpty())
        return std::nullopt;
    return description;
}

QString WorkspaceItem::kindLabel() const
{
    if (auto connection = asConnection())
        return displayName(connection->databaseType());
    return QStringLiteral("Notebook");
}

QDateTime WorkspaceItem::createdAt() const
{
    if (auto connection = asConnection())
        return connection->createdAt();
    return asNotebook()->createdAt();
}

QDateTime WorkspaceItem::updatedAt() const
{
    if (auto connection = asConnection())
        return connection->updatedAt();
    return asNotebook()->updatedAt();
}

// Notebooks have no opening date here, so their last update stands in for it.
QDateTime WorkspaceItem::lastAccessedAt() const
{
    if (auto connection = asConnection())
        return connection->lastOpenedAt();
    return asNotebook()->updatedAt();
}

// Equal dates count as never opened: created and last opened at 10:00 gives true, last opened at
// 10:05 gives false.
bool wasNeverOpened(const Connection &connection)
{
    return connection.lastOpenedAt() <= connection.createdAt();
}

bool WorkspaceItem::wasOpened() const
{
    const auto connection = asConnection();
    return !connection || !wasNeverOpened(*connection);
}

// A missing subtitle still leaves its separator, so a notebook "Q3 plan" without a description
// gives "Q3 plan", two spaces, then "Notebook notebook". The keyword lets a search for the kind
// find the item.
QString WorkspaceItem::searchTokens() const
{
    const QString keyword = isConnection() ? QStringLiteral("connection") : QStringLiteral("notebook");
    return QStringList{name(), subtitle().value_or(QString()), kindLabel(), keyword}.join(QLatin1Char(' '));
}

} // namespace vorn
