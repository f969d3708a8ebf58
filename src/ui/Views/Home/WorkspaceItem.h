#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace vorn {

class Connection;
class Notebook;

// A saved connection or a notebook as the home screen lists it. Holds the shared record only;
// every accessor reads the record at the moment of the call.
class WorkspaceItem {
public:
    static WorkspaceItem connection(std::shared_ptr<Connection> connection) { return WorkspaceItem(std::move(connection)); }
    static WorkspaceItem notebook(std::shared_ptr<Notebook> notebook) { return WorkspaceItem(std::move(notebook)); }

    bool isConnection() const { return std::holds_alternative<std::shared_ptr<Connection>>(record_); }
    // Null for the other kind.
    std::shared_ptr<Connection> asConnection() const;
    std::shared_ptr<Notebook> asNotebook() const;

    // "c-" and the keychain id, or "n-" and the notebook's UUID in upper case.
    QString id() const;
    QString name() const;
    std::optional<QString> subtitle() const;
    QString kindLabel() const;
    QDateTime createdAt() const;
    QDateTime updatedAt() const;
    QDateTime lastAccessedAt() const;
    QDateTime lastViewedAt() const { return lastAccessedAt(); }
    // False for a connection nobody has opened yet (its last-opened date is its creation).
    bool wasOpened() const;
    // Name, subtitle (empty when none), kind label and "connection" or "notebook", space-joined.
    QString searchTokens() const;

private:
    using Record = std::variant<std::shared_ptr<Connection>, std::shared_ptr<Notebook>>;
    explicit WorkspaceItem(Record record) : record_(std::move(record)) {}

    Record record_;
};

// A new record's last-opened date is its creation date; only opening moves it on.
bool wasNeverOpened(const Connection &connection);

// A connection's second line: "ID: " and the host for Convex, else its address without secrets.
std::optional<QString> connectionSubtitle(const Connection &connection);

} // namespace vorn
