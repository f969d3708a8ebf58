#pragma once

#include "Views/Notebook/Blocks/ReleaseInsideButton.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace vorn {

// A small icon button of a block's action bar: hover and press highlight, the pressed button
// drawn at 0.85 of its size, and a spinner in place of the icon while loading. The action runs
// when a press is released inside the button.
class BlockActionButton final : public ReleaseInsideButton {
    Q_OBJECT
public:
    BlockActionButton(const QString &iconName, double size, std::function<void(BlockActionButton &)> action, QWidget *parent = nullptr);

    void updateIcon(const QString &iconName, double size);
    const QString &iconName() const { return iconName_; }
    bool isLoading() const { return isLoading_; }
    void setLoading(bool loading);
    bool forceHover() const { return forceHover_; }
    void setForceHover(bool value);
    bool isHighlighted() const { return isHovering() || isPressed() || forceHover_; }
    QSize sizeHint() const override { return {26, 20}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void activate() override;

private:
    std::function<void(BlockActionButton &)> action_;
    QString iconName_;
    double size_;
    bool forceHover_ = false;
    bool isLoading_ = false;
    int spinnerAngle_ = 0;
    QTimer spinnerTimer_;
};

// The pill of buttons at the top right of a block item: dashboard visibility, configure
// (single values), run (all but text) and, when given a menu action, the block menu.
class BlockActionBar final : public QWidget {
    Q_OBJECT
public:
    BlockActionBar(std::function<void()> onRun, std::function<void()> onToggleDashboard,
                   std::function<void(QWidget *)> onConfig = {}, std::function<void(QWidget *)> onMenu = {},
                   QWidget *parent = nullptr);

    void setRunButtonHidden(bool hidden);
    void setConfigButtonHidden(bool hidden);
    void setDashboardHidden(bool hidden);
    void setRunLoading(bool loading);
    void setMenuButtonForceHover(bool value);
    void setConfigButtonForceHover(bool value);

    BlockActionButton *runButton() const { return runButton_; }
    BlockActionButton *dashboardButton() const { return dashboardButton_; }
    BlockActionButton *configButton() const { return configButton_; }
    BlockActionButton *menuButton() const { return menuButton_; }
    // The dashboard button's tooltip.
    const QString &dashboardTooltip() const { return dashboardTooltip_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();

    std::function<void()> onRun_;
    std::function<void()> onToggleDashboard_;
    std::function<void(QWidget *)> onConfig_;
    std::function<void(QWidget *)> onMenu_;
    BlockActionButton *runButton_;
    BlockActionButton *dashboardButton_;
    BlockActionButton *configButton_;
    BlockActionButton *menuButton_ = nullptr;
    QString dashboardTooltip_;
};

} // namespace vorn
