/*
 * Shows a connection's name, engine and live status, and starts search, table creation,
 * disconnect, reconnect and edit. refreshAll rewrites the display from the ConnectionInstance when
 * the name, status, engine or appearance changes. A left click opens the details popover, whose
 * actions call back into this view; disconnecting, or editing while connected, asks about
 * uncommitted edits first. Those actions can close the window and destroy the view while work is
 * still running, so callbacks and detached tasks hold QPointers or a shared instance and check
 * them before use.
 */
#include "Views/Sidebar/ConnectionNameHeaderView.h"

#include "Concurrency/TaskHandle.h"
#include "Core/UncommittedEditsQuestion.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Services/ErrorDescription.h"
#include "Shared/CustomTooltip.h"
#include "Shared/Keymap.h"
#include "Shared/ObservationLoop.h"
#include "Shared/Palette.h"
#include "Shared/PopupPanel.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"
#include "Shared/WindowEnvironment.h"
#include "Views/CreateConnection/CreateConnectionForm.h"
#include "Views/CreateDatabase/CreateDatabase.h"
#include "Views/Home/HomeMarks.h"
#include "Views/Sidebar/ConnectionDetailsPopover.h"
#include "Views/Sidebar/SidebarViewModel.h"
#include "Utilities/NotificationNames.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace vorn {

Q_LOGGING_CATEGORY(lcNameHeader, "vorn.sidebar.nameheader")

namespace {

// The engine's logo, 18 points, centred on its 28-point brand tile.
class EngineTile final : public QWidget {
public:
    explicit EngineTile(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("engineTile"));
        setFixedSize(28, 28);
    }
    // Public and without a setter: refreshAll writes it and then calls update itself, since the
    // assignment alone repaints nothing.
    DatabaseType type = DatabaseType::postgres;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(tile, QColor(QRgb(backgroundColor(type))));
        // The home screen's tile: the mark in the colour that reads on the engine's tile.
        drawHomeLogo(painter, QRectF(5, 5, 18, 18), type);
    }
};

// The status symbol; turned by the header's rotation while connecting.
class StatusIcon final : public QWidget {
public:
    explicit StatusIcon(QWidget *parent) : QWidget(parent) { setFixedSize(9, 9); }
    // Written directly by refreshStatus, and the angle also by the rotation animation; each of
    // them calls update afterwards.
    QString symbol;
    QColor color;
    qreal angle = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // An unknown name, or the empty one before the first refresh, draws nothing.
        auto named = Symbol::named(symbol);
        if (!named)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The origin moves to the centre of the widget, 4.5 by 4.5, before the rotation, and the
        // symbol is drawn from -4.5 to 4.5 around it. Without the shift it would swing around the
        // top left corner.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(angle);
        named->draw(painter, QRectF(-4.5, -4.5, 9, 9), color);
    }
};

} // namespace

// -- SidebarChromeButton

SidebarChromeButton::SidebarChromeButton(QWidget *parent) : QAbstractButton(parent)
{
    setFixedSize(26, 26);
    // A click must not take the keyboard focus away from the widget that has it, such as the
    // search field or an editor.
    setFocusPolicy(Qt::NoFocus);
    Palette::repaintOnAppearanceChange(this);
}

void SidebarChromeButton::setSymbolName(const QString &name)
{
    symbolName_ = name;
    update();
}

void SidebarChromeButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    isHovering_ = true;
    update();
}

void SidebarChromeButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    isHovering_ = false;
    update();
}

void SidebarChromeButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHovering_) {
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(tile, Palette::shared().color(NamedColor::separator));
    }
    // Drawn after the hover tile so that it lies on top. The inset of 6 centres the 14-point
    // symbol in the 26-point button.
    if (auto symbol = Symbol::named(symbolName_))
        symbol->draw(painter, QRectF(6, 6, 14, 14), Palette::shared().color(NamedColor::secondaryLabel));
}

// -- ConnectionNameHeaderView

ConnectionNameHeaderView::StatusLook ConnectionNameHeaderView::statusLook(ConnectionStatus status)
{
    switch (status) {
    case ConnectionStatus::connected:
        return {QStringLiteral("Connected"), QStringLiteral("server.rack"), Palette::shared().color(NamedColor::systemGreen), false};
    case ConnectionStatus::connecting:
        return {QStringLiteral("Connecting"), QStringLiteral("arrow.2.circlepath"), Palette::shared().color(NamedColor::systemOrange), true};
    case ConnectionStatus::disconnected:
        return {QStringLiteral("Disconnected"), QStringLiteral("network.slash"), Palette::shared().color(NamedColor::secondaryLabel), false};
    case ConnectionStatus::error:
        // Leaves the switch for the return below, which thus also covers a value outside the
        // listed ones. An error looks like a disconnect in symbol and colour; only the text
        // differs.
        break;
    }
    return {QStringLiteral("Error"), QStringLiteral("network.slash"), Palette::shared().color(NamedColor::secondaryLabel), false};
}

