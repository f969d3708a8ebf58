/*
 * Hosts one open notebook as a page of a window tab and ties its keys, connection list and
 * database sessions to whether the page is on screen. Construction loads the notebook, then builds
 * the split view with a save-failure strip above it. A show event wakes the session pool, re-reads
 * the connections, starts watching the top-level window and installs the key monitor; a hide event
 * removes both watchers and puts the pool to sleep. Shows and hides sent by the window system
 * itself change none of this.
 */
#include "Views/Notebook/NotebookViewController.h"

#include "Core/KeyDownMonitor.h"
#include "Core/Windows/TabGroupPage.h"
#include "Services/BlockSessionPool.h"
#include "Shared/CustomSplitView/SidebarSplitViewController.h"
#include "Shared/Keymap.h"
#include "Shared/WindowEnvironment.h"
#include "Views/Notebook/Content/NotebookContentController.h"
#include "Views/Notebook/NotebookDataController.h"
#include "Views/Notebook/Sidebar/NotebookDataBrowserController.h"

#include "Platform/NotificationCenter.h"
#include "Shared/Palette.h"
#include "Shared/SaveFailureMessage.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"
#include "Utilities/NotificationNames.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace vorn {

// Supplies the standard view-model factory; with that field unset the data controller falls back
// to placeholder view models.
NotebookViewController::NotebookViewController(QUuid notebookId, ModelContainer &modelContainer, QWidget *parent)
    : NotebookViewController(notebookId, modelContainer,
                             NotebookDataControllerDependencies{.viewModels = NotebookBlockViewModelFactory::standard()}, parent)
{
}

NotebookViewController::NotebookViewController(QUuid notebookId, ModelContainer &modelContainer,
                                               NotebookDataControllerDependencies dependencies, QWidget *parent)
    : QWidget(parent), dataController_(std::make_unique<NotebookDataController>(notebookId, modelContainer, std::move(dependencies)))
{
    setObjectName(QStringLiteral("NotebookViewController"));
    // Loaded before any child exists: every view starts from the loaded notebook.
    dataController_->load();
    setupContent();
}

// Members are destroyed before QWidget's destructor deletes the children, so a split view left to
// its parent would outlive dataController_. The event filter and key monitor go first, so neither
// calls into a half-dismantled view.
NotebookViewController::~NotebookViewController()
{
    removeWindowActivationObserver();
    delete keyMonitor_;
    keyMonitor_ = nullptr;
    // The views go before the data controller they observe.
    delete splitViewController_;
}

namespace {

// A strip across the top of the window telling that the store refuses its changes, and why.
class SaveFailureBanner final : public QWidget {
public:
    explicit SaveFailureBanner(QWidget *parent) : QWidget(parent), message_(new QLabel(this))
    {
        setObjectName(QStringLiteral("saveFailureBanner"));
        // Maximum keeps the strip at its text's height, so the split view below gets the rest.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        auto *layout = new QHBoxLayout(this);
        // The left margin clears the symbol that paintEvent draws: 12 before it, 14 for its width
        // and 8 of gap, so text starts at 34.
        layout->setContentsMargins(12 + 14 + 8, 7, 12, 7);
        message_->setObjectName(QStringLiteral("saveFailureMessage"));
        // Plain text, so a reason containing angle brackets is shown literally and not read as
        // markup.
        message_->setTextFormat(Qt::PlainText);
        message_->setWordWrap(true);
        message_->setFont(TextStyles::systemFont(12));
        layout->addWidget(message_);
        recolour();
        NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                                 [this](const NotificationCenter::Notification &) { recolour(); });
    }
    void setReason(const QString &reason)
    {
        message_->setText(saveFailureMessage(reason));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Read at each paint, so an appearance change needs only the update() in recolour().
        const QColor orange = Palette::shared().color(NamedColor::systemOrange);
        painter.fillRect(rect(), Palette::withOpacity(orange, 0.14));
        Symbol("exclamationmark.triangle").draw(painter, QRectF(12, (height() - 14) / 2.0, 14, 14), orange);
    }

private:
    // The label's palette stores a fixed colour, so it has to be set again after each appearance
    // change.
    void recolour()
    {
        QPalette palette = message_->palette();
        palette.setColor(QPalette::WindowText, Palette::shared().color(NamedColor::label));
        message_->setPalette(palette);
        update();
    }

    QLabel *message_;
};

} // namespace

// The text is set before the strip appears. When saving works again the strip is only hidden and
// keeps its last text, which the next failure replaces.
void NotebookViewController::updateSaveFailureBanner()
{
    const std::optional<QString> &failure = dataController_->saveFailure();
    // The member is a plain QWidget because the banner class is local to this file; the cast
    // relies on setupContent() storing nothing else there.
    if (failure)
        static_cast<SaveFailureBanner *>(saveFailureBanner_)->setReason(*failure);
    saveFailureBanner_->setVisible(failure.has_value());
}

