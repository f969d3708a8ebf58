/*
 * Builds and drives a collapsible section: a clickable header over a markdown reasoning area and
 * groups of tool call rows. update() takes the whole text so far, splits off a leading bold title
 * and renders the rest, while tool calls come in through addToolCall() and are settled by id in
 * markToolCallComplete(). Heights are set by hand: targetContentHeight() measures the two scroll
 * areas and setContainerHeight() applies the sum, so content that changes while the section is
 * open has to be followed by updateExpandedHeight(). setActivelyStreaming(true) starts the clock
 * and opens the section; passing false finishes it for good, because isFinished_ is never cleared.
 */
#include "Views/Agent/Markdown/ThinkingBlockView.h"

#include "Views/Agent/Markdown/MarkdownContentView.h"
#include "Views/Notebook/Agent/ShimmerLayer.h"

#include "Platform/NotificationCenter.h"
#include "Services/Agent/ToolMetadata.h"
#include "Utilities/NotificationNames.h"
#include "Shared/Palette.h"
#include "Shared/Symbol.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace vorn {

namespace {

// Caps the reasoning area and the tool area separately, so an open section with both can reach 178
// + 16 + 178 = 372 pixels below its header.
constexpr int maxAreaHeight = 178;

QColor named(NamedColor color)
{
    return Palette::shared().color(color);
}

// Changes one role in a copy of the label's own palette, so its other colours stay as they were.
void tint(QLabel *label, NamedColor color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, named(color));
    label->setPalette(palette);
}

// An unknown symbol name gives a null pixmap, which leaves the label blank. The device pixel ratio
// is passed along so that icons stay sharp on high-density screens.
QPixmap symbolPixmap(const QString &name, int size, NamedColor color)
{
    const auto symbol = Symbol::named(name);
    if (!symbol)
        return {};
    return symbol->pixmap(QSize(size, size), named(color), qApp->devicePixelRatio());
}

QPixmap groupIconPixmap(const QString &key) { return symbolPixmap(ToolMetadata::icon(key), 12, NamedColor::secondaryLabel); }

QPixmap pillIconPixmap(const QString &toolName)
{
    return symbolPixmap(ToolMetadata::pillIcon(toolName), 10, NamedColor::tertiaryLabel);
}

bool reduceMotion()
{
    return ShimmerLayer::prefersReducedMotion();
}

// The small ring that opens the reasoning.
class BulletDot final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const bool dark = Palette::shared().isDarkMode();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(dark ? Palette::white(0.35) : Palette::black(0.25), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The 1.5 pen reaches 0.75 beyond the ellipse on each side, so 0.75 + 5.5 + 0.75 fills the
        // widget's 7 pixels exactly without clipping.
        painter.drawEllipse(QRectF(0.75, 0.75, 5.5, 5.5));
    }
};

class TimelineLine final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // In the 7-pixel gutter the line starts at x = 2.75 and is centred on 3.5, the same centre
        // as the ring above it.
        painter.fillRect(QRectF((width() - 1.5) / 2, 0, 1.5, height()), named(NamedColor::separator));
    }
};

// A small indeterminate spinner: a rotating arc.
class Spinner final : public QWidget {
public:
    explicit Spinner(QWidget *parent) : QWidget(parent), timer_(new QTimer(this))
    {
        setFixedSize(13, 13);
        timer_->setInterval(50);
        // 30 degrees every 50 ms makes 12 steps, or one turn in 600 ms.
        connect(timer_, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 30) % 360;
            update();
        });
    }
    void start() { timer_->start(); }
    void stop() { timer_->stop(); }
    bool isAnimating() const { return timer_->isActive(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(named(NamedColor::secondaryLabel), 1.5, Qt::SolidLine, Qt::RoundCap));
        // drawArc() counts in sixteenths of a degree, counter-clockwise. The negative start angle
        // therefore turns the arc clockwise, and the 270-degree span leaves a quarter open so that
        // the turning can be seen.
        painter.drawArc(QRectF(1.5, 1.5, 10, 10), -angle_ * 16, 270 * 16);
    }

private:
    QTimer *timer_;
    int angle_ = 0;
};

