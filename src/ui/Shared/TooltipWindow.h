#pragma once

#include "Shared/KeyboardShortcut.h"
#include "Shared/TooltipPosition.h"

#include <QPropertyAnimation>
#include <QWidget>

#include <optional>
#include <vector>

namespace vorn {

// The application's own tooltip: a borderless black rounded box with white 11-point text and,
// optionally, the shortcut's key caps. It never takes focus or input; it is a tool-tip window
// over its anchor's window, placed relative to the anchor, and is used for one showing only.
class TooltipWindow final : public QWidget {
    Q_OBJECT
public:
    TooltipWindow(const QString &text, const std::optional<KeyboardShortcut> &shortcut);

    QString text() const { return text_; }
    // The layout, in the box's coordinates.
    QRectF textRect() const { return textRect_; }
    struct Cap {
        QString symbol;
        QRectF rect;
    };
    const std::vector<Cap> &caps() const { return caps_; }

    using QWidget::show;
    // Places the box beside `anchor` and shows it, fading in over 0.15 s when `animated`.
    void show(QWidget *anchor, TooltipPosition position, std::optional<TooltipPosition> alignment, double spacing,
              bool animated);
    // Shows the box with its top-left corner at `origin` (global), fading in.
    void showAt(QWidget *anchor, QPoint origin);
    // Fades out over 0.15 s, then closes and deletes itself.
    void hide();

    // Where `show` puts a box of `size` beside `anchor`, a rectangle in global coordinates.
    static QPoint origin(const QRect &anchor, QSize size, TooltipPosition position,
                         std::optional<TooltipPosition> alignment, double spacing);

    static constexpr int fadeMs = 150;
    static constexpr double capHeight = 18;
    static constexpr double capMinWidth = 20;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void present(QWidget *anchor, QPoint origin, bool animated);

    QString text_;
    QRectF textRect_;
    std::vector<Cap> caps_;
    QPropertyAnimation fade_;
};

} // namespace vorn
