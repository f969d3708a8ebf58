/*
 * Shows the age of the last data refresh as a small clickable label and keeps it current with
 * one-shot timers. updateDisplay is the centre: it reads the data controller and the clock, picks
 * icon, text and colour, and, when the widget is visible and a date is known, schedules its own
 * next run. The controller's refreshing flag, the Show event and the timer all lead back to it. A
 * press opens a popover whose button asks the same controller to rerun the queries; button and
 * popover follow the controller's flag through queued calls, not each other.
 */
#include "Views/Notebook/Header/RefreshStatusButton.h"

#include "Shared/HoverBackground.h"
#include "Shared/Palette.h"
#include "Shared/PopupPanel.h"
#include "Shared/Symbol.h"
#include "Views/Documents/FloatingActionBar/BarClock.h"
#include "Views/Documents/TabContent/SQLEditor/ProgressSpinner.h"
#include "Views/Notebook/Header/ToolbarControls.h"
#include "Views/Notebook/NotebookDataController.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <unicode/ureldatefmt.h>
#include <unicode/ustring.h>

#include <cmath>
#include <memory>

namespace vorn {

namespace {

// The formatter is a C handle, so unique_ptr must release it with ICU's close function instead of
// delete.
struct FormatterCloser {
    void operator()(URelativeDateTimeFormatter *formatter) const { ureldatefmt_close(formatter); }
};

// One formatter, made on first use, shared by the indicator and its popover.
URelativeDateTimeFormatter *relativeFormatter()
{
    // The result of the first call is kept, failure included: if ICU cannot open a formatter, the
    // pointer stays null and later calls yield empty text. The locale is also read just once, so a
    // later change of it is not picked up.
    static std::unique_ptr<URelativeDateTimeFormatter, FormatterCloser> formatter = [] {
        UErrorCode status = U_ZERO_ERROR;
        // ICU's "C" has no plural rules ("1 days ago"); the C locale reads as US English.
        const QLocale system;
        const QByteArray locale = (system.language() == QLocale::C ? QStringLiteral("en_US") : system.name()).toUtf8();
        URelativeDateTimeFormatter *made =
            ureldatefmt_open(locale.constData(), nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, &status);
        if (U_FAILURE(status))
            made = nullptr;
        return std::unique_ptr<URelativeDateTimeFormatter, FormatterCloser>(made);
    }();
    return formatter.get();
}

// One day in seconds. The test against it is strict, so at exactly 86400 the text already reads
// one day but is not yet marked stale.
constexpr double dayLimit = 86400;

QString neverRefreshedText() { return QStringLiteral("Never refreshed"); }

} // namespace

// The timers are borrowed by pointer from a shared clock; a RefreshClock does not own them.
RefreshClock RefreshClock::system()
{
    return {.now = [] { return QDateTime::currentDateTimeUtc(); }, .timers = &BarClock::system()};
}

// Both dates are compared as milliseconds since the epoch, so their time zones need not match. The
// size is rounded down apart from the sign, so past and future round alike: 7500 s is 2.08 hours
// and becomes 2, passed to ICU as -2 when the date is past.
QString abbreviatedRelativeTime(const QDateTime &date, const QDateTime &now)
{
    URelativeDateTimeFormatter *formatter = relativeFormatter();
    if (!formatter)
        return {};
    const double seconds = double(now.toMSecsSinceEpoch() - date.toMSecsSinceEpoch()) / 1000.0;
    const double magnitude = std::fabs(seconds);
    struct Unit {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    // The order matters: the loop stops at the first unit that fits, so larger units must come
    // first. Months and years have fixed lengths of 30 and 365 days: 29 days gives 4 weeks, and
    // 364 days gives 12 months, not a year.
    static constexpr Unit units[] = {{365 * 86400.0, UDAT_REL_UNIT_YEAR}, {30 * 86400.0, UDAT_REL_UNIT_MONTH},
                                     {7 * 86400.0, UDAT_REL_UNIT_WEEK},   {86400.0, UDAT_REL_UNIT_DAY},
                                     {3600.0, UDAT_REL_UNIT_HOUR},        {60.0, UDAT_REL_UNIT_MINUTE}};
    double value = magnitude;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const Unit &candidate : units) {
        if (magnitude >= candidate.seconds) {
            value = std::floor(magnitude / candidate.seconds);
            unit = candidate.unit;
            break;
        }
    }
    // No unit fitted, so value still holds the raw seconds with their fraction; 42.7 becomes 42.
    if (unit == UDAT_REL_UNIT_SECOND)
        value = std::floor(magnitude);
    // ICU reads a negative offset as the past: three hours after the date gives -3, three hours
    // before it gives 3.
    const double offset = seconds > 0 ? -value : value;
    UChar buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ureldatefmt_formatNumeric(formatter, offset, unit, buffer, 128, &status);
    if (U_FAILURE(status) || length <= 0)
        return {};
    // ICU returns the length, and a text too long for the buffer has already left above as a
    // failure. Passing the length means no terminating zero is needed when the text fills all 128
    // units.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), std::min<int32_t>(length, 128));
}

RefreshStatusButton::RefreshStatusButton(NotebookDataController &dataController, QWidget *parent, RefreshClock clock)
    : QWidget(parent), dataController_(dataController), clock_(std::move(clock)), warningIcon_(new QLabel(this)),
      spinner_(new ProgressSpinner(10, this)), timeLabel_(new QLabel(this))
{
    setObjectName(QStringLiteral("RefreshStatusButton"));
    setAttribute(Qt::WA_Hover);
    setFixedHeight(28);
    warningIcon_->setFixedSize(14, 14);
    warningIcon_->setAlignment(Qt::AlignCenter);
    Symbol("exclamationmark.triangle.fill").showIn(warningIcon_, QSize(10, 10), NamedColor::systemOrange);
    warningIcon_->setAccessibleName(QStringLiteral("Data may be stale"));
    warningIcon_->hide();
    spinner_->hide();
    QFont font = timeLabel_->font();
    font.setPixelSize(11);
    timeLabel_->setFont(font);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(4);
    layout->addWidget(warningIcon_, 0, Qt::AlignVCenter);
    layout->addWidget(spinner_, 0, Qt::AlignVCenter);
    layout->addWidget(timeLabel_, 0, Qt::AlignVCenter);
    // The widget is not visible yet, so this sets icon and text but starts no timer; the Show
    // event does that.
    updateDisplay();
    // Only the flag is followed: a new date arrives before the flag clears.
    connect(&dataController_, &NotebookDataController::isRefreshingChanged, this,
            [this] { QMetaObject::invokeMethod(this, [this] { updateDisplay(); }, Qt::QueuedConnection); });
    Palette::repaintOnAppearanceChange(this);
}

// The clock's timers must outlive this widget, because a pending timer is cancelled through them
// here.
RefreshStatusButton::~RefreshStatusButton()
{
    cancelTimer();
}

QString RefreshStatusButton::text() const
{
    return timeLabel_->text();
}

QColor RefreshStatusButton::textColor() const
{
    return timeLabel_->palette().color(QPalette::WindowText);
}

// The width follows the text and whichever icon is shown, which is why each path of updateDisplay
// calls updateGeometry.
QSize RefreshStatusButton::sizeHint() const
{
    return {layout()->sizeHint().width(), 28};
}

void RefreshStatusButton::setMode(LeadingMode mode)
{
    mode_ = mode;
    warningIcon_->setVisible(mode == LeadingMode::warningIcon);
    spinner_->setVisible(mode == LeadingMode::spinner);
}

// Under a minute the delay aims one second past the minute: 20 s elapsed gives 41 s, so the next
// run sees about 61 s and leaves "Just now" behind. Beyond an hour the text may lag by up to five
// minutes.
double RefreshStatusButton::nextUpdateDelay(double elapsed)
{
    if (elapsed < 60)
        return 61 - elapsed;
    if (elapsed < 3600)
        return 60;
    return 300;
}

// The order of the cases matters: a running refresh wins over any date, and a missing date must be
// handled before the age is computed. Only a known date leaves a timer running, since the other
// two displays do not change with time.
void RefreshStatusButton::updateDisplay()
{
    if (dataController_.isRefreshing()) {
        if (popover_)
            popover_->close();
        // The label keeps its earlier text beside the spinner; it is empty if the widget was
        // created during a refresh.
        setMode(LeadingMode::spinner);
        cancelTimer();
        updateGeometry();
        return;
    }
    const auto last = dataController_.lastRefreshedAt();
    if (!last) {
        setMode(LeadingMode::warningIcon);
        timeLabel_->setText(neverRefreshedText());
        Palette::setWidgetColor(timeLabel_, {QPalette::WindowText}, NamedColor::tertiaryLabel);
        cancelTimer();
        updateGeometry();
        return;
    }
    // One clock reading serves both the age and the text, so colour and wording cannot disagree.
    const QDateTime now = clock_.now();
    const double elapsed = double(now.toMSecsSinceEpoch() - last->toMSecsSinceEpoch()) / 1000.0;
    const bool stale = elapsed > dayLimit;
    setMode(stale ? LeadingMode::warningIcon : LeadingMode::labelOnly);
    // A date in the future has a negative age and also reads "Just now" instead of "in 5 min.".
    timeLabel_->setText(elapsed < 60 ? QStringLiteral("Just now") : abbreviatedRelativeTime(*last, now));
    Palette::setWidgetColor(timeLabel_, {QPalette::WindowText}, stale ? NamedColor::systemOrange : NamedColor::tertiaryLabel);
    updateGeometry();
    scheduleNextUpdate(elapsed);
}

// Does no harm when nothing is pending: timerPending_, not the value of timer_, tells whether
// there is a handle to cancel.
void RefreshStatusButton::cancelTimer()
{
    if (timerPending_ && clock_.timers)
        clock_.timers->cancel(timer_);
    timerPending_ = false;
    timer_ = 0;
}

// Cancelling first keeps at most one timer pending, however updateDisplay was reached. A hidden
// widget gets none.
void RefreshStatusButton::scheduleNextUpdate(double elapsed)
{
    cancelTimer();
    if (!isVisible() || !clock_.timers)
        return;
    const int ms = int(std::ceil(nextUpdateDelay(elapsed) * 1000.0));
    timerPending_ = true;
    timer_ = clock_.timers->schedule(ms, [self = QPointer(this)] {
        if (!self)
            return;
        // The handle is spent once the callback runs, so it is cleared before updateDisplay, which
        // would otherwise try to cancel it.
        self->timerPending_ = false;
        self->timer_ = 0;
        self->updateDisplay();
    });
}

// The widget already counts as visible when Show arrives, so updateDisplay can start the timer
// from here.
bool RefreshStatusButton::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // Entering a shown window refreshes at once; leaving it stops the timer.
    if (event->type() == QEvent::Show)
        updateDisplay();
    else if (event->type() == QEvent::Hide)
        cancelTimer();
    return handled;
}

