#pragma once

#include "Views/Documents/FloatingActionBar/ActionBar.h"
#include "Views/Documents/FloatingActionBar/BarClock.h"

#include "Concurrency/CancellationToken.h"
#include "Shared/StyledButton.h"

#include <QLineEdit>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QLabel;

namespace vorn {

class BedrockGLMService;
class ConnectionInstance;
class DatabaseService;

// AI search: a question in plain words about the open table becomes, through the cloud model,
// the tab's filter, which is then loaded. The model's reply is loaded as the engines load every
// page query: read-only. Stop cancels the request in flight, and a reply that arrives after Stop
// (or after AI search was left) is dropped.
class AISearchView final : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        std::function<QString()> filter;
        std::function<void(const QString &)> setFilter;
        QString tableName;
        std::function<void(bool)> setIsSubmitAnimating;
        std::function<ProcessingStage()> processingStage;
        std::function<void(ProcessingStage)> setProcessingStage;
        std::function<void()> onBack;
        std::function<void(const QString &)> onLoadDocuments;
        std::function<void()> onRefresh;
        std::shared_ptr<ConnectionInstance> instance;
        // BedrockGLMService::shared() when null.
        BedrockGLMService *chatService = nullptr;
        BarClock *const *clock = nullptr;
    };

    static constexpr int maxTokens = 4096;
    static constexpr double temperature = 0.2;
    static inline const QString model = QStringLiteral("zai.glm-4.7");

    explicit AISearchView(Inputs inputs, QWidget *parent = nullptr);
    ~AISearchView() override;

    QLineEdit *questionField() const { return field_; }
    StyledButton *sendButton() const { return send_; }
    StyledButton *stopButton() const { return stop_; }
    StyledButton *closeButton() const { return close_; }
    QWidget *tableChip() const { return chip_; }

    // Runs one question from start to end.
    QCoro::Task<> processNaturalLanguageQuery(QString search);
    QCoro::Task<QString> performAIQuery(std::shared_ptr<DatabaseService> databaseService, QString search, CancellationToken token);
    void cancelProcessing();
    // The host's stage changed.
    void processingStageDidChange();
    // The focus routine: at most 8 tries 16 ms apart, none while a request runs.
    void focusSearchField();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void submit();
    void processQueryResult(const QString &filter);
    void handleQueryError(std::exception_ptr error);
    void updateButtons();

    Inputs inputs_;
    QLineEdit *field_;
    QWidget *chip_;
    StyledButton *close_;
    StyledButton *send_;
    StyledButton *stop_;
    // The request whose reply may still be applied; Stop and leaving cancel it.
    CancellationToken request_;
    // Whether the field held the focus when the request started.
    bool fieldHadFocus_ = false;
    BarTimerSlot submitEffect_;
    BarTimerSlot focusTask_;
    int focusTries_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vorn
