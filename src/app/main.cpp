#include "Concurrency/Actor.h"
#include "Core/AppDelegate.h"
#include "Core/Windows/TabGroupPage.h"
#include "Platform/InstanceChannel.h"
#include "Platform/ModelContainer.h"
#include "Platform/StoreError.h"
#include "Shared/FocusRing.h"
#include "Shared/KitStyle.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vorn"));
    QApplication::setApplicationName(QStringLiteral("Vorn"));
    QApplication::setDesktopFileName(QStringLiteral("vorn"));
    QApplication::setQuitOnLastWindowClosed(true);

    // Every argument is a URL the desktop hands over (the vorn scheme).
    const QStringList urls = QApplication::arguments().mid(1);
    const QString channelName = vorn::InstanceChannel::serverName(vorn::ModelContainer::defaultStorePath());
    if (vorn::InstanceChannel::forward(channelName, urls))
        return 0;

    vorn::KitStyle::install();
    // Where the keys go is always shown.
    vorn::FocusRing::install();

    std::unique_ptr<vorn::AppDelegate> delegate;
    try {
        delegate = std::make_unique<vorn::AppDelegate>();
    } catch (const vorn::StoreError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }

    vorn::InstanceChannel channel;
    if (!channel.listen(channelName))
        std::fprintf(stderr, "Vorn could not listen for URLs from later starts: %s\n",
                     qPrintable(channel.errorString()));
    QObject::connect(&channel, &vorn::InstanceChannel::urlsReceived, delegate.get(), &vorn::AppDelegate::openURLs);

    delegate->applicationDidFinishLaunching();
    if (!urls.isEmpty())
        QTimer::singleShot(0, delegate.get(), [&delegate, urls] { delegate->openURLs(urls); });
    const int status = QApplication::exec();
    delegate->applicationWillTerminate();
    delegate.reset();
    // A driver thread caught in a connect to a server that never answers (a client library's
    // blocking server selection) would hold the quit for its whole timeout.
    vorn::Actor::endAll(std::chrono::seconds(3), status);
    return status;
}
