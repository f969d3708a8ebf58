#pragma once

#include "Models/DatabaseTab.h"
#include "Shared/Symbol.h"

#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace vorn {

// The content/schema switch at the end of the mode bars. The button of the tab's mode stands
// on a plate that glides to the other button when the mode changes; in definition mode neither
// button is selected. Pressing a button writes its mode through `setTabViewMode`, also when it
// is the current one.
class ViewModeToggle final : public QWidget {
    Q_OBJECT
public:
    class ToggleButton;

    ViewModeToggle(DatabaseTab::ViewMode tabViewMode, std::function<void(DatabaseTab::ViewMode)> setTabViewMode,
                   QWidget *parent = nullptr);

    DatabaseTab::ViewMode tabViewMode() const { return mode_; }
    // The host's mode changed: the plate slides with the spring.
    void setTabViewMode(DatabaseTab::ViewMode mode);
    ToggleButton *button(DatabaseTab::ViewMode id) const;
    // Where the plate is drawn now, in the toggle's coordinates; empty without a selection.
    QRectF plateRect() const;
    bool isPlateAnimating() const { return slide_.state() == QAbstractAnimation::Running; }

    // The colour of a mode: content orange, schema purple, definition blue.
    static QColor color(DatabaseTab::ViewMode mode, bool dark);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void press(DatabaseTab::ViewMode id);
    std::optional<QRectF> selectedFrame() const;

    DatabaseTab::ViewMode mode_;
    std::function<void(DatabaseTab::ViewMode)> setTabViewMode_;
    ToggleButton *content_;
    ToggleButton *schema_;
    QVariantAnimation slide_;
    std::optional<QRectF> plate_;
};

class ViewModeToggle::ToggleButton final : public QWidget {
    Q_OBJECT
public:
    ToggleButton(Symbol icon, DatabaseTab::ViewMode id, ViewModeToggle *toggle);

    Symbol icon() const { return icon_; }
    DatabaseTab::ViewMode id() const { return id_; }
    bool isSelected() const;
    QColor symbolColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    Symbol icon_;
    DatabaseTab::ViewMode id_;
    ViewModeToggle *toggle_;
};

} // namespace vorn