class Pill final : public QWidget {
public:
    // The fill is chosen at paint time from the current appearance, so a repaint is enough to
    // update it.
    explicit Pill(QWidget *parent) : QWidget(parent) { Palette::repaintOnAppearanceChange(this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::shared().isDarkMode() ? Palette::white(0.04) : Palette::black(0.03));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

// The header strip: a hover background and the click that toggles the content.
class HeaderArea final : public QWidget {
public:
    // WA_Hover makes Qt send HoverEnter and HoverLeave, which the owning view's event filter turns
    // into the flag below.
    explicit HeaderArea(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_Hover); }
    bool hovering = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!hovering)
            return;
        const bool dark = Palette::shared().isDarkMode();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? Palette::white(0.06) : Palette::black(0.04));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

} // namespace

// MARK: - ScrollAnchor

ScrollAnchor::ScrollAnchor(QScrollArea *scrollArea) : QObject(scrollArea), scrollArea_(scrollArea)
{
    // valueChanged fires for scrolling by code as well as by the user, so scrollToBottom()
    // suppresses tracking while it moves the bar. With a 500-pixel document in a 178-pixel
    // viewport, value 300 leaves 22 pixels and keeps following; value 280 leaves 42 and stops it.
    connect(scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!suppressTracking_)
            userScrolled_ = !isNearBottom(30);
    });
}

// Without a scroll area or document there is nothing to be away from, so the answer is true. A
// document shorter than the viewport gives a negative distance and also counts as near.
bool ScrollAnchor::isNearBottom(int threshold) const
{
    if (!scrollArea_ || !scrollArea_->widget())
        return true;
    const int documentHeight = scrollArea_->widget()->height();
    const int distance = documentHeight - scrollArea_->verticalScrollBar()->value() - scrollArea_->viewport()->height();
    return distance <= threshold;
}

void ScrollAnchor::scrollToBottom(const std::function<void()> &layout)
{
    // Once the user has scrolled away the layout step is skipped along with the scrolling, so
    // callers can't count on it having run.
    if (!scrollArea_ || !scrollArea_->widget() || userScrolled_)
        return;
    // Raised before the layout step, because resizing the document can itself move the scroll bar
    // and would otherwise be taken for the user.
    suppressTracking_ = true;
    if (layout)
        layout();
    QScrollBar *bar = scrollArea_->verticalScrollBar();
    const int documentHeight = scrollArea_->widget()->height();
    const int visible = scrollArea_->viewport()->height();
    if (documentHeight > visible) {
        // A scroll bar clamps its value to its range, which may still belong to the shorter
        // document. Setting the range first lets the value reach the new bottom.
        bar->setRange(0, documentHeight - visible);
        bar->setValue(documentHeight - visible);
        QPointer<ScrollAnchor> self(this);
        // Tracking resumes only once control is back in the event loop, so value changes from
        // layout work in the meantime are not counted as the user's.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->suppressTracking_ = false;
        });
    } else {
        suppressTracking_ = false;
    }
}

// MARK: - ThinkingBlockView

ThinkingBlockView::ThinkingBlockView(const QString &text, std::optional<int> finishedDuration, QWidget *parent)
    : QWidget(parent)
{
    // Must come first: everything below writes to widgets made here.
    setupViews();
    extractedTitle_ = extractTitle(text);
    const QString stripped = stripTitle(text);
    markdownView_->updateNow(stripped);
    hasReasoning_ = !stripped.trimmed().isEmpty();
    updateReasoningLayout();
    chevronIcon_->hide();
    // Without a duration the shimmer starts but the clock does not; that waits for
    // setActivelyStreaming(true). The section stays collapsed in both cases.
    if (!finishedDuration) {
        startHeaderAnimations();
    } else {
        isFinished_ = true;
        chevronIcon_->show();
        // Reads extractedTitle_ and hasReasoning_, so both have to be set by now.
        showFinishedHeader(*finishedDuration);
    }
}

ThinkingBlockView::~ThinkingBlockView() = default;

// The scroll area takes ownership of the document but is itself returned without a parent, so the
// caller has to give it one. Being resizable, it keeps the document at the viewport's width, which
// is what makes text wrap instead of scrolling sideways.
QScrollArea *ThinkingBlockView::makeOverlayScrollView(QWidget *documentView)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->setWidget(documentView);
    // Has to follow setWidget(), which turns the document's background filling on.
    documentView->setAutoFillBackground(false);
    return scroll;
}

