/*
 * Shows a notebook's toolbar as one of three faces, normal, publish preview or published, stacked
 * in the same place and picked from the data controller's state. Control runs in a loop: a press
 * calls a method that changes the data controller, and its change signals run the update methods
 * that alter the widgets. The view switch follows the same rule, reporting clicks and moving its
 * highlight only when told the new selection. The faces have no layouts, so their controls are
 * placed by hand on a resize or when a control asks for a new size. One fade drives the scroll
 * backdrops of all the faces together.
 */
#include "Views/Notebook/Header/NotebookToolbarController.h"

#include "Models/NotebookStatus.h"
#include "Platform/NotificationCenter.h"
#include "Shared/ObservationLoop.h"
#include "Shared/Motion.h"
#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Utilities/NotificationNames.h"
#include "Views/Documents/TabContent/SQLEditor/ProgressSpinner.h"
#include "Views/Notebook/Header/RefreshStatusButton.h"
#include "Views/Notebook/Header/ToolbarControls.h"
#include "Views/Notebook/NotebookDataController.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorn {

namespace {

// Starts from the widget's current font, so the family is kept and just size and weight change.
// The size is in pixels, not points, to match the fixed pixel heights used in this toolbar.
void setPixelFont(QWidget *widget, int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = widget->font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    widget->setFont(font);
}

// Sets both roles because labels draw their text with WindowText and buttons with ButtonText; the
// helper then works for either.
void setTextColor(QWidget *widget, NamedColor color)
{
    Palette::setWidgetColor(widget, {QPalette::WindowText, QPalette::ButtonText}, color);
}

// The label is 2 larger than the symbol, so an 11 pixel symbol sits in a 13 by 13 box. The
// description becomes the accessible name, since a picture alone gives a screen reader nothing to
// read.
QLabel *symbolLabel(QWidget *parent, Symbol symbol, int size, const QString &description)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(size + 2, size + 2);
    label->setAlignment(Qt::AlignCenter);
    symbol.showIn(label, QSize(size, size), NamedColor::label, 1.0, 2.0);
    label->setAccessibleName(description);
    // Without this the label would take the mouse events over it, and a press on the symbol would
    // not go straight to the button beneath.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Like the symbol labels, text lets mouse events through, so a button built from labels reacts
// over its whole area.
QLabel *textLabel(QWidget *parent, const QString &text, int pixels, QFont::Weight weight, NamedColor color)
{
    auto *label = new QLabel(text, parent);
    setPixelFont(label, pixels, weight);
    setTextColor(label, color);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

// The segments are plain flat buttons laid over a highlight that paintEvent draws. A click just
// calls the given callback; the highlight stays where it is until setSelection is called.
NotebookViewSwitch::NotebookViewSwitch(std::function<void()> selectNotebook, std::function<void()> selectDashboard, QWidget *parent)
    : QWidget(parent), notebook_(new QPushButton(QStringLiteral("Notebook"), this)),
      dashboardSegment_(new QPushButton(QStringLiteral("Dashboard"), this))
{
    setObjectName(QStringLiteral("NotebookViewSwitch"));
    for (QPushButton *segment : {notebook_, dashboardSegment_}) {
        segment->setFlat(true);
        // A click on a segment leaves the keyboard focus where it was.
        segment->setFocusPolicy(Qt::NoFocus);
        segment->setMinimumSize(80, 28);
        // The transparent background lets the painted highlight show through. No text colour is
        // set here, so the palette colour from applySegmentTints stays in force.
        segment->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        setPixelFont(segment, 11, QFont::Medium);
    }
    applySegmentTints();
    // The tints are stored in the palettes as resolved colours, so they must be worked out again
    // when the appearance changes; a repaint alone would reuse the old ones.
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [this](const NotificationCenter::Notification &) { applySegmentTints(); });
    connect(notebook_, &QPushButton::clicked, this, [selectNotebook] { selectNotebook(); });
    connect(dashboardSegment_, &QPushButton::clicked, this, [selectDashboard] { selectDashboard(); });
    // Both segments take the width of the wider one, at least 80, so the highlight keeps one size
    // as it slides. At 80 the switch is 2 + 160 + 2 = 164 wide, and its height of 32 is a 28 high
    // segment with the same margin of 2.
    const int segmentWidth = std::max(80, std::max(notebook_->sizeHint().width(), dashboardSegment_->sizeHint().width()));
    setFixedSize(2 + segmentWidth * 2 + 2, 32);
    slide_.setDuration(300);
    slide_.setEasingCurve(Motion::cubicBezier(0.2, 0.8, 0.2, 1.0));
    connect(&slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        highlightX_ = value.toDouble();
        update();
    });
    Palette::repaintOnAppearanceChange(this);
}

