#pragma once

#include <QString>
#include <QUuid>

namespace vorn {

// One entry of the navigation rail below the home button: an open connection instance or an
// open notebook window. Never stored.
class SidebarItem {
public:
    enum class Kind { connection, notebook };

    static SidebarItem connection(const QUuid &instanceId) { return SidebarItem(Kind::connection, instanceId, {}); }
    static SidebarItem notebook(const QUuid &notebookId, QString title)
    {
        return SidebarItem(Kind::notebook, notebookId, std::move(title));
    }

    Kind kind() const { return kind_; }
    const QUuid &uuid() const { return uuid_; }
    // The notebook's title; empty for a connection.
    const QString &title() const { return title_; }

    // "connection-" or "notebook-" followed by the UUID in upper case.
    QString id() const;

    // Kind and UUID only: a notebook's title takes no part.
    friend bool operator==(const SidebarItem &a, const SidebarItem &b) { return a.kind_ == b.kind_ && a.uuid_ == b.uuid_; }

private:
    SidebarItem(Kind kind, QUuid uuid, QString title) : kind_(kind), uuid_(uuid), title_(std::move(title)) {}

    Kind kind_;
    QUuid uuid_;
    QString title_;
};

} // namespace vorn
