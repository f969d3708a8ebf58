#pragma once

#include "Views/Home/WorkspaceActions.h"

#include <QDateTime>
#include "Views/Home/HoverFade.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;

namespace vorn {


class Connection;
class Notebook;

// One entry of the workspace list: icon, title with its tag and subtitle, then the "Kind",
// "Last Opened" and "Created" columns (100, 120, 120); a title too long for its column wraps
// within it. A double click anywhere on it opens the item, a right click shows its menu; a
// single click does nothing. The hover highlight spans the whole widget, whose 10-point side
// padding reaches into the list's margin. Tab reaches it: a focused row shows the highlight and
// the focus ring, and Return opens it.
class WorkspaceRow : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QWidget *icon = nullptr;
        QString title;
        std::optional<QString> subtitle;
        QWidget *statusTag = nullptr;
        QString kind;
        // None for a connection never opened.
        std::optional<QDateTime> lastOpenedAt;
        QDateTime createdAt;
        std::function<void()> onDoubleClick;
        // Makes the menu shown on a right click.
        std::function<QMenu *(QWidget *parent)> contextMenu;
    };
    static constexpr int kindWidth = 100;
    static constexpr int lastOpenedWidth = 120;
    static constexpr int createdWidth = 120;

    explicit WorkspaceRow(Content content, QWidget *parent = nullptr);

    bool isHovering() const { return hover_->isHovering(); }
    QString titleText() const;
    QString subtitleText() const;
    QString lastOpenedText() const;
    QString createdText() const;
    // The menu a right click shows; shown at `globalPosition`.
    QMenu *showContextMenu(const QPoint &globalPosition);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString lastOpenedPhrase() const;

    Content content_;
    HoverFade *hover_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    QLabel *lastOpened_ = nullptr;
    QLabel *created_ = nullptr;
};

// The row of a saved connection, with its menu, edit sheet and delete confirmation.
class WorkspaceConnectionRow final : public WorkspaceRow {
    Q_OBJECT
public:
    WorkspaceConnectionRow(std::shared_ptr<Connection> connection, std::function<void(std::shared_ptr<Connection>)> onOpen,
                           const HomeServices *services, QWidget *parent = nullptr);
    const std::shared_ptr<Connection> &connection() const { return connection_; }

private:
    std::shared_ptr<Connection> connection_;
};

// The row of a notebook; deleting is handed to the list.
class WorkspaceNotebookRow final : public WorkspaceRow {
    Q_OBJECT
public:
    WorkspaceNotebookRow(std::shared_ptr<Notebook> notebook, std::function<void(std::shared_ptr<Notebook>)> onOpen,
                         std::function<void(std::shared_ptr<Notebook>)> onDelete, QWidget *parent = nullptr);
    const std::shared_ptr<Notebook> &notebook() const { return notebook_; }

private:
    std::shared_ptr<Notebook> notebook_;
};

// The abbreviated date of the "Created" column (month abbreviated, day and year).
QString abbreviatedDateText(const QDateTime &date);

} // namespace vorn
