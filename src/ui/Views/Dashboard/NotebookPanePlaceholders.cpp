/*
 * Three plain widgets that present a notebook's data controller: a title header, a prompt for a
 * notebook without blocks, and a toolbar strip. Header and toolbar follow the controller through
 * observation loops, the header by copying the title into its label, the toolbar by caching the
 * scrolled flag and reading the title while it paints. Both keep a reference to the controller,
 * which therefore has to outlive them.
 */
#include "Views/Dashboard/NotebookPanePlaceholders.h"

#include "Models/NotebookBlock.h"
#include "Platform/NotificationCenter.h"
#include "Shared/ObservationLoop.h"
#include "Shared/Palette.h"
#include "Shared/WindowEnvironment.h"
#include "Utilities/NotificationNames.h"
#include "Views/Notebook/Blocks/NotebookActionBarView.h"
#include "Views/Notebook/Blocks/NotebookBlocksController.h"
#include "Views/Notebook/NotebookDataController.h"
#include "Views/Notebook/Shared/BlockDragController.h"
#include "Views/Notebook/Shared/NonRecyclingCollectionView.h"

#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <map>

namespace vorn {

NotebookHeaderViewController::NotebookHeaderViewController(NotebookDataController &dataController, QWidget *parent)
    : QWidget(parent), dataController_(dataController), title_(new QLabel(this))
{
    setObjectName(QStringLiteral("NotebookHeader"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 12, 24, 12);
    QFont font = title_->font();
    font.setPixelSize(24);
    font.setWeight(QFont::Bold);
    title_->setFont(font);
    layout->addWidget(title_);
    (new ObservationLoop(this, [this] { update(); }))->track(&dataController_, &NotebookDataController::titleChanged);
    // Shows the title the controller already holds, without waiting for a titleChanged.
    update();
}

// Hides QWidget::update() within this class: an unqualified update() here sets the label's text,
// and the label then repaints itself.
void NotebookHeaderViewController::update()
{
    title_->setText(dataController_.title());
}

NotebookEmptyStateController::NotebookEmptyStateController(NotebookDataController &dataController, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NotebookEmptyState"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Empty notebook"), this);
    label->setAlignment(Qt::AlignCenter);
    label->setForegroundRole(QPalette::PlaceholderText);
    // This stretch and the equal one at the end keep label and bar vertically centred.
    layout->addStretch(1);
    layout->addWidget(label);
    // The prompt's bar appends and tells nobody.
    auto *bar = new NotebookActionBarView(dataController, std::nullopt, {}, this);
    // Fixed to the hint the bar has now; a hint that changes later does not resize it.
    bar->setFixedSize(bar->sizeHint());
    layout->addWidget(bar, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

NotebookToolbarController::NotebookToolbarController(NotebookDataController &dataController, QWidget *parent)
    : QWidget(parent), dataController_(dataController)
{
    setObjectName(QStringLiteral("NotebookToolbar"));
    setFixedHeight(fittingHeight);
    auto *loop = new ObservationLoop(this, [this] {
        showsScrolledState_ = dataController_.isScrolled();
        QWidget::update();
    });
    loop->track(&dataController_, &NotebookDataController::isScrolledChanged);
    // Takes the state at construction, so a toolbar made over an already scrolled list is painted
    // right from the start.
    showsScrolledState_ = dataController_.isScrolled();
    // paintEvent picks its colours by appearance, so a switch between light and dark needs a
    // repaint.
    Palette::repaintOnAppearanceChange(this);
}

void NotebookToolbarController::paintEvent(QPaintEvent *)
{
    // At the top of the list nothing is painted, and whatever lies under the toolbar stays
    // visible.
    if (!showsScrolledState_)
        return;
    QPainter painter(this);
    const bool dark = Palette::shared().isDarkMode();
    painter.fillRect(rect(), dark ? Palette::black(0.25) : Palette::white(0.9));
    // The separator takes the lowest row of pixels, row 51 at the fixed height of 52.
    painter.fillRect(QRect(0, height() - 1, width(), 1), Palette::shared().color(NamedColor::separator));
    painter.setPen(Palette::shared().color(NamedColor::label));
    painter.drawText(rect(), Qt::AlignCenter, dataController_.title());
}

} // namespace vorn
