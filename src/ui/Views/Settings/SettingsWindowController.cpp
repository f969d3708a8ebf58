/*
 * Builds the settings window, toolbar first, then frame, then split view, and afterwards keeps the
 * title, the history and the two buttons in step with the shown pane. Pane changes reach
 * paneChanged through the callback given to the split view, and a user selection is also pushed to
 * the history. Back and forward take a pane from that history and show it as a programmatic
 * selection. An event filter on the window stores its geometry and, on close, resets pane and
 * history.
 */
#include "Views/Settings/SettingsWindowController.h"

#include "Platform/NotificationCenter.h"
#include "Shared/Palette.h"
#include "Utilities/NotificationNames.h"
#include "Shared/Symbol.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>

namespace vorn {

// The instance is held through a pointer that is not deleted, so its widgets are not torn down
// during static destruction, when the QApplication may already be gone.
SettingsWindowController &SettingsWindowController::shared()
{
    static auto *instance = new SettingsWindowController;
    return *instance;
}

SettingsWindowController::SettingsWindowController(SettingsSplitViewController::PaneFactory makePane, QObject *parent)
    : QObject(parent), window_(new QMainWindow)
{
    window_->setObjectName(QStringLiteral("SettingsWindow"));
    window_->setWindowTitle(QString());
    window_->setMinimumSize(minimumContentSize);
    window_->installEventFilter(this);
    // Ctrl+W and Escape close it, as they close the other windows.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)})
        connect(new QShortcut(keys, window_), &QShortcut::activated, window_, &QWidget::close);

    toolbar_ = new QToolBar(window_);
    toolbar_->setObjectName(QStringLiteral("SettingsToolbar"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar_->toggleViewAction()->setVisible(false);
    toolbar_->setContextMenuPolicy(Qt::PreventContextMenu);
    // The buttons start where the detail area starts, past the sidebar.
    auto *separator = new QWidget(toolbar_);
    separator->setFixedWidth(SettingsSplitViewController::sidebarWidth - 8);
    toolbar_->addWidget(separator);
    const auto makeButton = [this](const char *objectName, Symbol symbol, const QString &description, int segment) {
        auto *button = new QToolButton(toolbar_);
        button->setObjectName(QString::fromLatin1(objectName));
        button->setAccessibleName(description);
        button->setAutoRaise(true);
        button->setFixedSize(24, 22);
        button->setIconSize(QSize(11, 11));
        const auto paint = [button, symbol] { button->setIcon(symbol.icon(Palette::shared().color(NamedColor::label))); };
        paint();
        NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, button,
                                                 [paint](const NotificationCenter::Notification &) { paint(); });
        button->setEnabled(false);
        connect(button, &QToolButton::clicked, this, [this, segment] { navigateHistory(segment); });
        toolbar_->addWidget(button);
        return button;
    };
    backButton_ = makeButton("backButton", Symbol("chevron.left"), QStringLiteral("Back"), 0);
    forwardButton_ = makeButton("forwardButton", Symbol("chevron.right"), QStringLiteral("Forward"), 1);
    window_->addToolBar(toolbar_);

    bool restored = false;
    const QByteArray frame = QSettings().value(QString::fromLatin1(frameKey)).toByteArray();
    if (!frame.isEmpty())
        restored = window_->restoreGeometry(frame);
    // Without a usable stored frame the window is centred: an available area of 1920 x 1040 at the
    // origin has its centre at (959, 519), and taking off half of 780 x 570 puts the top left
    // corner at (569, 234).
    if (!restored) {
        window_->resize(defaultContentSize);
        if (QScreen *screen = QGuiApplication::primaryScreen())
            window_->move(screen->availableGeometry().center() - QPoint(defaultContentSize.width() / 2, defaultContentSize.height() / 2));
    }

    // The guarded pointer makes a late pane change do nothing once the controller is gone.
    // paneChanged dereferences both buttons, so the toolbar has to exist before the split view
    // that reports to it.
    QPointer<SettingsWindowController> self(this);
    splitViewController_ = new SettingsSplitViewController(
        [self](SettingsPane pane, bool isUserSelection) {
            if (self)
                self->paneChanged(pane, isUserSelection);
        },
        std::move(makePane), window_);
    window_->setCentralWidget(splitViewController_);

    navigationHistory_.push(SettingsPane::general);
    updateTitle(SettingsPanes::rawValue(SettingsPane::general));
    updateToolbarButtons();
}

SettingsWindowController::~SettingsWindowController()
{
    // The filter goes first, so that events sent while the window is being destroyed neither save
    // a frame nor reset the split view. The window has no parent; deleting it also deletes the
    // toolbar and split view.
    window_->removeEventFilter(this);
    delete window_;
}

void SettingsWindowController::show()
{
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void SettingsWindowController::show(SettingsPane pane)
{
    if (splitViewController_)
        splitViewController_->navigateTo(pane);
    show();
}

void SettingsWindowController::paneChanged(SettingsPane pane, bool isUserSelection)
{
    updateTitle(SettingsPanes::rawValue(pane));
    if (isUserSelection)
        navigationHistory_.push(pane);
    updateToolbarButtons();
}

void SettingsWindowController::navigateHistory(int selectedSegment)
{
    // With no entry in that direction, pane, title and buttons stay as they are. The buttons are
    // refreshed after the step because the step changes what can still be reached.
    const std::optional<SettingsPane> pane =
        selectedSegment == 0 ? navigationHistory_.goBack() : navigationHistory_.goForward();
    if (!pane)
        return;
    splitViewController_->navigateTo(*pane);
    updateTitle(SettingsPanes::rawValue(*pane));
    updateToolbarButtons();
}

void SettingsWindowController::updateTitle(const QString &title)
{
    window_->setWindowTitle(title);
}

void SettingsWindowController::updateToolbarButtons()
{
    backButton_->setEnabled(navigationHistory_.canGoBack());
    forwardButton_->setEnabled(navigationHistory_.canGoForward());
}

void SettingsWindowController::windowWillClose()
{
    // The history is replaced after the pane has changed, so nothing recorded before or during
    // that change remains; General is then its sole entry.
    splitViewController_->navigateTo(SettingsPane::general);
    navigationHistory_ = SettingsNavigationHistory();
    navigationHistory_.push(SettingsPane::general);
    updateToolbarButtons();
}

void SettingsWindowController::saveFrame()
{
    QSettings().setValue(QString::fromLatin1(frameKey), window_->saveGeometry());
}

bool SettingsWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Close:
            // The filter runs before the window handles the close, so the frame is saved while the
            // window is still shown. The event is passed on, not consumed.
            saveFrame();
            windowWillClose();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // Moves and resizes of the hidden window, such as those made in the constructor, are
            // not stored.
            if (window_->isVisible())
                saveFrame();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vorn
