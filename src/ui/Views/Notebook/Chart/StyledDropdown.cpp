/*
 * Paints a compact selector by hand and opens a newly built QMenu for each press that finds the
 * control enabled and holding items. A choice runs from the menu action through menuItemSelected,
 * which stores the title, repaints and then calls the owner's callback; selectItem called from
 * outside stops after the repaint. Hover state comes from enter and leave events and is checked
 * again against the cursor whenever the widget moves, resizes or is shown. The border and hover
 * colours are stored values, while the label and chevron colours are read from the palette at each
 * paint.
 */
#include "Views/Notebook/Chart/StyledDropdown.h"

#include "Platform/NotificationCenter.h"
#include "Utilities/NotificationNames.h"
#include "Shared/HoverBackground.h"
#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace vorn {

namespace {

constexpr double cornerRadius = 6;
constexpr double labelInset = 6;
constexpr double chevronSide = 12;
constexpr double chevronInset = 6;
constexpr double labelChevronGap = 4;
constexpr int minimumMenuWidth = 130;
constexpr int menuTitleMargin = 34;
constexpr int minimumTitleWidth = 80;

QFont labelFont()
{
    return TextStyles::systemFont(12, QFont::Medium);
}

QColor borderColor(bool dark)
{
    return dark ? Palette::white(0.1) : Palette::black(0.08);
}

// The grapheme boundaries of `text`: positions after each user-perceived character.
QList<qsizetype> graphemeEnds(const QString &text)
{
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        ends.append(finder.position());
    return ends;
}

} // namespace

StyledDropdown::StyledDropdown(QString placeholder, std::function<void(const QString &)> onSelect, QWidget *parent)
    : QWidget(parent), placeholder_(std::move(placeholder)), onSelect_(std::move(onSelect)),
      borderColor_(borderColor(Palette::shared().isDarkMode()))
{
    setFixedHeight(controlHeight);
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [this](const NotificationCenter::Notification &) { appearanceChanged(); });
}

void StyledDropdown::setItems(QStringList items)
{
    items_ = std::move(items);
    // Dropping a stale selection brings the placeholder back without calling onSelect_, so an
    // owner that mirrors the choice has to read selectedTitle() after replacing the items.
    if (selectedTitle_ && !items_.contains(*selectedTitle_)) {
        selectedTitle_.reset();
        update();
    }
}

void StyledDropdown::selectItem(const QString &title)
{
    selectedTitle_ = title;
    update();
}

void StyledDropdown::setControlEnabled(bool enabled)
{
    controlEnabled_ = enabled;
    update();
}

QMenu *StyledDropdown::openMenu() const
{
    // The menu deletes itself after closing and the QPointer then becomes null; the visibility
    // test covers the time between closing and that deferred deletion.
    return menu_ && menu_->isVisible() ? menu_.data() : nullptr;
}

QString StyledDropdown::labelText() const
{
    return selectedTitle_.value_or(placeholder_);
}

QString StyledDropdown::truncatedMenuTitle(const QString &title, double maxWidth, const QFont &font)
{
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(title) <= maxWidth)
        return title;
    const QString ellipsis(QChar(0x2026));
    const QList<qsizetype> ends = graphemeEnds(title);
    // Binary search over how many graphemes to keep, from 0 to all of them, relying on a longer
    // prefix being at least as wide. With 10 graphemes of which 6 fit, it tries 5 (fits), 8 (too
    // wide), 6 (fits) and 7 (too wide), and ends with 6 in best.
    qsizetype low = 0;
    qsizetype high = ends.size();
    QString best;
    while (low <= high) {
        const qsizetype middle = (low + high) / 2;
        // middle is a count, not an index: keeping n graphemes means cutting at ends[n - 1], and 0
        // has no entry, so it is handled apart.
        const QString candidate = title.left(middle == 0 ? 0 : ends.at(middle - 1)) + ellipsis;
        if (metrics.horizontalAdvance(candidate) <= maxWidth) {
            best = candidate;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    // best stays empty when not even the ellipsis fits; it is returned all the same, so the result
    // can be wider than maxWidth.
    return best.isEmpty() ? ellipsis : best;
}

QFont StyledDropdown::menuFont()
{
    return QApplication::font("QMenu");
}

QSize StyledDropdown::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    // The fixed parts add up to 6 + 4 + 12 + 6 = 28, so a label 50.3 wide asks for 79. Rounding up
    // keeps the label from being elided for want of a fraction of a point.
    return QSize(int(std::ceil(labelInset + metrics.horizontalAdvance(labelText()) + labelChevronGap + chevronSide + chevronInset)),
                 controlHeight);
}

