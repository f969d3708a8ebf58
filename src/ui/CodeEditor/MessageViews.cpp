/*
 * Draws a line's messages as a tinted strip that a left click swaps for a list of rows.
 * MessageContainerView owns both forms: the strip lives as long as the container, while the popup
 * is built on expanding and deleted on collapsing. Changes of geometry or expansion end in
 * updateLayout(), which builds a missing popup, shows or hides the strip and sizes everything.
 * Both forms take their categories from EditorMessage::grouped(), whose order decides the rows,
 * the icons and the strip's leading message.
 */
#include "CodeEditor/MessageViews.h"

#include "Shared/Palette.h"

#include <QLabel>
#include <QTextDocumentFragment>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vorn {

MessageLook defaultMessageTheme(EditorMessage::Category category)
{
    switch (category) {
    case EditorMessage::Category::live: return {QColor(0, 255, 0), Symbol("line.horizontal.3")};
    case EditorMessage::Category::error: return {QColor(255, 0, 0), Symbol("xmark.octagon.fill")};
    case EditorMessage::Category::hole: return {QColor(255, 128, 0), Symbol("questionmark.circle.fill")};
    case EditorMessage::Category::warning: return {QColor(255, 255, 0), Symbol("exclamationmark.triangle.fill")};
    case EditorMessage::Category::informational: return {QColor(0, 255, 255), Symbol("info.circle.fill")};
    }
    // Reached only by a value outside the cases above; with no default label, a compiler can still
    // warn about an enumerator left out.
    return {Qt::gray, std::nullopt};
}

namespace {

QFont smallSystemFont()
{
    QFont font;
    font.setPointSizeF(11);
    return font;
}

// The strip's outline: rounded on the left, square on the right.
QPainterPath leftRoundedPath(const QRectF &r)
{
    // Runs clockwise from the top right. Each 10 by 10 box gives a corner of radius 5, and Qt
    // counts angles anticlockwise from three o'clock, so 270 with a sweep of -90 leads from the
    // bottom to the left side.
    QPainterPath path;
    path.moveTo(r.right(), r.top());
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left() + 5, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 10, 10, 10), 270, -90);
    path.lineTo(r.left(), r.top() + 5);
    path.arcTo(QRectF(r.left(), r.top(), 10, 10), 180, -90);
    path.closeSubpath();
    return path;
}

} // namespace

