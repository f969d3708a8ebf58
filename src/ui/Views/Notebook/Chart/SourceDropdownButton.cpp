/*
 * Implements a block's source selector and the popover it opens. A press on the button collects
 * the current query outputs, builds a column of rows around callbacks and shows it in a panel
 * above or below. A press on a row runs its callback, which goes back to the button, closes the
 * panel and passes the choice to the host. The button's popover_ tells whether a press opens or
 * closes, and its hover state is recomputed whenever its geometry or enabled state changes.
 */
#include "Views/Notebook/Chart/SourceDropdownButton.h"

#include "Models/Connection.h"
#include "Shared/HoverBackground.h"
#include "Shared/Palette.h"
#include "Shared/PopupPanel.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"
#include "Views/CreateConnection/EngineLogo.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace vorn {

namespace {

constexpr double cornerRadius = 6;
constexpr double inset = 6;
constexpr double iconSide = 16;
constexpr double iconGap = 4;
constexpr double chevronSide = 12;
constexpr int buttonHeight = 24;

QFont buttonFont()
{
    return TextStyles::systemFont(12, QFont::Medium);
}

QFont rowFont()
{
    return TextStyles::systemFont(13);
}

// Searches the known database types for one whose icon name equals `name`; the first match wins,
// and an unknown name gives nullopt.
std::optional<DatabaseType> engineNamed(const QString &name)
{
    for (DatabaseType type : allDatabaseTypes) {
        if (icon(type) == name)
            return type;
    }
    return std::nullopt;
}

} // namespace

// ---- Rows

SourceMenuRow::SourceMenuRow(QString title, std::function<void()> action, QWidget *parent)
    : QWidget(parent), title_(std::move(title)), action_(std::move(action))
{
    Palette::repaintOnAppearanceChange(this);
}

QSize SourceMenuRow::sizeHint() const
{
    // Measured with the font paintEvent uses, so a row given its hint shows the title whole. A
    // title 100 wide asks for 10 + 16 + 8 + 100 + 10 = 144, and 12 is added to the text height.
    const QFontMetricsF metrics(rowFont());
    return QSize(int(std::ceil(10 + iconSide + 8 + metrics.horizontalAdvance(title_) + 10)), int(std::ceil(metrics.height() + 12)));
}

void SourceMenuRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHovering_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(hoverColor_);
        painter.drawRoundedRect(rect(), cornerRadius, cornerRadius);
    }
    paintIcon(painter, QRectF(10, (height() - iconSide) / 2, iconSide, iconSide));
    // The title starts at 34 and stops 10 before the right edge. In the 220-wide popover a row is
    // 208 wide, which leaves 164; a longer title is elided. The lower bound of 0 covers rows
    // narrower than the fixed parts.
    const QRectF label(10 + iconSide + 8, 0, std::max(0.0, width() - (10 + iconSide + 8) - 10.0), height());
    painter.setFont(rowFont());
    painter.setPen(Palette::shared().color(NamedColor::label));
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(rowFont()).elidedText(title_, Qt::ElideRight, label.width()));
}

void SourceMenuRow::enterEvent(QEnterEvent *)
{
    isHovering_ = true;
    // The colour is fetched on entry and kept for the repaints while the pointer stays.
    hoverColor_ = hoverBackgroundColor();
    update();
}

void SourceMenuRow::leaveEvent(QEvent *)
{
    isHovering_ = false;
    update();
}

void SourceMenuRow::mousePressEvent(QMouseEvent *event)
{
    // Accepted before the action runs, since the action may close the popover this row sits in; it
    // also keeps the press from going on to the parent widget.
    event->accept();
    if (action_)
        action_();
}

// Copies the name and type out of the connection, so the row itself keeps no reference to it.
ConnectionMenuItem::ConnectionMenuItem(const Connection &connection, std::function<void()> action, QWidget *parent)
    : SourceMenuRow(connection.name(), std::move(action), parent), databaseType_(connection.databaseType())
{
}