ConnectionNameHeaderView::ConnectionNameHeaderView(std::shared_ptr<ConnectionInstance> instance, SidebarViewModel *viewModel, QWidget *parent)
    : QWidget(parent), instance_(std::move(instance)), viewModel_(viewModel)
{
    setObjectName(QStringLiteral("ConnectionNameHeaderView"));
    // Of these 56 points the bottom 8 stay outside the highlight, which leaves 48; the 28-point
    // tile then sits 10 points below the top.
    setMinimumHeight(56);
    setCursor(Qt::ArrowCursor);
    auto *row = new QHBoxLayout(this);
    // Content centred on the highlight, which leaves 8 points free at the bottom.
    row->setContentsMargins(8, 0, 6, 8);
    row->setSpacing(8);
    iconContainer_ = new EngineTile(this);
    row->addWidget(iconContainer_);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    nameLabel_ = new QLabel(this);
    nameLabel_->setObjectName(QStringLiteral("nameLabel"));
    nameLabel_->setFont(TextStyles::font(TextStyle::body));
    // An explicit minimum replaces the label's own, which would be the width of its whole text, so
    // a long name cannot hold the sidebar open.
    nameLabel_->setMinimumWidth(20);
    text->addWidget(nameLabel_);
    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(3);
    statusIconView_ = new StatusIcon(this);
    statusRow->addWidget(statusIconView_);
    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName(QStringLiteral("statusLabel"));
    statusLabel_->setFont(TextStyles::font(TextStyle::caption));
    statusRow->addWidget(statusLabel_);
    statusRow->addStretch(1);
    text->addLayout(statusRow);
    row->addLayout(text, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    searchButton_ = new SidebarChromeButton(this);
    searchButton_->setObjectName(QStringLiteral("searchButton"));
    searchButton_->setSymbolName(QStringLiteral("magnifyingglass"));
    customHelp(searchButton_, QStringLiteral("Find Tables (%1)").arg(Keymap::displayText(KeyCommand::findTables)));
    connect(searchButton_, &QAbstractButton::clicked, this, [this] { searchButtonTapped(); });
    plusButton_ = new SidebarChromeButton(this);
    plusButton_->setObjectName(QStringLiteral("plusButton"));
    plusButton_->setSymbolName(QStringLiteral("plus.circle"));
    connect(plusButton_, &QAbstractButton::clicked, this, [this] { showCreateTablePopover(); });
    buttons->addWidget(searchButton_);
    buttons->addWidget(plusButton_);
    row->addLayout(buttons);

    // The shortcuts run the same methods as the buttons, and with the window context they work
    // wherever the focus is in the window.
    auto *find = new QShortcut(Keymap::sequence(KeyCommand::findTables), this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] { searchButtonTapped(); });
    auto *add = new QShortcut(Keymap::sequence(KeyCommand::sidebarAdd), this);
    add->setContext(Qt::WindowShortcut);
    connect(add, &QShortcut::activated, this, [this] { showCreateTablePopover(); });

    // One turn a second, repeated until stopped: the loop count of -1 means endless. The easing is
    // linear by default, so after 250 ms the angle is 90 degrees.
    rotation_ = new QVariantAnimation(this);
    rotation_->setStartValue(0.0);
    rotation_->setEndValue(360.0);
    rotation_->setDuration(1000);
    rotation_->setLoopCount(-1);
    connect(rotation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        static_cast<StatusIcon *>(statusIconView_)->angle = value.toReal();
        statusIconView_->update();
    });
    Palette::repaintOnAppearanceChange(this);
    // The label colours are copied into palettes by refreshName and refreshStatus, so a repaint
    // alone would keep the old ones; a change of appearance has to run the refresh again.
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [this](const NotificationCenter::Notification &) { refreshAll(); });

    // The first fill is done by hand, before any change has been signalled.
    refreshAll();
    auto *loop = new ObservationLoop(this, [this] { refreshAll(); });
    loop->track(instance_->connection().get(), &Connection::nameChanged)
        .track(instance_.get(), &ConnectionInstance::connectionStatusChanged)
        .track(instance_->connection().get(), &Connection::databaseTypeChanged);
}

