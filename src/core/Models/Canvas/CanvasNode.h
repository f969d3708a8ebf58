#pragma once

#include "Models/Canvas/CanvasId.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

namespace vorn {

// The column a foreign key refers to.
struct ForeignKeyRef {
    std::optional<QString> schema;
    QString table;
    QString column;

    friend bool operator==(const ForeignKeyRef &, const ForeignKeyRef &) = default;
};

// One column row of a table card; links attach to a card by the column's name.
struct ERDColumnInfo {
    QString name;
    QString dataType;
    bool isPrimaryKey = false;
    bool isForeignKey = false;
    bool isNullable = false;
    std::optional<ForeignKeyRef> foreignKeyTarget;

    friend bool operator==(const ERDColumnInfo &, const ERDColumnInfo &) = default;
};

// The table a card shows; row i of the card shows columns[i].
struct ERDTableData {
    std::optional<QString> schemaName;
    QString tableName;
    QList<ERDColumnInfo> columns;

    friend bool operator==(const ERDTableData &, const ERDTableData &) = default;
};

// What a card shows; one kind today.
using NodeKind = std::variant<ERDTableData>;

// One table card. position is the frame's minimum corner in y-up canvas coordinates.
struct CanvasNode {
    // Card geometry shared by the schema reader and the card drawing.
    static constexpr double tableCardWidth = 280;
    static constexpr double headerHeight = 40;
    static constexpr double headerGap = 8;
    static constexpr double rowHeight = 28;
    static constexpr double bottomGap = 8;
    // 28 × columns + 48 + 8.
    static double tableCardHeight(qsizetype columnCount);

    QUuid id = newCanvasId();
    QPointF position{0, 0};
    QSizeF size{0, 0};
    NodeKind kind;
    // Cards are drawn in ascending zIndex, equal ranks in list order.
    qint64 zIndex = 0;

    QRectF frame() const { return QRectF(position, size); }
    // Half-open: the minimum edges are inside, the maximum edges outside; an empty frame holds
    // no point (QRectF::contains is inclusive, so this is our own).
    bool contains(QPointF point) const;
    const ERDTableData *tableData() const { return std::get_if<ERDTableData>(&kind); }

    friend bool operator==(const CanvasNode &, const CanvasNode &) = default;
};

} // namespace vorn