// Reads the position from the segment itself, so it is right only once resizeEvent has placed the
// segments: with 80 wide segments it gives 2 for the notebook and 82 for the dashboard.
double NotebookViewSwitch::targetOffset() const
{
    return dashboard_ ? dashboardSegment_->x() : notebook_->x();
}

void NotebookViewSwitch::applySegmentTints()
{
    // Before any selection both segments are secondary; after it the selected one is the label colour.
    for (QPushButton *segment : {notebook_, dashboardSegment_}) {
        // The comparison holds for the segment that matches the selection. With dashboard_ false,
        // the notebook segment gives false == false, so it is selected, and the dashboard segment
        // gives true == false, so it is not.
        const bool selected = hasSelection_ && (segment == dashboardSegment_) == dashboard_;
        QPalette palette = segment->palette();
        palette.setColor(QPalette::ButtonText, Palette::shared().color(selected ? NamedColor::label : NamedColor::secondaryLabel));
        segment->setPalette(palette);
    }
}

// Text colours change at once, while the highlight slides only if asked to, if the switch is on
// screen and if reduced motion is off. Otherwise it jumps to its target. Setting the same
// selection again is harmless, as start and end are then equal or the slide is just resumed.
void NotebookViewSwitch::setSelection(bool dashboard, bool animated)
{
    dashboard_ = dashboard;
    hasSelection_ = true;
    applySegmentTints();
    slide_.stop();
    if (animated && isVisible() && !Motion::prefersReducedMotion()) {
        // Starts from where the highlight is drawn now, not from the other segment, so a selection
        // reversed in mid-slide turns back without a jump.
        slide_.setStartValue(highlightX_);
        slide_.setEndValue(targetOffset());
        slide_.start();
    } else {
        highlightX_ = targetOffset();
        update();
    }
}

void NotebookViewSwitch::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The reverse of the size set in the constructor: (164 - 4) / 2 = 80, which puts the segments
    // at x 2 and 82.
    const int segmentWidth = (width() - 4) / 2;
    notebook_->setGeometry(2, 2, segmentWidth, height() - 4);
    dashboardSegment_->setGeometry(2 + segmentWidth, 2, segmentWidth, height() - 4);
    // A selection made before the segments had their places stored a stale offset; this corrects
    // it. A running slide is left alone, because it writes highlightX_ itself on its next step.
    if (slide_.state() != QAbstractAnimation::Running)
        highlightX_ = targetOffset();
}

// Paints from back to front: the track, a faint shadow, then the highlight. The segments are child
// widgets, so their text is drawn on top of all three.
void NotebookViewSwitch::paintEvent(QPaintEvent *)
{
    const bool dark = Palette::shared().isDarkMode();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark ? Palette::black(0.2) : Palette::black(0.04));
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
    const QRectF highlight(highlightX_, 2, notebook_->width(), height() - 4);
    painter.setBrush(Palette::black(0.1));
    // The shadow is the highlight's shape made 0.75 taller, so beneath an opaque highlight just a
    // thin line at the lower edge remains visible.
    painter.drawRoundedRect(highlight.adjusted(0, 0, 0, 0.75), 7, 7);
    painter.setBrush(dark ? Palette::withOpacity(Palette::shared().color(NamedColor::control), 0.3) : Palette::white());
    painter.drawRoundedRect(highlight, 7, 7);
}

