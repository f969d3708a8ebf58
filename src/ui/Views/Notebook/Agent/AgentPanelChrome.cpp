/*
 * Provides the agent panel's header bar and the suggestions shown in its empty state, built from
 * small widgets that paint themselves. The clickable ones follow one pattern: enter and leave
 * events flip a hover flag and request a repaint, and a left press runs a stored callback.
 * AgentHeaderView and AgentEmptyStateView pass those presses on through their own public
 * callbacks, which the owner may set at any time after construction.
 */
#include "Views/Notebook/Agent/AgentPanelChrome.h"

#include "Shared/HoverBackground.h"
#include "Shared/Palette.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace vorn {

namespace {

// Used both to measure the title and to paint it. If the two differed, the elided text would no
// longer match the button's width.
QFont titleFont()
{
    QFont font;
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    return font;
}

// Shared by the width calculation and the painting of a suggestion row, which have to agree for
// the label to fit.
QFont suggestionFont()
{
    QFont font;
    font.setPixelSize(13);
    return font;
}

} // namespace

// ---- AgentHeaderTextButton

AgentHeaderTextButton::AgentHeaderTextButton(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(28);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    Palette::repaintOnAppearanceChange(this);
    // Also gives the button its first width, since setTitle is where the width gets fixed.
    setTitle(tr("New AI Chat"));
}

// Shortens the title to maximumLabelWidth, then fits the button to what is left. A label 90 wide
// gives 90 + 30 = 120, unless maximumWidth is smaller.
void AgentHeaderTextButton::setTitle(const QString &title)
{
    title_ = title;
    const QFontMetrics metrics(titleFont());
    elided_ = metrics.elidedText(title, Qt::ElideRight, maximumLabelWidth);
    // 8 before the label, 4 between it and the 10-point chevron, 8 after.
    setFixedWidth(std::min(metrics.horizontalAdvance(elided_) + 8 + 4 + 10 + 8, maximumWidth));
    // The tooltip carries the full title, as the painted label may end in an ellipsis.
    setToolTip(title);
    update();
}

void AgentHeaderTextButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    if (hovering_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(hoverBackgroundColor(dark));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    painter.setFont(titleFont());
    painter.setPen(Palette::color(NamedColor::label, dark));
    // The 22 on the right is the gap of 4, the chevron's 10 and the margin of 8. The chevron
    // therefore starts at width() - 18, just past the gap.
    const QRect textRect = rect().adjusted(8, 0, -22, 0);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, elided_);
    Symbol("chevron.down").draw(painter, QRectF(width() - 18, (height() - 10) / 2.0, 10, 10), Palette::color(NamedColor::secondaryLabel, dark));
}

// Acts on the press, not the release. The base handler is not called, so the event stays accepted
// and presses of other buttons do not travel on to the parent either.
void AgentHeaderTextButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && onClick)
        onClick();
}

void AgentHeaderTextButton::enterEvent(QEnterEvent *)
{
    hovering_ = true;
    update();
}

void AgentHeaderTextButton::leaveEvent(QEvent *)
{
    hovering_ = false;
    update();
}

// ---- AgentHeaderIconButton

AgentHeaderIconButton::AgentHeaderIconButton(Symbol symbol, const QString &tooltip, QWidget *parent) : QWidget(parent), symbol_(symbol)
{
    setFixedSize(28, 28);
    setToolTip(tooltip);
    // The button shows a symbol and no text, so assistive technology needs the tooltip's wording
    // as its name.
    setAccessibleName(tooltip);
    setAttribute(Qt::WA_Hover);
    Palette::repaintOnAppearanceChange(this);
}

void AgentHeaderIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    // Set before anything is drawn, so it fades the symbol of a disabled button.
    if (!isEnabled())
        painter.setOpacity(0.45);
    // The hover flag can be set while the button is disabled, so the enabled state is checked here
    // as well.
    if (hovering_ && isEnabled()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? Palette::white(0.08) : Palette::black(0.06));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    symbol_.draw(painter, QRectF((width() - 15) / 2.0, (height() - 15) / 2.0, 15, 15), Palette::color(NamedColor::secondaryLabel, dark));
}

// Needs no check of the enabled state, because Qt does not deliver mouse presses to a disabled
// widget.
void AgentHeaderIconButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && onClick)
        onClick();
}

void AgentHeaderIconButton::enterEvent(QEnterEvent *)
{
    hovering_ = true;
    update();
}

void AgentHeaderIconButton::leaveEvent(QEvent *)
{
    hovering_ = false;
    update();
}

