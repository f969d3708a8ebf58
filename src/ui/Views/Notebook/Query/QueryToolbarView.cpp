/*
 * Builds a row with a collapse toggle and a run button, both made from one clickable widget, and
 * redraws it from the view model's state. Signals from the view model go through scheduleRefresh,
 * which gathers them into one call of refresh; the constructor and the appearance notification
 * call refresh directly. refresh sets texts, visibility and enabled state and then calls
 * applyToggleColours, which hovering also calls alone. Clicks and keys reach the owner only
 * through the two closures.
 */
#include "Views/Notebook/Query/QueryToolbarView.h"

#include "Platform/NotificationCenter.h"
#include "Shared/Keymap.h"
#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"
#include "Views/Documents/TabContent/SQLEditor/KeyCapLabel.h"
#include "Views/Documents/TabContent/SQLEditor/ProgressSpinner.h"
#include "Utilities/NotificationNames.h"
#include "Views/Notebook/Query/QueryBlockViewModel.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QTransform>

namespace vorn {

namespace {

// A borderless control that calls its action on a left click released inside it, and paints
// its own rounded fill.
class ClickableRow final : public QWidget {
public:
    ClickableRow(std::function<void()> action, QWidget *parent) : QWidget(parent), action_(std::move(action))
    {
        setCursor(Qt::ArrowCursor);
        // The row can be reached with Tab, but a click does not take the focus away from where the
        // user was typing.
        setFocusPolicy(Qt::TabFocus);
    }
    // Asked at every paint, so a change of state or palette needs only update(). When it is empty
    // or gives a fully transparent colour, nothing is drawn.
    std::function<QColor()> fill;
    double radius = 4;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!fill)
            return;
        const QColor colour = fill();
        if (colour.alpha() == 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
    // QWidget's own handler would ignore the press and let it travel on to the parent widgets.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void keyPressEvent(QKeyEvent *event) override
    {
        // The numeric pad's Enter carries KeypadModifier, so that one is masked out. With another
        // modifier, such as Ctrl+Return, the key goes to QWidget and can travel on to the parents.
        const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            if (isEnabled() && action_)
                action_();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Moving off the row before letting go cancels the click.
        if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->position().toPoint()) && action_)
            action_();
    }

private:
    std::function<void()> action_;
};

} // namespace

QueryToolbarView::QueryToolbarView(QueryBlockViewModel *viewModel, std::function<void()> onRun, bool isCollapsed,
                                   std::function<void()> onToggleCollapse, QWidget *parent)
    : QWidget(parent), viewModel_(viewModel), onRun_(std::move(onRun)), onToggleCollapse_(std::move(onToggleCollapse)),
      isCollapsed_(isCollapsed)
{
    auto *row = new QHBoxLayout(this);
    // isCollapsed_ is fixed for the toolbar's life, so this margin is set once.
    row->setContentsMargins(10, 6, 10, isCollapsed_ ? 8 : 6);
    row->setSpacing(6);

    auto *toggle = new ClickableRow([this] { if (onToggleCollapse_) onToggleCollapse_(); }, this);
    toggle->fill = [this] {
        return isCollapseHovered_ ? Palette::withOpacity(Palette::shared().color(NamedColor::separator), 0.3)
                                  : QColor(Qt::transparent);
    };
    toggle_ = toggle;
    auto *toggleRow = new QHBoxLayout(toggle_);
    toggleRow->setContentsMargins(4, 2, 4, 2);
    toggleRow->setSpacing(6);
    chevron_ = new QLabel(toggle_);
    chevron_->setFixedSize(10, 10);
    summary_ = new QLabel(toggle_);
    summary_->setFont(TextStyles::font(TextStyle::callout));
    summary_->setTextFormat(Qt::PlainText);
    summary_->setMinimumWidth(0);
    // The text's own width is ignored, so a long error message cannot force the toolbar wider; the
    // label takes what the layout leaves it.
    summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    toggleRow->addWidget(chevron_);
    toggleRow->addWidget(summary_, 1);
    // Hover is followed through eventFilter because the toggle's class knows nothing of the
    // toolbar's colours.
    toggle_->installEventFilter(this);
    row->addWidget(toggle_, 1, Qt::AlignBottom);
    row->addStretch(0);

    // The condition is checked again at the click because the button's enabled state is refreshed
    // later than the view model changes.
    auto *run = new ClickableRow([this] { if (isRunEnabled() && onRun_) onRun_(); }, this);
    run->radius = 8;
    run->fill = [run] {
        QColor colour = Color::primaryButton();
        if (!run->isEnabled())
            colour = Palette::withOpacity(colour, 0.5);
        return colour;
    };
    run_ = run;
    auto *runRow = new QHBoxLayout(run_);
    runRow->setContentsMargins(12, 5, 12, 5);
    runRow->setSpacing(4);
    spinner_ = new ProgressSpinner(10, run_);
    runLabel_ = new QLabel(run_);
    runLabel_->setFont(TextStyles::font(TextStyle::body));
    keyHint_ = new QLabel(KeyCapLabel::text(KeyCommand::runQuery), run_);
    keyHint_->setFont(TextStyles::systemFont(11));
    runRow->addWidget(spinner_);
    runRow->addWidget(runLabel_);
    runRow->addWidget(keyHint_);
    run_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(run_, 0, Qt::AlignBottom);

    if (viewModel_) {
        // The list compiles only while these signals share one signature. They cover the state
        // that refresh reads, so a new input to the summary or the button needs its signal here.
        for (auto signal : {&QueryBlockViewModel::isConnectingChanged, &QueryBlockViewModel::connectionErrorChanged,
                            &QueryBlockViewModel::executionTimeChanged, &QueryBlockViewModel::queryResultChanged,
                            &QueryBlockViewModel::isExecutingQueryChanged, &QueryBlockViewModel::queryErrorChanged,
                            &QueryBlockViewModel::configChanged})
            connect(viewModel_, signal, this, &QueryToolbarView::scheduleRefresh);
    }
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [this](const auto &) { refresh(); });
    // The run label and the summary have no text until this first call, and it must come after all
    // the child widgets exist.
    refresh();
}

