#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace vorn {

class BarClock;
class NotebookDataController;
class PrimaryActionButton;
class ProgressSpinner;

// The time the indicator reads and the timers it runs; a test hands it a virtual clock.
struct RefreshClock {
    std::function<QDateTime()> now;
    BarClock *timers = nullptr;
    static RefreshClock system();
};

// "5 min. ago" and the like: ICU's relative formatter, abbreviated units, the largest unit
// that fits, in the default locale. Empty when ICU gives nothing.
QString abbreviatedRelativeTime(const QDateTime &date, const QDateTime &now);

// How long ago the notebook's data was refreshed, on the published dashboard's toolbar: a
// spinner during a refresh, "Just now" under a minute, the relative time after, orange with a
// warning triangle when never refreshed or more than a day old. A click opens the refresh
// popover. Refreshes its text on its own while it is in a window.
class RefreshStatusButton final : public QWidget {
    Q_OBJECT
public:
    enum class LeadingMode { labelOnly, warningIcon, spinner };

    explicit RefreshStatusButton(NotebookDataController &dataController, QWidget *parent = nullptr,
                                 RefreshClock clock = RefreshClock::system());
    ~RefreshStatusButton() override;

    void updateDisplay();
    // 61 − e s under a minute (a future date: more), 60 s under an hour, 300 s otherwise.
    static double nextUpdateDelay(double elapsedSeconds);

    LeadingMode leadingMode() const { return mode_; }
    QString text() const;
    QColor textColor() const;
    bool hasPendingUpdate() const { return timerPending_; }
    QWidget *popover() const { return popover_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void setMode(LeadingMode mode);
    void scheduleNextUpdate(double elapsed);
    void cancelTimer();
    void showRefreshPopover();

    NotebookDataController &dataController_;
    RefreshClock clock_;
    QLabel *warningIcon_;
    ProgressSpinner *spinner_;
    QLabel *timeLabel_;
    LeadingMode mode_ = LeadingMode::labelOnly;
    bool isHovering_ = false;
    QPointer<QWidget> popover_;
    quint64 timer_ = 0;
    bool timerPending_ = false;
};

// The popover of the indicator: when the data was refreshed, the dashboard's fixed sentence,
// and "Refresh data now", which reruns every block.
class RefreshPopoverController final : public QWidget {
    Q_OBJECT
public:
    RefreshPopoverController(NotebookDataController &dataController, const QDateTime &now, QWidget *parent = nullptr);
    PrimaryActionButton *refreshButton() const { return refreshButton_; }
    QString titleText() const;
    void setRefreshing(bool refreshing);

private:
    void refreshTapped();

    NotebookDataController &dataController_;
    QLabel *title_;
    PrimaryActionButton *refreshButton_;
};

} // namespace vorn
