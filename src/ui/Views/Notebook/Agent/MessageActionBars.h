#pragma once

#include "Models/AgentMessageFeedback.h"
#include "Shared/Symbol.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVariantAnimation;

namespace vorn {

// A 24-point icon button under a message: acts on press, shows a hover fill, a selected state
// (label colour instead of secondary) and, after a copy, a checkmark for 1.5 s that pops in on
// a damped spring.
class MessageActionBarButton final : public QWidget {
    Q_OBJECT
public:
    static constexpr int size = 24;

    MessageActionBarButton(Symbol symbol, const QString &tooltip, QWidget *parent = nullptr);

    std::function<void()> onTap;
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isShowingCheckmark() const { return showingCheckmark_; }
    void flashCheckmark();

    QSize sizeHint() const override { return {size, size}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Symbol symbol_;
    bool selected_ = false;
    bool hovering_ = false;
    bool showingCheckmark_ = false;
    qreal checkmarkScale_ = 1.0;
    QVariantAnimation *spring_ = nullptr;
    int flashGeneration_ = 0;
};

// Under a user message: its short time and a copy button.
class UserMessageActionBar final : public QWidget {
    Q_OBJECT
public:
    explicit UserMessageActionBar(const QDateTime &timestamp, QWidget *parent = nullptr);

    std::function<void()> onCopy;
    MessageActionBarButton *copyButton() const { return copyButton_; }

private:
    MessageActionBarButton *copyButton_;
};

// Under an assistant reply: thumbs up, thumbs down, copy and retry.
class AssistantMessageActionBar final : public QWidget {
    Q_OBJECT
public:
    explicit AssistantMessageActionBar(QWidget *parent = nullptr);

    // The rating after pressing a thumb: the pressed thumb again clears it, the other one
    // moves it.
    static std::optional<AgentMessageFeedback> feedbackAfterPress(std::optional<AgentMessageFeedback> current,
                                                                  AgentMessageFeedback pressed);

    std::function<void()> onThumbsUp;
    std::function<void()> onThumbsDown;
    std::function<void()> onCopyText;
    std::function<void()> onRetry;

    // Shows a stored rating; runs no callback.
    void setFeedback(std::optional<AgentMessageFeedback> feedback);
    std::optional<AgentMessageFeedback> resolvedFeedback() const { return currentFeedback_; }

    MessageActionBarButton *thumbsUpButton() const { return thumbsUp_; }
    MessageActionBarButton *thumbsDownButton() const { return thumbsDown_; }
    MessageActionBarButton *copyButton() const { return copy_; }
    MessageActionBarButton *retryButton() const { return retry_; }

private:
    void press(AgentMessageFeedback pressed);
    void syncButtonStates();

    std::optional<AgentMessageFeedback> currentFeedback_;
    MessageActionBarButton *thumbsUp_;
    MessageActionBarButton *thumbsDown_;
    MessageActionBarButton *copy_;
    MessageActionBarButton *retry_;
};

} // namespace vorn
