/*
 * Draws and runs the widgets of a row-detail sidebar: a self-sizing value text, the field row
 * around it, action and disclosure buttons, and a resize strip. User input leaves through
 * std::function callbacks that are tested before each call, so an empty one is allowed. The
 * widgets store no row data beyond what they display; edits, clicks and drag steps are handed to
 * whoever supplied the callback. Buttons and the strip look up their colours at every paint, while
 * a field's value box keeps its colours until updateAppearance() runs again.
 */
#include "Views/Documents/RightSidebar/RowDetailViews.h"

#include "Shared/Palette.h"
#include "Shared/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace vorn {

namespace {

bool isDark() { return Palette::shared().isDarkMode(); }
QColor named(NamedColor name) { return Palette::color(name, isDark()); }
QColor systemRed() { return isDark() ? QColor(255, 69, 58) : QColor(255, 59, 48); }

} // namespace

QColor sidebarReadOnlyFieldFill(bool dark) { return dark ? Palette::white(0.085) : Palette::black(0.05); }
// Takes the appearance from its argument, not from the shared palette state, so the light branch
// asks for the light colour explicitly.
QColor sidebarEditingFieldFill(bool dark) { return dark ? Palette::white(0.11) : Palette::color(NamedColor::textBackground, false); }

// MARK: - Value text

SidebarValueTextView::SidebarValueTextView(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAnywhere);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    viewport()->setAutoFillBackground(false);
    // With no document margin, the viewport margins below are the only padding. Their top and
    // bottom, 8 + 8, are the 16 that fittingHeight() adds, so the two must change together.
    document()->setDocumentMargin(0);
    setViewportMargins(10, 8, 10, 8);
    setMinimumHeight(36);
    // Connected to the widget's own signal, so text set by code refits and reports just as typing
    // does. The refit comes first, so the callback sees the new height.
    connect(this, &QTextEdit::textChanged, this, [this] {
        refit();
        if (onTextChange)
            onTextChange(toPlainText());
    });
}

// Lays the document out at the viewport's width, which already excludes the side margins, then
// adds the vertical padding. A text 31.2 high gives 32 + 16 = 48; one 17 high gives 33, raised to
// 36. Although const, it changes the document's text width.
int SidebarValueTextView::fittingHeight() const
{
    const int width = viewport()->width();
    // Without a usable width there is nothing to wrap against, so the minimum stands until a later
    // resize refits.
    if (width <= 0)
        return 36;
    QTextDocument *doc = document();
    doc->setTextWidth(width);
    return std::max(36, int(std::ceil(doc->size().height())) + 16);
}

void SidebarValueTextView::refit()
{
    setFixedHeight(fittingHeight());
}

// A new width changes where lines wrap and so the height needed. Fixing the height may cause
// another resize, but at the same width it yields the same height, so this settles.
void SidebarValueTextView::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    refit();
}

void SidebarValueTextView::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}

// MARK: - Field row

RowDetailFieldRowView::RowDetailFieldRowView(const QString &columnName, const QueryRowInfo &rowInfo, const QString &value,
                                             bool isEditing, std::function<void(QString)> onValueChange, QWidget *parent)
    : QWidget(parent), valueContainer_(new QWidget), valueView_(new SidebarValueTextView), isEditing_(isEditing),
      isNull_(!rowInfo.value || rowInfo.value->isNull())
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 4, 12, 4);
    stack->setSpacing(4);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *name = new QLabel(columnName);
    name->setFont(TextStyles::systemFont(12));
    name->setStyleSheet(QStringLiteral("color: %1").arg(named(NamedColor::secondaryLabel).name(QColor::HexArgb)));
    auto *type = new QLabel(rowInfo.dataType);
    type->setFont(TextStyles::systemFont(11));
    type->setStyleSheet(QStringLiteral("color: %1").arg(named(NamedColor::tertiaryLabel).name(QColor::HexArgb)));
    header->addWidget(name);
    header->addStretch(1);
    header->addWidget(type);
    stack->addLayout(header);
    stack->addWidget(valueContainer_);
    auto *box = new QVBoxLayout(valueContainer_);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(valueView_);
    valueContainer_->setAttribute(Qt::WA_StyledBackground);
    valueView_->setFont(TextStyles::monospacedFont(13));
    valueView_->setPlainText(value);
    valueView_->setReadOnly(!isEditing);
    // Must follow setReadOnly(), which resets the interaction flags. A read-only value thereby
    // stays selectable by keyboard as well as by mouse.
    valueView_->setTextInteractionFlags(isEditing ? Qt::TextEditorInteraction
                                                  : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Installed after setPlainText() so that filling in the initial value is not reported as an
    // edit.
    valueView_->onTextChange = std::move(onValueChange);
    updateAppearance();
}

// Can be called again after an appearance change: it recomputes the box fill and the value's text
// colour from the current palette. The value view's own transparent style sheet lets this fill
// show through behind the text.
void RowDetailFieldRowView::updateAppearance()
{
    const bool dark = isDark();
    const QColor fill = isEditing_ ? sidebarEditingFieldFill(dark) : sidebarReadOnlyFieldFill(dark);
    valueContainer_->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(fill.name(QColor::HexArgb)));
    // The dimmed colour marks a missing or null value only while reading; in editing, the text is
    // what the user types and takes the normal colour.
    valueTextColor_ = !isEditing_ && isNull_ ? named(NamedColor::tertiaryLabel) : named(NamedColor::label);
    QPalette palette = valueView_->palette();
    palette.setColor(QPalette::Text, valueTextColor_);
    valueView_->setPalette(palette);
}

