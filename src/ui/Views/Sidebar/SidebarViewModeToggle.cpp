/*
 * Two icon buttons act as a switch whose state lives in the view model. A click only asks the view
 * model for a mode; its sidebarViewModeChanged signal then runs refresh(), which marks one segment
 * selected and the other not. The history segment also opens a context menu, whose action sets a
 * separate flag on the view model and leaves the mode as it is.
 */
#include "Views/Sidebar/SidebarViewModeToggle.h"

#include "Shared/CustomTooltip.h"
#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/ToolbarIslandModifier.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace vorn {

// Only the symbol's name is kept, and paintEvent() looks the symbol up by it.
SegmentIconButton::SegmentIconButton(Symbol icon, QWidget *parent) : QAbstractButton(parent), icon_(icon.name())
{
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::NoFocus);
    Palette::repaintOnAppearanceChange(this);
}

void SegmentIconButton::setSelected(bool selected)
{
    if (isSelected_ == selected)
        return;
    isSelected_ = selected;
    update();
}

// Selection wins over hover, so moving the pointer over the selected segment does not change its
// fill.
QColor SegmentIconButton::backgroundFill() const
{
    if (isSelected_)
        return Palette::withOpacity(Palette::shared().color(NamedColor::separator), 0.5);
    if (isHovering_)
        return Palette::shared().isDarkMode() ? Palette::white(0.04) : Palette::black(0.03);
    return Qt::transparent;
}

void SegmentIconButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    isHovering_ = true;
    update();
}

void SegmentIconButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    isHovering_ = false;
    update();
}

void SegmentIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(shape, backgroundFill());
    // The button is 28 by 24. Its padding of 7 and 5 leaves a 14-point frame, and 1 more on each
    // side centres the 12-point symbol, which starts at (8, 6). A name that yields no symbol
    // leaves just the fill.
    if (auto symbol = Symbol::named(icon_))
        symbol->draw(painter, QRectF(7 + 1, 5 + 1, 12, 12),
                     Palette::shared().color(isSelected_ ? NamedColor::label : NamedColor::secondaryLabel));
}

SidebarViewModeToggle::SidebarViewModeToggle(SidebarViewModel *viewModel, QWidget *parent) : QWidget(parent), viewModel_(viewModel)
{
    setObjectName(QStringLiteral("SidebarViewModeToggle"));
    auto *segments = new QWidget;
    auto *row = new QHBoxLayout(segments);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    tables_ = new SegmentIconButton("tablecells", segments);
    tables_->setObjectName(QStringLiteral("tablesSegment"));
    customHelp(tables_, QStringLiteral("Tables"));
    // The button does not select itself. Clicking the segment that is already active changes
    // nothing, as the view model signals only a real change.
    connect(tables_, &QAbstractButton::clicked, this, [this] {
        if (viewModel_)
            viewModel_->setSidebarViewMode(SidebarViewMode::tables);
    });
    history_ = new SegmentIconButton("clock.arrow.circlepath", segments);
    history_->setObjectName(QStringLiteral("historySegment"));
    customHelp(history_, QStringLiteral("Query History"));
    connect(history_, &QAbstractButton::clicked, this, [this] {
        if (viewModel_)
            viewModel_->setSidebarViewMode(SidebarViewMode::history);
    });
    // Owned by the history segment, not by a menu, because each right click builds a new menu that
    // deletes itself on closing. QMenu::addAction() does not take ownership of an existing action,
    // so this one can be shown again.
    advancedView_ = new QAction(QStringLiteral("Advanced View..."), history_);
    Palette::styleForAppearance(advancedView_, [action = advancedView_] {
        action->setIcon(Symbol("rectangle.expand.vertical").icon(Palette::shared().color(NamedColor::label)));
    });
    connect(advancedView_, &QAction::triggered, this, [this] {
        if (viewModel_)
            viewModel_->setShowingAdvancedHistory(true);
    });
    history_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(history_, &QWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        auto *menu = new QMenu(history_);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(advancedView_);
        // popup() returns at once, so the menu has to outlive this handler and is made on the
        // heap. The requested point is in the segment's coordinates and is mapped to the screen
        // first.
        menu->popup(history_->mapToGlobal(point));
    });
    row->addWidget(tables_);
    row->addWidget(history_);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(toolbarIsland(segments));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (viewModel_)
        connect(viewModel_, &SidebarViewModel::sidebarViewModeChanged, this, [this] { refresh(); });
    refresh();
}

void SidebarViewModeToggle::refresh()
{
    // Without a view model the tables segment shows as selected. Both segments are set from this
    // one value, so exactly one is selected after each refresh.
    const bool tables = !viewModel_ || viewModel_->sidebarViewMode() == SidebarViewMode::tables;
    tables_->setSelected(tables);
    history_->setSelected(!tables);
}

} // namespace vorn