void ThinkingBlockView::setupViews()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new HeaderArea(this);
    headerArea_ = header;
    header->setFixedHeight(22);
    header->setCursor(Qt::PointingHandCursor);
    // The header has no click signal of its own; eventFilter() handles its clicks and hovering.
    header->installEventFilter(this);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(6, 0, 6, 0);
    headerLayout->setSpacing(4);
    titleLabel_ = new QLabel(QStringLiteral("Thinking..."), header);
    QFont titleFont = QApplication::font();
    titleFont.setWeight(QFont::Medium);
    titleLabel_->setFont(titleFont);
    tint(titleLabel_, NamedColor::secondaryLabel);
    chevronIcon_ = new QLabel(header);
    chevronIcon_->setFixedWidth(12);
    chevronIcon_->setAlignment(Qt::AlignCenter);
    headerLayout->addWidget(titleLabel_, 0, Qt::AlignVCenter);
    headerLayout->addWidget(chevronIcon_, 0, Qt::AlignVCenter);
    auto *headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(header);
    // Takes up the spare width, so the hover background and the click area are only as wide as the
    // title and chevron.
    headerRow->addStretch();
    outer->addLayout(headerRow);
    updateChevronImage();

    contentContainer_ = new QWidget(this);
    // Height 0 is the collapsed state and matches the initial isExpanded_ and containerHeight_.
    // The children are clipped, not hidden.
    contentContainer_->setFixedHeight(0);
    outer->addWidget(contentContainer_);
    auto *content = new QVBoxLayout(contentContainer_);
    // The left margin of 8 is subtracted again in targetContentHeight(), as are the gutter's 7 and
    // the row spacing of 6 below. Change them together.
    content->setContentsMargins(8, 0, 0, 0);
    content->setSpacing(0);
    content->setAlignment(Qt::AlignTop);

    reasoningRow_ = new QWidget(contentContainer_);
    auto *row = new QHBoxLayout(reasoningRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    bulletDot_ = new QWidget(reasoningRow_);  // the gutter: ring and timeline
    bulletDot_->setFixedWidth(7);
    auto *gutter = new QVBoxLayout(bulletDot_);
    gutter->setContentsMargins(0, 5, 0, 0);
    gutter->setSpacing(4);
    auto *ring = new BulletDot(bulletDot_);
    ring->setFixedSize(7, 7);
    gutter->addWidget(ring);
    timelineLine_ = new TimelineLine(bulletDot_);
    timelineLine_->setFixedWidth(7);
    gutter->addWidget(timelineLine_, 1);
    row->addWidget(bulletDot_);

    markdownView_ = new MarkdownContentView;
    reasoningScroll_ = makeOverlayScrollView(markdownView_);
    reasoningScroll_->setParent(reasoningRow_);
    reasoningScroll_->setFixedHeight(0);
    row->addWidget(reasoningScroll_, 1);
    // The row must stay the first item: updateReasoningLayout() expects the gap before the tools
    // at index 1.
    content->addWidget(reasoningRow_);
    reasoningScrollAnchor_ = new ScrollAnchor(reasoningScroll_);

    shimmerTimer_ = new QTimer(this);

    // Label colours are set on palettes and icons drawn in their colour, so both are set again
    // for a new appearance.
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this, [this](const auto &) {
        tint(titleLabel_, NamedColor::secondaryLabel);
        updateChevronImage();
        for (const ToolCallGroup &group : std::as_const(toolCallGroups_)) {
            // The search is recursive, so it reaches the group heading and the text of each row.
            // It also meets the icon labels, but those show pixmaps, which the text colour doesn't
            // affect.
            for (QLabel *label : group.container->findChildren<QLabel *>())
                tint(label, NamedColor::secondaryLabel);
            group.icon->setPixmap(groupIconPixmap(group.toolName));
            for (const ToolCallRow &row : group.rows)
                row.checkmark->setPixmap(pillIconPixmap(row.name));
        }
        QWidget::update();
    });
}

