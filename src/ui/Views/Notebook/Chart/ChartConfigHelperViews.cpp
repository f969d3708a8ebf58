/*
 * Paints the small controls of the chart's settings panel and turns pointer events into callbacks.
 * Enter and leave events set a hover flag and ask for a repaint, and the paint handler then lays
 * the highlight down first and draws the symbol, border or text over it. Presses go out through
 * the functions handed over at construction, and the widgets leave their own titles and symbols as
 * they were. The column row differs in that child labels show its text, so it must shorten that
 * text again whenever its content or width changes.
 */
#include "Views/Notebook/Chart/ChartConfigHelperViews.h"

#include "Shared/HoverBackground.h"
#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace vorn {

namespace {

void fillHover(QPainter &painter, const QRectF &rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, hoverBackgroundColor());
}

} // namespace

// ---- HoverIconButton

HoverIconButton::HoverIconButton(QString symbolName, QObject *receiver, std::function<void(HoverIconButton *)> action, QWidget *parent)
    : QWidget(parent), symbolName_(std::move(symbolName)), receiver_(receiver), action_(std::move(action))
{
    setFixedSize(24, 24);
    setAttribute(Qt::WA_Hover);
    Palette::repaintOnAppearanceChange(this);
}

// show() and hide() both arrive at this virtual method, so either way of hiding the button also
// clears the hover flag.
void HoverIconButton::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    if (!visible && isHovering_)
        setHovering(false);
}

void HoverIconButton::setHovering(bool hovering)
{
    // Returning early on an unchanged state saves a repaint.
    if (isHovering_ == hovering)
        return;
    isHovering_ = hovering;
    update();
}

void HoverIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHovering_)
        fillHover(painter, rect(), 6);
    // Centres a 13-wide symbol: in the fixed 24 square it runs from 5.5 to 18.5 on both axes.
    const QRectF icon(width() / 2.0 - 6.5, height() / 2.0 - 6.5, 13, 13);
    drawSymbol(painter, icon, symbolName_, Palette::shared().color(NamedColor::tertiaryLabel));
}

void HoverIconButton::enterEvent(QEnterEvent *) { setHovering(true); }
void HoverIconButton::leaveEvent(QEvent *) { setHovering(false); }

void HoverIconButton::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press, whatever the button, keeps it from travelling on to the parent widget.
    event->accept();
    // receiver_ is a guarded pointer that turns null when the receiver is destroyed, and a null
    // receiver given at construction disables the button in the same way. Calling an empty
    // std::function would throw, hence the last test.
    if (event->button() == Qt::LeftButton && receiver_ && action_)
        action_(this);
}

// ---- FieldRowCell

FieldRowCell::FieldRowCell(QWidget *parent) : QWidget(parent), nameLabel_(new QLabel(this)), typeLabel_(new QLabel(this))
{
    setAttribute(Qt::WA_Hover);
    setFixedHeight(30);
    nameLabel_->setFont(TextStyles::systemFont(12));
    typeLabel_->setFont(TextStyles::systemFont(11));
    typeLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    typeLabel_->setMaximumWidth(60);
    auto *layout = new QHBoxLayout(this);
    // The left margin of 26 keeps the name clear of the symbol, which is painted straight onto the
    // row from 4 to 20. The numbers 26, 4 and the spacing of 4 are repeated in elide() and have to
    // change together with it.
    layout->setContentsMargins(26, 1, 4, 1);
    layout->setSpacing(4);
    layout->addWidget(nameLabel_, 1);
    layout->addWidget(typeLabel_, 0);
    nameLabel_->setMinimumWidth(0);
    typeLabel_->setMinimumWidth(0);
    // Ignoring the label's size hint lets the layout squeeze it, so a long name cannot force the
    // row wider.
    nameLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Palette::repaintOnAppearanceChange(this);
}

// Keeps the full strings beside the labels, because the labels hold shortened text that could not
// be widened again later. The type is stored in lower case, so dataType() does not give back the
// caller's spelling.
void FieldRowCell::configure(const QString &name, const QString &iconName, const QString &dataType)
{
    fullName_ = name;
    iconName_ = iconName;
    fullType_ = dataType.toLower();
    QPalette names = nameLabel_->palette();
    names.setColor(QPalette::WindowText, Palette::shared().color(NamedColor::label));
    nameLabel_->setPalette(names);
    QPalette types = typeLabel_->palette();
    types.setColor(QPalette::WindowText, Palette::shared().color(NamedColor::tertiaryLabel));
    typeLabel_->setPalette(types);
    // New text in a row of unchanged width brings no resize event, so the shortening has to be
    // started here.
    elide();
    update();
}

QString FieldRowCell::name() const { return fullName_; }
QString FieldRowCell::dataType() const { return fullType_; }