void StyledDropdown::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(controlEnabled_ ? 1.0 : 0.5);
    // The half-point inset centres the 1-wide pen inside the widget's edge; on the edge itself,
    // half of the stroke would be clipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(borderColor_, 1));
    painter.setBrush(isHovering_ ? QBrush(hoverColor_) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(box, cornerRadius, cornerRadius);

    const QColor tertiary = Palette::shared().color(NamedColor::tertiaryLabel);
    const QRectF chevron(width() - chevronInset - chevronSide, (height() - chevronSide) / 2, chevronSide, chevronSide);
    Symbol("chevron.down").draw(painter, chevron.adjusted(1.5, 1.5, -1.5, -1.5), tertiary);

    // The label gets what the chevron leaves: in a control 100 wide the chevron starts at 82, so
    // the label is 82 - 4 - 6 = 72 wide. The floor of 0 keeps a very narrow control from producing
    // a negative width.
    const QRectF label(labelInset, 0, std::max(0.0, chevron.left() - labelChevronGap - labelInset), height());
    painter.setFont(labelFont());
    painter.setPen(selectedTitle_ ? Palette::shared().color(NamedColor::secondaryLabel) : tertiary);
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(labelFont()).elidedText(labelText(), Qt::ElideRight, label.width()));
}

void StyledDropdown::enterEvent(QEnterEvent *)
{
    if (controlEnabled_)
        setHovering(true);
}

void StyledDropdown::leaveEvent(QEvent *)
{
    setHovering(false);
}

void StyledDropdown::setHovering(bool hovering)
{
    isHovering_ = hovering;
    if (hovering)
        hoverColor_ = hoverBackgroundColor();
    update();
}

// Layout can move the control under a pointer that stays still, so this asks for the cursor
// position instead of waiting for an enter or leave event. It calls setHovering only when the
// answer changes, which spares a repaint on every step of a resize.
void StyledDropdown::refreshHover()
{
    if (!isVisible() || !window()) {
        if (isHovering_)
            setHovering(false);
        return;
    }
    const bool inside = controlEnabled_ && rect().contains(mapFromGlobal(QCursor::pos()));
    if (inside != isHovering_)
        setHovering(inside);
}

void StyledDropdown::resizeEvent(QResizeEvent *)
{
    refreshHover();
}

void StyledDropdown::moveEvent(QMoveEvent *)
{
    refreshHover();
}

void StyledDropdown::showEvent(QShowEvent *)
{
    refreshHover();
}

void StyledDropdown::appearanceChanged()
{
    borderColor_ = borderColor(Palette::shared().isDarkMode());
    update();
}

// The menu is shown with popup(), which returns at once, so the choice arrives later through the
// action's triggered signal.
void StyledDropdown::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (!controlEnabled_ || items_.isEmpty())
        return;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int menuWidth = std::max(width(), minimumMenuWidth);
    menu->setMinimumWidth(menuWidth);
    // A control 200 wide leaves 200 - 34 = 166 for each title; at the minimum menu width of 130 it
    // is 96.
    const double titleWidth = std::max(menuWidth - menuTitleMargin, minimumTitleWidth);
    const QFont font = menu->font();
    for (const QString &item : items_) {
        QAction *action = menu->addAction(truncatedMenuTitle(item, titleWidth, font));
        // The shown text may be shortened, so the full string travels in the action's data and is
        // what gets reported; the tooltip lets the user read it whole.
        action->setData(item);
        action->setToolTip(item);
        action->setCheckable(true);
        action->setChecked(selectedTitle_ && *selectedTitle_ == item);
        connect(action, &QAction::triggered, this, [this, action] {
            if (action->data().typeId() == QMetaType::QString)
                menuItemSelected(action->data().toString());
        });
    }
    menu->setToolTipsVisible(true);
    menu_ = menu;
    // Opens over the control, 2 points below its top edge.
    menu->popup(mapToGlobal(QPoint(0, int(menuVerticalOffset - 4))));
}

void StyledDropdown::menuItemSelected(const QString &title)
{
    // The selection is stored before the callback runs, so an owner reading labelText() from
    // inside it sees the new title. Picking the title that is already chosen calls it again.
    selectItem(title);
    if (onSelect_)
        onSelect_(title);
}

} // namespace vorn