// MARK: - Action button

SidebarActionButton::SidebarActionButton(const QString &title, std::optional<Symbol> systemImage, Style style, bool isEnabled,
                                         std::function<void()> handler, QWidget *parent)
    : QAbstractButton(parent), style_(style), systemImage_(systemImage), handler_(std::move(handler))
{
    setText(title);
    setEnabled(isEnabled);
    setFixedHeight(32);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (handler_)
            handler_();
    });
}

// Being disabled outranks the style, so a disabled destructive button is grey rather than red.
QColor SidebarActionButton::foregroundColor() const
{
    if (!isEnabled())
        return named(NamedColor::secondaryLabel);
    switch (style_) {
    case Style::normal: return named(NamedColor::label);
    case Style::primary: return named(NamedColor::textBackground);
    case Style::destructive: return systemRed();
    case Style::destructivePrimary: return Qt::white;
    }
    return named(NamedColor::label);
}

// The normal and destructive styles are faint tints whose opacity rises under the pointer, for
// example 0.04 to 0.08, whether enabled or not. The two primary styles are solid fills and have a
// separate one for the disabled state.
QColor SidebarActionButton::backgroundColor() const
{
    switch (style_) {
    case Style::normal:
        return Palette::withOpacity(named(NamedColor::label), isHovering_ ? 0.08 : 0.04);
    case Style::destructive:
        return Palette::withOpacity(systemRed(), isHovering_ ? 0.15 : 0.1);
    case Style::primary:
    case Style::destructivePrimary: {
        QColor fill = !isEnabled() ? Palette::white(0.1)
                                   : (style_ == Style::primary ? Color::primaryButton(isDark()) : systemRed());
        if (isHovering_)
            fill.setAlphaF(0.85f);
        return fill;
    }
    }
    return Qt::transparent;
}

// Paints the whole button, as QAbstractButton draws nothing itself. At height 32 the 14-wide icon
// sits at y = 9 and moves the text start from 10 to 30; in a button 200 wide that leaves 200 - 30
// - 10 = 160 for the title. The clamp keeps a very narrow button from getting a negative text
// width.
void SidebarActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(path, backgroundColor());
    double x = 10;
    if (systemImage_) {
        systemImage_->draw(painter, QRectF(x, (height() - 14) / 2.0, 14, 14), foregroundColor());
        x += 14 + 6;
    }
    painter.setFont(TextStyles::systemFont(13));
    painter.setPen(foregroundColor());
    painter.drawText(QRectF(x, 0, std::max(width() - x - 10, 0.0), height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void SidebarActionButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    isHovering_ = true;
    update();
}

void SidebarActionButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    isHovering_ = false;
    update();
}

// MARK: - Disclosure

SidebarDisclosureButton::SidebarDisclosureButton(const QString &title, bool isExpanded, std::function<void()> handler,
                                                 QWidget *parent)
    : QAbstractButton(parent), isExpanded_(isExpanded), handler_(std::move(handler))
{
    setText(title);
    setFixedHeight(32);
    setCursor(Qt::PointingHandCursor);
    // A click only calls the handler. isExpanded_ keeps its constructed value, so showing the
    // other state takes a new button.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (handler_)
            handler_();
    });
}

void SidebarDisclosureButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = TextStyles::systemFont(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    painter.setFont(font);
    painter.setPen(named(NamedColor::secondaryLabel));
    // Measured with the letter spacing already set on the font, since the chevron is placed 6 past
    // this width.
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text());
    painter.drawText(QRectF(0, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    const Symbol chevron = isExpanded_ ? Symbol("chevron.down") : Symbol("chevron.right");
    chevron.draw(painter, QRectF(textWidth + 6, (height() - 10) / 2.0, 10, 10), named(NamedColor::tertiaryLabel));
}

// MARK: - Resize handle

SidebarResizeHandleView::SidebarResizeHandleView(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::SizeHorCursor);
}

void SidebarResizeHandleView::paintEvent(QPaintEvent *)
{
    if (!isHovering_ && !isDragging_)
        return;
    QPainter painter(this);
    painter.fillRect(QRectF((width() - 2) / 2.0, 0, 2, height()), named(NamedColor::separator));
}

void SidebarResizeHandleView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    isHovering_ = true;
    update();
}

void SidebarResizeHandleView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    isHovering_ = false;
    update();
}

void SidebarResizeHandleView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    isDragging_ = true;
    // Global coordinates, because the strip itself can move as the sidebar is resized, which would
    // distort positions measured relative to it.
    lastX_ = event->globalPosition().x();
    update();
}

// Reports the movement since the previous event, not since the press: a press at 900 followed by
// moves to 890 and 885 gives -10, then -5. The receiver has to add the steps up.
void SidebarResizeHandleView::mouseMoveEvent(QMouseEvent *event)
{
    if (!isDragging_)
        return;
    const double x = event->globalPosition().x();
    const double delta = x - lastX_;
    // Stored before the callback runs, so the next step is measured from here whatever the
    // callback does.
    lastX_ = x;
    if (onDrag)
        onDrag(delta);
}

void SidebarResizeHandleView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    isDragging_ = false;
    // The drag may have ended off the strip, so hovering is worked out from the release position
    // rather than left as it was.
    isHovering_ = rect().contains(event->position().toPoint());
    update();
}

} // namespace vorn