void NotebookViewController::setupContent()
{
    contentController_ = new NotebookContentController(*dataController_);
    splitViewController_ = new SidebarSplitViewController(
        new NotebookDataBrowserController, contentController_,
        {.minWidth = 240, .autosaveName = QStringLiteral("NotebookSidebarSplit"), .startsCollapsed = true}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Shown while the store refuses the window's changes: the edits stay in memory, and the
    // user knows they are not on disk.
    saveFailureBanner_ = new SaveFailureBanner(this);
    layout->addWidget(saveFailureBanner_);
    layout->addWidget(splitViewController_);
    connect(dataController_.get(), &NotebookDataController::saveFailureChanged, this, &NotebookViewController::updateSaveFailureBanner);
    // The signal reports only later changes, so a failure already present after load() is picked
    // up here.
    updateSaveFailureBanner();
}

void NotebookViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // The pool is woken first, so blocks that run from here on can open sessions again.
    dataController_->sessionPool()->setDormant(false);
    // Catches up on connections changed while the page was hidden, when no window was being
    // watched.
    dataController_->refreshConnections();
    installWindowActivationObserver();
    // Guards against a second monitor, with which one key press could toggle the panel twice.
    if (!keyMonitor_) {
        keyMonitor_ = new KeyDownMonitor([self = QPointer(this)](const QKeyEvent &key, QObject *target) {
            return self && self->handleKey(key, target);
        });
    }
}

void NotebookViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    delete keyMonitor_;
    keyMonitor_ = nullptr;
    removeWindowActivationObserver();
    // Left for another tab: a notebook off screen holds no database session; its blocks open
    // what they need again when they next run.
    dataController_->sessionPool()->setDormant(true);
}

// Installs at most one filter. The hide event clears observedWindow_, so a page moved to another
// window meanwhile watches the new one on its next show.
void NotebookViewController::installWindowActivationObserver()
{
    if (observedWindow_)
        return;
    QWidget *top = window();
    // A page that is its own top-level has no separate window to watch.
    if (!top || top == this)
        return;
    observedWindow_ = top;
    top->installEventFilter(this);
}

void NotebookViewController::removeWindowActivationObserver()
{
    if (observedWindow_)
        observedWindow_->removeEventFilter(this);
    observedWindow_.clear();
}

bool NotebookViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only noted and passed on, so the window still handles its own activation.
    if (watched == observedWindow_ && event->type() == QEvent::WindowActivate) {
        // A later turn of the event loop, as for every observer here.
        QTimer::singleShot(0, this, [this] { dataController_->refreshConnections(); });
    }
    return QWidget::eventFilter(watched, event);
}

// Returning false leaves the key to whoever would get it next. A key counts as this window's when
// its target shares the window, or when the target is the top-level containing this view.
bool NotebookViewController::handleKey(const QKeyEvent &event, QObject *target)
{
    const auto *widget = qobject_cast<const QWidget *>(target);
    // With no widget focused (the focused one was hidden, or a click landed on no control) keys
    // go to the top-level that holds this window's page: they are this window's too.
    if (!widget || !isVisible() || (windowOf(widget) != windowOf(this) && !(widget->isWindow() && widget->isAncestorOf(this))))
        return false;
    const KeyBinding *binding = Keymap::find(&event, KeyScope::notebookWindow);
    if (!binding)
        return false;
    if (binding->command == KeyCommand::closeNotebookWindow) {
        closeWindow();
        return true;
    }
    // Closing is handled above and so works in each mode; the panel stays as it is while the
    // published dashboard or its preview is shown, and the key is not consumed.
    if (dataController_->isViewingPublished() || dataController_->isPublishPreviewing())
        return false;
    // Reached by whatever other binding the notebookWindow scope holds, so a new command in that
    // scope needs its own branch above.
    dataController_->setIsRightSidebarVisible(!dataController_->isRightSidebarVisible());
    return true;
}

// The window's standard close: its controller tears the window tab down.
void NotebookViewController::closeWindow()
{
    // The close runs on a later event-loop turn because the key handler calling this still runs
    // inside the page. With the page as the timer's context, the call is dropped if the page is
    // destroyed first.
    QWidget *page = windowOf(this);
    if (auto *window = qobject_cast<TabGroupPage *>(page)) {
        QTimer::singleShot(0, window, [window] { window->performClose(); });
        return;
    }
    if (page)
        QTimer::singleShot(0, page, [page] { page->close(); });
}

} // namespace vorn