NotebookToolbarController::NotebookToolbarController(NotebookDataController &dataController, QWidget *parent)
    : NotebookToolbarController(dataController, RefreshClock::system(), parent)
{
}

// The clock is not kept here; it is passed through build to the refresh status button.
NotebookToolbarController::NotebookToolbarController(NotebookDataController &dataController, const RefreshClock &clock, QWidget *parent)
    : QWidget(parent), dataController_(dataController)
{
    setObjectName(QStringLiteral("NotebookToolbar"));
    setFixedHeight(fittingHeight);
    build(clock);
}

NotebookToolbarController::~NotebookToolbarController()
{
    // Stopped first, while the backdrops still exist, so that no further fade step reaches them
    // during destruction.
    backdropFade_.stop();
}

// Wraps a method as a callback for a button. The guarded pointer makes the callback do nothing if
// it is called after the toolbar is gone.
std::function<void()> NotebookToolbarController::action(void (NotebookToolbarController::*member)())
{
    return [self = QPointer(this), member] {
        if (self)
            (self.data()->*member)();
    };
}

// Creates all three faces once, copies the current state into them, and then subscribes to
// changes. Later updates show, hide or fill these widgets and never create them again, so the
// other methods can rely on the pointers.
void NotebookToolbarController::build(const RefreshClock &clock)
{
    // Normal face.
    normalToolbar_ = new QWidget(this);
    normalToolbar_->setObjectName(QStringLiteral("NormalToolbar"));
    scrolledBackground_ = new ToolbarBlurView(normalToolbar_);
    scrolledBackground_->hide();
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [this](const NotificationCenter::Notification &) {
                                                 // The observer is registered before the switch and
                                                 // most other controls are created, hence the null
                                                 // checks here and in updateButtonBackgrounds.
                                                 if (switch_)
                                                     switch_->update();
                                                 updateButtonBackgrounds();
                                                 for (ToolbarBlurView *backdrop :
                                                      {scrolledBackground_, previewScrolledBackground_, publishedScrolledBackground_})
                                                     if (backdrop)
                                                         backdrop->updateAppearance();
                                             });
    switch_ = new NotebookViewSwitch(action(&NotebookToolbarController::selectNotebook),
                                     action(&NotebookToolbarController::selectDashboard), normalToolbar_);
    // Sets the first selection without a slide; there is no earlier position to slide from.
    updateSegmentSelection(false);
    runAllPublishGroup_ = new QWidget(normalToolbar_);
    auto *group = new QHBoxLayout(runAllPublishGroup_);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(8);
    runAll_ = makeRunAllButton(runAllPublishGroup_);
    publishButton_ = makeLegacyTextButton(runAllPublishGroup_, QStringLiteral("Publish"), action(&NotebookToolbarController::publishTapped),
                                          QFont::Normal, false);
    group->addWidget(runAll_.button);
    group->addWidget(publishButton_);
    chatButton_ = makeLegacyIconLabelButton(normalToolbar_, QStringLiteral("Chat"), action(&NotebookToolbarController::chatTapped));
    scrolledTitle_ = makeTitleBlock(normalToolbar_);

    // Preview face.
    previewToolbar_ = new QWidget(this);
    previewToolbar_->setObjectName(QStringLiteral("PreviewToolbar"));
    previewScrolledBackground_ = new ToolbarBlurView(previewToolbar_);
    previewLabel_ = textLabel(previewToolbar_, QStringLiteral("Dashboard Preview"), 13, QFont::DemiBold, NamedColor::label);
    previewTrailingGroup_ = new QWidget(previewToolbar_);
    auto *trailing = new QHBoxLayout(previewTrailingGroup_);
    trailing->setContentsMargins(0, 0, 0, 0);
    trailing->setSpacing(8);
    previewRunAll_ = makeRunAllButton(previewTrailingGroup_);
    cancelButton_ = makeLegacyTextButton(previewTrailingGroup_, QStringLiteral("Cancel"),
                                         action(&NotebookToolbarController::cancelPublishTapped), QFont::Normal, true);
    publishConfirmButton_ =
        makePrimaryButton(previewTrailingGroup_, QStringLiteral("Publish"), action(&NotebookToolbarController::confirmPublishTapped));
    trailing->addWidget(previewRunAll_.button);
    trailing->addWidget(cancelButton_);
    trailing->addWidget(publishConfirmButton_);
    previewToolbar_->hide();

    // Published face.
    publishedToolbar_ = new QWidget(this);
    publishedToolbar_->setObjectName(QStringLiteral("PublishedToolbar"));
    publishedScrolledBackground_ = new ToolbarBlurView(publishedToolbar_);
    publishedScrolledTitle_ = makeTitleBlock(publishedToolbar_);
    publishedLabel_ = textLabel(publishedToolbar_, QStringLiteral("Dashboard"), 13, QFont::DemiBold, NamedColor::label);
    editButton_ = makeLegacyTextButton(publishedToolbar_, QStringLiteral("Edit"), action(&NotebookToolbarController::editTapped),
                                       QFont::Normal, false);
    refreshStatusButton_ = new RefreshStatusButton(dataController_, publishedToolbar_, clock);
    publishedToolbar_->hide();
    // The faces have no layout to handle a LayoutRequest from their controls, so eventFilter
    // catches it for them. This is what keeps the placement right when, say, a button group needs
    // a new width.
    for (QWidget *face : {normalToolbar_, previewToolbar_, publishedToolbar_})
        face->installEventFilter(this);

    // Brings the widgets in line with the data controller's present state, so that they do not
    // depend on a first change signal. These calls need all three faces, since most of them write
    // to more than one.
    updateToolbarVisibility();
    updateScrollState();
    updateScrolledTitleText();
    updateScrolledStatusText();
    updateSegmentSelection(false);
    updateButtonBackgrounds();

    (new ObservationLoop(this, [this] {
        // Face and segment share one loop because publishing, previewing and editing change the
        // view mode together with the flags that choose the face.
        updateToolbarVisibility();
        updateSegmentSelection(true);
    }))
        ->track(&dataController_, &NotebookDataController::viewModeChanged)
        .track(&dataController_, &NotebookDataController::isViewingPublishedChanged)
        .track(&dataController_, &NotebookDataController::isPublishPreviewingChanged);
    (new ObservationLoop(this, [this] { updateScrollState(); }))->track(&dataController_, &NotebookDataController::isScrolledChanged);
    (new ObservationLoop(this, [this] { updateScrolledTitleText(); }))->track(&dataController_, &NotebookDataController::titleChanged);
    (new ObservationLoop(this, [this] { updateScrolledStatusText(); }))->track(&dataController_, &NotebookDataController::statusChanged);
    (new ObservationLoop(this, [this] { updateRunAllButtons(); }))
        ->track(&dataController_, &NotebookDataController::isRefreshingChanged);

    // updateScrollState above may already have started this animation. It ends from the event
    // loop, not inside start, so the connections made below still receive its end.
    backdropFade_.setDuration(200);
    backdropFade_.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&backdropFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // All three backdrops get the same value, so a change of face in mid-fade shows no
        // difference in strength.
        for (ToolbarBlurView *backdrop : {scrolledBackground_, previewScrolledBackground_, publishedScrolledBackground_})
            backdrop->setAlpha(value.toDouble());
    });
    // Hides the backdrops after a fade to clear. The signal also comes at the end of a fade to
    // opaque, and the work is queued, so the scroll state is read again when it runs: if the
    // notebook has been scrolled meanwhile, updateScrollState has shown the backdrops and they
    // must stay.
    connect(&backdropFade_, &QVariantAnimation::finished, this, [self = QPointer(this)] {
        QMetaObject::invokeMethod(
            self,
            [self] {
                if (!self || self->dataController_.isScrolled())
                    return;
                for (ToolbarBlurView *backdrop :
                     {self->scrolledBackground_, self->previewScrolledBackground_, self->publishedScrolledBackground_})
                    backdrop->hide();
            },
            Qt::QueuedConnection);
    });
}

