#pragma once

#include <QPointer>
#include <QImage>
#include <QVariantAnimation>
#include <QWidget>

#include <tuple>

namespace vorn {

class DashboardGridController;
class NotebookBlocksController;
class NotebookDataController;
class NotebookEmptyStateController;
class NotebookHeaderViewController;
class NotebookToolbarController;
class RoundedCornerClip;

// The main pane of a notebook window: a rounded card with a faint shadow that shows the block
// list (or the empty prompt without blocks) or the dashboard, with the toolbar floating over
// the top of both. The lists scroll beneath the toolbar; whether the shown list is scrolled
// goes to the data controller. Main thread only.
class NotebookMainPaneController final : public QWidget {
    Q_OBJECT
public:
    explicit NotebookMainPaneController(NotebookDataController &dataController, QWidget *parent = nullptr);
    ~NotebookMainPaneController() override;

    static constexpr double initialCornerRadius = 16;
    static constexpr int cardInset = 4;
    static constexpr int animationMs = 200;

    void updateCornerRadius(double radius, bool animated);
    // The radius set last; the drawn one reaches it at the end of an animation.
    double cornerRadius() const { return cornerRadius_; }
    double presentedCornerRadius() const { return presentedCornerRadius_; }
    bool isCornerRadiusAnimating() const { return radiusAnimation_.state() == QAbstractAnimation::Running; }

    QWidget *mainContentView() const { return mainContentView_; }
    QWidget *notebookContainer() const { return notebookContainer_; }
    QWidget *dashboardContainer() const { return dashboardContainer_; }
    NotebookToolbarController *toolbarController() const { return toolbarController_; }
    NotebookHeaderViewController *headerController() const { return headerController_; }
    NotebookHeaderViewController *dashboardHeaderController() const { return dashboardHeaderController_; }
    NotebookEmptyStateController *emptyStateController() const { return emptyStateController_; }
    NotebookBlocksController *blocksController() const { return blocksController_; }
    DashboardGridController *dashboardController() const { return dashboardController_; }
    RoundedCornerClip *cornerClip() const { return cornerClip_; }
    // The card's fill: black at 25 % in the dark appearance, white otherwise.
    QColor backgroundColor() const;
    static constexpr double shadowBlurRadius = 1;
    static constexpr double shadowOpacity = 0.1;
    // The card's shadow for a card of `card` points with corners of `radius`, at `ratio` pixels
    // a point: a blurred mask reaching 2 * the blur radius beyond the card on each side.
    static QImage shadowImage(QSizeF card, double radius, qreal ratio);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateBlocksVisibility();
    std::tuple<QSize, double, qreal> shadowKey_;
    QImage shadow_;
    void layoutPanes();
    void updateToolbarInset();
    void scrollOffsetChanged(double offset);

    NotebookDataController &dataController_;
    QWidget *mainContentView_ = nullptr;
    QWidget *notebookContainer_ = nullptr;
    QWidget *dashboardContainer_ = nullptr;
    NotebookToolbarController *toolbarController_ = nullptr;
    NotebookHeaderViewController *headerController_ = nullptr;
    NotebookHeaderViewController *dashboardHeaderController_ = nullptr;
    NotebookEmptyStateController *emptyStateController_ = nullptr;
    NotebookBlocksController *blocksController_ = nullptr;
    DashboardGridController *dashboardController_ = nullptr;
    RoundedCornerClip *cornerClip_ = nullptr;
    double cornerRadius_ = initialCornerRadius;
    double presentedCornerRadius_ = initialCornerRadius;
    QVariantAnimation radiusAnimation_;
};

} // namespace vorn
