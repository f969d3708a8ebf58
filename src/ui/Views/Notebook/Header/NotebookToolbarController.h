#pragma once

#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace vorn {

class NotebookDataController;
class ProgressSpinner;
class RefreshStatusButton;
class ToolbarBlurView;
class ToolbarButtonView;
struct RefreshClock;

// The Notebook | Dashboard switch: a track with a highlight that slides under the selected
// segment. Shows what it is told; the segments only report the click.
class NotebookViewSwitch final : public QWidget {
    Q_OBJECT
public:
    NotebookViewSwitch(std::function<void()> selectNotebook, std::function<void()> selectDashboard, QWidget *parent = nullptr);
    void setSelection(bool dashboard, bool animated);
    bool showsDashboard() const { return dashboard_; }
    // The highlight's left edge within the track.
    double highlightOffset() const { return highlightX_; }
    QPushButton *notebookSegment() const { return notebook_; }
    QPushButton *dashboardSegment() const { return dashboardSegment_; }
    const QVariantAnimation &slide() const { return slide_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double targetOffset() const;
    void applySegmentTints();

    QPushButton *notebook_;
    QPushButton *dashboardSegment_;
    bool dashboard_ = false;
    bool hasSelection_ = false;
    double highlightX_ = 2;
    QVariantAnimation slide_;
};

// The strip over the top of the notebook pane. Three faces, one shown: the normal face (the
// view switch; run all, publish and chat), the publish preview (run all, Cancel, Publish) and
// the published dashboard (refresh status and Edit). Holds no state of its own: its buttons
// set the data controller's flags and its faces follow them.
class NotebookToolbarController final : public QWidget {
    Q_OBJECT
public:
    enum class Face { normal, preview, published };

    explicit NotebookToolbarController(NotebookDataController &dataController, QWidget *parent = nullptr);
    NotebookToolbarController(NotebookDataController &dataController, const RefreshClock &clock, QWidget *parent = nullptr);
    ~NotebookToolbarController() override;

    QSize sizeHint() const override { return {400, fittingHeight}; }
    static constexpr int fittingHeight = 44;

    // The actions of the toolbar's controls.
    void selectNotebook();
    void selectDashboard();
    void runAllTapped();
    void publishTapped();
    void cancelPublishTapped();
    void confirmPublishTapped();
    void editTapped();
    void chatTapped();

    Face visibleFace() const;
    QWidget *editButton() const;
    bool showsScrolledState() const;
    QString scrolledTitleText() const;
    QString scrolledStatusText() const;
    // Run all of the normal face, then of the preview face: whether its spinner turns.
    bool showsRunAllSpinner(Face face) const;
    NotebookViewSwitch *viewSwitch() const { return switch_; }
    RefreshStatusButton *refreshStatusButton() const { return refreshStatusButton_; }
    ToolbarBlurView *backdrop(Face face) const;
    QWidget *faceView(Face face) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct RunAll {
        ToolbarButtonView *button = nullptr;
        ProgressSpinner *spinner = nullptr;
        QLabel *icon = nullptr;
    };
    struct TitleBlock {
        QWidget *container = nullptr;
        QLabel *title = nullptr;
        QLabel *status = nullptr;
    };

    void build(const RefreshClock &clock);
    RunAll makeRunAllButton(QWidget *parent);
    ToolbarButtonView *makeLegacyTextButton(QWidget *parent, const QString &label, std::function<void()> action,
                                            QFont::Weight weight, bool secondary);
    ToolbarButtonView *makeLegacyIconLabelButton(QWidget *parent, const QString &label, std::function<void()> action);
    ToolbarButtonView *makePrimaryButton(QWidget *parent, const QString &label, std::function<void()> action);
    TitleBlock makeTitleBlock(QWidget *parent);
    std::function<void()> action(void (NotebookToolbarController::*member)());

    void layoutFaces();
    void updateToolbarVisibility();
    void updateSegmentSelection(bool animated);
    void updateScrollState();
    void updateScrolledTitleText();
    void updateScrolledStatusText();
    void updateRunAllButtons();
    void updateButtonBackgrounds();

    NotebookDataController &dataController_;
    QWidget *normalToolbar_ = nullptr;
    QWidget *previewToolbar_ = nullptr;
    QWidget *publishedToolbar_ = nullptr;
    ToolbarBlurView *scrolledBackground_ = nullptr;
    ToolbarBlurView *previewScrolledBackground_ = nullptr;
    ToolbarBlurView *publishedScrolledBackground_ = nullptr;
    NotebookViewSwitch *switch_ = nullptr;
    RunAll runAll_;
    RunAll previewRunAll_;
    QWidget *runAllPublishGroup_ = nullptr;
    ToolbarButtonView *publishButton_ = nullptr;
    ToolbarButtonView *chatButton_ = nullptr;
    QWidget *previewTrailingGroup_ = nullptr;
    ToolbarButtonView *cancelButton_ = nullptr;
    ToolbarButtonView *publishConfirmButton_ = nullptr;
    QLabel *previewLabel_ = nullptr;
    QLabel *publishedLabel_ = nullptr;
    ToolbarButtonView *editButton_ = nullptr;
    RefreshStatusButton *refreshStatusButton_ = nullptr;
    TitleBlock scrolledTitle_;
    TitleBlock publishedScrolledTitle_;
    QVariantAnimation backdropFade_;
};

} // namespace vorn