// Spinner and icon are neighbours in the layout and one of them is hidden at a time. A box layout
// gives hidden widgets no room, so each appears in the same place before the text. The returned
// struct keeps both for updateRunAllButtons.
NotebookToolbarController::RunAll NotebookToolbarController::makeRunAllButton(QWidget *parent)
{
    RunAll made;
    made.button = new ToolbarButtonView(action(&NotebookToolbarController::runAllTapped), parent);
    made.button->setObjectName(QStringLiteral("RunAllButton"));
    auto *layout = new QHBoxLayout(made.button);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(4);
    made.spinner = new ProgressSpinner(11, made.button);
    made.spinner->hide();
    made.icon = symbolLabel(made.button, Symbol("play.fill"), 11, QStringLiteral("Run all"));
    layout->addWidget(made.spinner, 0, Qt::AlignVCenter);
    layout->addWidget(made.icon, 0, Qt::AlignVCenter);
    layout->addWidget(textLabel(made.button, QStringLiteral("Run all"), 12, QFont::Normal, NamedColor::label), 0, Qt::AlignVCenter);
    return made;
}

// The object name comes from the label, so "Publish" gives "PublishButton"; a changed label also
// changes the name by which the button can be found.
ToolbarButtonView *NotebookToolbarController::makeLegacyTextButton(QWidget *parent, const QString &label, std::function<void()> act,
                                                                   QFont::Weight weight, bool secondary)
{
    auto *button = new ToolbarButtonView(std::move(act), parent);
    button->setObjectName(label + QStringLiteral("Button"));
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->addWidget(textLabel(button, label, 12, weight, secondary ? NamedColor::secondaryLabel : NamedColor::label), 0,
                      Qt::AlignVCenter);
    return button;
}

