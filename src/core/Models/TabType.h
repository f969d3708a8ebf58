#pragma once

#include <QUuid>

namespace vorn {

// What one window shows: a connection instance, a notebook, or the home screen.
class TabType {
public:
    enum class Kind { connection, notebook, home };

    static TabType connection(const QUuid &instanceId) { return TabType(Kind::connection, instanceId); }
    static TabType notebook(const QUuid &notebookId) { return TabType(Kind::notebook, notebookId); }
    static TabType home() { return TabType(Kind::home, QUuid()); }

    Kind kind() const { return kind_; }
    // The instance's or notebook's id; null for home.
    const QUuid &id() const { return id_; }

    friend bool operator==(const TabType &, const TabType &) = default;

private:
    TabType(Kind kind, QUuid id) : kind_(kind), id_(id) {}

    Kind kind_;
    QUuid id_;
};

} // namespace vorn
