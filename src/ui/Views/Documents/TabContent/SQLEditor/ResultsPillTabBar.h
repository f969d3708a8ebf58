#pragma once

#include <QList>
#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>

namespace vorn {

// The tab bar over a query tab's results when a run gave two or more: one pill per result,
// "Result N (count)", in a flat rounded tray; the selected pill's raised background glides to a
// clicked pill. Reports clicks with selectedIndexChanged.
class ResultsPillTabBar final : public QWidget {
    Q_OBJECT
public:
    explicit ResultsPillTabBar(QWidget *parent = nullptr);

    // One row count per result (each result's totalCount).
    void setResults(QList<qint64> rowCounts, int selectedIndex);
    void setSelectedIndex(int index);
    int selectedIndex() const { return selectedIndex_; }
    int count() const { return int(rowCounts_.size()); }
    // The pill texts: "Result 2" and "(1,234)" (grouped in the user's locale).
    static QString label(int index);
    static QString countText(qint64 rowCount);
    QRectF pillRect(int index) const;
    QRectF selectionRect() const { return selection_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void selectedIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void layoutPills();

    QList<qint64> rowCounts_;
    QList<QRectF> pills_;
    int selectedIndex_ = 0;
    QRectF selection_;
    QVariantAnimation animation_;
};

} // namespace vorn