void RefreshStatusButton::paintEvent(QPaintEvent *)
{
    if (!isHovering_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(hoverBackgroundColor());
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

void RefreshStatusButton::enterEvent(QEnterEvent *)
{
    isHovering_ = true;
    update();
}

void RefreshStatusButton::leaveEvent(QEvent *)
{
    isHovering_ = false;
    update();
}

// Any mouse button toggles the popover. popover_ is a QPointer, so a destroyed panel reads as null
// and the next press opens a new one.
void RefreshStatusButton::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (popover_) {
        popover_->close();
        return;
    }
    showRefreshPopover();
}

void RefreshStatusButton::showRefreshPopover()
{
    // The popover gets the time of opening, so its title does not tick while it stays open.
    auto *content = new RefreshPopoverController(dataController_, clock_.now());
    QWidget *panel = makePopupPanel(this, content, QStringLiteral("RefreshPopover"));
    placePopup(panel, this, {.gap = 4, .centred = true});
    popover_ = panel;
    panel->show();
}

RefreshPopoverController::RefreshPopoverController(NotebookDataController &dataController, const QDateTime &now, QWidget *parent)
    : QWidget(parent), dataController_(dataController), title_(new QLabel(this)),
      refreshButton_(new PrimaryActionButton(QStringLiteral("Refresh data now"), this))
{
    setObjectName(QStringLiteral("RefreshPopoverContent"));
    setFixedWidth(260);
    const auto last = dataController_.lastRefreshedAt();
    // Unlike the toolbar label, this has no "Just now" case: an age of 20 s is spelled out in
    // seconds.
    title_->setText(QStringLiteral("Data refreshed:  ") + (last ? abbreviatedRelativeTime(*last, now) : QStringLiteral("never")));
    QFont titleFont = title_->font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    // Nothing refreshes the dashboard on a schedule: only this button, Run all and Publish do, so
    // the sentence must not promise an automatic fetch.
    auto *description = new QLabel(
        QStringLiteral("This dashboard shows the data of its last refresh. It does not fetch new data by itself."), this);
    description->setWordWrap(true);
    QFont descriptionFont = description->font();
    descriptionFont.setPixelSize(12);
    description->setFont(descriptionFont);
    description->setForegroundRole(QPalette::PlaceholderText);
    refreshButton_->setFixedHeight(34);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    layout->addWidget(title_);
    layout->addSpacing(6);
    layout->addWidget(description);
    layout->addSpacing(14);
    layout->addWidget(refreshButton_);
    connect(refreshButton_, &QPushButton::clicked, this, [this] { refreshTapped(); });
    // The signal reports only changes, so a refresh already running when the popover opens must be
    // read here.
    if (dataController_.isRefreshing())
        setRefreshing(true);
    connect(&dataController_, &NotebookDataController::isRefreshingChanged, this, [self = QPointer(this)] {
        // The flag is read when the queued call runs, not when the signal fires, so quick changes
        // settle on the latest state.
        QMetaObject::invokeMethod(
            self,
            [self] {
                if (self)
                    self->setRefreshing(self->dataController_.isRefreshing());
            },
            Qt::QueuedConnection);
    });
}

QString RefreshPopoverController::titleText() const
{
    return title_->text();
}

// Disabling the button also keeps a second rerun from being started while one is under way.
void RefreshPopoverController::setRefreshing(bool refreshing)
{
    refreshButton_->setEnabled(!refreshing);
    refreshButton_->setText(refreshing ? QStringLiteral("Refreshing…") : QStringLiteral("Refresh data now"));
}

void RefreshPopoverController::refreshTapped()
{
    dataController_.rerunAllQueries();
    // Shows the busy state at once, since the controller's flag reaches this widget only through a
    // queued call.
    setRefreshing(true);
}

} // namespace vorn