// Rereads everything whichever input changed, so callers need not know what is stale. As
// refreshStatus is part of it, a rename while connecting also restarts the rotation from 0.
void ConnectionNameHeaderView::refreshAll()
{
    static_cast<EngineTile *>(iconContainer_)->type = instance_->connection()->databaseType();
    iconContainer_->update();
    refreshName();
    refreshStatus();
}

void ConnectionNameHeaderView::refreshName()
{
    // Before the first layout the label's width says little about its final size, so at least 120
    // points are assumed: a width of 20 elides at 120, a width of 180 at 180. The tooltip keeps
    // the full name.
    nameLabel_->setText(nameLabel_->fontMetrics().elidedText(instance_->connection()->name(), Qt::ElideRight,
                                                            std::max(nameLabel_->width(), 120)));
    nameLabel_->setToolTip(instance_->connection()->name());
    QPalette palette = nameLabel_->palette();
    palette.setColor(QPalette::WindowText, Palette::shared().color(NamedColor::label));
    nameLabel_->setPalette(palette);
}

QString ConnectionNameHeaderView::nameText() const
{
    // Read from the connection, not from the label, whose text may be elided.
    return instance_->connection()->name();
}

QString ConnectionNameHeaderView::statusText() const
{
    return statusLabel_->text();
}

bool ConnectionNameHeaderView::isStatusRotating() const
{
    return rotation_->state() == QAbstractAnimation::Running;
}

void ConnectionNameHeaderView::refreshStatus()
{
    const StatusLook look = statusLook(instance_->connectionStatus());
    statusLabel_->setText(look.text);
    QPalette palette = statusLabel_->palette();
    palette.setColor(QPalette::WindowText, look.color);
    statusLabel_->setPalette(palette);
    auto *icon = static_cast<StatusIcon *>(statusIconView_);
    icon->symbol = look.symbol;
    icon->color = look.color;
    // Stopped and set back to 0 in every case, so that the icon of a settled status stands upright
    // and not at the angle where the turning ended.
    rotation_->stop();
    icon->angle = 0;
    if (look.rotates)
        rotation_->start();
    icon->update();
}

double ConnectionNameHeaderView::hoverBackgroundAlpha() const
{
    // The highlight stays while either popover is open, even with the pointer elsewhere. Since the
    // value is computed at paint time, code that opens or closes a popover has to call update.
    const bool popoverShown = (connectionDetailsPopover_ && connectionDetailsPopover_->isVisible()) ||
                              (createTablePopover_ && createTablePopover_->isVisible());
    return isHovering_ || popoverShown ? 0.3 : 0.0;
}

void ConnectionNameHeaderView::paintEvent(QPaintEvent *)
{
    const double alpha = hoverBackgroundAlpha();
    if (alpha <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Ends 8 points above the bottom, matching the row's bottom margin, so the contents are
    // centred in the highlight.
    shape.addRoundedRect(QRectF(0, 0, width(), height() - 8), 12, 12);
    painter.fillPath(shape, Palette::withOpacity(Palette::shared().color(NamedColor::separator), alpha));
}

void ConnectionNameHeaderView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovering(true);
}

void ConnectionNameHeaderView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovering(false);
}

void ConnectionNameHeaderView::setHovering(bool hovering)
{
    // Repaints only on a real change.
    if (isHovering_ == hovering)
        return;
    isHovering_ = hovering;
    update();
}

void ConnectionNameHeaderView::mousePressEvent(QMouseEvent *event)
{
    // Acts on the press, not the release. The labels and the tile pass their presses up to this
    // view, while the buttons keep theirs, so a click on search or plus does not open the details.
    if (event->button() == Qt::LeftButton)
        showConnectionDetailsPopover();
}

ConnectionNameHeaderView::~ConnectionNameHeaderView()
{
    // The popovers are windows of their own among this view's descendants, one closed perhaps
    // still waiting to be deleted: they go first, without calling back into a view half torn down.
    QList<QPointer<QWidget>> popovers;
    // Collected first and deleted afterwards, because deleting changes the tree being searched.
    // The guarded pointers matter too: a popover that belongs to another one goes with it, and its
    // entry is then null and skipped.
    for (QWidget *child : findChildren<QWidget *>()) {
        if (child->isWindow())
            popovers.append(child);
    }
    for (const QPointer<QWidget> &popover : std::as_const(popovers)) {
        if (!popover)
            continue;
        // Removes the destroyed handler, whose receiver is this view, before the delete sets that
        // signal off.
        disconnect(popover, nullptr, this, nullptr);
        delete popover.data();
    }
}

