/*
 * Lays out a notebook's card: the blocks page and the dashboard page share its full area, with a
 * toolbar on top and a rounded clip above everything. Changes of the blocks or the view mode go
 * through updateBlocksVisibility, which picks what is shown and passes that list's scroll offset
 * to the data controller. presentedCornerRadius_ is the radius on screen, and the card's painting,
 * the clip and the shadow all read it, so a change to it must repaint all three. The pane paints
 * the shadow itself, beneath its child card.
 */
#include "Views/Notebook/Content/NotebookMainPaneController.h"

#include "Platform/NotificationCenter.h"
#include "Shared/ObservationLoop.h"
#include "Shared/Palette.h"
#include "Shared/RoundedCornerClip.h"
#include "Shared/SoftShadow.h"
#include "Shared/WindowEnvironment.h"
#include "Utilities/NotificationNames.h"
#include "Views/Notebook/Dashboard/DashboardGridController.h"
#include "Views/Notebook/Blocks/NotebookBlocksController.h"
#include "Views/Notebook/EmptyState/NotebookEmptyStateController.h"
#include "Views/Notebook/Header/NotebookHeaderViewController.h"
#include "Views/Notebook/Header/NotebookToolbarController.h"
#include "Views/Notebook/NotebookDataController.h"
#include "Views/Notebook/NotebookViewController.h"
#include "Views/Notebook/Shared/NonRecyclingCollectionView.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>

namespace vorn {

namespace {

// The card: its background and corner radius painted by its owner's value.
class CardView final : public QWidget {
public:
    CardView(NotebookMainPaneController *owner, QWidget *parent) : QWidget(parent), owner_(owner)
    {
        setObjectName(QStringLiteral("NotebookMainContent"));
    }

protected:
    // Colour and radius are fetched from the owner at every paint and nothing is stored here, so
    // whoever changes them has to call update() on the card. The owner is also the parent, so the
    // pointer stays valid as long as the card exists.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(owner_->backgroundColor());
        const double r = owner_->presentedCornerRadius();
        painter.drawRoundedRect(QRectF(rect()), r, r);
    }

private:
    NotebookMainPaneController *owner_;
};

} // namespace

NotebookMainPaneController::NotebookMainPaneController(NotebookDataController &dataController, QWidget *parent)
    : QWidget(parent), dataController_(dataController)
{
    setObjectName(QStringLiteral("NotebookMainPane"));
    mainContentView_ = new CardView(this, this);
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [this](const NotificationCenter::Notification &) {
                                                 update();
                                                 mainContentView_->update();
                                             });

    // Both pages are built up front and exist side by side, so each is given a header of its own
    // instead of one being moved between them.
    headerController_ = new NotebookHeaderViewController(dataController_);
    dashboardHeaderController_ = new NotebookHeaderViewController(dataController_);
    notebookContainer_ = new QWidget(mainContentView_);
    notebookContainer_->setObjectName(QStringLiteral("NotebookContainer"));
    dashboardContainer_ = new QWidget(mainContentView_);
    dashboardContainer_->setObjectName(QStringLiteral("DashboardContainer"));
    // Both lists report through this one callback, so the data controller has a single scrolled
    // flag whichever page is shown.
    const auto scrolled = [self = QPointer(this)](double offset) {
        if (self)
            self->scrollOffsetChanged(offset);
    };
    blocksController_ = new NotebookBlocksController(dataController_, headerController_, notebookContainer_);
    blocksController_->onScrollOffsetChanged = scrolled;
    emptyStateController_ = new NotebookEmptyStateController(dataController_, notebookContainer_);
    dashboardController_ = new DashboardGridController(dataController_, dashboardHeaderController_, dashboardContainer_);
    dashboardController_->onScrollOffsetChanged = scrolled;
    // After the containers, so that it lies above them.
    toolbarController_ = new NotebookToolbarController(dataController_, mainContentView_);
    // The card clips what it holds to its rounded corners.
    cornerClip_ = new RoundedCornerClip(mainContentView_, [this] { return presentedCornerRadius_; });

    radiusAnimation_.setDuration(animationMs);
    radiusAnimation_.setEasingCurve(QEasingCurve::OutCubic);
    // The card draws the corners, the clip cuts the contents to them and the pane draws the shadow
    // around them; leaving one out would show two different radii during the animation.
    connect(&radiusAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        presentedCornerRadius_ = value.toDouble();
        mainContentView_->update();
        cornerClip_->update();
        update();
    });

    // The first pass is made by hand, since the loop below runs only after a tracked signal.
    updateBlocksVisibility();
    auto *loop = new ObservationLoop(this, [this] { updateBlocksVisibility(); });
    loop->track(&dataController_, &NotebookDataController::blocksChanged)
        .track(&dataController_, &NotebookDataController::viewModeChanged);
    Palette::repaintOnAppearanceChange(this);
}

NotebookMainPaneController::~NotebookMainPaneController()
{
    radiusAnimation_.stop();
}

// In dark mode the card is translucent, so what lies behind it shows through; in light mode it is
// opaque white.
QColor NotebookMainPaneController::backgroundColor() const
{
    return Palette::shared().isDarkMode() ? Palette::black(0.25) : Palette::white();
}

// The prompt and the block list are switched even while the dashboard covers them, so the notebook
// page is already right when the user goes back to it. An empty notebook has no list to ask, so
// its offset stays 0.
void NotebookMainPaneController::updateBlocksVisibility()
{
    const bool dashboard = dataController_.viewMode() == NotebookViewMode::dashboard;
    const bool hasBlocks = !dataController_.blocks().empty();
    notebookContainer_->setVisible(!dashboard);
    dashboardContainer_->setVisible(dashboard);
    emptyStateController_->setVisible(!hasBlocks);
    blocksController_->setVisible(hasBlocks);
    // The list now shown decides the toolbar's scrolled look, not the one left scrolled behind it.
    int offset = 0;
    if (dashboard)
        offset = dashboardController_->collectionView()->verticalScrollBar()->value();
    else if (hasBlocks)
        offset = blocksController_->scrollView()->verticalScrollBar()->value();
    scrollOffsetChanged(offset);
}

