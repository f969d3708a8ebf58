/*
 * Paints the rail's buttons and keeps them in step with two things: the shared item registry and
 * the tab of the window the rail sits in. A registry notification leads to a queued rebuildItems,
 * which recreates the item buttons and ends in updateSelection; a tab notification leads to a
 * queued updateSelection alone. Presses go out through WindowController::switchToTab and leave the
 * marks untouched, so a button changes its look when updateSelection next runs. The layout of item
 * buttons doubles as their list, and lookups by id happen at the moment of use because a
 * connection may have gone meanwhile.
 */
#include "Views/NavigationRail/NavigationSidebarViewController.h"

#include "Core/UncommittedEditsQuestion.h"
#include "Core/Windows/TabGroupPage.h"
#include "Core/Windows/WindowController.h"
#include "Models/Connection.h"
#include "Models/ConnectionColor.h"
#include "Models/ConnectionInstance.h"
#include "Services/ConnectionService.h"
#include "Services/SidebarItemRegistry.h"
#include "Shared/Palette.h"
#include "Shared/PopupPanel.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"
#include "Utilities/NotificationNames.h"
#include "Views/Home/WorkspaceActions.h"
#include "Views/Sidebar/FeedbackForm.h"
#include "Views/Sidebar/SidebarViewModel.h"

#include "Concurrency/TaskHandle.h"

#include <QApplication>

#include <algorithm>
#include <QFrame>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace vorn {

namespace {

// A square of the given side in the middle of `bounds`. In a 50 by 40 button the centre is (25,
// 20), so a side of 30 gives the square from (10, 5) to (40, 35).
QRectF centeredRect(const QRectF &bounds, qreal side)
{
    return QRectF(bounds.center().x() - side / 2, bounds.center().y() - side / 2, side, side);
}

} // namespace

// -- SidebarIconButton

SidebarIconButton::SidebarIconButton(Style style, QWidget *parent) : QAbstractButton(parent), style_(style)
{
    setFixedSize(50, 40);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // The colours are read from the palette in paintEvent, so a change of appearance needs a
    // repaint and nothing else.
    Palette::repaintOnAppearanceChange(this);
}

// Keeps the name alone; the symbol is looked up again on each paint, and a name without a symbol
// draws nothing.
void SidebarIconButton::setIcon(Symbol systemName)
{
    symbolName_ = systemName.name();
    update();
}

// updateSelection calls this for the home button on each run, so an unchanged value returns before
// it costs a repaint.
void SidebarIconButton::setSelected(bool selected)
{
    if (isSelected_ == selected)
        return;
    isSelected_ = selected;
    update();
}

// The flag is kept for both styles, but paintEvent shows it for the borderless one alone.
void SidebarIconButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    isHovering_ = true;
    update();
}

void SidebarIconButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    isHovering_ = false;
    update();
}

void SidebarIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    // The half-point inset below puts the 1-point outline wholly inside the 30-point square: the
    // path runs at 10.5 and the pen covers 10 to 11.
    const QRectF shape = centeredRect(rect(), 30);
    QPainterPath path;
    path.addRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    if (style_ == Style::bordered && isSelected_) {
        painter.fillPath(path, Palette::withOpacity(Palette::shared().color(NamedColor::control), dark ? 0.1 : 0.4));
        painter.setPen(QPen(Palette::shared().color(NamedColor::separator), 1));
        painter.drawPath(path);
    } else if (style_ == Style::borderless && isHovering_) {
        painter.fillPath(path, dark ? Palette::black(0.3) : Palette::white(0.3));
    }
    // Drawn after the highlight, which would otherwise cover the symbol.
    if (symbolName_) {
        if (auto symbol = Symbol::named(*symbolName_))
            symbol->draw(painter, centeredRect(rect(), 14), Palette::shared().color(NamedColor::label));
    }
}

// -- SidebarItemButton