void ConnectionNameHeaderView::closeDetailsPopover()
{
    // Closes the panel if there is one and forgets it; calling this with nothing open does no
    // harm. The update lets the highlight fall back to the hover state.
    if (connectionDetailsPopover_)
        connectionDetailsPopover_->close();
    connectionDetailsPopover_ = nullptr;
    update();
}

void ConnectionNameHeaderView::showConnectionDetailsPopover()
{
    // A second click closes the popover instead of opening another.
    if (connectionDetailsPopover_ && connectionDetailsPopover_->isVisible()) {
        closeDetailsPopover();
        return;
    }
    const auto &connection = instance_->connection();
    const DatabaseHandle db = instance_->databaseService()->connectedDatabase();
    // The values are collected when the popover opens. Without a connected database the name is
    // passed as nullopt, not as an empty string.
    ConnectionDetailsPopover::Values values{.connection = connection,
                                            .databaseType = connection->databaseType(),
                                            .environment = connection->environment(),
                                            .version = instance_->connectionVersion(),
                                            .connectedDatabase = db ? std::optional<QString>(db->name()) : std::nullopt,
                                            .deploymentUrl = instance_->databaseService()->getCurrentDeploymentUrl()};
    QPointer<ConnectionNameHeaderView> weak(this);
    // Captured by the actions as a shared pointer, so a reconnect can finish even if this view is
    // destroyed in the meantime.
    auto instance = instance_;
    ConnectionDetailsPopover::Actions actions{
        .onDisconnect = [weak, instance]() -> QCoro::Task<> {
            if (!weak)
                co_return;
            // The popover goes first, so that the question about uncommitted edits does not appear
            // beneath it.
            weak->closeDetailsPopover();
            // The disconnect closes the window and its tables: their edits are asked about first.
            confirmDroppingUncommittedEdits(
                weak->window(), *instance,
                UnsavedWorkQuestion::about(QStringLiteral("Disconnect"), QStringLiteral("if you disconnect"),
                                           QStringLiteral("Disconnect")),
                [weak, instance] {
                    // Checked again, because the view or its view model may have gone while the
                    // question was open.
                    if (!weak || !weak->viewModel_)
                        return;
                    QPointer<SidebarViewModel> viewModel = weak->viewModel_;
                    // The task takes the view model and the id by themselves and does not touch
                    // this view, which the disconnect may destroy.
                    detach([viewModel, id = instance->id()]() -> QCoro::Task<> {
                        if (viewModel)
                            co_await viewModel->disconnectConnectionInstance(id);
                    });
                });
        },
        .onReconnect = [weak, instance]() -> QCoro::Task<> {
            if (!weak)
                co_return;
            weak->closeDetailsPopover();
            try {
                co_await instance->reconnect();
            } catch (...) {
                // The status line shows the outcome.
                qCDebug(lcNameHeader) << "Reconnect failed:" << localizedDescription(std::current_exception());
            }
        },
        .onEdit = [weak] {
            if (!weak)
                return;
            weak->closeDetailsPopover();
            weak->handleEditRequested();
        }};
    auto *popover = makePopupPanel(this, new ConnectionDetailsPopover(std::move(values), std::move(actions)),
                              QStringLiteral("connectionDetailsPopover"));
    // Closing by other means, such as a click outside, does not pass through closeDetailsPopover;
    // this repaint then takes the highlight away.
    connect(popover, &QObject::destroyed, this, [weak] {
        if (weak)
            weak->update();
    });
    // To the right of the header, level with its top.
    placePopup(popover, this, {.edge = PopupEdge::right, .gap = 4});
    popover->show();
    connectionDetailsPopover_ = popover;
    update();
}

// Only a live connection needs the warning. While connecting, disconnected or in error, the form
// opens at once.
void ConnectionNameHeaderView::handleEditRequested()
{
    if (instance_->connectionStatus() == ConnectionStatus::connected)
        presentEditConfirmationAlert();
    else
        presentEditSheet();
}

