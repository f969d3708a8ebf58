#pragma once

#include "Core/ViewControllers/TableContentViewController.h"

#include "ui/Views/Documents/DocumentAreaTestSupport.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"

#include "Services/TableDataController.h"
#include "Shared/WindowEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QStackedWidget>

namespace vorn::test {

// A login role of the test's own on the PostgreSQL server, with log_statement=all: the server
// log names each line's role (scripts/test sets the prefix), so the test counts its own
// statements and no other test's. It may only read chinook, so every write it tries fails.
class LoggedChinookRole {
public:
    LoggedChinookRole()
    {
        static int counter = 0;
        name = QStringLiteral("vorn_tcv_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        password = QString::number(QRandomGenerator::global()->generate64(), 16);
        database = postgres::chinookDatabase();
        admin = postgres::connect(database);
        granting([&] {
            postgres::exec(admin.get(), QStringLiteral("DROP ROLE IF EXISTS %1; CREATE ROLE %1 LOGIN PASSWORD '%2';"
                                                       "GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1;"
                                                       "ALTER ROLE %1 SET log_statement = 'all'")
                                            .arg(name, password));
        });
    }
    ~LoggedChinookRole()
    {
        try {
            postgres::exec(admin.get(), QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = '%1'")
                                            .arg(name));
            granting([&] { postgres::exec(admin.get(), QStringLiteral("DROP OWNED BY %1; DROP ROLE IF EXISTS %1").arg(name)); });
        } catch (...) {
        }
    }

    QString uri(const QString &in = QString()) const { return postgres::uri(in.isEmpty() ? database : in, name, password); }

    // The statements this role ran so far, one entry a logged record.
    QStringList statements() const
    {
        QStringList found;
        QFile log(postgres::env("VORN_TEST_PG_LOG"));
        if (!log.open(QIODevice::ReadOnly))
            return found;
        const QString marker = QLatin1Char(',') + name + QLatin1Char('@');
        // A record is a prefixed line and the lines of its statement that follow it.
        QString record;
        const auto finish = [&] {
            if (record.contains(marker) && (record.contains(QLatin1String("statement: ")) || record.contains(QLatin1String("execute "))))
                found << record;
            record.clear();
        };
        while (!log.atEnd()) {
            const QString line = QString::fromUtf8(log.readLine());
            if (line.startsWith(QLatin1String("20")) && line.contains(QLatin1Char('@')))
                finish();
            record += line;
        }
        finish();
        return found;
    }

    // The page reads of this role so far whose text contains every one of `needles`.
    int pageQueries(const QStringList &needles = {}) const
    {
        const QStringList all = statements();
        return int(std::count_if(all.begin(), all.end(), [&](const QString &record) {
            return record.contains(QLatin1String(" OFFSET "))
                   && std::all_of(needles.begin(), needles.end(), [&](const QString &n) { return record.contains(n); });
        }));
    }

    QString name;
    QString password;
    QString database;
    postgres::Connection admin;

private:
    // Grants of parallel tests to the chinook tables write the same catalog rows ("tuple
    // concurrently updated"): one at a time, under the key every such test takes. An advisory
    // lock belongs to its database, so the key is taken in the one they all take it in.
    template <typename Grant>
    static void granting(Grant grant)
    {
        auto lock = postgres::connect();
        postgres::exec(lock.get(), QStringLiteral("SELECT pg_advisory_lock(7302)"));
        try {
            grant();
        } catch (...) {
            postgres::exec(lock.get(), QStringLiteral("SELECT pg_advisory_unlock(7302)"));
            throw;
        }
        postgres::exec(lock.get(), QStringLiteral("SELECT pg_advisory_unlock(7302)"));
    }
};

// Table tab hosts in one stacked page of a shown test window, with one more page to switch to.
struct HostedTabs {
    // `disconnectAtEnd`: false when the instance's owner disconnects it.
    explicit HostedTabs(std::shared_ptr<ConnectionInstance> instance, bool disconnectAtEnd = true)
        : instance(std::move(instance)), disconnectAtEnd(disconnectAtEnd)
    {
        stack = new QStackedWidget;
        // A page of a window, as tabs are in the application: not the top-level widget.
        WindowEnvironment::markAsWindow(stack);
        other = new QWidget;
        stack->addWidget(other);
        window = std::make_unique<TestWindow>(stack, QSize(1000, 600));
    }
    ~HostedTabs()
    {
        closeAlerts();
        window.reset();
        if (disconnectAtEnd && instance && instance->isReady())
            wait(instance->disconnect());
    }

    // A host for a new tab on `table` (or the instance's tab of that table), shown.
    TableContentViewController *open(const QString &table, std::optional<QString> filterColumn = std::nullopt,
                                     std::optional<QString> filterValue = std::nullopt)
    {
        instance->createNewTab(table, std::move(filterColumn), std::move(filterValue), QStringLiteral("public"));
        return host(instance->selectedTab());
    }
    TableContentViewController *host(const std::shared_ptr<DatabaseTab> &tab)
    {
        auto *controller = new TableContentViewController(tab, instance, &appViewModel, nullptr, nullptr, nullptr);
        stack->addWidget(controller);
        show(controller);
        return controller;
    }
    // Shows `page`; a table tab's page becomes the instance's selected tab, as the document host does.
    void show(QWidget *page)
    {
        if (auto *host = qobject_cast<TableContentViewController *>(page))
            instance->selectTab(host->tab());
        stack->setCurrentWidget(page);
        settle();
    }
    void hideAll() { show(other); }

    static bool loaded(TableContentViewController *host)
    {
        const auto &data = host->dataController();
        return !data->hasLoadingTask() && data->viewState().kind() == TableListViewState::Kind::loaded;
    }
    static bool waitLoaded(TableContentViewController *host)
    {
        return pumpUntil([&] { return loaded(host); });
    }

    // The alerts open on the window, by title; closes them.
    QStringList closeAlerts()
    {
        QStringList titles;
        for (QMessageBox *box : window ? window->findChildren<QMessageBox *>() : QList<QMessageBox *>()) {
            if (!box->isVisible())
                continue;
            titles << box->text();
            box->close();
        }
        settle();
        // The window is the active one again, as it is once a sheet ends.
        if (window) {
            window->activateWindow();
            QApplication::setActiveWindow(window.get());
            settle();
        }
        return titles;
    }

    std::shared_ptr<ConnectionInstance> instance;
    bool disconnectAtEnd;
    AppViewModel appViewModel;
    QStackedWidget *stack;
    QWidget *other;
    std::unique_ptr<TestWindow> window;
};

} // namespace vorn::test