void ConnectionMenuItem::paintIcon(QPainter &painter, const QRectF &rect) const
{
    EngineLogo::draw(painter, rect, databaseType_);
}

QuerySourceMenuItem::QuerySourceMenuItem(const QString &outputName, std::function<void()> action, QWidget *parent)
    : SourceMenuRow(outputName, std::move(action), parent)
{
}

void QuerySourceMenuItem::paintIcon(QPainter &painter, const QRectF &rect) const
{
    // Two off each side leaves a 12 x 12 symbol in the 16-wide slot, so titles line up with those
    // of the connection rows.
    Symbol("tablecells").draw(painter, rect.adjusted(2, 2, -2, -2), Palette::shared().color(NamedColor::secondaryLabel));
}

// ---- Popover content

SourceConnectionsPopoverController::SourceConnectionsPopoverController(
    std::vector<std::shared_ptr<Connection>> connections, std::vector<QueryDataSource> queryDataSources,
    std::function<void(std::shared_ptr<Connection>)> onSelect, std::function<void(QueryDataSource)> onSelectQuerySource,
    QWidget *parent)
    : QWidget(parent)
{
    // The width is fixed, so long names are elided by their rows instead of widening the popover.
    setFixedWidth(popoverWidth);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(6, 6, 6, 6);
    stack->setSpacing(0);
    auto addHeader = [&](const QString &title) {
        QWidget *header = makeSectionHeader(title, this);
        stack->addWidget(header);
        // Headers sit 3 from the stack's leading edge (rows 6): their label 3 + 10 in.
        header->layout()->setContentsMargins(7, 6, 10, 2);
    };
    // An empty list adds neither header nor rows; with both lists empty only the stretch remains.
    if (!queryDataSources.empty()) {
        addHeader(QStringLiteral("QUERY OUTPUTS"));
        // The lambda holds its own copies of the callback and the source, because the
        // constructor's parameters are gone by the time a row is pressed.
        for (const QueryDataSource &source : queryDataSources)
            stack->addWidget(new QuerySourceMenuItem(source.outputName, [onSelectQuerySource, source] {
                if (onSelectQuerySource)
                    onSelectQuerySource(source);
            }, this));
    }
    if (!connections.empty()) {
        if (!queryDataSources.empty())
            addHeader(QStringLiteral("CONNECTIONS"));
        // Capturing the shared pointer keeps the connection alive as long as its row can still
        // hand it out.
        for (const std::shared_ptr<Connection> &connection : connections)
            stack->addWidget(new ConnectionMenuItem(*connection, [onSelect, connection] {
                if (onSelect)
                    onSelect(connection);
            }, this));
    }
    // Takes up any spare height, so the rows stay packed at the top.
    stack->addStretch();
}

QWidget *SourceConnectionsPopoverController::makeSectionHeader(const QString &title, QWidget *parent)
{
    auto *container = new QWidget(parent);
    container->setObjectName(QStringLiteral("sectionHeader"));
    auto *layout = new QVBoxLayout(container);
    // Default margins; the popover's constructor replaces them on the headers it adds.
    layout->setContentsMargins(10, 6, 10, 2);
    auto *label = new QLabel(title, container);
    label->setFont(TextStyles::systemFont(10, QFont::Medium));
    Palette::setWidgetColor(label, {QPalette::WindowText}, NamedColor::tertiaryLabel);
    layout->addWidget(label);
    return container;
}

// ---- The button

SourceDropdownButton::SourceDropdownButton(std::vector<std::shared_ptr<Connection>> connections,
                                           std::function<std::vector<QueryDataSource>()> queryDataSourcesProvider,
                                           std::function<void(std::shared_ptr<Connection>)> onSelect,
                                           std::function<void(QueryDataSource)> onSelectQuerySource, QWidget *parent)
    : QWidget(parent), connections_(std::move(connections)), queryDataSourcesProvider_(std::move(queryDataSourcesProvider)),
      onSelect_(std::move(onSelect)), onSelectQuerySource_(std::move(onSelectQuerySource)),
      text_(QStringLiteral("Select connection"))
{
    // Keeps its own width and is the first to shrink.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFixedHeight(buttonHeight);
    Palette::repaintOnAppearanceChange(this);
}