// Just the text and names follow the label. The symbol is fixed to the bubble, so a second use
// with another label would show the same picture.
ToolbarButtonView *NotebookToolbarController::makeLegacyIconLabelButton(QWidget *parent, const QString &label, std::function<void()> act)
{
    auto *button = new ToolbarButtonView(std::move(act), parent);
    button->setObjectName(label + QStringLiteral("Button"));
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(4);
    layout->addWidget(symbolLabel(button, Symbol("bubble.fill"), 11, label), 0, Qt::AlignVCenter);
    layout->addWidget(textLabel(button, label, 12, QFont::Normal, NamedColor::label), 0, Qt::AlignVCenter);
    return button;
}

ToolbarButtonView *NotebookToolbarController::makePrimaryButton(QWidget *parent, const QString &label, std::function<void()> act)
{
    auto *button = new PrimaryToolbarButtonView(std::move(act), parent);
    // The prefix keeps this button apart from the one on the normal face: both are labelled
    // "Publish", but this one is named "ConfirmPublishButton".
    button->setObjectName(QStringLiteral("Confirm") + label + QStringLiteral("Button"));
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(10, 0, 10, 0);
    auto *text = textLabel(button, label, 12, QFont::DemiBold, NamedColor::label);
    QPalette palette = text->palette();
    // Replaces the label colour just set by textLabel with plain white, which is not one of the
    // palette's named colours.
    palette.setColor(QPalette::WindowText, Qt::white);
    text->setPalette(palette);
    layout->addWidget(text, 0, Qt::AlignVCenter);
    return button;
}

