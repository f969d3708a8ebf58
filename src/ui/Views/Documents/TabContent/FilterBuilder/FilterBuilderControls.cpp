/*
 * Draws the filter bar's own widgets with QPainter and turns mouse events into std::function
 * callbacks. Clickable controls share one base that tracks the enabled, hovering and pressed
 * flags; its paintEvent asks the subclass for a background colour and an opacity, then calls
 * paintContent() on top. A press just changes the look, and the action runs when the left button
 * is released inside the control. The text field wraps a frameless QLineEdit and paints the box
 * around it, while the divider reports horizontal drag steps. Colours are looked up at paint time,
 * except the text field's, which are pushed into its style sheet and palette.
 */
#include "Views/Documents/TabContent/FilterBuilder/FilterBuilderControls.h"

#include "Shared/Palette.h"
#include "Shared/TextStyles.h"

#include "Platform/NotificationCenter.h"
#include "Utilities/NotificationNames.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace vorn {

namespace {

constexpr double cornerRadius = 8;

// Looked up anew at each call, so a repaint after an appearance change is enough to pick up the
// new colour.
QColor named(NamedColor name) { return Palette::color(name, filterBuilderIsDark()); }

// The platform's quaternary and secondary system fills.
QColor quaternaryFill() { return filterBuilderIsDark() ? Palette::white(0.1) : Palette::black(0.05); }
QColor secondaryFill() { return filterBuilderIsDark() ? Palette::white(0.16) : Palette::black(0.16); }

// Rounded up so that a fixed width built from it cannot cut the last glyph: 36.2 becomes 37. Size
// and weight have to match the font that the caller's paintContent() sets.
int textWidth(const QString &text, double size, QFont::Weight weight = QFont::Normal)
{
    return int(std::ceil(QFontMetricsF(TextStyles::systemFont(size, weight)).horizontalAdvance(text)));
}

// The half-pixel inset puts the one-pixel border wholly inside the rect: for a rect of 100 by 28
// the path runs from 0.5 to 99.5, and its stroke covers 0 to 1 and 99 to 100. Without the inset
// the outer half of the stroke would be clipped. A border leaves the painter's pen changed, so
// content drawn later sets its own.
void fillRounded(QPainter &painter, const QRectF &rect, const QColor &colour, std::optional<QColor> border = std::nullopt)
{
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(path, colour);
    if (border) {
        painter.setPen(QPen(*border, 1));
        painter.drawPath(path);
    }
}

} // namespace

bool filterBuilderIsDark() { return Palette::shared().isDarkMode(); }

// MARK: - Interactive control

FilterBuilderInteractiveControl::FilterBuilderInteractiveControl(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(28);
    Palette::repaintOnAppearanceChange(this);
}

// The flags are cleared on disabling because leaveEvent() and mouseReleaseEvent() return early on
// a disabled control; a hover or press in progress would otherwise stay lit.
void FilterBuilderInteractiveControl::setControlEnabled(bool enabled)
{
    if (enabled == isControlEnabled_)
        return;
    isControlEnabled_ = enabled;
    if (!enabled) {
        isHovering_ = false;
        isPressed_ = false;
    }
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void FilterBuilderInteractiveControl::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (!isControlEnabled_)
        return;
    isHovering_ = true;
    update();
}

void FilterBuilderInteractiveControl::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (!isControlEnabled_)
        return;
    isHovering_ = false;
    isPressed_ = false;
    update();
}

// Only marks the press. Qt then sends the moves and the release to this widget even when the
// pointer goes outside it, which the two handlers below rely on.
void FilterBuilderInteractiveControl::mousePressEvent(QMouseEvent *event)
{
    if (!isControlEnabled_ || event->button() != Qt::LeftButton)
        return;
    isPressed_ = true;
    update();
}

// Tracks the pointer while the left button is down, repainting just when it crosses the edge
// rather than on each move.
void FilterBuilderInteractiveControl::mouseMoveEvent(QMouseEvent *event)
{
    if (!isControlEnabled_ || !(event->buttons() & Qt::LeftButton))
        return;
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != isPressed_) {
        isPressed_ = inside;
        update();
    }
}

void FilterBuilderInteractiveControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (!isControlEnabled_ || event->button() != Qt::LeftButton)
        return;
    isPressed_ = false;
    update();
    // The callback runs last, after the pressed flag is cleared and the repaint is queued, so the
    // look is already settled whatever the action does. A release outside the control or an empty
    // onActivate does nothing.
    if (rect().contains(event->position().toPoint()) && onActivate)
        onActivate();
}

void FilterBuilderInteractiveControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so it dims fill, border and content together. It multiplies
    // with a colour's own alpha: a fill at 0.5 painted at 0.8 ends up at 0.4.
    painter.setOpacity(alphaValue());
    fillRounded(painter, QRectF(rect()), backgroundColor(),
                hasBorder ? std::optional<QColor>(named(NamedColor::separator)) : std::nullopt);
    paintContent(painter);
}

// MARK: - Close button

FilterBuilderCloseButton::FilterBuilderCloseButton(QWidget *parent) : FilterBuilderInteractiveControl(parent)
{
    // Replaces the base's fixed height of 28 with a 24-pixel square. The 12-pixel symbol is
    // centred in it at (24 - 12) / 2 = 6, the offset paintContent() uses.
    setFixedSize(24, 24);
}

QColor FilterBuilderCloseButton::backgroundColor() const
{
    if (!isHovering())
        return Qt::transparent;
    return filterBuilderIsDark() ? Palette::white(0.3) : secondaryFill();
}

void FilterBuilderCloseButton::paintContent(QPainter &painter)
{
    Symbol("xmark").draw(painter, QRectF(6, 6, 12, 12), named(NamedColor::label));
}

// MARK: - Menu control

FilterBuilderMenuControl::FilterBuilderMenuControl(int width, QWidget *parent) : FilterBuilderInteractiveControl(parent)
{
    // The width is fixed by the caller and not by the title, so a long column name is elided in
    // paintContent() instead of widening the row.
    setFixedWidth(width);
    hasBorder = true;
}

// This overload hides QWidget::update(), which is why the repaint is requested by its qualified
// name.
void FilterBuilderMenuControl::update(const QString &title)
{
    title_ = title;
    QWidget::update();
}

// Hover changes the fill in the light appearance only; a dark control keeps the same fill and
// shows just the press, through alphaValue().
QColor FilterBuilderMenuControl::backgroundColor() const
{
    if (!filterBuilderIsDark() && isHovering())
        return Palette::white(0.2);
    return Palette::withOpacity(named(NamedColor::controlBackground), 0.2);
}

void FilterBuilderMenuControl::paintContent(QPainter &painter)
{
    // Laid out from the right edge. At a width of 160 the chevron spans 142 to 152, leaving 8
    // pixels after it, and the title gets 8 to 134, leaving 8 before it. At a height of 28 the
    // chevron starts at y = 9.
    const QRectF chevron(width() - 8 - 10, (height() - 10) / 2.0, 10, 10);
    Symbol("chevron.down").draw(painter, chevron, named(NamedColor::secondaryLabel));
    painter.setFont(TextStyles::systemFont(13));
    painter.setPen(named(NamedColor::label));
    const QRectF text(8, 0, chevron.left() - 8 - 8, height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(painter.font()).elidedText(title_, Qt::ElideRight, text.width()));
}

// MARK: - Primary button

FilterBuilderPrimaryButton::FilterBuilderPrimaryButton(QString title, QWidget *parent)
    : FilterBuilderInteractiveControl(parent), title_(std::move(title))
{
    // Twelve pixels on either side of the title. The title has no setter, so the width is worked
    // out once; its size and weight repeat those in paintContent().
    setFixedWidth(textWidth(title_, 13, QFont::Medium) + 24);
}