SourceDropdownButton::~SourceDropdownButton()
{
    // The panel is a child: it goes with the button, and must not be left to a later delete.
    delete popover_.data();
}

void SourceDropdownButton::updateLabel(const QString &text, const std::optional<QString> &iconName,
                                       const std::optional<QString> &systemSymbol)
{
    text_ = text;
    iconName_ = iconName;
    // An icon name takes precedence: when both are given the symbol is dropped, so at most one of
    // the two is set.
    systemSymbol_ = iconName ? std::nullopt : systemSymbol;
    iconVisible_ = iconName_ || systemSymbol_;
    // The text and icon determine sizeHint, so the layout has to ask again; update alone would
    // repaint at the old width.
    updateGeometry();
    update();
}

double SourceDropdownButton::labelLeading() const
{
    // 6 + 16 + 4 = 26 with an icon, else 6. paintEvent places the text with this same value.
    return iconVisible_ ? inset + iconSide + iconGap : inset;
}

void SourceDropdownButton::setButtonEnabled(bool enabled)
{
    buttonEnabled_ = enabled;
    // The pointer may not move when the state changes: disabling drops the highlight at once, and
    // enabling under a resting pointer brings it up.
    refreshHover();
}

QSize SourceDropdownButton::sizeHint() const
{
    // The 20 is icon plus gap, the 16 is gap plus chevron, and the 12 is the inset at both ends. A
    // label 80 wide with an icon thus gives 128. These sums must match the positions used in
    // paintEvent.
    const double label = std::ceil(QFontMetricsF(buttonFont()).horizontalAdvance(text_));
    return QSize(int((iconVisible_ ? 20 : 0) + label + 16 + 12), buttonHeight);
}

QSize SourceDropdownButton::minimumSizeHint() const
{
    // Room for the chevron between its insets, 24 in all; the label may shrink to nothing.
    return QSize(int(inset + chevronSide + inset), buttonHeight);
}

void SourceDropdownButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHovering_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(hoverColor_);
        painter.drawRoundedRect(rect(), cornerRadius, cornerRadius);
    }
    const QColor secondary = Palette::shared().color(NamedColor::secondaryLabel);
    if (iconVisible_) {
        const QRectF slot(inset, (height() - iconSide) / 2, iconSide, iconSide);
        if (iconName_) {
            // The logo at 14 x 14 in its 16-point slot; a name without a logo leaves it empty.
            if (const std::optional<DatabaseType> type = engineNamed(*iconName_))
                EngineLogo::draw(painter, slot.adjusted(1, 1, -1, -1), *type);
        } else if (systemSymbol_) {
            // Leaves an 11 x 11 symbol centred in the slot.
            drawSymbol(painter, slot.adjusted(2.5, 2.5, -2.5, -2.5), *systemSymbol_, secondary);
        }
    }
    const double chevronRight = width() - inset;
    const double labelLeft = labelLeading();
    // The label gets its natural width or what is left before the chevron, whichever is smaller.
    // At a width of 100 with an icon, 94 - 12 - 4 - 26 = 52 remains, and longer text is elided.
    const double labelWidth = std::max(0.0, std::min(std::ceil(QFontMetricsF(buttonFont()).horizontalAdvance(text_)),
                                                     chevronRight - chevronSide - iconGap - labelLeft));
    painter.setFont(buttonFont());
    painter.setPen(secondary);
    painter.drawText(QRectF(labelLeft, 0, labelWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(buttonFont()).elidedText(text_, Qt::ElideRight, labelWidth));
    // The chevron follows the label and not the right edge, so in a button wider than its hint the
    // spare room lies after the chevron.
    const QRectF chevron(labelLeft + labelWidth + iconGap, (height() - chevronSide) / 2, chevronSide, chevronSide);
    Symbol("chevron.down").draw(painter, chevron.adjusted(1.5, 1.5, -1.5, -1.5), secondary);
}

