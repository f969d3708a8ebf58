#pragma once

#include "Models/AppViewModel.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Protocols/DatabaseDriverFactory.h"
#include "Services/AnalyticsService.h"

#include "support/TestSupport.h"

#include "Shared/Palette.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace vorn::test {

// A connection instance of `connection`, with its history over `container` when given.
inline std::shared_ptr<ConnectionInstance> instanceOf(std::shared_ptr<Connection> connection, ModelContainer *container = nullptr)
{
    DatabaseService::Dependencies services{.analytics = AnalyticsService::shared(),
                                           .makeDriver = [](DatabaseType t) { return DatabaseDriverFactory::createDriver(t); }};
    return std::make_shared<ConnectionInstance>(std::move(connection), ConnectionInstance::Dependencies{container, services});
}

// A connection instance of a saved connection to `url`, with its history over `container` when given.
inline std::shared_ptr<ConnectionInstance> instanceFor(DatabaseType type, const QString &url, ModelContainer *container = nullptr)
{
    return instanceOf(std::make_shared<Connection>(type, url, QStringLiteral("test"), ConnectionColor::blue,
                                                   ConnectionEnvironment::local, std::nullopt),
                      container);
}

// A connection instance of an engine that is never connected: its tabs work all the same.
inline std::shared_ptr<ConnectionInstance> offlineInstance(DatabaseType type = DatabaseType::postgres,
                                                           ModelContainer *container = nullptr)
{
    return instanceFor(type, QStringLiteral("postgresql://127.0.0.1:1/none"), container);
}

// An instance connected to `url`, its collections of `schema` loaded.
inline std::shared_ptr<ConnectionInstance> connectedInstance(DatabaseType type, const QString &url, ModelContainer *container,
                                                             const QString &schema)
{
    auto instance = instanceFor(type, url, container);
    wait(instance->connect());
    EXPECT_TRUE(instance->isReady());
    wait(instance->loadCollectionsForCurrentDatabase(schema));
    return instance;
}

// A shown, active test window holding `content` over its whole area, and a focusable probe that
// records the key presses that reach it (the ones no monitor consumed).
class TestWindow : public QWidget {
public:
    explicit TestWindow(QWidget *content, QSize size = QSize(900, 300))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(content);
        probe = new Probe(this);
        layout->addWidget(probe);
        resize(size);
        show();
        activateWindow();
        QApplication::setActiveWindow(this);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(this));
        probe->setFocus();
    }

    struct Probe : QWidget {
        explicit Probe(QWidget *parent) : QWidget(parent)
        {
            setFocusPolicy(Qt::StrongFocus);
            setFixedHeight(4);
        }
        void keyPressEvent(QKeyEvent *event) override
        {
            // QTest presses the modifier keys on their own first; those do not count.
            if (event->key() != Qt::Key_Control && event->key() != Qt::Key_Shift && event->key() != Qt::Key_Alt
                && event->key() != Qt::Key_Meta)
                ++received;
            event->accept();
        }
        int received = 0;
    };

    // Presses a key at the focus and tells whether a monitor took it.
    bool consumes(int key, Qt::KeyboardModifiers modifiers)
    {
        probe->setFocus();
        const int before = probe->received;
        QTest::keyClick(probe, Qt::Key(key), modifiers);
        return probe->received == before;
    }

    Probe *probe = nullptr;
};

// Lets queued work (observations, layout) run.
inline void settle(int ms = 30)
{
    QTest::qWait(ms);
}

// With VORN_DOCUMENT_SCREENSHOTS set, saves `widget` there as <name>-<light|dark>.png.
inline void screenshot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("VORN_DOCUMENT_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    settle(50);
    QPixmap shot(widget->size());
    shot.fill(Palette::shared().color(NamedColor::windowBackground));
    QPainter painter(&shot);
    widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    shot.save(folder + QLatin1Char('/') + name + QString::fromUtf8(Palette::shared().isDarkMode() ? "-dark.png" : "-light.png"));
}

} // namespace vorn::test
