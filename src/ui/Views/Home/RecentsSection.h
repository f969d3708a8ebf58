#pragma once

#include "Views/Home/WorkspaceActions.h"
#include "Views/Home/WorkspaceItem.h"

#include "Views/Home/HoverFade.h"

#include <QWidget>

#include <functional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QMenu;
class QScrollArea;

namespace vorn {


// One 200 x 120 card: icon and tag above, name, subtitle and time below. A double click opens
// it, a right click shows its menu; hovering lifts it 2 points and deepens fill and shadow.
class RecentCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 200;
    static constexpr int height = 120;
    // Room above and below for the lift and the shadow.
    static constexpr int margin = 6;

    RecentCard(WorkspaceItem item, std::function<void()> onTap, std::function<QMenu *(QWidget *)> contextMenu,
               QWidget *parent = nullptr);
    const WorkspaceItem &item() const { return item_; }
    bool isHovering() const { return hover_->isHovering(); }
    QString timeText() const;
    QMenu *showContextMenu(const QPoint &globalPosition);
    // The card's fill and border for an appearance and hover state.
    static QColor cardFillColor(bool dark, bool hovering);
    static QColor cardBorderColor(bool dark, bool hovering);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QString timePhrase() const;

    WorkspaceItem item_;
    std::function<void()> onTap_;
    std::function<QMenu *(QWidget *)> contextMenu_;
    HoverFade *hover_ = nullptr;
    QWidget *body_ = nullptr;
    QLabel *time_ = nullptr;
};

class RecentConnectionCard final : public RecentCard {
    Q_OBJECT
public:
    RecentConnectionCard(std::shared_ptr<Connection> connection, std::function<void()> onOpen, const HomeServices *services,
                         QWidget *parent = nullptr);
};

class RecentNotebookCard final : public RecentCard {
    Q_OBJECT
public:
    RecentNotebookCard(std::shared_ptr<Notebook> notebook, std::function<void()> onOpen,
                       std::function<void(std::shared_ptr<Notebook>)> onDelete, QWidget *parent = nullptr);
};

// "Recents" and a horizontally scrolling row of cards, faded at both edges, no scroll bars.
class RecentsSection final : public QWidget {
    Q_OBJECT
public:
    RecentsSection(std::function<void(const WorkspaceItem &)> onOpen, const HomeServices *services, QWidget *parent = nullptr);
    void setItems(std::vector<WorkspaceItem> items);
    QList<RecentCard *> cards() const;
    QScrollArea *cardRow() const { return scroll_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateMask();

    std::function<void(const WorkspaceItem &)> onOpen_;
    const HomeServices *services_;
    QScrollArea *scroll_ = nullptr;
    QWidget *strip_ = nullptr;
    QHBoxLayout *cardsLayout_ = nullptr;
};

} // namespace vorn
