/*
 * Draws the two kinds of item in the chart's filter row and turns presses into callbacks.
 * FilterChipView paints its symbol and title itself, so sizeHint and paintEvent must use the same
 * distances and font. FilterPillView lays out child widgets and paints just the hover fill and the
 * outline around them. Validity is passed in at construction and fixes the pill's colours, warning
 * symbol and tooltip. Neither class has a setter for its content, so a changed filter needs a new
 * pill.
 */
#include "Views/Notebook/Chart/FilterChipView.h"

#include "Platform/NotificationCenter.h"
#include "Shared/CustomTooltip.h"
#include "Shared/HoverBackground.h"
#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"
#include "Utilities/NotificationNames.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace vorn {

namespace {

void paintHover(QWidget *widget, QPainter &painter)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(widget->rect()), 6, 6);
    painter.fillPath(path, hoverBackgroundColor());
}

// The symbol as a fixed 14 x 14 picture.
class SymbolView final : public QWidget {
public:
    // The tint is a function called on every paint, so the picture takes the colour valid at that
    // moment.
    SymbolView(QString name, std::function<QColor()> tint, QWidget *parent) : QWidget(parent), name_(std::move(name)), tint_(std::move(tint))
    {
        setFixedSize(14, 14);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The symbol is 12 wide and inset by 1 on each side to sit in the middle of the 14 square.
        drawSymbol(painter, QRectF(1, 1, 12, 12), name_, tint_());
    }

private:
    QString name_;
    std::function<QColor()> tint_;
};

} // namespace

// ---- FilterChipView

FilterChipView::FilterChipView(QString icon, std::optional<QString> title, Style style, std::function<void()> action, QWidget *parent)
    : QWidget(parent), icon_(std::move(icon)), title_(std::move(title)), style_(style), action_(std::move(action))
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Palette::repaintOnAppearanceChange(this);
}

// Without a title the chip is 6 + 14 + 6 = 26 wide and 24 high. A title measuring 40 adds 4 + 40,
// which makes 70.
QSize FilterChipView::sizeHint() const
{
    int width = 6 + 14 + 6;
    if (title_)
        width += 4 + QFontMetrics(TextStyles::systemFont(12, QFont::Medium)).horizontalAdvance(*title_);
    return {width, 4 + 16 + 4};
}

void FilterChipView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHovering_)
        paintHover(this, painter);
    const QColor tint = Palette::shared().color(style_ == Style::accent ? NamedColor::controlAccent : NamedColor::secondaryLabel);
    drawSymbol(painter, QRectF(6 + 1, height() / 2.0 - 6, 12, 12), icon_, tint);
    if (title_) {
        painter.setFont(TextStyles::systemFont(12, QFont::Medium));
        painter.setPen(tint);
        // At the hinted width the text rectangle is as wide as the title: 70 - 24 - 6 = 40. The
        // title is shortened only when the chip is given less.
        const QRectF text(6 + 14 + 4, 0, width() - (6 + 14 + 4) - 6, height());
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, painter.fontMetrics().elidedText(*title_, Qt::ElideRight, int(text.width())));
    }
}

void FilterChipView::enterEvent(QEnterEvent *)
{
    isHovering_ = true;
    update();
}

void FilterChipView::leaveEvent(QEvent *)
{
    isHovering_ = false;
    update();
}

// Other mouse buttons are accepted as well but do nothing, so they don't reach the parent.
void FilterChipView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && action_)
        action_();
}

// ---- FilterPillView

FilterPillView::FilterPillView(ChartFilterCondition filter, bool isValid, std::function<void(QWidget *)> onEdit, std::function<void()> onRemove,
                               QWidget *parent)
    : QWidget(parent), filter_(std::move(filter)), isValid_(isValid), onEdit_(std::move(onEdit)), onRemove_(std::move(onRemove)),
      summary_(new QLabel(this)), removeButton_(new QToolButton(this))
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 4, 3);
    row->setSpacing(4);
    if (!isValid_) {
        auto *warning = new SymbolView(QStringLiteral("exclamationmark.triangle.fill"),
                                       [] { return Palette::shared().color(NamedColor::systemOrange); }, this);
        warning->setAccessibleName(QStringLiteral("Invalid field"));
        row->addWidget(warning);
    }
    summary_->setFont(TextStyles::systemFont(11, QFont::Medium));
    // The label lets presses through, so a press on the text edits the filter like one beside it.
    summary_->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QString summary = filter_.displaySummary();
    // The text is shortened once, here, to fit 200; summaryText still returns it whole.
    summary_->setText(QFontMetrics(summary_->font()).elidedText(summary, Qt::ElideRight, 200));
    summary_->setMaximumWidth(200);
    // A palette and an icon hold fixed colours, so both must be set again when the appearance
    // changes. The direct call further down sets them for the first time.
    const auto recolour = [this] {
        QPalette palette = summary_->palette();
        palette.setColor(QPalette::WindowText, textColor());
        summary_->setPalette(palette);
        removeButton_->setIcon(Symbol("xmark").icon(Palette::shared().color(NamedColor::tertiaryLabel)));
    };
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [recolour](const NotificationCenter::Notification &) { recolour(); });
    row->addWidget(summary_);

    removeButton_->setAutoRaise(true);
    removeButton_->setFixedSize(16, 16);
    removeButton_->setAccessibleName(QStringLiteral("Remove filter"));
    removeButton_->setIconSize(QSize(9, 9));
    recolour();
    removeButton_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // The button takes the left click for itself, so removing a filter doesn't also start an edit.
    connect(removeButton_, &QToolButton::clicked, this, [this] {
        if (onRemove_)
            onRemove_();
    });
    row->addWidget(removeButton_);

    // For a valid filter tooltip_ stays empty and no tooltip is installed.
    if (!isValid_) {
        tooltip_ = QStringLiteral("Field \"%1\" does not exist in current table").arg(filter_.field);
        installCustomTooltip(this, tooltip_, {.position = TooltipPosition::top, .delay = 0, .spacing = 4});
    }
    Palette::repaintOnAppearanceChange(this);
}

QString FilterPillView::summaryText() const { return filter_.displaySummary(); }

QColor FilterPillView::borderColor() const
{
    if (!isValid_)
        return Palette::withOpacity(Palette::shared().color(NamedColor::systemOrange), 0.5);
    return Palette::shared().isDarkMode() ? Palette::white(0.12) : Palette::black(0.1);
}

QColor FilterPillView::textColor() const
{
    return Palette::shared().color(isValid_ ? NamedColor::secondaryLabel : NamedColor::systemOrange);
}

void FilterPillView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fill goes first so that the outline stays on top of it.
    if (isHovering_)
        paintHover(this, painter);
    painter.setPen(QPen(borderColor(), 1));
    // The inset of 0.5 is half the pen's width, which keeps the outline inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

void FilterPillView::enterEvent(QEnterEvent *)
{
    isHovering_ = true;
    update();
}

void FilterPillView::leaveEvent(QEvent *)
{
    isHovering_ = false;
    update();
}

void FilterPillView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && onEdit_)
        onEdit_(this);
}

} // namespace vorn