SidebarItemButton::SidebarItemButton(QColor fillColor, std::optional<QString> label, std::optional<QString> icon, QWidget *parent)
    : QWidget(parent), fillColor_(std::move(fillColor)), label_(std::move(label)), icon_(std::move(icon))
{
    setFixedSize(50, 40);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

// Buttons start unselected, so one that rebuildItems has just made needs this call before it shows
// its ring.
void SidebarItemButton::setSelected(bool selected)
{
    if (isSelected_ == selected)
        return;
    isSelected_ = selected;
    update();
}

// A right press opens the menu if there is one and goes no further, so it does not also switch
// tabs. The signal goes out on the press itself, while this handler is still running, which is why
// a receiver must not delete the button at once.
void SidebarItemButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        if (menu_)
            menu_->popup(event->globalPosition().toPoint());
        return;
    }
    if (event->button() == Qt::LeftButton)
        Q_EMIT triggered(this);
}

void SidebarItemButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring is 32 points wide and the square 26, which leaves 3 points on each side between the
    // square's edge and the middle of the ring's line. Both use the connection's or notebook's
    // fill colour.
    if (isSelected_) {
        QPainterPath ring;
        ring.addRoundedRect(centeredRect(rect(), 32), 10, 10);
        painter.setPen(QPen(fillColor_, 1.5));
        painter.drawPath(ring);
    }
    QPainterPath square;
    square.addRoundedRect(centeredRect(rect(), 26), 8, 8);
    painter.fillPath(square, fillColor_);
    // Label and icon are independent and would overlap if both were set; makeItemButton passes at
    // most one of them.
    if (label_) {
        painter.setFont(TextStyles::systemFont(12, QFont::DemiBold));
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, *label_);
    }
    if (icon_) {
        if (auto symbol = Symbol::named(*icon_))
            symbol->draw(painter, centeredRect(rect(), 14), Qt::white);
    }
}

// -- NavigationSidebarViewController