void ThinkingBlockView::updateReasoningLayout()
{
    bulletDot_->setVisible(hasReasoning_);
    reasoningRow_->setVisible(hasReasoning_);
    // With no reasoning the tools start at the top of the content area.
    auto *content = contentContainer_->layout();
    // Index 1 is the spacer that setupToolCallSection() adds; before the first tool call there is
    // none. The 16 has to agree with the one in targetContentHeight(). A layout doesn't notice
    // changeSize() by itself, hence the invalidate().
    if (QSpacerItem *gap = content->count() > 1 ? content->itemAt(1)->spacerItem() : nullptr) {
        gap->changeSize(0, hasReasoning_ ? 16 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        content->invalidate();
    }
}

void ThinkingBlockView::update(const QString &text)
{
    // The title is searched for afresh on each call, so the text has to be the whole section so
    // far and not just the newest piece.
    extractedTitle_ = extractTitle(text);
    const QString stripped = stripTitle(text);
    // Shown at once: the block sizes its capped area and follows the newest line from it here.
    markdownView_->updateNow(stripped);
    const bool reasoning = !stripped.trimmed().isEmpty();
    if (reasoning != hasReasoning_) {
        hasReasoning_ = reasoning;
        updateReasoningLayout();
    }
    // The height is settled before the scrolling at the end, because the distance to the bottom
    // depends on the viewport's height.
    if (isExpanded_)
        updateExpandedHeight();
    updateGeometry();
    reasoningScrollAnchor_->scrollToBottom([this] { layoutAncestorTree(); });
}

// Qt normally runs layouts later, from a posted event. This runs them now, from the window
// inwards, so the scroll areas have their real widths before the documents are sized to their
// content. When the view is itself the window, it starts from the parent, or from itself if there
// is none.
void ThinkingBlockView::layoutAncestorTree()
{
    QWidget *root = window() != this ? window() : parentWidget();
    if (!root)
        root = this;
    if (root->layout())
        root->layout()->activate();
    if (layout())
        layout()->activate();
    if (auto *document = reasoningScroll_->widget())
        document->adjustSize();
    if (toolScroll_ && toolScroll_->widget())
        toolScroll_->widget()->adjustSize();
}

// Measures the open height but also sets it on both scroll areas, so it is not a plain query; call
// it only when the section is open or about to open. The result still has to be passed to
// setContainerHeight().
int ThinkingBlockView::targetContentHeight()
{
    int reasoning = 0;
    if (hasReasoning_) {
        // A viewport no wider than 1 pixel is no basis for wrapping text, so the width is derived
        // from the view: minus 8 for the content margin and 13 for the gutter (7) and its spacing
        // (6).
        const int width = reasoningScroll_->viewport()->width() > 1 ? reasoningScroll_->viewport()->width()
                                                                     : std::max(1, this->width() - 8 - 13);
        int fitting = markdownView_->layout()->hasHeightForWidth() ? markdownView_->layout()->totalHeightForWidth(width)
                                                                   : markdownView_->sizeHint().height();
        // Keeps existing reasoning from collapsing to nothing when the markdown view reports no
        // height.
        if (fitting <= 0)
            fitting = 20;
        reasoning = std::min(fitting, maxAreaHeight);
    }
    reasoningHeight_ = reasoning;
    reasoningScroll_->setFixedHeight(reasoning);

    if (toolGroupStack_) {
        const int width = toolScroll_->viewport()->width() > 1 ? toolScroll_->viewport()->width() : std::max(1, this->width() - 8);
        const int fitting = toolGroupStack_->hasHeightForWidth() ? toolGroupStack_->totalHeightForWidth(width)
                                                                 : toolGroupStack_->totalSizeHint().height();
        if (fitting > 0) {
            const int tools = std::min(fitting, maxAreaHeight);
            toolScroll_->setFixedHeight(tools);
            // With reasoning that needs 300 and tools that need 90, this is 178 + 90 + 16 = 284;
            // without reasoning it is 90. The 16 is the spacer between the two.
            return hasReasoning_ ? reasoning + tools + 16 : reasoning + tools;
        }
    }
    return reasoning;
}

// The one place that changes the container's height, so containerHeight_ stays true as the start
// of an animation and as the value updateExpandedHeight() compares with. The gap is the outer
// layout's spacing; at 0 a collapsed section leaves no strip under its header.
void ThinkingBlockView::setContainerHeight(int height, int topGap)
{
    containerHeight_ = height;
    contentTop_ = topGap;
    contentContainer_->setFixedHeight(height);
    static_cast<QVBoxLayout *>(layout())->setSpacing(topGap);
}

void ThinkingBlockView::setExpanded(bool expanded, bool animated)
{
    if (isExpanded_ == expanded)
        return;
    // A running animation would go on writing its own heights over the new ones. Since the next
    // one starts from containerHeight_, reversing halfway continues from the height then shown.
    stopHeightAnimation();
    isExpanded_ = expanded;
    if (expanded) {
        // A section that is opened again follows its newest line, wherever the user had scrolled
        // before.
        reasoningScrollAnchor_->resetUserScroll();
        if (toolScrollAnchor_)
            toolScrollAnchor_->resetUserScroll();
    }
    updateChevronImage();
    // Collapsing doesn't measure, so the inner areas keep their heights and are clipped as the
    // container shrinks.
    const int height = expanded ? targetContentHeight() : 0;
    const int gap = expanded ? 4 : 0;
    if (!animated || reduceMotion()) {
        setContainerHeight(height, gap);
        layoutAncestorTree();
        return;
    }
    // Being a direct child of the view is what lets stopHeightAnimation() find it.
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(expanded ? 250 : 200);
    animation->setEasingCurve(expanded ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    animation->setStartValue(containerHeight_);
    animation->setEndValue(height);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, gap](const QVariant &value) {
        setContainerHeight(value.toInt(), gap);
    });
    // The gap changes at once; only the height is animated.
    setContainerHeight(containerHeight_, gap);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ThinkingBlockView::stopHeightAnimation()
{
    for (auto *animation : findChildren<QVariantAnimation *>(Qt::FindDirectChildrenOnly))
        animation->stop();
}

void ThinkingBlockView::toggleExpanded()
{
    setExpanded(!isExpanded_, true);
}

// Collapses without animation and without laying out the ancestors. The reasoning area's height of
// 0 is undone by targetContentHeight() when the section next opens.
void ThinkingBlockView::collapseQuietly()
{
    if (!isExpanded_)
        return;
    stopHeightAnimation();
    isExpanded_ = false;
    updateChevronImage();
    reasoningHeight_ = 0;
    reasoningScroll_->setFixedHeight(0);
    setContainerHeight(0, 0);
}

void ThinkingBlockView::updateExpandedHeight()
{
    if (!isExpanded_)
        return;
    const int target = targetContentHeight();
    // A difference of one pixel is ignored, so rounding doesn't set off another layout. This also
    // settles the loop with resizeEvent(): a new height causes another resize, which then measures
    // the same target and stops.
    if (std::abs(target - containerHeight_) > 1)
        setContainerHeight(target, contentTop_);
}

void ThinkingBlockView::updateChevronImage()
{
    chevronIcon_->setPixmap(symbolPixmap(isExpanded_ ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), 10,
                                         NamedColor::tertiaryLabel));
}

