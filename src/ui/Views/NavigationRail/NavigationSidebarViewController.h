#pragma once

#include "Models/SidebarItem.h"
#include "Models/TabType.h"
#include "Platform/NotificationCenter.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;
class QFrame;
class QMenu;
class QScrollArea;

namespace vorn {

class SidebarViewModel;
class Symbol;

// The home and feedback buttons of the rail: a symbol over a 30-point rounded highlight, drawn
// as a selection ring (home) or as a hover fill (feedback).
class SidebarIconButton final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Style { bordered, borderless };
    SidebarIconButton(Style style, QWidget *parent = nullptr);

    void setIcon(Symbol systemName);
    bool isSelected() const { return isSelected_; }
    void setSelected(bool selected);
    bool isHovering() const { return isHovering_; }
    Style style() const { return style_; }
    QSize sizeHint() const override { return {50, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Style style_;
    std::optional<QString> symbolName_;
    bool isSelected_ = false;
    bool isHovering_ = false;
};

// One open connection or notebook of the rail: a filled rounded square with the connection's
// initial or a symbol, ringed while selected. It acts on the mouse press, without tracking.
class SidebarItemButton final : public QWidget {
    Q_OBJECT
public:
    SidebarItemButton(QColor fillColor, std::optional<QString> label, std::optional<QString> icon, QWidget *parent = nullptr);

    const std::optional<SidebarItem> &sidebarItem() const { return sidebarItem_; }
    void setSidebarItem(SidebarItem item) { sidebarItem_ = std::move(item); }
    bool isSelected() const { return isSelected_; }
    void setSelected(bool selected);
    const QColor &fillColor() const { return fillColor_; }
    const std::optional<QString> &label() const { return label_; }
    const std::optional<QString> &icon() const { return icon_; }
    QMenu *menu() const { return menu_; }
    void setMenu(QMenu *menu) { menu_ = menu; }
    QSize sizeHint() const override { return {50, 40}; }

Q_SIGNALS:
    void triggered(vorn::SidebarItemButton *button);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::optional<SidebarItem> sidebarItem_;
    bool isSelected_ = false;
    QColor fillColor_;
    std::optional<QString> label_;
    std::optional<QString> icon_;
    QPointer<QMenu> menu_;
};

// The 50-point rail at the left edge of every window: home, a separator, one button per open
// connection and notebook of the process (the shared registry's order; they scroll when they
// outgrow the rail), and the feedback button at the bottom. Every rail rebuilds on each registry
// change and marks what its own window shows. Main thread only.
class NavigationSidebarViewController final : public QWidget {
    Q_OBJECT
public:
    explicit NavigationSidebarViewController(QWidget *parent = nullptr);
    ~NavigationSidebarViewController() override;

    void configure(SidebarViewModel *sidebarViewModel);

    void rebuildItems();
    void updateSelection();

    SidebarIconButton *homeButton() const { return homeButton_; }
    SidebarIconButton *feedbackButton() const { return feedbackButton_; }
    QFrame *separator() const { return separator_; }
    QList<SidebarItemButton *> itemButtons() const;
    QWidget *feedbackPopover() const { return feedbackPopover_; }

    // The kind of window the rail sits in; none outside a registered window.
    std::optional<TabType> activeTabType() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void revealSelection();
    void homeButtonTapped();
    void feedbackButtonTapped();
    void itemButtonTapped(SidebarItemButton *button);
    SidebarItemButton *makeItemButton(const SidebarItem &item);
    QMenu *makeConnectionContextMenu(const QUuid &instanceId, QWidget *parent);
    QMenu *makeNotebookContextMenu(const QUuid &notebookId, QWidget *parent);

    SidebarIconButton *homeButton_ = nullptr;
    QFrame *separator_ = nullptr;
    QVBoxLayout *itemButtonsContainer_ = nullptr;
    QScrollArea *itemsScroll_ = nullptr;
    SidebarIconButton *feedbackButton_ = nullptr;
    QPointer<QWidget> feedbackPopover_;
    QPointer<SidebarViewModel> sidebarViewModel_;
    std::vector<NotificationCenter::Token> notificationObservers_;
};

} // namespace vorn