void NotebookMainPaneController::scrollOffsetChanged(double offset)
{
    // Only a positive offset counts as scrolled; 0, or a negative value from overscrolling, does
    // not.
    dataController_.setIsScrolled(offset > 0);
}

void NotebookMainPaneController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPanes();
}

void NotebookMainPaneController::layoutPanes()
{
    mainContentView_->setGeometry(rect().adjusted(cardInset, cardInset, -cardInset, -cardInset));
    // The pages are children of the card, so they need its rect(), which starts at 0,0; its
    // geometry() would shift them by cardInset a second time.
    const QRect card = mainContentView_->rect();
    notebookContainer_->setGeometry(card);
    dashboardContainer_->setGeometry(card);
    blocksController_->setGeometry(notebookContainer_->rect());
    dashboardController_->setGeometry(dashboardContainer_->rect());
    const int h = toolbarController_->sizeHint().height();
    toolbarController_->setGeometry(0, 0, card.width(), h);
    // The stacking order matters: the toolbar goes above the pages, and the clip, raised last,
    // above the toolbar, so that the toolbar's corners are rounded too.
    toolbarController_->raise();
    cornerClip_->raise();
    updateToolbarInset();
}

// The lists scroll beneath the toolbar, and the empty prompt starts below it.
void NotebookMainPaneController::updateToolbarInset()
{
    const int h = toolbarController_->sizeHint().height();
    blocksController_->setTopContentInset(h);
    dashboardController_->setTopContentInset(h);
    const QRect container = notebookContainer_->rect();
    // In a container 600 high with a toolbar of 50, the prompt starts at 50 and is 550 high. The
    // floor of 0 covers a card lower than the toolbar. The lists instead keep the full height and
    // receive h as a content inset.
    emptyStateController_->setGeometry(0, h, container.width(), std::max(0, container.height() - h));
}

void NotebookMainPaneController::updateCornerRadius(double radius, bool animated)
{
    // Stopping first matters for the immediate case too: a running animation would overwrite the
    // new radius at its next step.
    radiusAnimation_.stop();
    cornerRadius_ = radius;
    if (animated) {
        // Starts from the radius on screen, so a change that interrupts the move from 16 to 10 at
        // 13 goes on from 13.
        radiusAnimation_.setStartValue(presentedCornerRadius_);
        radiusAnimation_.setEndValue(radius);
        radiusAnimation_.start();
        return;
    }
    presentedCornerRadius_ = radius;
    mainContentView_->update();
    cornerClip_->update();
    update();
}

void NotebookMainPaneController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored; the keyboard focus then stays where the user left it.
    if (event->spontaneous())
        return;
    // The pane itself takes the keyboard when it is shown, so that no field of the notebook
    // holds it: merely clearing a field's focus would let a page switch hand the keyboard on to
    // the first field in the chain, the title, which the next keys would then rename. The
    // prompts that take the keyboard whenever they are shown with it keep it: the empty
    // notebook's and the agent panel's.
    QWidget *focused = window()->focusWidget();
    // Walks up to the enclosing notebook view, or ends at null when there is none; in that case
    // focus outside this pane does not count as being in a prompt.
    QWidget *notebook = parentWidget();
    while (notebook && !qobject_cast<NotebookViewController *>(notebook))
        notebook = notebook->parentWidget();
    // Focus is left alone in two cases: it lies in the empty notebook's prompt and that prompt is
    // not hidden, or it lies outside this pane but within the same notebook, as in the agent
    // panel.
    const bool inPrompt = focused
                          && ((!emptyStateController_->isHidden() && emptyStateController_->isAncestorOf(focused))
                              || (!isAncestorOf(focused) && notebook && notebook->isAncestorOf(focused)));
    if (!inPrompt)
        setFocus(Qt::OtherFocusReason);
}

// The card's faint shadow: black at 10 %, blurred by one point, no offset; one box pass, which a
// Gaussian of that radius barely differs from.
QImage NotebookMainPaneController::shadowImage(QSizeF card, double radius, qreal ratio)
{
    return SoftShadow::image(card, radius, shadowBlurRadius, 1, Palette::black(shadowOpacity), ratio);
}

void NotebookMainPaneController::paintEvent(QPaintEvent *)
{
    const QRectF card = mainContentView_->geometry();
    const qreal ratio = devicePixelRatioF();
    // The shadow is rendered again only when the card's size, the radius or the pixel ratio
    // changes. A radius animation therefore renders it at each new value, while ordinary repaints
    // reuse the image. Its colour does not depend on the appearance, so that is not part of the
    // key.
    const auto key = std::tuple(card.size().toSize(), presentedCornerRadius_, ratio);
    if (shadowKey_ != key) {
        shadowKey_ = key;
        shadow_ = shadowImage(card.size(), presentedCornerRadius_, ratio);
    }
    // The image extends past the card by this margin on each side, so it is drawn that much up and
    // to the left: a card at 8,8 with a margin of 2 puts it at 6,6. The arguments must match those
    // in shadowImage, or the shadow would sit off centre.
    const double margin = SoftShadow::margin(shadowBlurRadius, 1, ratio);
    QPainter painter(this);
    painter.drawImage(card.topLeft() - QPointF(margin, margin), shadow_);
}

} // namespace vorn
