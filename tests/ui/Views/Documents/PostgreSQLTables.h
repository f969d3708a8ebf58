#pragma once

#include "ui/Views/Documents/GridTestSupport.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"

#include <QCoreApplication>

namespace vorn::test {

// The tables of one grid test on the PostgreSQL server scripts/test started: every name that
// starts with `prefix` and "_" in the SQL given is made unique to the test process, since tests
// run in parallel against one server. Set up and read back with libpq; the drop script runs
// when the fixture ends.
class PostgreSQLTables {
public:
    explicit PostgreSQLTables(QString prefix) : prefix_(std::move(prefix)) {}
    ~PostgreSQLTables()
    {
        if (admin && !drop_.isEmpty())
            postgres::exec(admin.get(), sql(drop_));
    }

    // Runs `script` after `drop`, which also runs when the fixture ends.
    void create(const QString &drop, const QString &script)
    {
        drop_ = drop;
        admin = postgres::connect(postgres::env("VORN_TEST_PG_DATABASE"));
        postgres::exec(admin.get(), sql(drop + script));
    }
    QString sql(QString text) const
    {
        return text.replace(prefix_ + QLatin1Char('_'),
                            prefix_ + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('_'));
    }
    // The first cell of the last result of `text`.
    QString query(const QString &text) const { return postgres::exec(admin.get(), sql(text)); }
    // A connected instance over the real driver.
    std::shared_ptr<ConnectionInstance> connect(NotificationCenter &center) const
    {
        return connectedInstance(DatabaseType::postgres, postgres::uri(), center);
    }

    postgres::Connection admin;

private:
    QString prefix_;
    QString drop_;
};

} // namespace vorn::test
