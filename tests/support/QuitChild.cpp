// A process that quits while a PostgreSQL connect is in flight, as the application does when the
// person quits during a connect to a server that answers slowly.
//
//   vorn_quit_child PORT
// Connects to 127.0.0.1:PORT, whose server accepts and does not answer, quits the application
// once a line arrives on standard input (the server has seen the connect), and prints how many
// threads the process still has after the application object has gone.
#include "Concurrency/Actor.h"
#include "Concurrency/TaskHandle.h"
#include "Drivers/PostgreSQL/PostgreSQLDriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include <unistd.h>

namespace {

// vorn_quit_child --end-with-a-stuck-actor | --end-with-an-idle-actor
// Ends its actors as the application does at its end, with one actor caught in a blocking call
// of a minute or idle: exits with 7 from the end, or 0 after it.
int endActors(int argc, char **argv, bool stuck)
{
    QCoreApplication app(argc, argv);
    vorn::Actor idle(QStringLiteral("idle"));
    auto blocking = std::make_shared<vorn::Actor>(QStringLiteral("blocking"));
    std::atomic<bool> started = false;
    vorn::TaskHandle caught;
    if (stuck) {
        caught = vorn::detach([blocking, &started]() -> QCoro::Task<> {
            co_await blocking->run([&started] {
                started = true;
                std::this_thread::sleep_for(std::chrono::minutes(1));
            });
        });
        while (!started)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    vorn::Actor::endAll(std::chrono::milliseconds(300), 7);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--end-with-a-stuck-actor") == 0)
        return endActors(argc, argv, true);
    if (argc == 2 && qstrcmp(argv[1], "--end-with-an-idle-actor") == 0)
        return endActors(argc, argv, false);
    if (argc != 2)
        return 2;
    const QString uri = QStringLiteral("postgresql://vorn@127.0.0.1:%1/vorn?sslmode=disable&connect_timeout=60")
                            .arg(QString::fromLocal8Bit(argv[1]));
    {
        QCoreApplication app(argc, argv);
        // Nobody awaits the connect and the task holds the driver: it outlives the application.
        auto driver = std::make_shared<vorn::PostgreSQLDriver>();
        vorn::TaskHandle connecting = vorn::detach([driver, uri]() -> QCoro::Task<> {
            try {
                co_await driver->connect(uri);
            } catch (...) {
            }
        });
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &app, [&app] { app.quit(); });
        app.exec();
    }
    std::printf("%lld\n", static_cast<long long>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()));
    std::fflush(stdout);
    return 0;
}
