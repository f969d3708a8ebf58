/*
 * Hosts a real action bar in a shown window and wires it to a table tab's data controller, so that
 * tests can work it as a user would. What the bar asks for runs through the input callbacks, which
 * first note the request in BarCalls and then pass it to the controller. The controller's signals
 * bring state back, and sync() copies it into the bar. Timed effects follow a virtual clock that
 * the test advances, while loads are real and are waited for with settled().
 */
#pragma once

#include "ui/Views/Documents/GridTestSupport.h"

#include "Views/Documents/FloatingActionBar/FloatingActionBar.h"
#include "Views/Documents/FloatingActionBar/ContentModeActionBar.h"
#include "Views/Documents/FloatingActionBar/Pagination.h"

#include "Concurrency/TaskHandle.h"
#include "Models/SchemaModificationTracker.h"
#include "Services/SilentAnalyticsService.h"

#include <QMessageBox>
#include <QPushButton>

namespace vorn::test {

// The analytics layer, recording what the services capture.
class CapturingAnalytics final : public SilentAnalyticsService {
public:
    // Kept in the order of capture, so tests can check events by index.
    QList<std::pair<QString, QVariantMap>> events;

    void capture(const QString &event, const QVariantMap &properties) override { events.append({event, properties}); }
};

// What a bar asked its host for.
struct BarCalls {
    // Compares by value, so a test can hold a whole list of refreshes against the expected one.
    struct Refresh {
        qint64 page;
        qint64 perPage;
        bool force;
        friend bool operator==(const Refresh &, const Refresh &) = default;
    };
    QList<Refresh> refreshes;
    // Holds the filters as the bar passed them, in order; nullopt is a load without one.
    QList<std::optional<QString>> loads;
    int commits = 0;
    int newRecords = 0;
    int discards = 0;
    int schemaCommits = 0;
    int newFields = 0;
    int warmUps = 0;
    QList<DatabaseTab::ViewMode> viewModes;
};

// A bar floating over the content area of a shown window, bound to a real table tab's data
// controller as the table tab's container binds it, on a virtual clock.
class HostedBar {
public:
    // Without a databaseType the connection's own type is used. The callbacks capture this, so the
    // object has to stay where it was built.
    HostedBar(const std::shared_ptr<ConnectionInstance> &instance, const std::shared_ptr<DatabaseTab> &tab,
              const std::shared_ptr<TableDataController> &controller, NotificationCenter &center,
              std::optional<DatabaseType> databaseType = std::nullopt, BedrockGLMService *chat = nullptr, QSize size = QSize(1100, 600))
        : controller_(controller), tab_(tab)
    {
        window.resize(size);
        content = new QWidget(&window);
        content->setGeometry(0, 0, size.width(), size.height());
        // The callbacks hold the controller weakly: a request that comes after it is gone is still
        // counted but loads nothing.
        std::weak_ptr<TableDataController> weak = controller;
        FloatingActionBar::Inputs inputs{
            .tabID = tab->id(),
            .tableName = tab->name(),
            .databaseType = databaseType ? databaseType : std::optional(instance->connection()->databaseType()),
            .instance = instance,
            .modificationTracker = &controller->modificationTracker(),
            .schemaModificationTracker = &controller->schemaModificationTracker(),
            .setTabViewMode = [this, tab](DatabaseTab::ViewMode mode) {
                calls.viewModes << mode;
                tab->setViewMode(mode);
            },
            .onRefresh = [this, weak](qint64 page, qint64 perPage, bool force) {
                // Keeps the filter in force, and fetches the schema when force is set:
                // onRefresh(4, 300, false) loads page 4 with a limit of 300 and no schema.
                calls.refreshes << BarCalls::Refresh{page, perPage, force};
                if (auto c = weak.lock())
                    c->scheduleLoadOrSubscribe({.forceFetch = true, .fetchSchema = force, .page = page, .limit = perPage,
                                                .filter = c->currentActiveFilter()},
                                               true);
            },
            .onLoadDocuments = [this, weak](std::optional<QString> filter) {
                // A new filter starts again at page 1 with a limit of 300, whatever page was
                // shown.
                calls.loads << filter;
                if (auto c = weak.lock())
                    c->scheduleLoadOrSubscribe({.forceFetch = true, .page = 1, .limit = 300, .filter = filter}, true);
            },
            .onCommitModifications = [this, weak]() -> QCoro::Task<> {
                ++calls.commits;
                if (auto c = weak.lock()) {
                    // The strong pointer c lives in the coroutine and keeps the controller through
                    // the await. The flag is up for the length of the commit and reaches the bar
                    // through the signal connected below.
                    c->setIsProcessingUpdates(true);
                    co_await c->commitModifications();
                    c->setIsProcessingUpdates(false);
                }
            },
            .onNewRecord = [this, weak] {
                ++calls.newRecords;
                if (auto c = weak.lock())
                    c->handleNewRecord();
            },
            .onDiscardChanges = [this, weak] {
                ++calls.discards;
                if (auto c = weak.lock())
                    c->handleDiscardChanges();
            },
            .onCommitSchemaModifications = [this, weak] {
                ++calls.schemaCommits;
                if (auto c = weak.lock())
                    detach([c]() -> QCoro::Task<> {
                        // This callback gives its caller nothing to await, so the commit runs
                        // detached: the count is up when the call returns, but the commit may
                        // still be running.
                        c->setIsProcessingSchemaUpdates(true);
                        co_await c->commitSchemaModifications();
                        c->setIsProcessingSchemaUpdates(false);
                    });
            },
            .onNewField = [this, weak] {
                ++calls.newFields;
                if (auto c = weak.lock())
                    c->handleNewField();
            },
            .notificationCenter = &center,
            .chatService = chat,
            .warmUpCredentials = [this] { ++calls.warmUps; },
        };
        bar = new FloatingActionBar(std::move(inputs), content);
        // Set before the first state is pushed, so that effects started by it already run on the
        // virtual clock.
        bar->setClock(&clock);
        bar->setTabViewMode(tab->viewMode());
        // The signals report later changes only, so the state the controller already has is pushed
        // once by hand.
        sync();
        // With the bar as context object, these connections end when it is destroyed.
        QObject::connect(controller.get(), &TableDataController::viewStateChanged, bar, [this] { sync(); });
        QObject::connect(controller.get(), &TableDataController::cachedSchemaChanged, bar, [this] { sync(); });
        QObject::connect(controller.get(), &TableDataController::isProcessingUpdatesChanged, bar, [this] {
            bar->setIsProcessingUpdates(controller_->isProcessingUpdates());
        });
        QObject::connect(tab.get(), &DatabaseTab::viewModeChanged, bar, [this] { bar->setTabViewMode(tab_->viewMode()); });
        window.show();
        window.activateWindow();
        // key() sends to the focus widget, and Qt has one only while a window is active.
        QApplication::setActiveWindow(&window);
        // An EXPECT, because ASSERT returns from the function and cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Pushes all three values whichever signal fired, so a new view state arrives with the result
    // and schema of the same moment.
    void sync()
    {
        bar->setViewState(controller_->viewState());
        bar->setCurrentQueryResult(controller_->currentQueryResult());
        bar->setSchema(controller_->cachedSchema());
    }

    // Null while the bar shows another mode; pagination() passes that null on.
    ContentModeActionBar *contentBar() const { return qobject_cast<ContentModeActionBar *>(bar->modeBar()); }
    Pagination *pagination() const { return contentBar() ? contentBar()->pagination() : nullptr; }
    // A key pressed where the user's focus is (the window when nothing has it).
    void key(int key, Qt::KeyboardModifiers modifiers = {}) const
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : const_cast<QWidget *>(&window);
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
    // Waits for the controller's load to end.
    bool settled() const
    {
        // An error counts as settled too, so callers check the kind afterwards. False means the
        // wait ran out.
        return pumpUntil([&] { return !controller_->hasLoadingTask() && controller_->viewState().kind() != TableListViewState::Kind::loading; });
    }
    // Clicks a button of the open unsaved-changes question.
    bool answer(const QString &text) const
    {
        // The question may open a little after the action that causes it. False means that it did
        // not open in time or has no button with exactly this text.
        if (!pumpUntil([&] { return pagination() && pagination()->unsavedChangesDialog(); }))
            return false;
        for (QAbstractButton *button : pagination()->unsavedChangesDialog()->buttons())
            if (button->text() == text) {
                button->click();
                return true;
            }
        return false;
    }

    // Declared first: the bar's timers outlive nothing of it.
    VirtualBarClock clock;
    BarCalls calls;
    QWidget window;
    // The window owns content and content owns the bar, as Qt children, so neither pointer is
    // deleted here.
    QWidget *content = nullptr;
    FloatingActionBar *bar = nullptr;

private:
    // Keeps the controller alive for the bar, which was given the bare addresses of its
    // modification trackers.
    std::shared_ptr<TableDataController> controller_;
    std::shared_ptr<DatabaseTab> tab_;
};

} // namespace vorn::test
