#pragma once

#include "Models/ChartFilterCondition.h"

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace vorn {

// A chip of the chart's filter row: a symbol and an optional title in the secondary label
// colour (normal) or the accent colour (accent). Acts on press, anywhere in the chip.
class FilterChipView final : public QWidget {
    Q_OBJECT
public:
    enum class Style { normal, accent };

    FilterChipView(QString icon, std::optional<QString> title, Style style, std::function<void()> action, QWidget *parent = nullptr);

    const QString &icon() const { return icon_; }
    const std::optional<QString> &title() const { return title_; }
    Style style() const { return style_; }
    bool isHovering() const { return isHovering_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString icon_;
    std::optional<QString> title_;
    Style style_;
    std::function<void()> action_;
    bool isHovering_ = false;
};

// One filter of the chart: its summary in an outlined pill. A press edits it (the pill is the
// editor's anchor), the cross removes it. A filter on a column the table lacks shows a warning
// symbol, orange text and border, and a tooltip naming the column.
class FilterPillView final : public QWidget {
    Q_OBJECT
public:
    FilterPillView(ChartFilterCondition filter, bool isValid, std::function<void(QWidget *)> onEdit, std::function<void()> onRemove,
                   QWidget *parent = nullptr);

    const ChartFilterCondition &filter() const { return filter_; }
    bool isValid() const { return isValid_; }
    QString summaryText() const;
    QString tooltipText() const { return tooltip_; }
    QToolButton *removeButton() const { return removeButton_; }
    QColor borderColor() const;
    QColor textColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    ChartFilterCondition filter_;
    bool isValid_;
    std::function<void(QWidget *)> onEdit_;
    std::function<void()> onRemove_;
    QLabel *summary_;
    QToolButton *removeButton_;
    QString tooltip_;
    bool isHovering_ = false;
};

} // namespace vorn