// The name is shortened only when it does not fit the room by itself. In a row 200 wide the room
// is 166: a name measuring 120 takes 122 and leaves the type 44, while a name measuring 50 would
// leave 114, which is capped at 60. A name of 300 takes the whole 166 and the type gets 0.
void FieldRowCell::elide()
{
    // The type yields first: it gets what the name leaves over, at most 60.
    const QFontMetrics typeMetrics(typeLabel_->font());
    const QFontMetrics nameMetrics(nameLabel_->font());
    // A row narrower than its margins would give a negative room, so it is held at 0.
    const int room = std::max(0, width() - 26 - 4 - 4);
    const int nameWidth = std::min(nameMetrics.horizontalAdvance(fullName_) + 2, room);
    const int typeRoom = std::clamp(room - nameWidth, 0, 60);
    const QString type = typeMetrics.elidedText(fullType_, Qt::ElideRight, typeRoom);
    typeLabel_->setText(type);
    typeLabel_->setFixedWidth(typeRoom);
    nameLabel_->setText(nameMetrics.elidedText(fullName_, Qt::ElideRight, std::max(0, room - typeRoom)));
}

void FieldRowCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elide();
}

void FieldRowCell::setHovering(bool hovering)
{
    if (isHovering_ == hovering)
        return;
    isHovering_ = hovering;
    update();
}

void FieldRowCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The highlight stops one pixel short at top and bottom, which leaves a gap between
    // neighbouring rows.
    if (isHovering_)
        fillHover(painter, QRectF(rect()).adjusted(0, 1, 0, -1), 6);
    // Set after the highlight is filled, so that the fading touches the symbol alone.
    painter.setOpacity(0.7);
    drawSymbol(painter, QRectF(4, height() / 2.0 - 8, 16, 16), iconName_, Palette::shared().color(NamedColor::secondaryLabel));
}

// The enter and leave events Qt sends follow the pointer also while content scrolls beneath it.
void FieldRowCell::enterEvent(QEnterEvent *) { setHovering(true); }
void FieldRowCell::leaveEvent(QEvent *) { setHovering(false); }
// A hide event also comes when a parent is hidden, so the highlight is dropped in that case too.
void FieldRowCell::hideEvent(QHideEvent *) { setHovering(false); }

// ---- CollapsibleSplitView

CollapsibleSplitView::CollapsibleSplitView(QWidget *parent) : QSplitter(Qt::Horizontal, parent)
{
    setHandleWidth(1);
    setChildrenCollapsible(false);
}

void CollapsibleSplitView::setHideDivider(bool hide)
{
    hideDivider_ = hide;
    setHandleWidth(hide ? 0 : 1);
    // Qt numbers a handle by the pane that follows it, so handle 1 lies between panes 0 and 1 and
    // exists once there are two panes.
    if (count() > 1)
        handle(1)->setVisible(!hide);
    update();
}

// ---- FieldColumnChipView

FieldColumnChipView::FieldColumnChipView(QString title, QStringList availableItems, std::function<void(const QString &)> onChange,
                                         QWidget *parent)
    : QWidget(parent), currentTitle_(std::move(title)), availableItems_(std::move(availableItems)), onChange_(std::move(onChange))
{
    setAttribute(Qt::WA_Hover);
    setFixedHeight(28);
    setMinimumWidth(60);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Palette::repaintOnAppearanceChange(this);
}

// currentTitle_ stays as it is after a report, so picking the shown title does nothing while
// picking the same other column twice reports it twice.
void FieldColumnChipView::menuItemSelected(const QString &title)
{
    if (title == currentTitle_)
        return;
    if (onChange_)
        onChange_(title);
}

void FieldColumnChipView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    // Moving in by half a pixel centres the one-wide border on whole pixels and keeps it inside
    // the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isHovering_)
        fillHover(painter, box, 6);
    painter.setPen(QPen(dark ? Palette::white(0.1) : Palette::black(0.08), 1));
    painter.drawRoundedRect(box, 6, 6);
    painter.setFont(TextStyles::systemFont(12, QFont::Medium));
    painter.setPen(Palette::shared().color(NamedColor::secondaryLabel));
    // The 8 is the left padding, 18 the chevron's strip and 4 the gap before it. At a width of 120
    // the text runs from 8 to 98 and the chevron from 102 to 114.
    const QRectF text(8, 0, width() - 8 - 4 - 18, height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(currentTitle_, Qt::ElideRight, int(text.width())));
    drawSymbol(painter, QRectF(width() - 18, height() / 2.0 - 6, 12, 12), u"chevron.down",
               Palette::shared().color(NamedColor::tertiaryLabel));
}

void FieldColumnChipView::enterEvent(QEnterEvent *)
{
    isHovering_ = true;
    update();
}

void FieldColumnChipView::leaveEvent(QEvent *)
{
    isHovering_ = false;
    update();
}

void FieldColumnChipView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // popup() returns at once, so the menu must outlive this method. It deletes itself on closing,
    // or goes with the chip as its child.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMinimumWidth(std::max(width(), 130));
    for (const QString &item : availableItems_) {
        QAction *action = menu->addAction(item);
        action->setCheckable(item == currentTitle_);
        action->setChecked(item == currentTitle_);
        // The item is captured by value, so the handler does not depend on the loop's reference.
        // Naming the chip as context drops the connection when the chip is destroyed.
        connect(action, &QAction::triggered, this, [this, item] { menuItemSelected(item); });
    }
    menu->popup(mapToGlobal(QPoint(0, height() + 4)));
}

} // namespace vorn
