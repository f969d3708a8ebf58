#pragma once

#include "Models/ChartType.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

namespace vorn {

class ChartTypeMiniIcon;

// One tile of the chart type popover: the type's picture on a card and its name below.
class ChartTypeTileView final : public QWidget {
    Q_OBJECT
public:
    ChartTypeTileView(ChartType chartType, bool isSelected, std::function<void()> action, QWidget *parent = nullptr);
    ChartType chartType() const { return chartType_; }
    bool isSelected() const { return isSelected_; }
    bool isHovering() const { return isHovering_; }
    // The card's border and background as drawn now.
    QColor cardBorder() const;
    QColor cardBackground() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    ChartType chartType_;
    bool isSelected_;
    std::function<void()> action_;
    bool isHovering_ = false;
};

// The popover's content: five labelled rows of tiles, 310 wide.
class ChartTypePickerPopoverController final : public QWidget {
    Q_OBJECT
public:
    ChartTypePickerPopoverController(ChartType selectedType, std::function<void(ChartType)> onSelect, QWidget *parent = nullptr);
    QList<ChartTypeTileView *> tiles() const;
};

// The chart type of a chart: its mini picture, its name and a chevron. A press opens (or, when
// open, closes) the popover of types; a pick closes it, shows the type and reports it, also
// when it is the type already shown.
class ChartTypePickerButton final : public QWidget {
    Q_OBJECT
public:
    ChartTypePickerButton(ChartType initialType, std::function<void(ChartType)> onSelect, QWidget *parent = nullptr);
    ~ChartTypePickerButton() override;

    ChartType selectedType() const { return selectedType_; }
    QString labelText() const;
    ChartTypeMiniIcon *iconView() const { return iconView_; }
    // Shows `type` without reporting it.
    void updateSelection(ChartType type);
    // The open popover, if any.
    QWidget *popover() const { return popover_; }
    void showPickerPopover();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void choose(ChartType type);
    void closePopover();

    std::function<void(ChartType)> onSelect_;
    ChartTypeMiniIcon *iconView_;
    QLabel *label_;
    ChartType selectedType_;
    bool isHovering_ = false;
    QPointer<QWidget> popover_;
};

} // namespace vorn