NavigationSidebarViewController::NavigationSidebarViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NavigationSidebarViewController"));
    setFixedWidth(50);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 50, 0, 16);
    root->setSpacing(0);

    homeButton_ = new SidebarIconButton(SidebarIconButton::Style::bordered, this);
    homeButton_->setIcon("house.fill");
    // Matches what updateSelection decides while the rail has no window: without an active tab,
    // home is the marked one.
    homeButton_->setSelected(true);
    // Rail buttons act on the press, like the item buttons beside them.
    connect(homeButton_, &QAbstractButton::pressed, this, [this] { homeButtonTapped(); });
    root->addWidget(homeButton_, 0, Qt::AlignHCenter);
    root->addSpacing(4);

    separator_ = new QFrame(this);
    separator_->setObjectName(QStringLiteral("railSeparator"));
    separator_->setFixedSize(26, 1);
    separator_->setAutoFillBackground(false);
    root->addWidget(separator_, 0, Qt::AlignHCenter);
    root->addSpacing(4);

    // More items than the rail's height holds scroll, on the wheel and to the selected one,
    // without a bar: the buttons keep their size and stay clear of the feedback button.
    itemsScroll_ = new QScrollArea(this);
    itemsScroll_->setObjectName(QStringLiteral("railItems"));
    itemsScroll_->setFrameShape(QFrame::NoFrame);
    itemsScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    itemsScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    itemsScroll_->setFocusPolicy(Qt::NoFocus);
    itemsScroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    itemsScroll_->viewport()->setAutoFillBackground(false);
    // Made without a parent because setWidget takes ownership of it. Its layout is installed
    // first, as QScrollArea requires for the content to get its size.
    auto *items = new QWidget;
    itemButtonsContainer_ = new QVBoxLayout(items);
    itemButtonsContainer_->setSpacing(0);
    itemButtonsContainer_->setContentsMargins(0, 0, 0, 0);
    // The column is as tall as its buttons and sits at the top of the scrolled area.
    itemButtonsContainer_->setSizeConstraint(QLayout::SetFixedSize);
    itemsScroll_->setWidget(items);
    // setWidget turns the fill on; the window shows through.
    items->setAutoFillBackground(false);
    // The stretch gives the scroll area the height left over, which holds the feedback button at
    // the bottom even when there are no items.
    root->addWidget(itemsScroll_, 1);
    root->addSpacing(4);

    feedbackButton_ = new SidebarIconButton(SidebarIconButton::Style::borderless, this);
    feedbackButton_->setIcon("exclamationmark.bubble.fill");
    connect(feedbackButton_, &QAbstractButton::pressed, this, [this] { feedbackButtonTapped(); });
    root->addWidget(feedbackButton_, 0, Qt::AlignHCenter);

    // The separator is a painted hairline in the separator colour.
    auto paintSeparator = [this] {
        // The palette is copied, changed and set again, so that its other colours survive. The
        // Window colour shows because the background fill is turned on afterwards.
        QPalette palette = separator_->palette();
        palette.setColor(QPalette::Window, Palette::shared().color(NamedColor::separator));
        separator_->setPalette(palette);
        separator_->setAutoFillBackground(true);
    };
    paintSeparator();
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [paintSeparator](const NotificationCenter::Notification &) { paintSeparator(); });

    // The callbacks hold the rail weakly: a queued call may come due after the rail is gone, and
    // then has to do nothing.
    QPointer<NavigationSidebarViewController> weak(this);
    auto &center = NotificationCenter::shared();
    notificationObservers_.push_back(center.addObserver(NotificationNames::sidebarItemsDidChange, nullptr, this,
                                                        [weak](const NotificationCenter::Notification &) {
                                                            // Put off to the event loop because rebuildItems
                                                            // deletes the buttons outright, and the notification
                                                            // may come from code that one of those buttons is
                                                            // still running, such as its own mouse press. Each
                                                            // notification queues its own rebuild.
                                                            QTimer::singleShot(0, weak, [weak] {
                                                                if (weak)
                                                                    weak->rebuildItems();
                                                            });
                                                        }));
    notificationObservers_.push_back(center.addObserver(NotificationNames::tabDidChange, nullptr, this,
                                                        [weak](const NotificationCenter::Notification &) {
                                                            // The tab is read when the queued call runs, after
                                                            // the sender of the notification has finished, not
                                                            // at the moment of the notification.
                                                            QTimer::singleShot(0, weak, [weak] {
                                                                if (weak)
                                                                    weak->updateSelection();
                                                            });
                                                        }));
    // The registry may already hold items when a new rail is made, and no notification would
    // announce them.
    rebuildItems();
}

NavigationSidebarViewController::~NavigationSidebarViewController()
{
    // Takes back the registry and tab observers made in the constructor, by their tokens.
    for (const auto &token : notificationObservers_)
        NotificationCenter::shared().remove(token);
}

// Until a view model is set, and again once it has been destroyed, the feedback button does
// nothing.
void NavigationSidebarViewController::configure(SidebarViewModel *sidebarViewModel)
{
    sidebarViewModel_ = sidebarViewModel;
}

// Read from the layout instead of a second list, so the result follows the order on screen and
// cannot disagree with it. Entries that are not item buttons are passed over.
QList<SidebarItemButton *> NavigationSidebarViewController::itemButtons() const
{
    QList<SidebarItemButton *> buttons;
    for (int i = 0; i < itemButtonsContainer_->count(); ++i) {
        if (auto *button = qobject_cast<SidebarItemButton *>(itemButtonsContainer_->itemAt(i)->widget()))
            buttons << button;
    }
    return buttons;
}

