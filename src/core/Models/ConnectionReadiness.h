#pragma once

#include <QString>

namespace vorn {

// Whether an open connection can do work now: sidebars, tabs and table loads decide from it.
class ConnectionReadiness {
public:
    enum class Kind { ready, disconnected, connecting, errored, needsDatabaseSelection };

    static ConnectionReadiness ready(QString database) { return ConnectionReadiness(Kind::ready, std::move(database)); }
    static ConnectionReadiness disconnected() { return ConnectionReadiness(Kind::disconnected, {}); }
    static ConnectionReadiness connecting() { return ConnectionReadiness(Kind::connecting, {}); }
    static ConnectionReadiness errored() { return ConnectionReadiness(Kind::errored, {}); }
    static ConnectionReadiness needsDatabaseSelection() { return ConnectionReadiness(Kind::needsDatabaseSelection, {}); }

    Kind kind() const { return kind_; }
    // The connected database's name, for ready.
    const QString &database() const { return database_; }

    friend bool operator==(const ConnectionReadiness &, const ConnectionReadiness &) = default;

private:
    ConnectionReadiness(Kind kind, QString database) : kind_(kind), database_(std::move(database)) {}

    Kind kind_;
    QString database_;
};

} // namespace vorn