// The disabled look comes from the colour and not from alphaValue(). Disabling also clears hover
// and press, so alphaValue() is 1 then and the two do not add up.
QColor FilterBuilderPrimaryButton::backgroundColor() const
{
    const QColor fill = Color::primaryButton(filterBuilderIsDark());
    return isControlEnabled() ? fill : Palette::withOpacity(fill, 0.5);
}

QColor FilterBuilderPrimaryButton::titleColor() const
{
    return isControlEnabled() ? named(NamedColor::textBackground) : named(NamedColor::secondaryLabel);
}

void FilterBuilderPrimaryButton::paintContent(QPainter &painter)
{
    painter.setFont(TextStyles::systemFont(13, QFont::Medium));
    painter.setPen(titleColor());
    painter.drawText(QRectF(rect()), Qt::AlignCenter, title_);
}

// MARK: - Text buttons

FilterBuilderTextButton::FilterBuilderTextButton(QString title, std::optional<Symbol> symbol, QWidget *parent)
    : FilterBuilderInteractiveControl(parent), title_(std::move(title)), symbol_(symbol)
{
    // Must mirror the steps in paintContent(): 12 of padding, 13 of symbol and 6 of gap if there
    // is a symbol, the title, 12 of padding. A title 60 wide makes 103 with a symbol and 84
    // without.
    setFixedWidth(12 + (symbol_ ? 13 + 6 : 0) + textWidth(title_, 13) + 12);
}

QColor FilterBuilderTextButton::backgroundColor() const
{
    return isHovering() ? quaternaryFill() : QColor(Qt::transparent);
}

// Disabled is tested first and dims the whole button, symbol and title included, because the paint
// code picks the same label colour in both states.
double FilterBuilderTextButton::alphaValue() const
{
    if (!isControlEnabled())
        return 0.5;
    return isPressed() ? 0.85 : 1;
}

void FilterBuilderTextButton::paintContent(QPainter &painter)
{
    // The running x is where the title starts: 12 without a symbol, 31 with one.
    double x = 12;
    if (symbol_) {
        symbol_->draw(painter, QRectF(x, (height() - 13) / 2.0, 13, 13), named(NamedColor::label));
        x += 13 + 6;
    }
    painter.setFont(TextStyles::systemFont(13));
    painter.setPen(named(NamedColor::label));
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, title_);
}

FilterBuilderAddButton::FilterBuilderAddButton(QWidget *parent)
    : FilterBuilderTextButton(QStringLiteral("Add Filter"), Symbol("plus"), parent)
{
}

FilterBuilderClearButton::FilterBuilderClearButton(QWidget *parent)
    : FilterBuilderTextButton(QStringLiteral("Clear filters"), std::nullopt, parent)
{
}

// MARK: - Token

FilterBuilderTokenView::FilterBuilderTokenView(int width, QWidget *parent) : FilterBuilderFlippedView(parent)
{
    // The size is fixed, so a changed title is centred in the same box and does not shift its
    // neighbours.
    setFixedSize(width, 28);
    Palette::repaintOnAppearanceChange(this);
}

void FilterBuilderTokenView::update(const QString &title)
{
    title_ = title;
    QWidget::update();
}

void FilterBuilderTokenView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRounded(painter, QRectF(rect()), quaternaryFill());
    painter.setFont(TextStyles::systemFont(13));
    painter.setPen(named(NamedColor::label));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, title_);
}

// MARK: - Text field

FilterBuilderTextField::FilterBuilderTextField(QWidget *parent) : QWidget(parent), textField_(new QLineEdit(this))
{
    setFixedHeight(28);
    setCursor(Qt::IBeamCursor);
    textField_->setFrame(false);
    textField_->setFont(TextStyles::systemFont(13));
    textField_->setPlaceholderText(QStringLiteral("Enter a value"));
    // Turns off the macOS focus ring, which would be drawn around the inner line edit instead of
    // the rounded box.
    textField_->setAttribute(Qt::WA_MacShowFocusRect, false);
    applyAppearance();
    // A field with a style sheet keeps the palette it was polished with: its text colours are
    // named in the sheet and follow every change of appearance.
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [guard = QPointer(this)](const NotificationCenter::Notification &) {
                                                 if (guard)
                                                     guard->applyAppearance();
                                             });
}