// Replaces all item buttons, unchanged ones included, so pointers to earlier buttons or their
// menus must not be kept across a call.
void NavigationSidebarViewController::rebuildItems()
{
    // Taking an entry from a layout leaves its widget alive, so the widget and the layout item are
    // deleted one after the other.
    while (QLayoutItem *item = itemButtonsContainer_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto &items = SidebarItemRegistry::shared().items();
    // Without items there is nothing to set apart from the home button, and the line goes away.
    separator_->setVisible(!items.empty());
    for (const auto &item : items)
        itemButtonsContainer_->addWidget(makeItemButton(item), 0, Qt::AlignHCenter);
    // Sized now, so the selection can be scrolled to at once.
    itemButtonsContainer_->activate();
    // The new buttons carry no mark yet, so the selection has to be worked out again here.
    updateSelection();
}

// Builds the button with its menu, item and handler. A notebook gets a fixed colour and symbol; a
// connection takes its colour and initial from the live instance.
SidebarItemButton *NavigationSidebarViewController::makeItemButton(const SidebarItem &item)
{
    SidebarItemButton *button = nullptr;
    if (item.kind() == SidebarItem::Kind::notebook) {
        button = new SidebarItemButton(QColor::fromRgbF(0.6, 0.4, 0.1), std::nullopt, QStringLiteral("doc.text"), this);
        button->setMenu(makeNotebookContextMenu(item.uuid(), button));
    } else {
        auto *service = ConnectionService::shared();
        auto instance = service ? service->getInstance(item.uuid()) : nullptr;
        // An id without a live instance gives a grey "?" that has no item, menu or handler:
        // pressing it does nothing, and updateSelection skips it.
        if (!instance)
            return new SidebarItemButton(QColor(Qt::gray), QStringLiteral("?"), std::nullopt, this);
        const QString name = instance->connection()->name();
        std::optional<QString> label;
        // The first character, in upper case: "orders" gives "O". A character outside the basic
        // plane, such as an emoji, takes two QChars, and cutting after one would leave half of it.
        // An empty name has no front to look at and gives a plain coloured square.
        if (!name.isEmpty())
            label = name.left(name.front().isHighSurrogate() ? 2 : 1).toUpper();
        button = new SidebarItemButton(QColor(QRgb(color(instance->connection()->color()))), label, std::nullopt, this);
        // The button is the menu's parent, so a rebuild that deletes the button takes the menu
        // with it.
        button->setMenu(makeConnectionContextMenu(item.uuid(), button));
    }
    // The item is what itemButtonTapped and updateSelection go by; a button without one is ignored
    // by both.
    button->setSidebarItem(item);
    connect(button, &SidebarItemButton::triggered, this, [this](SidebarItemButton *b) { itemButtonTapped(b); });
    return button;
}

// The handlers keep the id and look the instance up when an entry is chosen, so an open menu
// neither holds a closed connection alive nor acts on an outdated one.
QMenu *NavigationSidebarViewController::makeConnectionContextMenu(const QUuid &instanceId, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QAction *disconnect = menu->addAction(QStringLiteral("Disconnect"));
    disconnect->setData(instanceId);
    connect(disconnect, &QAction::triggered, this, [this, instanceId] {
        // The disconnect itself, held back as a step of its own because it runs either at once or
        // by way of the question below.
        const auto remove = [instanceId] {
            detach([instanceId]() -> QCoro::Task<> {
                if (auto *service = ConnectionService::shared())
                    co_await service->removeConnectionInstance(instanceId, true);
            });
        };
        auto *service = ConnectionService::shared();
        auto instance = service ? service->getInstance(instanceId) : nullptr;
        // With no instance there are no edits to ask about, yet the removal is still requested for
        // the id.
        if (!instance) {
            remove();
            return;
        }
        // The disconnect closes the window and its tables: their edits are asked about first.
        confirmDroppingUncommittedEdits(window(), *instance,
                                        UnsavedWorkQuestion::about(QStringLiteral("Disconnect"),
                                                                   QStringLiteral("if you disconnect"),
                                                                   QStringLiteral("Disconnect")),
                                        remove);
    });
    menu->addSeparator();
    QAction *copy = menu->addAction(QStringLiteral("Copy Connection String"));
    copy->setData(instanceId);
    // The string holds a secret: it is read from the store when chosen, never kept in the menu.
    connect(copy, &QAction::triggered, this, [instanceId] {
        auto *service = ConnectionService::shared();
        auto instance = service ? service->getInstance(instanceId) : nullptr;
        // Unlike Disconnect, this has nothing left to do once the instance is gone.
        if (!instance)
            return;
        ConnectionActions::copyConnectionString(*instance->connection());
    });
    return menu;
}

// Closing goes straight to the window controller by id; no question is asked here.
QMenu *NavigationSidebarViewController::makeNotebookContextMenu(const QUuid &notebookId, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QAction *close = menu->addAction(QStringLiteral("Close Notebook"));
    close->setData(notebookId);
    connect(close, &QAction::triggered, this, [notebookId] { WindowController::closeNotebookWindow(notebookId); });
    return menu;
}

// Goes from the rail to its page and from there to the controller. Both are looked up on each
// call, so the answer fits the window the rail is in now, and either one missing gives none.
std::optional<TabType> NavigationSidebarViewController::activeTabType() const
{
    auto *window = TabGroupPage::of(this);
    if (!window)
        return std::nullopt;
    auto *controller = WindowController::getController(window);
    if (!controller)
        return std::nullopt;
    return controller->tabType();
}

void NavigationSidebarViewController::updateSelection()
{
    const auto active = activeTabType();
    // Home is marked for a home tab and also when no tab is known.
    homeButton_->setSelected(!active || active->kind() == TabType::Kind::home);
    for (auto *button : itemButtons()) {
        const auto &item = button->sidebarItem();
        if (!item)
            continue;
        // The item and the tab have separate enums, so the kind is translated before comparing.
        // Kind and id must both match, and without an active tab no item is marked.
        const auto kind = item->kind() == SidebarItem::Kind::connection ? TabType::Kind::connection : TabType::Kind::notebook;
        button->setSelected(active && active->kind() == kind && active->id() == item->uuid());
    }
    // Done even if the marks stayed the same, so a tab change brings the selected button back
    // after the user has scrolled away from it.
    revealSelection();
}

// A button already in full view causes no scrolling, and with nothing selected the position stays
// as it is.
void NavigationSidebarViewController::revealSelection()
{
    for (auto *button : itemButtons()) {
        if (button->isSelected())
            itemsScroll_->ensureWidgetVisible(button, 0, 0);
    }
}

void NavigationSidebarViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A shorter window keeps the selected item in view.
    revealSelection();
}