// A title above a status line, made once for the normal and once for the published face. It starts
// empty and hidden; the texts and the visibility are set by separate update methods, so the text
// is current even while the block is hidden.
NotebookToolbarController::TitleBlock NotebookToolbarController::makeTitleBlock(QWidget *parent)
{
    TitleBlock block;
    block.container = new QWidget(parent);
    auto *layout = new QVBoxLayout(block.container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    block.title = textLabel(block.container, QString(), 13, QFont::DemiBold, NamedColor::label);
    block.status = textLabel(block.container, QString(), 11, QFont::Normal, NamedColor::secondaryLabel);
    layout->addWidget(block.title);
    layout->addWidget(block.status);
    block.container->hide();
    return block;
}

void NotebookToolbarController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutFaces();
}

bool NotebookToolbarController::eventFilter(QObject *watched, QEvent *event)
{
    // The faces place their controls by hand, so a control whose size hint changed (the refresh
    // indicator's text as time passes) asks its face, not a layout, to place it again.
    if (event->type() == QEvent::LayoutRequest &&
        (watched == normalToolbar_ || watched == previewToolbar_ || watched == publishedToolbar_))
        layoutFaces();
    return QWidget::eventFilter(watched, event);
}

// Gives every face the full area and places its controls from their current size hints, hidden
// faces included, so a face is already laid out when it is shown. The order matters: some controls
// are placed from the x of a neighbour, which must have been moved first.
void NotebookToolbarController::layoutFaces()
{
    const int w = width();
    const int h = fittingHeight;
    for (QWidget *face : {normalToolbar_, previewToolbar_, publishedToolbar_})
        face->setGeometry(0, 0, w, h);
    for (ToolbarBlurView *backdrop : {scrolledBackground_, previewScrolledBackground_, publishedScrolledBackground_})
        backdrop->setGeometry(0, 0, w, h);

    // Normal face: switch centred, chat at the right, run all and publish before it.
    switch_->move((w - switch_->width()) / 2, (h - switch_->height()) / 2);
    const QSize chat = chatButton_->sizeHint();
    // Right-aligned with a margin of 8 and centred in height. The group below is placed from this
    // x: with a width of 1000 and a chat button 60 wide, chat starts at 932 and the group ends at
    // 924.
    chatButton_->setGeometry(w - 8 - chat.width(), (h - 28) / 2, chat.width(), 28);
    const QSize group = runAllPublishGroup_->sizeHint();
    runAllPublishGroup_->setGeometry(chatButton_->x() - 8 - group.width(), (h - 28) / 2, group.width(), 28);
    // The title runs from 16 to 8 before the switch. With a width of 1000 and a switch of 164, the
    // switch starts at 418 and the title is 418 - 8 - 16 = 394 wide. In a narrow window the
    // difference would be negative, so it stops at 0.
    const int titleWidth = std::max(0, switch_->x() - 8 - 16);
    scrolledTitle_.container->setGeometry(16, (h - scrolledTitle_.container->sizeHint().height()) / 2, titleWidth,
                                          scrolledTitle_.container->sizeHint().height());

    // Preview face.
    const QSize preview = previewLabel_->sizeHint();
    previewLabel_->setGeometry((w - preview.width()) / 2, (h - preview.height()) / 2, preview.width(), preview.height());
    const QSize trailing = previewTrailingGroup_->sizeHint();
    previewTrailingGroup_->setGeometry(w - 8 - trailing.width(), (h - 28) / 2, trailing.width(), 28);

    // Published face.
    const QSize published = publishedLabel_->sizeHint();
    publishedLabel_->setGeometry((w - published.width()) / 2, (h - published.height()) / 2, published.width(), published.height());
    const QSize edit = editButton_->sizeHint();
    editButton_->setGeometry(w - 8 - edit.width(), (h - 28) / 2, edit.width(), 28);
    const QSize refresh = refreshStatusButton_->sizeHint();
    // Placed from the edit button's x, so a longer refresh text grows to the left and, through the
    // next line, takes its room from the title.
    refreshStatusButton_->setGeometry(editButton_->x() - 8 - refresh.width(), (h - 28) / 2, refresh.width(), 28);
    const int publishedTitleWidth = std::max(0, refreshStatusButton_->x() - 8 - 16);
    publishedScrolledTitle_.container->setGeometry(16, (h - publishedScrolledTitle_.container->sizeHint().height()) / 2,
                                                   publishedTitleWidth, publishedScrolledTitle_.container->sizeHint().height());
}

