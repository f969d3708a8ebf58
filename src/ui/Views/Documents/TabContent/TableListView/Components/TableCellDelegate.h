#pragma once

#include <QStyledItemDelegate>

namespace vorn {

class TableCoordinator;

// Paints the grid's text and enum cells from the coordinator's cell states: the value or its
// placeholder, the edit tint, the red of a row pending deletion, the live-update flash, the
// foreign-key arrow and, while stripes are off, the cell borders.
class TableCellDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TableCellDelegate(const TableCoordinator *coordinator, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const TableCoordinator *coordinator_;
};

} // namespace vorn
