/*
 * Provides the fixture that service tests build on: a DatabaseService whose drivers all come from
 * one shared DriverScript, plus a count of the change notifications it posts. Tests set up the
 * script, run a task through failure or test::wait, then read the script, the service and posts.
 */
#pragma once

#include "Models/Connection.h"
#include "Platform/NotificationCenter.h"
#include "Services/DatabaseService.h"
#include "Utilities/NotificationNames.h"

#include "core/Services/ScriptedDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace vorn::test {

// A database service over scripted drivers, with its own notification centre and analytics.
class DatabaseServiceFixture : public ::testing::Test {
protected:
    // Observes any sender and filters in the callback, reading the service member at the time of
    // the post, so a test may replace the service.
    DatabaseServiceFixture()
    {
        center.addObserver(NotificationNames::connectedDatabaseChanged, nullptr, nullptr,
                           [this](const NotificationCenter::Notification &n) {
                               if (n.object == service.get())
                                   ++posts;
                           });
    }

    // The factory copies the script pointer now and ignores the engine; a script assigned later
    // reaches only services built after that.
    DatabaseService::Dependencies dependencies()
    {
        return {.analytics = analytics,
                .makeDriver = [script = script](DatabaseType) -> std::unique_ptr<DatabaseDriver> {
                    return std::make_unique<ScriptedDriver>(script);
                },
                .notificationCenter = &center};
    }

    // A URI-form connection; URIs without user information never reach the Secret Service.
    static std::shared_ptr<Connection> uriConnection(DatabaseType type, const QString &url,
                                                     std::optional<QString> defaultDatabase = std::nullopt)
    {
        return std::make_shared<Connection>(type, url, QStringLiteral("test"), ConnectionColor::blue,
                                            ConnectionEnvironment::local, std::move(defaultDatabase));
    }

    // Needs a non-null error, so pass it a result of failure only where the task must fail.
    static QString message(const std::exception_ptr &error)
    {
        try {
            std::rethrow_exception(error);
        } catch (const DatabaseError &e) {
            return e.message();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
    }

    // Gives nullptr when the task succeeds, whatever it returned.
    template <typename T>
    static std::exception_ptr failure(QCoro::Task<T> task)
    {
        try {
            test::wait(std::move(task));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }

    // Declared first and so destroyed last, since the service holds its address. The service's
    // initialiser also uses script and analytics, which therefore must stay above it.
    NotificationCenter center;
    std::shared_ptr<DriverScript> script = std::make_shared<DriverScript>();
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::shared_ptr<DatabaseService> service = std::make_shared<DatabaseService>(dependencies());
    int posts = 0;
};

} // namespace vorn::test