void NotebookToolbarController::selectNotebook()
{
    dataController_.setViewMode(NotebookViewMode::notebook);
}

void NotebookToolbarController::selectDashboard()
{
    dataController_.setViewMode(NotebookViewMode::dashboard);
}

void NotebookToolbarController::runAllTapped()
{
    // A press during a refresh is ignored, so that tapping again does not start the queries a
    // second time.
    if (!dataController_.isRefreshing())
        dataController_.rerunAllQueries();
}

// Opens the preview and publishes nothing yet; that waits for confirmPublishTapped. The preview
// flag swaps the toolbar face, the view mode brings up the dashboard, and the queries are run
// again for it.
void NotebookToolbarController::publishTapped()
{
    dataController_.setIsPublishPreviewing(true);
    dataController_.setViewMode(NotebookViewMode::dashboard);
    dataController_.setIsRightSidebarVisible(false);
    dataController_.rerunAllQueries();
}

// Undoes the preview flag and goes back to the notebook view, without any call to publish.
void NotebookToolbarController::cancelPublishTapped()
{
    dataController_.setIsPublishPreviewing(false);
    dataController_.setViewMode(NotebookViewMode::notebook);
}

// Ends the preview before publishing, because updateToolbarVisibility keeps the published face
// hidden for as long as the preview flag is set. The view mode is not set here, as publishTapped
// already chose the dashboard.
void NotebookToolbarController::confirmPublishTapped()
{
    dataController_.setIsPublishPreviewing(false);
    dataController_.publishDashboard();
}

// Leaves the published view for the notebook. The focused widget is looked up for the whole
// application, so the ancestor check limits the clearing to this window and leaves a field in
// another window alone.
void NotebookToolbarController::editTapped()
{
    dataController_.setIsViewingPublished(false);
    dataController_.setViewMode(NotebookViewMode::notebook);
    // The views that went passed the keyboard down the window's chain, to the title field,
    // which selects its text there: the next key would replace the title. The notebook comes
    // back with no field focused.
    if (QWidget *focused = QApplication::focusWidget(); focused && window()->isAncestorOf(focused))
        focused->clearFocus();
}

void NotebookToolbarController::chatTapped()
{
    dataController_.setIsRightSidebarVisible(!dataController_.isRightSidebarVisible());
}

QWidget *NotebookToolbarController::editButton() const
{
    return editButton_;
}

// Derived from the widgets, so there is no separate state to keep in step. It asks isHidden, which
// is a face's own flag, because isVisible would be false for every face until the window is on
// screen.
NotebookToolbarController::Face NotebookToolbarController::visibleFace() const
{
    if (!previewToolbar_->isHidden())
        return Face::preview;
    if (!publishedToolbar_->isHidden())
        return Face::published;
    return Face::normal;
}

QWidget *NotebookToolbarController::faceView(Face face) const
{
    switch (face) {
    case Face::normal:
        return normalToolbar_;
    case Face::preview:
        return previewToolbar_;
    case Face::published:
        return publishedToolbar_;
    }
    // Reached just for a value outside the enum; the function still has to return a face.
    return normalToolbar_;
}

ToolbarBlurView *NotebookToolbarController::backdrop(Face face) const
{
    switch (face) {
    case Face::normal:
        return scrolledBackground_;
    case Face::preview:
        return previewScrolledBackground_;
    case Face::published:
        return publishedScrolledBackground_;
    }
    return scrolledBackground_;
}

// Looking at the normal face is enough, since updateScrollState sets the title blocks of both
// faces together. The block's own flag counts, so the answer holds even while the normal face is
// hidden.
bool NotebookToolbarController::showsScrolledState() const
{
    return !scrolledTitle_.container->isHidden();
}