// Runs once from the constructor and again on each appearance notification. The style sheet goes
// first, and the palette is read back after it, so the placeholder colour is added to what the
// sheet left. The closing update() repaints the border, which paintEvent() draws itself.
void FilterBuilderTextField::applyAppearance()
{
    const bool dark = Palette::shared().isDarkMode();
    // HexArgb writes the colour as #AARRGGBB and so keeps a translucent label colour's alpha,
    // which the plain #RRGGBB form would drop.
    textField_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                                  .arg(Palette::color(NamedColor::label, dark).name(QColor::HexArgb)));
    QPalette colours = textField_->palette();
    colours.setColor(QPalette::PlaceholderText, Palette::color(NamedColor::tertiaryLabel, dark));
    textField_->setPalette(colours);
    update();
}

// Does nothing while the window is hidden, so a late caller cannot queue a focus change for a
// window that is not showing.
void FilterBuilderTextField::focus()
{
    if (window() && window()->isVisible())
        textField_->setFocus(Qt::OtherFocusReason);
}

void FilterBuilderTextField::mousePressEvent(QMouseEvent *event)
{
    // A click beside the text also places the caret, at the nearer end.
    textField_->setFocus(Qt::MouseFocusReason);
    // Clicks on the text go to the child line edit, so this sees the margin around it. The halves
    // decide the end: in a box 200 wide, x = 4 puts the caret at 0 and x = 196 puts it after the
    // last character.
    textField_->setCursorPosition(event->position().x() < width() / 2.0 ? 0 : int(textField_->text().size()));
}

void FilterBuilderTextField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The line edit keeps its natural height and is centred: a hint of 17 in a height of 28 gives
    // y = 5. It is inset 8 on both sides, and the lower bound of 0 keeps a box narrower than 16
    // from asking for a negative width.
    const int fieldHeight = textField_->sizeHint().height();
    textField_->setGeometry(8, (height() - fieldHeight) / 2, std::max(width() - 16, 0), fieldHeight);
}

void FilterBuilderTextField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The transparent fill leaves just the border; the line edit's own background is transparent
    // too.
    fillRounded(painter, QRectF(rect()), Qt::transparent, named(NamedColor::separator));
}

// MARK: - Divider

FilterBuilderDragDivider::FilterBuilderDragDivider(QWidget *parent) : QWidget(parent)
{
    // The whole 8 pixels take the drag, although paintEvent() draws a line just 1 pixel wide in
    // the middle.
    setFixedWidth(8);
    setCursor(Qt::SizeHorCursor);
    Palette::repaintOnAppearanceChange(this);
}

void FilterBuilderDragDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRectF((width() - 1) / 2.0, 0, 1, height()), named(NamedColor::separator));
}

// Global coordinates are needed because the divider itself moves as the rows are resized; a
// position relative to the widget would shift along with it. A filled lastX_ also marks that a
// drag is under way.
void FilterBuilderDragDivider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        lastX_ = event->globalPosition().x();
}

void FilterBuilderDragDivider::mouseMoveEvent(QMouseEvent *event)
{
    if (!lastX_)
        return;
    const double x = event->globalPosition().x();
    // The distance is counted from the previous event, not from the press: a press at 500 followed
    // by moves to 503 and 510 reports 3 and then 7. The receiver adds them up.
    const double distance = x - *lastX_;
    lastX_ = x;
    if (distance != 0 && onDrag)
        onDrag(distance);
}

void FilterBuilderDragDivider::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !lastX_)
        return;
    // Cleared before the callback, so the drag is already over when onDragEnd runs. A click
    // without movement ends here too and also calls it.
    lastX_.reset();
    if (onDragEnd)
        onDragEnd();
}

} // namespace vorn