void ThinkingBlockView::startHeaderAnimations()
{
    // The timer's running state is also what isShimmering() reports, so it runs under reduced
    // motion too, just with no handler attached.
    if (shimmerTimer_->isActive())
        return;
    shimmerPhase_ = 0;
    shimmerTimer_->setInterval(16);
    if (!reduceMotion()) {
        auto *effect = new QGraphicsOpacityEffect(titleLabel_);
        titleLabel_->setGraphicsEffect(effect);
        // Drops any earlier handler, since it would still hold the effect of its own run, which
        // the label has deleted by then.
        disconnect(shimmerTimer_, nullptr, this, nullptr);
        connect(shimmerTimer_, &QTimer::timeout, this, [this, effect] {
            // A band sweeps leading to trailing over 1.4 s; the rest of the text shows at 55 %.
            shimmerPhase_ = std::fmod(shimmerPhase_ + 16.0 / 1400.0, 1.0);
            // Eases out: at phase 0.5 this is 0.75, which puts the centre at 0.8. The centre runs
            // from -0.1 to 1.1, so the band enters and leaves beyond the edges.
            const qreal eased = 1 - (1 - shimmerPhase_) * (1 - shimmerPhase_);
            const qreal centre = -0.1 + eased * 1.2;
            const qreal inset = 24.0 / std::max(1, titleLabel_->width());
            QLinearGradient gradient(-24, 0, titleLabel_->width() + 24, 0);
            gradient.setColorAt(0, QColor(0, 0, 0, 140));
            // QGradient rejects stops outside 0 to 1, hence the clamping. Stops that land on the
            // same position replace each other, so the last call, for position 1, decides the
            // right edge.
            gradient.setColorAt(std::clamp(centre - 0.18 + inset, 0.0, 1.0), QColor(0, 0, 0, 140));
            gradient.setColorAt(std::clamp(centre + inset, 0.0, 1.0), QColor(0, 0, 0, 255));
            gradient.setColorAt(std::clamp(centre + 0.18 + inset, 0.0, 1.0), QColor(0, 0, 0, 140));
            gradient.setColorAt(1, QColor(0, 0, 0, 140));
            effect->setOpacityMask(gradient);
        });
    }
    shimmerTimer_->start();
}

