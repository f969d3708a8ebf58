#pragma once

#include <QDateTime>
#include <QList>
#include <QUuid>
#include <QWidget>

#include "Shared/Palette.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLabel;

namespace vorn {

class AgentChat;

// One chat of the history list: its one-line title and a checkmark on the open chat. A release
// inside the row chooses it; its context menu deletes it.
class ChatHistoryRowView final : public QWidget {
    Q_OBJECT
public:
    ChatHistoryRowView(std::shared_ptr<AgentChat> chat, bool isSelected, int width, QWidget *parent = nullptr);

    // Newlines and runs of whitespace collapse to one space, the ends are trimmed; "New Chat"
    // when nothing is left.
    static QString singleLineTitle(const QString &text);

    std::function<void(const std::shared_ptr<AgentChat> &)> onSelect;
    std::function<void(const std::shared_ptr<AgentChat> &)> onDelete;
    const std::shared_ptr<AgentChat> &chat() const { return chat_; }
    QString shownTitle() const { return title_; }
    bool isSelected() const { return selected_; }
    void handleDelete();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::shared_ptr<AgentChat> chat_;
    QString title_;
    bool selected_;
    bool hovering_ = false;
};

// The list of a notebook's chats in date sections, shown under the panel's title. A snapshot:
// it reports a choice or a deletion and the panel carries it out.
class AgentChatHistoryPopoverController final : public QWidget {
    Q_OBJECT
public:
    static constexpr int popoverWidth = 260;
    static constexpr int minimumHeight = 60;
    static constexpr int maximumHeight = 380;

    struct DateGroup {
        QString title;
        QList<std::shared_ptr<AgentChat>> chats;
    };

    AgentChatHistoryPopoverController(QList<std::shared_ptr<AgentChat>> chats, std::optional<QUuid> currentChatId,
                                      QWidget *parent = nullptr);

    // Sections by local calendar day of each chat's updatedAt: "Today", "Yesterday", "Previous 7
    // Days", "Previous 30 Days", "Older"; only those with chats, chats in the given order.
    static QList<DateGroup> groupChatsByDate(const QList<std::shared_ptr<AgentChat>> &chats,
                                             const QDateTime &now = QDateTime::currentDateTime());

    std::function<void(const std::shared_ptr<AgentChat> &)> onSelectChat;
    std::function<void(const std::shared_ptr<AgentChat> &)> onDeleteChat;

    QList<ChatHistoryRowView *> rows() const { return rows_; }

private:
    void applyLabelColors();

    QList<ChatHistoryRowView *> rows_;
    // The section headers and the empty text, each with the colour it takes.
    std::vector<std::pair<QLabel *, NamedColor>> labelColors_;
};

} // namespace vorn