MessageInlineView::MessageInlineView(std::vector<EditorMessage> messages, MessageTheme theme, QColor background, QWidget *parent)
    : QWidget(parent), messages_(std::move(messages)), theme_(std::move(theme)), background_(background)
{
    // Lets a press on the strip reach the container behind it, whose mousePressEvent() does the
    // toggling.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor MessageInlineView::tint() const
{
    const auto groups = EditorMessage::grouped(messages_);
    // The empty test also guards front() below.
    if (invalidated_ || groups.empty())
        return QColor(128, 128, 128);
    return theme_(groups.front().first).colour;
}

void MessageInlineView::paintEvent(QPaintEvent *)
{
    const auto groups = EditorMessage::grouped(messages_);
    if (groups.empty())
        return;
    // Refers into `groups`, which must therefore outlive the painting. With an empty summary
    // nothing is drawn, not even the background.
    const EditorMessage &leading = groups.front().second.front();
    if (leading.summary.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const double h = bounds.height();
    const QColor tinted = tint();
    painter.fillPath(leftRoundedPath(bounds), background_);

    painter.setFont(smallSystemFont());
    painter.setPen(Qt::white);
    double x = 0;
    // A single message shows no number and leaves x at 0. Otherwise x ends 3 past the digits,
    // which start at 3.
    if (messages_.size() >= 2) {
        const QString count = QString::number(messages_.size());
        const QFontMetricsF metrics(painter.font());
        painter.drawText(QPointF(3, (h - metrics.height()) / 2 + metrics.ascent()), count);
        x = metrics.horizontalAdvance(count) + 6;
    }
    // A strip 15 high gives icons of 13 with 1 to spare above and below; from a height of 16 on
    // they stay at 14.
    const double s = std::min(h - 2, 14.0);
    for (const auto &[category, _] : groups) {
        const MessageLook look = theme_(category);
        if (!look.icon)
            continue;
        look.icon->draw(painter, QRectF(x + 2, (h - s) / 2, s, s), Qt::white);
        x += s + 4;
    }
    // Has to follow the loop, as x is final only now. With one message and one icon of 13, x is
    // 17: this part ends at 19, the next starts at 21 and the text at 26. In a strip 100 wide the
    // text gets 69 and stops 5 short of the right edge.
    painter.fillPath(leftRoundedPath(QRectF(bounds.left(), bounds.top(), x + 2, h)), Palette::withOpacity(tinted, 0.5));
    painter.fillRect(QRectF(x + 4, 0, bounds.width() - (x + 4), h), Palette::withOpacity(tinted, 0.5));
    const QRectF textRect(x + 9, 0, bounds.width() - (x + 4) - 10, h);
    const QString summary = painter.fontMetrics().elidedText(leading.summary, Qt::ElideRight, int(textRect.width()));
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, summary);
}

MessagePopupView::MessagePopupView(const std::vector<EditorMessage> &messages, const MessageTheme &theme,
                                   bool invalidated, QWidget *parent)
    : QWidget(parent)
{
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    for (const auto &[category, group] : EditorMessage::grouped(messages)) {
        const MessageLook look = theme(category);
        // Colours are fixed here for the popup's lifetime, so a change of the invalidated flag
        // takes a new popup.
        const QColor colour = invalidated ? QColor(128, 128, 128) : look.colour;
        auto *row = new QWidget(this);
        // The name lets the style sheet's selector match the row alone; a bare rule would give the
        // labels inside it a border too.
        row->setObjectName(QStringLiteral("messageRow"));
        row->setAttribute(Qt::WA_StyledBackground);
        row->setStyleSheet(QStringLiteral("#messageRow { border: 1px solid %1; border-radius: 10px; }")
                               .arg(Palette::withOpacity(Qt::gray, 0.5).name(QColor::HexArgb)));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        auto *iconColumn = new QLabel(row);
        iconColumn->setFixedWidth(26);
        iconColumn->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        iconColumn->setContentsMargins(0, 5, 0, 0);
        iconColumn->setAutoFillBackground(true);
        iconColumn->setStyleSheet(QStringLiteral("background: %1;").arg(Palette::withOpacity(colour, 0.5).name(QColor::HexArgb)));
        // Without an icon the label stays empty but keeps its fixed width, so the texts of all
        // rows line up.
        if (look.icon)
            iconColumn->setPixmap(look.icon->pixmap(QSize(16, 16), Qt::white, devicePixelRatioF()));
        auto *textColumn = new QWidget(row);
        textColumn->setObjectName(QStringLiteral("messageText"));
        textColumn->setAttribute(Qt::WA_StyledBackground);
        textColumn->setStyleSheet(QStringLiteral("#messageText { background: %1; }").arg(Palette::withOpacity(colour, 0.3).name(QColor::HexArgb)));
        auto *texts = new QVBoxLayout(textColumn);
        texts->setContentsMargins(5, 3, 5, 3);
        texts->setSpacing(6);
        for (const EditorMessage &message : group) {
            auto *summary = new QLabel(message.summary, textColumn);
            summary->setWordWrap(true);
            // Keeps Qt from guessing the format: a summary that looks like markup is shown
            // literally.
            summary->setTextFormat(Qt::PlainText);
            summary->setFont(smallSystemFont());
            texts->addWidget(summary);
            if (message.description) {
                // The description is read as HTML and flattened to its text, so its formatting is
                // dropped.
                auto *description = new QLabel(QTextDocumentFragment::fromHtml(*message.description).toPlainText(), textColumn);
                description->setWordWrap(true);
                description->setTextFormat(Qt::PlainText);
                description->setFont(smallSystemFont());
                description->setForegroundRole(QPalette::PlaceholderText);
                texts->addWidget(description);
            }
        }
        line->addWidget(iconColumn);
        line->addWidget(textColumn, 1);
        rows->addWidget(row);
    }
}

// The strip is built from the members, not the parameters, which have been moved from by then.
// This relies on inline_ being declared after messages_, theme_ and background_.
MessageContainerView::MessageContainerView(std::vector<EditorMessage> messages, MessageTheme theme, QColor background,
                                           MessageGeometry geometry, double fontSize, QWidget *parent)
    : QWidget(parent), messages_(std::move(messages)), theme_(std::move(theme)), background_(background),
      geometry_(geometry), fontSize_(fontSize),
      inline_(new MessageInlineView(messages_, theme_, background_, this))
{
    setCursor(Qt::PointingHandCursor);
    updateLayout();
}

void MessageContainerView::setGeometry(const MessageGeometry &geometry)
{
    geometry_ = geometry;
    updateLayout();
}

void MessageContainerView::setInvalidated(bool invalidated)
{
    invalidated_ = invalidated;
    inline_->setInvalidated(invalidated);
    // The popup exists only while expanded, so updateLayout() finds it missing and builds one with
    // the new flag.
    if (popup_) {
        delete std::exchange(popup_, nullptr);
        updateLayout();
    }
}

void MessageContainerView::setExpanded(bool expanded)
{
    expanded_ = expanded;
    // Clears the pointer as well, since updateLayout() tests it; deleting null when already
    // collapsed does nothing.
    if (!expanded)
        delete std::exchange(popup_, nullptr);
    updateLayout();
}

void MessageContainerView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        setExpanded(!expanded_);
}

// The container's frame covers the strip hanging from its top right corner, and the popup
// below it while expanded; the code view pins the container's top right corner.
void MessageContainerView::updateLayout()
{
    // A narrow line still gets a strip 60 wide.
    const int stripWidth = int(std::max(60.0, geometry_.lineWidth));
    const int stripHeight = int(geometry_.lineHeight);
    inline_->setVisible(!expanded_);
    if (expanded_ && !popup_) {
        popup_ = new MessagePopupView(messages_, theme_, invalidated_, this);
        popup_->show();
    }
    int width = stripWidth;
    int height = stripHeight;
    if (popup_) {
        const int popupWidth = int(geometry_.popupWidth);
        popup_->setFixedWidth(popupWidth);
        // Wrapped labels make the height depend on the width; heightForWidth() gives -1 when the
        // layout has no such dependence, and the size hint serves instead.
        const int popupHeight = popup_->heightForWidth(popupWidth) > 0 ? popup_->heightForWidth(popupWidth)
                                                                       : popup_->sizeHint().height();
        width = std::max(width, popupWidth);
        height = int(geometry_.popupOffset) + popupHeight;
        popup_->setGeometry(0, int(geometry_.popupOffset), popupWidth, popupHeight);
    }
    resize(width, height);
    // Keeps the strip at the right edge when the popup is wider: with widths of 100 and 300 it
    // sits at x = 200, ready for collapsing.
    inline_->setGeometry(width - stripWidth, 0, stripWidth, stripHeight);
}

} // namespace vorn
