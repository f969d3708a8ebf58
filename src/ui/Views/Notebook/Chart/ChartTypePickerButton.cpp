/*
 * Lets the user pick a chart type through a button that opens a popover of tiles. A press on a
 * tile runs its action, which reaches the button's choose through callbacks guarded by QPointer;
 * choose closes the popover, updates the button and only then calls the owner's callback. Each
 * opening builds a new popover with the current type marked, so the tiles of an open one don't
 * follow a later updateSelection. Whether a press opens or closes depends on popover_ being null,
 * not on what is visible.
 */
#include "Views/Notebook/Chart/ChartTypePickerButton.h"

#include "Platform/NotificationCenter.h"
#include "Shared/HoverBackground.h"
#include "Shared/Palette.h"
#include "Shared/PopupPanel.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"
#include "Utilities/NotificationNames.h"
#include "Views/Notebook/Chart/ChartIconDrawing.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

namespace vorn {

namespace {

void setTextColor(QLabel *label, NamedColor color)
{
    Palette::setWidgetColor(label, {QPalette::WindowText}, color);
}

} // namespace

// ---- ChartTypeTileView

ChartTypeTileView::ChartTypeTileView(ChartType chartType, bool isSelected, std::function<void()> action, QWidget *parent)
    : QWidget(parent), chartType_(chartType), isSelected_(isSelected), action_(std::move(action))
{
    setAttribute(Qt::WA_Hover);
    setFixedWidth(88);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->setSpacing(0);
    // 88 wide: the centred 60-wide picture sits 14 inside the card's sides.
    auto *drawing = new ChartTypeTileDrawingView(chartType, this);
    drawing->setFixedSize(60, 32);
    drawing->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(drawing, 0, Qt::AlignHCenter);
    // The top margin of 10, the picture's 32 and 10 below it add up to the 52-high card that
    // paintEvent draws; the further 3 separate the card from the name. Change these numbers and
    // that height together.
    layout->addSpacing(10 + 3);
    auto *name = new QLabel(this);
    name->setFont(TextStyles::systemFont(10));
    name->setAlignment(Qt::AlignHCenter);
    // Text wider than the tile's 88 is cut with an ellipsis, so the tooltip carries the full name.
    name->setText(QFontMetrics(name->font()).elidedText(displayName(chartType), Qt::ElideRight, 88));
    name->setToolTip(displayName(chartType));
    setTextColor(name, isSelected ? NamedColor::label : NamedColor::secondaryLabel);
    layout->addWidget(name);
    Palette::repaintOnAppearanceChange(this);
}

QColor ChartTypeTileView::cardBorder() const
{
    const bool dark = Palette::shared().isDarkMode();
    if (isSelected_)
        return Palette::withOpacity(Palette::color(NamedColor::controlAccent, dark), 0.6);
    return dark ? Palette::white(0.1) : Palette::black(0.08);
}

// Selection is tested before hover, so a selected tile looks the same when hovered; the others are
// transparent until hovered.
QColor ChartTypeTileView::cardBackground() const
{
    const bool dark = Palette::shared().isDarkMode();
    if (isSelected_)
        return Palette::withOpacity(Palette::color(NamedColor::controlAccent, dark), dark ? 0.08 : 0.04);
    if (isHovering_)
        return dark ? Palette::white(0.06) : Palette::black(0.03);
    return Qt::transparent;
}

void ChartTypeTileView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double border = isSelected_ ? 1.5 : 1;
    // A stroke is centred on its path, so the card is inset by half the border: at 1.5 the path
    // runs 0.75 inside the edge and the whole line stays within the widget.
    const QRectF card = QRectF(0, 0, width(), 52).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QPainterPath path;
    path.addRoundedRect(card, 6, 6);
    painter.fillPath(path, cardBackground());
    painter.strokePath(path, QPen(cardBorder(), border));
}

void ChartTypeTileView::enterEvent(QEnterEvent *)
{
    isHovering_ = true;
    update();
}

void ChartTypeTileView::leaveEvent(QEvent *)
{
    isHovering_ = false;
    update();
}

void ChartTypeTileView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (action_)
        action_();
}

// ---- ChartTypePickerPopoverController