// The cases are tried in order: connecting, then a connection error, then the timing. A missing,
// zero or negative time gives an empty summary even when a row count is present.
QString QueryToolbarView::executionSummary(bool isConnecting, const std::optional<QString> &connectionError,
                                           std::optional<double> executionTime, std::optional<qsizetype> rowCount,
                                           const QLocale &locale)
{
    if (isConnecting)
        return QStringLiteral("Connecting...");
    if (connectionError)
        return *connectionError;
    if (executionTime && *executionTime > 0) {
        // The time is in seconds: 0.0426 with one row gives "1 row returned in 43ms", and without
        // a row count "Executed in 43ms".
        const QString milliseconds = locale.toString(*executionTime * 1000.0, 'f', 0);
        if (rowCount)
            return locale.toString(qlonglong(*rowCount))
                   + (*rowCount == 1 ? QStringLiteral(" row returned in ") : QStringLiteral(" rows returned in ")) + milliseconds +
                   QStringLiteral("ms");
        return QStringLiteral("Executed in ") + milliseconds + QStringLiteral("ms");
    }
    return {};
}

QString QueryToolbarView::executionSummary() const
{
    if (!viewModel_)
        return {};
    // The run's error comes first, because an earlier time and result in the view model would
    // otherwise read as a success.
    if (const auto error = runError())
        return *error;
    const auto &result = viewModel_->queryResult();
    // The row count is passed only when there is a result; a result with no rows still counts and
    // reads "0 rows returned in".
    return executionSummary(viewModel_->isConnecting(), viewModel_->connectionError(), viewModel_->executionTime(),
                            result ? std::optional<qsizetype>(result->rows.size()) : std::nullopt, QLocale());
}

std::optional<QString> QueryToolbarView::runError() const
{
    // A run that was refused or failed ends in what happened, never in a success line.
    if (!viewModel_ || viewModel_->isConnecting() || viewModel_->connectionError() || viewModel_->isExecutingQuery())
        return std::nullopt;
    return viewModel_->queryError();
}

bool QueryToolbarView::isRunEnabled() const
{
    // viewModel_ is a QPointer and turns null when the view model is destroyed, which disables the
    // button.
    if (!viewModel_ || viewModel_->isExecutingQuery())
        return false;
    const auto config = viewModel_->config();
    // A query of nothing but whitespace counts as empty, and so does a block whose configuration
    // is absent.
    return config && !config->queryText.trimmed().isEmpty();
}

QString QueryToolbarView::runText() const
{
    return runLabel_->text();
}

void QueryToolbarView::scheduleRefresh()
{
    // Several signals in one turn of the event loop, such as a time, a result and the end of a
    // run, lead to a single refresh that sees their final state.
    if (refreshPending_)
        return;
    refreshPending_ = true;
    // Passing this as context drops the call if the toolbar is destroyed first. The flag is
    // cleared before refresh, so a signal raised during it can schedule another.
    QTimer::singleShot(0, this, [this] {
        refreshPending_ = false;
        refresh();
    });
}

void QueryToolbarView::refresh()
{
    summary_->setText(executionSummary());
    const bool executing = viewModel_ && viewModel_->isExecutingQuery();
    // The spinner and the key hint take turns: one is shown exactly when the other is hidden.
    spinner_->setVisible(executing);
    keyHint_->setVisible(!executing);
    runLabel_->setText(executing ? tr("Running") : tr("Run"));
    run_->setEnabled(isRunEnabled());
    const bool dark = Palette::shared().isDarkMode();
    const QColor onButton = Palette::color(NamedColor::textBackground, dark);
    for (QLabel *label : {runLabel_, keyHint_}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, onButton);
        label->setPalette(palette);
    }
    spinner_->setColor(onButton);
    applyToggleColours();
    // The pill's fill is worked out in paintEvent from the enabled state and the palette, so it
    // has to be repainted by hand.
    run_->update();
}

void QueryToolbarView::applyToggleColours()
{
    const QColor colour = Palette::shared().color(isCollapseHovered_ ? NamedColor::label : NamedColor::secondaryLabel);
    QPalette palette = summary_->palette();
    // A run error turns only the text red and overrides the hover colour; the chevron keeps
    // following the hover. A connection error is not a run error and keeps the ordinary colour.
    const QColor text = runError() ? Palette::shared().color(NamedColor::systemRed) : colour;
    palette.setColor(QPalette::WindowText, text);
    summary_->setPalette(palette);
    // The chevron points right while collapsed and down while expanded.
    QPixmap pixmap = Symbol("chevron.right").pixmap(QSize(9, 9), colour, devicePixelRatioF());
    // Qt's y axis points down, so a positive angle turns clockwise and right becomes down.
    if (!isCollapsed_)
        pixmap = pixmap.transformed(QTransform().rotate(90), Qt::SmoothTransformation);
    chevron_->setPixmap(pixmap);
    toggle_->update();
}

bool QueryToolbarView::eventFilter(QObject *watched, QEvent *event)
{
    // The events are only observed; the toggle still receives them.
    if (watched == toggle_ && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        isCollapseHovered_ = event->type() == QEvent::Enter;
        applyToggleColours();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vorn
