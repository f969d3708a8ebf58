#pragma once

#include "Services/Agent/NotebookAgentEngine.h"

#include <QTextEdit>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QMenu;

namespace vorn {

class Connection;

// The connection the agent will use, or "Connection" when none is chosen; opens the picker.
class AgentChatConnectionButton final : public QWidget {
    Q_OBJECT
public:
    static constexpr int maximumNameWidth = 120;

    explicit AgentChatConnectionButton(QWidget *parent = nullptr);

    std::function<void()> onClick;
    void update(const AgentConnections &connections);
    // The shown name ("Connection" when none).
    QString shownText() const;
    bool isHovering() const { return hovering_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::shared_ptr<Connection> first_;
    QString elidedName_;
    bool hovering_ = false;
};

// The round send button, which turns into a stop button while a reply streams.
class AgentSendButton final : public QWidget {
    Q_OBJECT
public:
    enum class Mode { send, stop };
    static constexpr int side = 30;

    explicit AgentSendButton(QWidget *parent = nullptr);

    std::function<void()> action;
    Mode mode() const { return mode_; }
    void setMode(Mode mode);
    // Enabled, or in stop mode.
    bool isActive() const { return isEnabled() || mode_ == Mode::stop; }
    bool isHovering() const { return hovering_; }
    QSize sizeHint() const override { return {side, side}; }

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Mode mode_ = Mode::send;
    bool hovering_ = false;
};

// The prompt text: grows from 34 to 160 points, pastes plain text, and reports Return without
// Shift instead of inserting a line break.
class AgentInputTextView final : public QTextEdit {
    Q_OBJECT
public:
    static constexpr int minimumHeight = 34;
    static constexpr int maximumHeight = 160;

    explicit AgentInputTextView(QWidget *parent = nullptr);
    std::function<void()> onReturn;
    int fittingHeight() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
};

// The prompt box: the growing text, its placeholder, the connection button and send/stop. Typing
// "@" with saved connections removes it and opens the picker; one Return right after the picker
// closed is swallowed, so choosing an item with Return never sends.
class AgentChatInputView final : public QWidget {
    Q_OBJECT
public:
    explicit AgentChatInputView(AgentConnections connections, QWidget *parent = nullptr);

    std::function<void(const QString &)> onSend;
    std::function<void()> onStop;
    std::function<void(const AgentConnections &)> onConnectionsChanged;
    // Runs the modal picker menu; returns the chosen action or none. Replaceable so a test can
    // answer the menu.
    std::function<QAction *(QMenu &, const QPoint &)> runMenu;

    QString text() const;
    void setText(const QString &text);
    bool isStreaming() const { return isStreaming_; }
    void setIsStreaming(bool streaming);
    void setSelectedConnections(AgentConnections connections);
    const AgentConnections &selectedConnections() const { return selectedConnections_; }
    const AgentConnections &availableConnections() const { return availableConnections_; }
    void updateAvailableConnections(AgentConnections connections);
    void focusInput();

    AgentInputTextView *textView() const { return textView_; }
    AgentSendButton *sendButton() const { return sendButton_; }
    AgentChatConnectionButton *connectionButton() const { return connectionButton_; }
    bool isPlaceholderVisible() const;
    bool isConnectionMenuOpen() const { return connectionMenuOpen_; }
    bool suppressesNextReturn() const { return suppressNextReturnSend_; }
    // What Return does now: nothing, swallow (clearing the suppression), or the send action.
    enum class ReturnOutcome { ignored, swallowed, sendAction };
    ReturnOutcome returnOutcome() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void textChanged();
    void handleAtDetection();
    void handleReturn();
    void sendAction();
    void showConnectionPicker();
    void pickerItemClicked(const QString &keychainId);
    void updateHeight();
    void syncSendEnabled();

    AgentConnections availableConnections_;
    AgentConnections selectedConnections_;
    AgentInputTextView *textView_;
    QLabel *placeholder_;
    AgentChatConnectionButton *connectionButton_;
    AgentSendButton *sendButton_;
    std::optional<int> pendingAtPosition_;
    bool connectionMenuOpen_ = false;
    bool suppressNextReturnSend_ = false;
    bool isStreaming_ = false;
    bool editingInternally_ = false;
};

} // namespace vorn
