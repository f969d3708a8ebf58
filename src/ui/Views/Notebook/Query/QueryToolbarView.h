#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLocale;

namespace vorn {

class ProgressSpinner;
class QueryBlockViewModel;

// The one-line toolbar under a query block's editor: a collapse toggle carrying the execution
// summary, and the Run pill. It reads the view model and follows its changes (one refresh per
// event-loop turn); the user's clicks go only to the two closures. A new toolbar is made at
// every collapse toggle, so its hover state starts clear.
class QueryToolbarView final : public QWidget {
    Q_OBJECT
public:
    QueryToolbarView(QueryBlockViewModel *viewModel, std::function<void()> onRun, bool isCollapsed,
                     std::function<void()> onToggleCollapse, QWidget *parent = nullptr);

    bool isCollapsed() const { return isCollapsed_; }
    bool isCollapseHovered() const { return isCollapseHovered_; }
    // The summary as now shown (the error of a refused or failed run ahead of the rules below),
    // and the Run button's state.
    QString executionSummary() const;
    bool isRunEnabled() const;
    QWidget *collapseToggle() const { return toggle_; }
    QWidget *runButton() const { return run_; }
    QString runText() const;

    // The summary's rules over the view model's state, in `locale`'s number forms.
    static QString executionSummary(bool isConnecting, const std::optional<QString> &connectionError,
                                    std::optional<double> executionTime, std::optional<qsizetype> rowCount,
                                    const QLocale &locale);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleRefresh();
    void refresh();
    std::optional<QString> runError() const;
    void applyToggleColours();

    QPointer<QueryBlockViewModel> viewModel_;
    std::function<void()> onRun_;
    std::function<void()> onToggleCollapse_;
    bool isCollapsed_;
    bool isCollapseHovered_ = false;
    bool refreshPending_ = false;
    QWidget *toggle_;
    QLabel *chevron_;
    QLabel *summary_;
    QWidget *run_;
    QLabel *runLabel_;
    QLabel *keyHint_;
    ProgressSpinner *spinner_;
};

} // namespace vorn
