#pragma once

#include <QTextEdit>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QMenu;

namespace vorn {

class Connection;
class NotebookDataController;

// The prompt's text: plain-text paste only.
class EmptyStatePlainPasteTextView final : public QTextEdit {
    Q_OBJECT
public:
    using QTextEdit::QTextEdit;

protected:
    void insertFromMimeData(const QMimeData *source) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

public:
    std::function<void()> onReturn;
};

// The prompt's input: grows with its wrapped text from one line up to 280. Return reports
// itself and inserts nothing; Shift+Return breaks the line.
class EmptyStateInputTextView final : public QWidget {
    Q_OBJECT
public:
    explicit EmptyStateInputTextView(QWidget *parent = nullptr);
    EmptyStatePlainPasteTextView *textView() const { return textView_; }
    void recalculateHeight();
    int singleLineHeight() const { return singleLineHeight_; }
    static constexpr int maximumHeight = 280;

    std::function<void()> onTextChanged;
    std::function<void()> onReturn;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    EmptyStatePlainPasteTextView *textView_;
    int singleLineHeight_;
    int lastKnownHeight_ = 0;
};

// The round send button: accent-filled while there is something to send; acts on press.
class EmptyStateSendButton final : public QWidget {
    Q_OBJECT
public:
    explicit EmptyStateSendButton(std::function<void()> action, QWidget *parent = nullptr);
    bool isActive() const { return isActive_; }
    void setIsActive(bool active);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::function<void()> action_;
    bool isActive_ = false;
    bool isHovering_ = false;
};

// The chosen connection (its engine logo and name, at most 120 wide) or "Connection".
class EmptyStateConnectionButton final : public QWidget {
    Q_OBJECT
public:
    explicit EmptyStateConnectionButton(std::function<void()> action, QWidget *parent = nullptr);
    void update(const std::vector<std::shared_ptr<Connection>> &connections);
    QString shownName() const;
    QSize sizeHint() const override { return {width_, 26}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::function<void()> action_;
    std::shared_ptr<Connection> connection_;
    QString elidedName_;
    int width_ = 0;
    bool isHovering_ = false;
};

// The prompt of a notebook without blocks: a request for the agent, the connection it is to
// use ("@" or the connection button), and the bar that adds a first block instead. Sending
// hands request and connection to the agent panel through the data controller.
class NotebookEmptyStateController final : public QWidget {
    Q_OBJECT
public:
    explicit NotebookEmptyStateController(NotebookDataController &dataController, QWidget *parent = nullptr);

    void handleSend();
    void refreshSendButton();
    void syncSelectedConnections();
    void updateConnectionButton();
    void handleAtDetection();
    void connectionButtonTapped();

    QString inputMessage() const;
    const std::vector<std::shared_ptr<Connection>> &selectedConnections() const { return selectedConnections_; }
    EmptyStateInputTextView *inputTextView() const { return inputTextView_; }
    EmptyStateSendButton *sendButton() const { return sendButton_; }
    EmptyStateConnectionButton *connectionButton() const { return connectionButton_; }
    QWidget *inputContainer() const { return inputContainer_; }
    QWidget *actionBarView() const { return actionBarView_; }
    bool isConnectionMenuOpen() const { return isConnectionMenuOpen_; }
    bool suppressesNextReturnSend() const { return suppressNextReturnSend_; }
    bool showsPlaceholder() const;
    // Where the last picker opened (global), for its placement above the connection button.
    QPoint lastMenuPosition() const { return lastMenuPosition_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeInputRow();
    void onTextChanged();
    void onReturn();
    void showConnectionMenu(int position);
    void showConnectionPicker(QWidget *anchor);
    void connectionPickerItemClicked(const QString &keychainId);
    void updateContainerAppearance();

    NotebookDataController &dataController_;
    EmptyStateInputTextView *inputTextView_ = nullptr;
    QLabel *inputPlaceholderLabel_ = nullptr;
    EmptyStateSendButton *sendButton_ = nullptr;
    QWidget *inputContainer_ = nullptr;
    std::vector<std::shared_ptr<Connection>> selectedConnections_;
    bool pendingAtDetection_ = false;
    bool suppressNextReturnSend_ = false;
    bool isConnectionMenuOpen_ = false;
    QWidget *actionBarView_ = nullptr;
    EmptyStateConnectionButton *connectionButton_ = nullptr;
    QPoint lastMenuPosition_;
};

} // namespace vorn