QString NotebookToolbarController::scrolledTitleText() const
{
    return scrolledTitle_.title->text();
}

QString NotebookToolbarController::scrolledStatusText() const
{
    return scrolledTitle_.status->text();
}

// The published face has no run all button, so asking for it gives the answer for the normal face.
// Both conditions are needed: the spinner must be shown and the icon gone.
bool NotebookToolbarController::showsRunAllSpinner(Face face) const
{
    const RunAll &runAll = face == Face::preview ? previewRunAll_ : runAll_;
    return !runAll.spinner->isHidden() && runAll.icon->isHidden();
}

// The preview wins: while it is on, the other two faces are hidden, even for a dashboard that is
// already published.
void NotebookToolbarController::updateToolbarVisibility()
{
    const bool previewing = dataController_.isPublishPreviewing();
    const bool published = dataController_.isDashboardPublished();
    normalToolbar_->setVisible(!(published || previewing));
    previewToolbar_->setVisible(previewing);
    publishedToolbar_->setVisible(dataController_.isViewingPublished() && !previewing);
}

void NotebookToolbarController::updateSegmentSelection(bool animated)
{
    if (switch_)
        switch_->setSelection(dataController_.viewMode() == NotebookViewMode::dashboard, animated);
}

// Title blocks switch at once, while the backdrops fade. They are shown before a fade to opaque,
// since a hidden widget would not show it, and are hidden only after a fade to clear, by the
// handler in build.
void NotebookToolbarController::updateScrollState()
{
    const bool scrolled = dataController_.isScrolled();
    scrolledTitle_.container->setVisible(scrolled);
    publishedScrolledTitle_.container->setVisible(scrolled);
    if (scrolled)
        for (ToolbarBlurView *backdrop : {scrolledBackground_, previewScrolledBackground_, publishedScrolledBackground_})
            backdrop->show();
    backdropFade_.stop();
    // Starts from the present strength, so a reversal does not jump: scrolling back when the fade
    // has reached 0.6 runs from 0.6 to 0. One backdrop can speak for all, because the fade sets
    // them alike.
    backdropFade_.setStartValue(scrolledBackground_->alpha());
    backdropFade_.setEndValue(scrolled ? 1.0 : 0.0);
    backdropFade_.start();
}

void NotebookToolbarController::updateScrolledTitleText()
{
    const QString title = dataController_.title();
    // The replacement is for display only and is not written back, so the stored title stays
    // empty.
    const QString shown = title.isEmpty() ? QStringLiteral("Untitled Notebook") : title;
    scrolledTitle_.title->setText(shown);
    publishedScrolledTitle_.title->setText(shown);
}

void NotebookToolbarController::updateScrolledStatusText()
{
    const QString status = rawValue(dataController_.status());
    scrolledTitle_.status->setText(status);
    publishedScrolledTitle_.status->setText(status);
}

// Updates both buttons whichever face is shown, so that moving between normal and preview during a
// refresh, as publishTapped does, finds the spinner already running in the new face.
void NotebookToolbarController::updateRunAllButtons()
{
    const bool refreshing = dataController_.isRefreshing();
    for (RunAll *runAll : {&runAll_, &previewRunAll_}) {
        runAll->icon->setVisible(!refreshing);
        runAll->spinner->setVisible(refreshing);
    }
}

// The fill is a resolved colour, a 4 percent tint of white on dark and of black on light, so it
// has to be set again on each appearance change. A new button with this resting fill must be added
// to the list; the confirming publish button is not in it.
void NotebookToolbarController::updateButtonBackgrounds()
{
    const QColor fill = Palette::shared().isDarkMode() ? Palette::white(0.04) : Palette::black(0.04);
    for (ToolbarButtonView *button : {chatButton_, cancelButton_, editButton_, publishButton_, runAll_.button, previewRunAll_.button})
        if (button)
            button->setRestingFill(fill);
}

} // namespace vorn
