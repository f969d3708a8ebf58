#pragma once

#include <QWidget>

namespace vorn {

// Stands in for the pivot table: a table symbol above "Pivot table coming soon", centred.
class PivotTablePlaceholderView final : public QWidget {
    Q_OBJECT
public:
    explicit PivotTablePlaceholderView(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vorn