void ConnectionNameHeaderView::presentEditConfirmationAlert()
{
    QWidget *window = this->window();
    if (!window)
        return;
    // Created without standard buttons so that the accepting one can be labelled Continue; its
    // pointer is kept to recognise the answer.
    auto *alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Edit Connection"),
                                  QStringLiteral("Edit Connection"), QMessageBox::NoButton, window);
    alert->setObjectName(QStringLiteral("editConfirmationAlert"));
    alert->setInformativeText(QStringLiteral("Are you sure you want to edit this active connection?"));
    QAbstractButton *proceed = alert->addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
    alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ConnectionNameHeaderView> weak(this);
    connect(alert, &QMessageBox::finished, this, [weak, alert, proceed] {
        // Cancel, Escape and closing the alert all end here, since only a click on Continue
        // matches. The alert can still be read at this point because its deletion on close is
        // deferred.
        if (!weak || alert->clickedButton() != proceed)
            return;
        // Saving the edit disconnects, which closes the window and its tables.
        confirmDroppingUncommittedEdits(
            weak->window(), *weak->instance_,
            UnsavedWorkQuestion::about(QStringLiteral("Edit"), QStringLiteral("when the edited connection is saved"),
                                       QStringLiteral("Continue")),
            [weak] {
                if (weak)
                    weak->presentEditSheet();
            });
    });
    alert->open();
}

void ConnectionNameHeaderView::presentEditSheet()
{
    QWidget *window = this->window();
    if (!window)
        return;
    QPointer<ConnectionNameHeaderView> weak(this);
    // The view model and the id are copied for the callback, which can run after this header is
    // gone; it then disconnects only if the view model still exists.
    QPointer<SidebarViewModel> viewModel = viewModel_;
    const QUuid id = instance_->id();
    // The window's environment is on its content, below the page the sheet is shown over: the
    // sidebar the saved connection opens again through is handed over here.
    CreateConnectionForm::presentSheet(windowOf(this) ? windowOf(this) : window, 560, instance_->connection(),
                                       [viewModel, id]() -> QCoro::Task<> {
                                           if (viewModel)
                                               co_await viewModel->disconnectConnectionInstance(id);
                                       },
                                       {.sidebarViewModel = viewModel_});
}

// Toggles the search and, when that hides it, clears the text so the next search starts empty. The
// field is not built here: the sidebar reacts to isSearchVisibleChanged in a later turn.
void ConnectionNameHeaderView::searchButtonTapped()
{
    if (!viewModel_)
        return;
    viewModel_->setSearchVisible(!viewModel_->isSearchVisible());
    if (!viewModel_->isSearchVisible())
        viewModel_->setSearchText(QString());
}

// The plus button and its shortcut both toggle: with the form open, the call closes it and returns
// without building another.
void ConnectionNameHeaderView::showCreateTablePopover()
{
    if (createTablePopover_ && createTablePopover_->isVisible()) {
        createTablePopover_->close();
        createTablePopover_ = nullptr;
        update();
        return;
    }
    QPointer<ConnectionNameHeaderView> weak(this);
    auto *form = new CreateTableForm({.instance = instance_,
                                      .dismiss = [weak] {
                                          // Only closes the panel; the destroyed handler below
                                          // repaints the highlight afterwards.
                                          if (weak && weak->createTablePopover_)
                                              weak->createTablePopover_->close();
                                      },
                                      .onCreated = [weak](const QString &name) {
                                          if (weak)
                                              weak->handleCollectionCreated(name);
                                      }});
    createTablePopover_ = CreateSheetFrame::presentAsPopover(form, plusButton_);
    connect(createTablePopover_, &QObject::destroyed, this, [weak] {
        if (weak)
            weak->update();
    });
    update();
}

// Runs once the form reports a new table: closes the form, opens a tab for the table, then reloads
// the collections so that the lists can include it.
void ConnectionNameHeaderView::handleCollectionCreated(const QString &name)
{
    if (createTablePopover_)
        createTablePopover_->close();
    createTablePopover_ = nullptr;
    auto instance = instance_;
    detach([instance, name]() -> QCoro::Task<> {
        // Read once and used for both the tab and the reload, so the two agree even if the current
        // schema changes during the await.
        const std::optional<QString> schema = instance->databaseService()->currentSchema();
        // The tab opens before the reload, so it does not wait for it, and a failed reload is only
        // logged and leaves the tab in place.
        instance->createNewTab(name, std::nullopt, std::nullopt, schema);
        try {
            co_await instance->loadCollectionsForCurrentDatabase(schema);
        } catch (...) {
            qCDebug(lcNameHeader) << "Failed to refresh collections after create:" << localizedDescription(std::current_exception());
        }
    });
}

} // namespace vorn