ChartTypePickerPopoverController::ChartTypePickerPopoverController(ChartType selectedType, std::function<void(ChartType)> onSelect,
                                                                   QWidget *parent)
    : QWidget(parent)
{
    // Between the side margins 310 - 14 - 14 = 282 remain, and a row of three tiles takes 3 * 88 +
    // 2 * 8 = 280.
    setFixedWidth(310);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 12, 14, 14);
    stack->setSpacing(12);
    const struct {
        const char *title;
        QList<ChartType> types;
    } rows[] = {
        {"COLUMN", {ChartType::groupedColumn, ChartType::stackedColumn, ChartType::hundredPercentStackedColumn}},
        {"BAR", {ChartType::groupedBar, ChartType::stackedBar, ChartType::hundredPercentStackedBar}},
        {"LINE & AREA", {ChartType::line, ChartType::stackedArea, ChartType::hundredPercentStackedArea}},
        {"OTHER", {ChartType::histogram, ChartType::scatter, ChartType::pie}},
        {"TABLE", {ChartType::pivotTable}},
    };
    // One shared copy of the callback serves all tiles, and their closures keep it alive as long
    // as one of them exists.
    auto select = std::make_shared<std::function<void(ChartType)>>(std::move(onSelect));
    for (const auto &row : rows) {
        auto *title = new QLabel(QString::fromLatin1(row.title), this);
        title->setFont(TextStyles::systemFont(10, QFont::Medium));
        setTextColor(title, NamedColor::secondaryLabel);
        stack->addWidget(title);
        // Takes back 6 of the stack's spacing of 12, so a title sits 6 above its tiles while the
        // rows stay 12 apart.
        stack->addSpacing(6 - 12);
        auto *tiles = new QHBoxLayout;
        tiles->setSpacing(8);
        for (ChartType type : row.types) {
            QPointer<ChartTypePickerPopoverController> self(this);
            tiles->addWidget(new ChartTypeTileView(type, type == selectedType,
                                                   [self, select, type] {
                                                       if (self && *select)
                                                           (*select)(type);
                                                   },
                                                   this),
                             0, Qt::AlignTop);
        }
        // The stretch takes the leftover width, so the single tile of the TABLE row stays at the
        // left.
        tiles->addStretch(1);
        stack->addLayout(tiles);
    }
}

QList<ChartTypeTileView *> ChartTypePickerPopoverController::tiles() const
{
    return findChildren<ChartTypeTileView *>();
}

// ---- ChartTypePickerButton

ChartTypePickerButton::ChartTypePickerButton(ChartType initialType, std::function<void(ChartType)> onSelect, QWidget *parent)
    : QWidget(parent), onSelect_(std::move(onSelect)), iconView_(new ChartTypeMiniIcon(initialType, this)), label_(new QLabel(this)),
      selectedType_(initialType)
{
    setAttribute(Qt::WA_Hover);
    setFixedHeight(24);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    // The right margin keeps room for the chevron that paintEvent draws: 6 to the edge, 10 for the
    // symbol and 3 between it and the label.
    row->setContentsMargins(6, 0, 6 + 10 + 3, 0);
    row->setSpacing(4);
    row->addWidget(iconView_, 0, Qt::AlignVCenter);
    label_->setFont(TextStyles::systemFont(12, QFont::Medium));
    setTextColor(label_, NamedColor::secondaryLabel);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    updateSelection(initialType);
    Palette::repaintOnAppearanceChange(this);
}

// The popover goes with its button. The QPointer is null if the panel was destroyed earlier, so it
// is not deleted twice.
ChartTypePickerButton::~ChartTypePickerButton()
{
    if (popover_)
        delete popover_.data();
}

QString ChartTypePickerButton::labelText() const { return label_->text(); }

void ChartTypePickerButton::updateSelection(ChartType type)
{
    selectedType_ = type;
    label_->setText(displayName(type));
    iconView_->setChartType(type);
    // The size policy is fixed and the names differ in length, so the button is resized to the new
    // text here.
    adjustSize();
}

void ChartTypePickerButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHovering_) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(path, hoverBackgroundColor());
    }
    drawSymbol(painter, QRectF(width() - 6 - 10, height() / 2.0 - 5, 10, 10), u"chevron.down",
               Palette::shared().color(NamedColor::tertiaryLabel));
}

void ChartTypePickerButton::enterEvent(QEnterEvent *)
{
    isHovering_ = true;
    update();
}

void ChartTypePickerButton::leaveEvent(QEvent *)
{
    isHovering_ = false;
    update();
}

void ChartTypePickerButton::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (popover_)
        closePopover();
    else
        showPickerPopover();
}

void ChartTypePickerButton::showPickerPopover()
{
    QPointer<ChartTypePickerButton> self(this);
    auto *content = new ChartTypePickerPopoverController(selectedType_, [self](ChartType type) {
        if (self)
            self->choose(type);
    });
    QWidget *panel = makePopupPanel(this, content, QStringLiteral("ChartTypePickerPopover"));
    // Above the button where there is room, else below it.
    placePopup(panel, this, {.edge = PopupEdge::above, .gap = 4});
    panel->show();
    popover_ = panel;
}

void ChartTypePickerButton::closePopover()
{
    if (popover_)
        popover_->close();
    // Cleared by hand as well, so the next press opens a new popover whether or not close
    // destroyed the panel.
    popover_ = nullptr;
}

// The popover is closed and the new type stored before the callback runs, so the callback finds
// the button already in its new state.
void ChartTypePickerButton::choose(ChartType type)
{
    closePopover();
    updateSelection(type);
    if (onSelect_)
        onSelect_(type);
}

} // namespace vorn
