#pragma once

#include "Shared/Symbol.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace vorn {

// The header's title button: the chat's title and a chevron; opens the chat history.
class AgentHeaderTextButton final : public QWidget {
    Q_OBJECT
public:
    static constexpr int maximumLabelWidth = 180;
    static constexpr int maximumWidth = 220;

    explicit AgentHeaderTextButton(QWidget *parent = nullptr);
    std::function<void()> onClick;
    void setTitle(const QString &title);
    QString shownTitle() const { return elided_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString title_;
    QString elided_;
    bool hovering_ = false;
};

// A square icon button of the header; drawn at 45 % when disabled.
class AgentHeaderIconButton final : public QWidget {
    Q_OBJECT
public:
    AgentHeaderIconButton(Symbol symbol, const QString &tooltip, QWidget *parent = nullptr);
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Symbol symbol_;
    bool hovering_ = false;
};

// The panel header: the chat title (opens the history), compose and close.
class AgentHeaderView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 48;

    explicit AgentHeaderView(QWidget *parent = nullptr);

    std::function<void()> onNewChat;
    std::function<void()> onCompose;
    std::function<void()> onClose;

    void updateTitle(const QString &title);
    void setNewChatEnabled(bool enabled);
    QRect dropdownButtonBounds() const;

    AgentHeaderTextButton *newChatButton() const { return newChatButton_; }
    AgentHeaderIconButton *composeButton() const { return composeButton_; }
    AgentHeaderIconButton *closeButton() const { return closeButton_; }

private:
    AgentHeaderTextButton *newChatButton_;
    AgentHeaderIconButton *composeButton_;
    AgentHeaderIconButton *closeButton_;
};

// One clickable suggestion of the empty state: a symbol and a sentence.
class AgentSuggestionRowView final : public QWidget {
    Q_OBJECT
public:
    AgentSuggestionRowView(Symbol symbol, const QString &label, std::function<void()> action, QWidget *parent = nullptr);
    QString label() const { return label_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Symbol symbol_;
    QString label_;
    std::function<void()> action_;
    bool hovering_ = false;
};

// Three fixed prompt suggestions above the input while the chat is empty; a click fills the
// input and sends nothing.
class AgentEmptyStateView final : public QWidget {
    Q_OBJECT
public:
    explicit AgentEmptyStateView(QWidget *parent = nullptr);
    std::function<void(const QString &)> onSuggestionSelected;
    QList<AgentSuggestionRowView *> rows() const { return rows_; }

private:
    QList<AgentSuggestionRowView *> rows_;
};

} // namespace vorn