void SourceDropdownButton::enterEvent(QEnterEvent *)
{
    // Only entering checks the enabled state; leaving clears the highlight in either case.
    if (buttonEnabled_)
        setHovering(true);
}

void SourceDropdownButton::leaveEvent(QEvent *)
{
    setHovering(false);
}

void SourceDropdownButton::setHovering(bool hovering)
{
    isHovering_ = hovering;
    if (hovering)
        hoverColor_ = hoverBackgroundColor();
    update();
}

// Recomputes the highlight from the real cursor position, for changes that happen without the
// pointer moving. A hidden or disabled button is never highlighted, wherever the cursor is.
void SourceDropdownButton::refreshHover()
{
    if (!isVisible()) {
        if (isHovering_)
            setHovering(false);
        return;
    }
    if (!buttonEnabled_) {
        if (isHovering_)
            setHovering(false);
        return;
    }
    const bool inside = rect().contains(mapFromGlobal(QCursor::pos()));
    // Acts only on a change, which spares a repaint on each step of a move or resize.
    if (inside != isHovering_)
        setHovering(inside);
}

void SourceDropdownButton::resizeEvent(QResizeEvent *)
{
    // The edge may have passed a resting pointer, in either direction.
    refreshHover();
}

void SourceDropdownButton::moveEvent(QMoveEvent *)
{
    // Likewise, the button may have slid under the pointer or away from it.
    refreshHover();
}

void SourceDropdownButton::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (!buttonEnabled_)
        return;
    // The guarded pointer turns null when the panel is destroyed, so after that the next press
    // opens a new one.
    if (popover_)
        closePopover();
    else
        openPopover();
}

void SourceDropdownButton::closePopover()
{
    // The member is cleared before close() runs, so code reached from closing already sees the
    // button as having no popover. The local copy keeps the panel reachable and turns null if it
    // is destroyed. With nothing open this does nothing.
    QPointer<QWidget> popover = popover_;
    popover_ = nullptr;
    if (popover)
        popover->close();
}

std::vector<NotebookDataController::QueryDataSource>
queryDataSourcesNow(const std::function<std::vector<NotebookDataController::QueryDataSource>()> &provider)
{
    // Not when the popup takes the keyboard just after: the list is read before that.
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    // Calling an empty std::function would throw, so a missing provider counts as no query
    // outputs.
    return provider ? provider() : std::vector<NotebookDataController::QueryDataSource>{};
}

void SourceDropdownButton::openPopover()
{
    // Asked again at each opening, so the list reflects the outputs as they are now and not as
    // they were when the button was made.
    std::vector<QueryDataSource> sources = queryDataSourcesNow(queryDataSourcesProvider_);
    // The callbacks live in the popover's rows; through this guard they do nothing once the button
    // is gone.
    const QPointer<SourceDropdownButton> self(this);
    // connections_ is copied into the content, so the button keeps its list for the next opening,
    // while the freshly read sources can be moved.
    auto *content = new SourceConnectionsPopoverController(
        connections_, std::move(sources),
        [self](std::shared_ptr<Connection> connection) {
            if (!self)
                return;
            self->closePopover();
            if (self->onSelect_)
                self->onSelect_(std::move(connection));
        },
        [self](QueryDataSource source) {
            if (!self)
                return;
            self->closePopover();
            if (self->onSelectQuerySource_)
                self->onSelectQuerySource_(std::move(source));
        });
    QWidget *panel = makePopupPanel(this, content, QStringLiteral("sourceConnectionsPopover"));
    // popover_ is a guarded pointer: it lets go of the panel by itself, with no handler that
    // could run while this widget is being destroyed.
    // Above the button where the screen has room, else below it.
    placePopup(panel, this, {.edge = PopupEdge::above});
    panel->show();
    // From here on a press closes the panel instead of opening a second one.
    popover_ = panel;
}

} // namespace vorn
