#pragma once

#include "Concurrency/CancellationToken.h"
#include "Views/Documents/TabContent/SQLEditor/SQLEditorAI.h"

#include <QWidget>

#include <memory>

class QKeyEvent;
class QLabel;
class QLineEdit;

namespace vorn {

class ConnectionInstance;
class ProgressSpinner;
class StyledButton;

// The floating prompt of a query tab in which the user asks for a query in plain words. It
// streams the answer and reports the whole answer so far after every piece (answerChanged);
// it closes itself at the first piece (dismissed) and keeps streaming while hidden. Cancel (or
// Escape) closes it and stops a request still running, whose later pieces are dropped.
class AICommandPrompt final : public QWidget {
    Q_OBJECT
public:
    AICommandPrompt(std::shared_ptr<ConnectionInstance> instance, SQLEditorAI ai, int cursorLineNumber, QString selectedText,
                    QWidget *parent = nullptr);
    ~AICommandPrompt() override;

    static constexpr int width = 450;

    QString placeholderText() const;
    bool isGenerating() const { return isGenerating_; }
    bool hasError() const { return hasError_; }
    // A request is running (also after the prompt closed at its first piece).
    bool isRunning() const { return running_; }
    QLineEdit *field() const { return field_; }
    StyledButton *generateButton() const { return generate_; }
    int cursorLineNumber() const { return cursorLineNumber_; }

    void generateCommand();
    void cancel();

Q_SIGNALS:
    void answerChanged(const QString &answerSoFar);
    // The prompt is to close (isPresented false).
    void dismissed();
    // The request has ended, normally or not, or was cancelled.
    void finished();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void report(bool success);

    std::shared_ptr<ConnectionInstance> instance_;
    SQLEditorAI ai_;
    int cursorLineNumber_;
    QString selectedText_;
    bool isGenerating_ = false;
    bool hasError_ = false;
    bool running_ = false;
    CancellationToken cancellation_;
    QLineEdit *field_;
    StyledButton *generate_;
    StyledButton *cancel_;
    ProgressSpinner *spinner_;
    QLabel *error_;
};

} // namespace vorn