void ThinkingBlockView::stopHeaderAnimations()
{
    // The timer stops first because clearing the effect deletes it, and the timer's handler uses
    // it.
    shimmerTimer_->stop();
    titleLabel_->setGraphicsEffect(nullptr);
}

bool ThinkingBlockView::isShimmering() const
{
    return shimmerTimer_->isActive();
}

// Can be called with true repeatedly. The start time is kept from the first call, but following
// the newest line resumes and a section that has been collapsed opens again. After finishing,
// calls do nothing.
void ThinkingBlockView::setActivelyStreaming(bool streaming)
{
    if (isFinished_)
        return;
    if (!streaming) {
        updateHeaderToFinished();
        return;
    }
    reasoningScrollAnchor_->resetUserScroll();
    if (toolScrollAnchor_)
        toolScrollAnchor_->resetUserScroll();
    startHeaderAnimations();
    chevronIcon_->show();
    if (!streamingStartMs_)
        streamingStartMs_ = QDateTime::currentMSecsSinceEpoch();
    if (!isExpanded_)
        setExpanded(true, false);
}

void ThinkingBlockView::finishAll()
{
    setActivelyStreaming(false);
}

void ThinkingBlockView::updateHeaderToFinished()
{
    if (isFinished_)
        return;
    isFinished_ = true;
    stopHeaderAnimations();
    chevronIcon_->show();
    int duration = 0;
    if (streamingStartMs_) {
        const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - *streamingStartMs_;
        // Whole seconds, rounded down but at least 1: 2700 ms gives 2 and 400 ms gives 1. A
        // section that never streamed keeps 0, which the header shows as plain "Thought".
        duration = std::max<int>(1, int(elapsed / 1000));
    }
    showFinishedHeader(duration);
    collapseQuietly();
}

// The first case that applies wins: title, tool calls without reasoning, no duration, duration.
// The duration is stored so that addToolCall() and markToolCallComplete() can rebuild the header
// later.
void ThinkingBlockView::showFinishedHeader(int duration)
{
    finishedDuration_ = duration;
    if (extractedTitle_) {
        titleLabel_->setText(*extractedTitle_);
    } else if (!hasReasoning_ && !toolCallGroups_.isEmpty()) {
        // Tool calls without reasoning: the header says what they did, as their rows do, not
        // "Thought" over nothing the model thought.
        const ToolCallGroup &first = toolCallGroups_.first();
        // One row in one group lends the header its own text, while a second row or group makes it
        // fall back to the first group's heading.
        const bool single = toolCallGroups_.size() == 1 && first.rows.size() == 1;
        titleLabel_->setText(single ? first.rows.first().label->text() : first.header);
    } else if (duration <= 0) {
        titleLabel_->setText(QStringLiteral("Thought"));
    } else {
        titleLabel_->setText(QStringLiteral("Thought for ") + QString::number(duration)
                             + (duration == 1 ? QStringLiteral(" second") : QStringLiteral(" seconds")));
    }
}

QString ThinkingBlockView::headerText() const
{
    return titleLabel_->text();
}

bool ThinkingBlockView::isChevronShown() const
{
    // isHidden() reads the widget's own flag. isVisible() would also be false whenever a parent is
    // not on screen.
    return !chevronIcon_->isHidden();
}

// MARK: Title

std::optional<QString> ThinkingBlockView::extractTitle(const QString &text)
{
    // "**Plan**" closes at index 6 and yields "Plan". Text that is too short, has no closing pair
    // yet or has nothing between the pairs, such as "****x", has no title.
    if (!text.startsWith(QStringLiteral("**")) || text.size() <= 4)
        return std::nullopt;
    const qsizetype close = text.indexOf(QStringLiteral("**"), 2);
    if (close < 0 || close == 2)
        return std::nullopt;
    return text.mid(2, close - 2);
}

QString ThinkingBlockView::stripTitle(const QString &text)
{
    if (!text.startsWith(QStringLiteral("**")))
        return text;
    if (text.size() < 5)
        return {};
    const qsizetype close = text.indexOf(QStringLiteral("**"), 2);
    // A title still being streamed, such as "**Pla", yields no reasoning at all, so its raw
    // asterisks are never shown.
    if (close < 0)
        return {};
    qsizetype start = close + 2;
    // Only line breaks after the title are skipped: "**Plan**\n\nBody" leaves "Body", but
    // "**Note** that" leaves " that" with its space.
    while (start < text.size() && (text[start] == u'\n' || text[start] == u'\r'))
        ++start;
    return text.mid(start);
}