void NavigationSidebarViewController::homeButtonTapped()
{
    WindowController::switchToTab(TabType::home());
}

void NavigationSidebarViewController::itemButtonTapped(SidebarItemButton *button)
{
    const auto &item = button->sidebarItem();
    if (!item)
        return;
    // The item holds an id, not a window; switchToTab is given the matching tab value.
    if (item->kind() == SidebarItem::Kind::connection)
        WindowController::switchToTab(TabType::connection(item->uuid()));
    else
        WindowController::switchToTab(TabType::notebook(item->uuid()));
}

// Works as a toggle: a press while the panel is showing closes it, any other press builds a new
// form.
void NavigationSidebarViewController::feedbackButtonTapped()
{
    if (!sidebarViewModel_)
        return;
    // Visibility is tested as well as the pointer, so a panel that was hidden in another way
    // counts as closed and this press opens a new one.
    if (feedbackPopover_ && feedbackPopover_->isVisible()) {
        feedbackPopover_->close();
        feedbackPopover_ = nullptr;
        return;
    }
    auto *form = new FeedbackForm(sidebarViewModel_);
    auto *popover = makePopupPanel(this, form, QStringLiteral("feedbackPopover"));
    // 400 by 320 at least; like a popover it grows to show the whole form.
    popover->setFixedWidth(400);
    // The width is fixed first because the height the form needs can depend on it. A hint of 280
    // then gives 320, and one of 450 stays 450.
    popover->adjustSize();
    popover->setFixedHeight(std::max(320, popover->sizeHint().height()));
    // To the right of the button, its centre on the button's.
    placePopup(popover, feedbackButton_, {.edge = PopupEdge::right, .gap = 4, .centred = true});
    popover->show();
    feedbackPopover_ = popover;
}

} // namespace vorn
