#pragma once

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <optional>

namespace vorn {

// `vertical` stacks the panes (first on top), `horizontal` puts them side by side.
enum class SplitViewDirection { horizontal, vertical };

// The coded form: {"horizontal": {}} or {"vertical": {}}. Throws DecodingError ("Invalid number
// of keys found, expected one.") for neither or both keys; other keys are ignored.
nlohmann::ordered_json toJson(SplitViewDirection direction);
SplitViewDirection splitViewDirectionFromJson(const nlohmann::ordered_json &json);

// Two panes and a draggable divider. The host owns the split (the fraction of the extent along
// the axis given to the first pane): it sets it with setSplit(), and a drag or an accessibility
// adjustment reports the new value through splitChanged() after applying it.
class SplitView : public QWidget {
    Q_OBJECT
public:
    static constexpr double splitterVisibleSize = 1;
    static constexpr double splitterInvisibleSize = 6;
    static constexpr double minimumDragDistance = 10;

    struct Geometry {
        QRectF leftRect;
        QRectF rightRect;
        QPointF splitterPoint;
    };

    SplitView(SplitViewDirection direction, double split, QColor dividerColor, double minSize, QSizeF resizeIncrements,
              QWidget *left, QWidget *right, QWidget *parent = nullptr);

    SplitViewDirection direction() const { return direction_; }
    double split() const { return split_; }
    // Lays out again; emits nothing (the host is the one setting it).
    void setSplit(double split);
    QColor dividerColor() const { return dividerColor_; }
    void setDividerColor(const QColor &color);
    double minSize() const { return minSize_; }
    QWidget *left() const { return left_; }
    QWidget *right() const { return right_; }
    QWidget *divider() const { return divider_; }

    // The panes' rectangles and the divider centre for a container size.
    static Geometry geometry(SplitViewDirection direction, QSizeF size, double split, QSizeF resizeIncrements);
    // The split a drag to `pointer` (along the axis) stores in a container of `extent`.
    static double dragSplit(double pointer, double extent, double minSize);
    // The accessibility adjustments: +-0.025 within 0.1 to 0.9.
    static double incremented(double split) { return std::min(split + 0.025, 0.9); }
    static double decremented(double split) { return std::max(split - 0.025, 0.1); }
    // "33%".
    static QString valueText(double split);

    QString splitViewLabel() const;
    QString leftPaneLabel() const;
    QString rightPaneLabel() const;

    // A change the user made (a drag, an accessibility adjustment): applies and reports it.
    void userSetSplit(double split);

Q_SIGNALS:
    void splitChanged(double split);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutPanes();

    SplitViewDirection direction_;
    double split_;
    QColor dividerColor_;
    double minSize_;
    QSizeF resizeIncrements_;
    QPointer<QWidget> left_;
    QPointer<QWidget> right_;
    QWidget *divider_;
};

} // namespace vorn