// MARK: Tool calls

void ThinkingBlockView::setupToolCallSection()
{
    toolCallContainer_ = new QWidget(contentContainer_);
    auto *section = new QVBoxLayout(toolCallContainer_);
    section->setContentsMargins(0, 0, 0, 0);
    auto *document = new QWidget;
    toolGroupStack_ = new QVBoxLayout(document);
    toolGroupStack_->setContentsMargins(0, 0, 0, 0);
    toolGroupStack_->setSpacing(12);
    toolGroupStack_->setAlignment(Qt::AlignTop);
    toolScroll_ = makeOverlayScrollView(document);
    toolScroll_->setParent(toolCallContainer_);
    toolScroll_->setFixedHeight(0);
    section->addWidget(toolScroll_);
    auto *content = static_cast<QVBoxLayout *>(contentContainer_->layout());
    // These become items 1 and 2 of the content layout, after the reasoning row.
    // updateReasoningLayout() below then reduces the gap to 0 if there is no reasoning.
    content->addSpacing(16);
    content->addWidget(toolCallContainer_);
    toolScrollAnchor_ = new ScrollAnchor(toolScroll_);
    updateReasoningLayout();
}

ThinkingBlockView::ToolCallGroup &ThinkingBlockView::addToolGroup(const QString &key)
{
    auto *container = new QWidget;
    auto *column = new QVBoxLayout(container);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *headerRow = new QHBoxLayout;
    headerRow->setSpacing(5);
    auto *icon = new QLabel(container);
    icon->setPixmap(groupIconPixmap(key));
    auto *header = new QLabel(ToolMetadata::groupHeader(key), container);
    tint(header, NamedColor::secondaryLabel);
    headerRow->addWidget(icon);
    headerRow->addWidget(header);
    headerRow->addStretch();
    column->addLayout(headerRow);
    auto *pills = new QVBoxLayout;
    pills->setContentsMargins(2, 0, 0, 0);
    pills->setSpacing(5);
    column->addLayout(pills);
    toolGroupStack_->addWidget(container);
    // The returned reference points into the list, so it must not be kept past the next append.
    toolCallGroups_.append(ToolCallGroup{key, header->text(), container, pills, {}, icon});
    return toolCallGroups_.last();
}

// Ids are not compared here: a repeated id adds a second row, while lookups by id stop at the
// first. Callers can ask containsToolCall() beforehand.
void ThinkingBlockView::addToolCall(const QString &id, const QString &name, const QString &displayText, bool isComplete)
{
    if (!toolCallContainer_)
        setupToolCallSection();
    const QString key = ToolMetadata::groupKey(name);
    ToolCallGroup *group = nullptr;
    // Tools that share a group key share one group, and groups stay in the order of their first
    // call.
    for (ToolCallGroup &candidate : toolCallGroups_) {
        if (candidate.toolName == key) {
            group = &candidate;
            break;
        }
    }
    if (!group)
        group = &addToolGroup(key);

    auto *pill = new Pill(group->container);
    pill->setFixedHeight(24);
    auto *layout = new QHBoxLayout(pill);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(5);
    auto *spinner = new Spinner(pill);
    auto *icon = new QLabel(pill);
    icon->setFixedSize(13, 13);
    icon->setPixmap(pillIconPixmap(name));
    auto *label = new QLabel(displayText, pill);
    // 11 points beside a 13-point system font: two below the system size here.
    QFont font = QApplication::font();
    // The floor of 1 keeps the size positive, as setPointSizeF() requires.
    font.setPointSizeF(std::max<qreal>(1, font.pointSizeF() - 2));
    label->setFont(font);
    tint(label, NamedColor::secondaryLabel);
    // Shrinks below its text when the column is narrow (the pill clips it) rather than widening the pill.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    label->setMinimumWidth(1);
    layout->addWidget(spinner);
    layout->addWidget(icon);
    layout->addWidget(label, 1);
    pill->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *pillRow = new QHBoxLayout;
    pillRow->setContentsMargins(0, 0, 0, 0);
    pillRow->addWidget(pill);
    pillRow->addStretch();
    group->pillStack->addLayout(pillRow);
    // Either the spinner or the icon shows, not both; markToolCallComplete() makes the switch.
    if (isComplete) {
        spinner->hide();
        icon->show();
    } else {
        spinner->start();
        spinner->show();
        icon->hide();
    }
    group->rows.append(ToolCallRow{id, pill, spinner, icon, label, name});
    // limitPillWidths() runs only on a resize, so a new row has to be given the same limit here.
    pill->setMaximumWidth(std::max(40, int((width() - 10) * 0.85)));
    // Nested layouts keep cached sizes until told: the fitting height below must see this row.
    group->container->layout()->invalidate();
    group->container->updateGeometry();
    toolGroupStack_->invalidate();

    // A finished header may quote the rows or the group heading, so it is rebuilt once the new row
    // is in the list.
    if (isFinished_)
        showFinishedHeader(finishedDuration_);
    if (isExpanded_)
        updateExpandedHeight();
    updateGeometry();
    toolScrollAnchor_->scrollToBottom([this] { layoutAncestorTree(); });
}

