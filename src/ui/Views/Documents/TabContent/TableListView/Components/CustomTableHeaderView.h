#pragma once

#include "Views/Documents/TabContent/TableListView/Components/CustomTableHeaderCell.h"

#include <QHeaderView>

#include <functional>

namespace vorn {

// The grid's 32-point column header: each section painted from its CustomTableHeaderCell (type
// icon, title, sort chevron) over a translucent backdrop, and the type icon's tooltip.
class CustomTableHeaderView final : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int height = 32;

    explicit CustomTableHeaderView(QWidget *parent = nullptr);

    // The cell of a logical section, or null.
    std::function<const CustomTableHeaderCell *(int logicalIndex)> cellSource;
    int currentHoveredColumn = -1;

    // The rectangle, in section coordinates, of the zone whose hover shows the type tooltip.
    static QRect iconZone(const QRect &sectionRect);
    // The rectangle a section's title is drawn in, after the type icon of `cell` (may be null).
    static QRectF titleRect(const QRect &sectionRect, const CustomTableHeaderCell *cell);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    static QRectF contentRect(const QRect &sectionRect);
    void updateTooltip(const QPoint &position);
};

} // namespace vorn