// The painting depends on the enabled state, so a change of it requests a repaint.
void AgentHeaderIconButton::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

// ---- AgentHeaderView

AgentHeaderView::AgentHeaderView(QWidget *parent)
    : QWidget(parent), newChatButton_(new AgentHeaderTextButton(this)),
      composeButton_(new AgentHeaderIconButton(Symbol("square.and.pencil"), tr("New Chat"), this)),
      closeButton_(new AgentHeaderIconButton(Symbol("xmark"), tr("Close"), this))
{
    setObjectName(QStringLiteral("AgentHeader"));
    setFixedHeight(height);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(2);
    layout->addWidget(newChatButton_);
    // Keeps the title button on the left and pushes the two icon buttons to the right edge.
    layout->addStretch();
    layout->addWidget(composeButton_);
    layout->addWidget(closeButton_);
    // The header's callback is tested at click time, so it may be unset or replaced later.
    // Capturing this is sound because the buttons are children of the header and are destroyed
    // with it.
    newChatButton_->onClick = [this] {
        if (onNewChat)
            onNewChat();
    };
    composeButton_->onClick = [this] {
        if (onCompose)
            onCompose();
    };
    closeButton_->onClick = [this] {
        if (onClose)
            onClose();
    };
}

void AgentHeaderView::updateTitle(const QString &title) { newChatButton_->setTitle(title); }

// Affects the compose button alone. The title button stays enabled, although its callback is named
// onNewChat.
void AgentHeaderView::setNewChatEnabled(bool enabled) { composeButton_->setEnabled(enabled); }

// The rectangle is in the header's own coordinates, so a caller that places a popup by it has to
// map it first.
QRect AgentHeaderView::dropdownButtonBounds() const { return newChatButton_->geometry(); }

// ---- AgentSuggestionRowView and AgentEmptyStateView

AgentSuggestionRowView::AgentSuggestionRowView(Symbol symbol, const QString &label, std::function<void()> action, QWidget *parent)
    : QWidget(parent), symbol_(symbol), label_(label), action_(std::move(action))
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    Palette::repaintOnAppearanceChange(this);
    setFixedHeight(30);
    // The 8, 14 and 8 are the left margin, the symbol and the gap, which together make the 30
    // where paintEvent starts the label. A label 200 wide gives a row of 240.
    setFixedWidth(8 + 14 + 8 + QFontMetrics(suggestionFont()).horizontalAdvance(label) + 10);
}

void AgentSuggestionRowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    if (hovering_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(hoverBackgroundColor(dark));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    symbol_.draw(painter, QRectF(8, (height() - 14) / 2.0, 14, 14), Palette::color(NamedColor::secondaryLabel, dark));
    painter.setFont(suggestionFont());
    painter.setPen(Palette::color(NamedColor::secondaryLabel, dark));
    painter.drawText(rect().adjusted(30, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, label_);
}

// An empty action is allowed and makes the press do nothing.
void AgentSuggestionRowView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && action_)
        action_();
}

void AgentSuggestionRowView::enterEvent(QEnterEvent *)
{
    hovering_ = true;
    update();
}

void AgentSuggestionRowView::leaveEvent(QEvent *)
{
    hovering_ = false;
    update();
}

AgentEmptyStateView::AgentEmptyStateView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AgentEmptyState"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(10, 0, 10, 10);
    stack->setSpacing(2);
    // The stretch comes first, so the suggestions gather at the bottom of the view.
    stack->addStretch(1);
    const std::pair<Symbol, QString> suggestions[] = {
        {Symbol("chart.bar.xaxis"), tr("Analyze trends over time")},
        {Symbol("sparkle.magnifyingglass"), tr("Explore and visualize this data")},
        {Symbol("text.below.photo"), tr("Build a dashboard with insights")},
    };
    for (const auto &suggestion : suggestions) {
        // The callback keeps its own copy of the sentence, because the array ends with the
        // constructor. The sentence handed over on a click is thus exactly the one shown.
        const QString sentence = suggestion.second;
        auto *row = new AgentSuggestionRowView(suggestion.first, sentence, [view = QPointer(this), sentence] {
            if (view && view->onSuggestionSelected)
                view->onSuggestionSelected(sentence);
        }, this);
        // Left alignment places the row at the left edge, where its fixed width would otherwise
        // leave the position to the layout.
        stack->addWidget(row, 0, Qt::AlignLeft);
        rows_.append(row);
    }
}

} // namespace vorn
