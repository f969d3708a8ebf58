#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace vorn {

// A sketch of an empty plot: a faint grid, two dashed axes with open arrow heads, and the
// columns that feed them (or "No X-axis" and "No Y-axis" chips).
class ChartEmptyStateView final : public QWidget {
    Q_OBJECT
public:
    ChartEmptyStateView(std::optional<QString> xAxisColumn, std::optional<QString> yAxisColumn, double axisInset = 52,
                        double gridSpacing = 28, QWidget *parent = nullptr);

    const std::optional<QString> &xAxisColumn() const { return xAxisColumn_; }
    const std::optional<QString> &yAxisColumn() const { return yAxisColumn_; }

    // The plot area for a size: from axisInset to 12 from the right, 12 from the top to
    // axisInset from the bottom.
    QRectF plotArea(QSizeF size) const;
    // The grid's vertical line x positions and horizontal line y positions, none on the edges.
    QList<double> verticalGridLines(QSizeF size) const;
    QList<double> horizontalGridLines(QSizeF size) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // A column tag (filled) or a missing-axis chip (dashed outline), centred on `centre`.
    static void paintTag(QPainter &painter, QPointF centre, const QString &text, bool missing);

    std::optional<QString> xAxisColumn_;
    std::optional<QString> yAxisColumn_;
    double axisInset_;
    double gridSpacing_;
};

} // namespace vorn
