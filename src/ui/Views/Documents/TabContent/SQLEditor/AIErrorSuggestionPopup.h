#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QLabel;

namespace vorn {

class AnalyticsService;
class ProgressSpinner;
class StyledButton;

// The bar over the query editor while an AI fix of a failed query is generated and then
// offered: "Generating SQL Fix" with a spinner, or "Possible fix" with accept-and-run and reject.
// It reports the choice to analytics and calls the host's action; showing it is the host's.
class AIErrorSuggestionPopup final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onAcceptAndRun;
        std::function<void()> onAcceptOnly; // never called here: no control offers it
        std::function<void()> onReject;
    };

    AIErrorSuggestionPopup(std::shared_ptr<AnalyticsService> analytics, Actions actions, QWidget *parent = nullptr);

    void setState(std::optional<QString> suggestion, const QString &fixLabel, bool isLoading);
    bool isShowingChoices() const;
    QString loadingText() const;

    // Ctrl+Return and Escape while the choices show; true when the key was used.
    bool handleKey(QKeyEvent *event);
    void acceptAndRun();
    void reject();

    StyledButton *acceptButton() const { return accept_; }
    StyledButton *rejectButton() const { return reject_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<AnalyticsService> analytics_;
    Actions actions_;
    QWidget *loadingRow_;
    QLabel *loadingLabel_;
    ProgressSpinner *spinner_;
    QWidget *choiceRow_;
    StyledButton *accept_;
    StyledButton *reject_;
};

} // namespace vorn