bool ThinkingBlockView::containsToolCall(const QString &id) const
{
    for (const ToolCallGroup &group : toolCallGroups_) {
        for (const ToolCallRow &row : group.rows) {
            if (row.id == id)
                return true;
        }
    }
    return false;
}

// An unknown id changes nothing. The new text needs no new measuring, since a pill's height is
// fixed at 24 and its label can shrink.
void ThinkingBlockView::markToolCallComplete(const QString &id, const QString &displayText)
{
    for (ToolCallGroup &group : toolCallGroups_) {
        for (ToolCallRow &row : group.rows) {
            if (row.id != id)
                continue;
            // The cast holds because addToolCall() is the only place that fills this field, and it
            // stores a Spinner.
            static_cast<Spinner *>(row.spinner)->stop();
            row.spinner->hide();
            row.checkmark->show();
            row.label->setText(displayText);
            if (isFinished_)
                showFinishedHeader(finishedDuration_);
            return;
        }
    }
}

QList<ThinkingBlockView::GroupSnapshot> ThinkingBlockView::toolGroups() const
{
    QList<GroupSnapshot> result;
    for (const ToolCallGroup &group : toolCallGroups_) {
        GroupSnapshot snapshot{group.toolName, group.header, {}};
        for (const ToolCallRow &row : group.rows)
            snapshot.rowIds.append(row.id);
        result.append(snapshot);
    }
    return result;
}

std::optional<ThinkingBlockView::RowState> ThinkingBlockView::toolCallRow(const QString &id) const
{
    for (const ToolCallGroup &group : toolCallGroups_) {
        for (const ToolCallRow &row : group.rows) {
            if (row.id == id)
                return RowState{row.label->text(), !row.spinner->isHidden() && static_cast<Spinner *>(row.spinner)->isAnimating(),
                                !row.checkmark->isHidden()};
        }
    }
    return std::nullopt;
}

// MARK: Events

bool ThinkingBlockView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == headerArea_) {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
            // The release has to be inside the header, so pressing and then dragging off it
            // cancels the click.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
                && headerArea_->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
                toggleExpanded();
                return true;
            }
            break;
        // One movement of the pointer can bring both kinds of event; applyHeaderHover() repaints
        // only when the state really changes.
        case QEvent::Enter:
        case QEvent::HoverEnter:
            applyHeaderHover(true);
            break;
        case QEvent::Leave:
        case QEvent::HoverLeave:
            applyHeaderHover(false);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ThinkingBlockView::applyHeaderHover(bool hovering)
{
    isHovering_ = hovering;
    auto *header = static_cast<HeaderArea *>(headerArea_);
    if (header->hovering != hovering) {
        header->hovering = hovering;
        header->update();
    }
}

void ThinkingBlockView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Pill widths come first, so the height is measured with the limits for the new width.
    limitPillWidths();
    updateExpandedHeight();
}

void ThinkingBlockView::limitPillWidths()
{
    // A pill is at most 0.85 of its column, so a long description truncates instead of filling it.
    const int limit = std::max(40, int((width() - 10) * 0.85));
    for (const ToolCallGroup &group : std::as_const(toolCallGroups_)) {
        for (const ToolCallRow &row : group.rows)
            row.pill->setMaximumWidth(limit);
    }
}

} // namespace vorn
