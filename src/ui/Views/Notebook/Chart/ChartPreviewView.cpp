/*
 * Shows a chart block's state through a single content widget that is replaced, not updated, on
 * each change. Direct calls to setState, changes of the view model and changes of the appearance
 * lead to rebuild, which stores the state, deletes the old content and builds the new one. The
 * stored state is what allows a rebuild when only the colours have changed. The helpers at the top
 * build the loading and error stacks, and chartView picks the renderer for a chart type.
 */
#include "Views/Notebook/Chart/ChartPreviewView.h"

#include "Platform/NotificationCenter.h"
#include "Shared/ObservationLoop.h"
#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"
#include "Utilities/NotificationNames.h"
#include "Views/Documents/TabContent/SQLEditor/ProgressSpinner.h"
#include "Views/Notebook/Chart/AreaChartView.h"
#include "Views/Notebook/Chart/BarChartView.h"
#include "Views/Notebook/Chart/ChartBlockViewModel.h"
#include "Views/Notebook/Chart/ChartEmptyStateView.h"
#include "Views/Notebook/Chart/HistogramChartView.h"
#include "Views/Notebook/Chart/HorizontalBarChartView.h"
#include "Views/Notebook/Chart/LineChartView.h"
#include "Views/Notebook/Chart/PieChartView.h"
#include "Views/Notebook/Chart/PivotTablePlaceholderView.h"
#include "Views/Notebook/Chart/ScatterChartView.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vorn {

namespace {

// The framework's default margin around the error and the chart.
constexpr int defaultPadding = 16;

QLabel *captionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(TextStyles::font(TextStyle::caption));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // Keeps error messages literal: text that looks like markup is shown as it is instead of being
    // rendered.
    label->setTextFormat(Qt::PlainText);
    Palette::setWidgetColor(label, {QPalette::WindowText}, NamedColor::secondaryLabel);
    return label;
}

// The tint is fixed at construction, so a new appearance reaches the symbol only because the
// preview rebuilds its content.
class SymbolView final : public QWidget {
public:
    SymbolView(Symbol symbol, QColor tint, int side, QWidget *parent) : QWidget(parent), symbol_(symbol), tint_(tint)
    {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        symbol_.draw(painter, rect(), tint_);
    }

private:
    Symbol symbol_;
    QColor tint_;
};

// Takes over both widgets, which may arrive without a parent, and returns a stack owned by
// `parent`. Equal stretches above and below keep the pair in the vertical middle.
QWidget *centredStack(QWidget *top, QWidget *bottom, int margin, QWidget *parent)
{
    auto *stack = new QWidget(parent);
    auto *layout = new QVBoxLayout(stack);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(8);
    layout->addStretch();
    top->setParent(stack);
    bottom->setParent(stack);
    layout->addWidget(top, 0, Qt::AlignHCenter);
    // The caption spans the width (it centres its own lines), so that it wraps only as the
    // width needs and takes the height of its lines.
    layout->addWidget(bottom);
    layout->addStretch();
    return stack;
}

} // namespace

ChartPreviewView::ChartPreviewView(QWidget *parent) : QWidget(parent)
{
    // The layout must exist before the first rebuild, which adds its content to it.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild({});
    // The handler passes a copy because rebuild assigns state_ before it reads its argument, so
    // the two are kept apart.
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [this](const NotificationCenter::Notification &) { rebuild(ChartPreviewState(state_)); });
}

ChartPreviewView::ChartPreviewView(std::shared_ptr<ChartBlockViewModel> viewModel, QWidget *parent)
    : ChartPreviewView(parent)
{
    viewModel_ = std::move(viewModel);
    // The delegated constructor has already shown the empty state, and without a model the view
    // stays there until setState is called.
    if (!viewModel_)
        return;
    auto *loop = new ObservationLoop(this, [this] { followViewModel(); });
    loop->track(viewModel_.get(), &ChartBlockViewModel::isLoadingChartChanged)
        .track(viewModel_.get(), &ChartBlockViewModel::chartErrorChanged)
        .track(viewModel_.get(), &ChartBlockViewModel::connectionErrorChanged)
        .track(viewModel_.get(), &ChartBlockViewModel::chartDataChanged)
        .track(viewModel_.get(), &ChartBlockViewModel::configChanged);
    // Shows the model's present state at once, without waiting for a first change signal.
    followViewModel();
}

ChartPreviewView::~ChartPreviewView() = default;

// Needs a non-null viewModel_, which the constructor checks before it sets up the loop. The state
// is read afresh as a whole, so it does not matter which signal led here.
void ChartPreviewView::followViewModel()
{
    rebuild({.isLoadingChart = viewModel_->isLoadingChart(),
             // A failed source choice is the block's to tell, as a failed read is.
             .chartError = viewModel_->chartError() ? viewModel_->chartError() : viewModel_->connectionError(),
             .chartData = viewModel_->chartData(),
             .config = viewModel_->config()});
}

// On a view that follows a model, a state set here lasts only until the model's next change, which
// rebuilds from the model.
void ChartPreviewView::setState(ChartPreviewState state)
{
    rebuild(state);
}

// Creates a new widget on each call; without a parent, the caller owns it.
QWidget *ChartPreviewView::chartView(ChartType type, const QList<ChartDataPoint> &data, QWidget *parent)
{
    switch (type) {
    case ChartType::groupedColumn:
    case ChartType::stackedColumn:
    case ChartType::hundredPercentStackedColumn: return new BarChartView(data, type, parent);
    case ChartType::groupedBar:
    case ChartType::stackedBar:
    case ChartType::hundredPercentStackedBar: return new HorizontalBarChartView(data, type, parent);
    case ChartType::line: return new LineChartView(data, type, parent);
    case ChartType::stackedArea:
    case ChartType::hundredPercentStackedArea: return new AreaChartView(data, type, parent);
    case ChartType::histogram: return new HistogramChartView(data, type, parent);
    case ChartType::scatter: return new ScatterChartView(data, type, parent);
    case ChartType::pie: return new PieChartView(data, type, parent);
    case ChartType::pivotTable: return new PivotTablePlaceholderView(parent);
    }
    // Reached only by a value outside the enumerators, as each case above returns.
    return new PivotTablePlaceholderView(parent);
}

void ChartPreviewView::rebuild(const ChartPreviewState &state)
{
    state_ = state;
    // Deleting at once also takes the old widget out of the layout, so old and new content never
    // share the space. For the same reason, rebuild must not run from inside an event handler of
    // the content itself.
    if (content_)
        delete content_;
    QWidget *content = nullptr;
    // The order of the branches sets the priority: loading hides an error or points that are still
    // present, and an error hides points.
    if (state.isLoadingChart) {
        shown_ = Shown::loading;
        content = centredStack(new ProgressSpinner(20), captionLabel(loadingText, nullptr), 0, this);
    } else if (state.chartError) {
        shown_ = Shown::error;
        // Scales the symbol with the text style and drops the fraction: a point size of 17 would
        // give 20.4, hence 20.
        const int side = int(TextStyles::pointSize(TextStyle::title2) * 1.2);
        content = centredStack(new SymbolView(Symbol("exclamationmark.triangle"), Palette::shared().color(NamedColor::systemOrange), side, nullptr),
                               captionLabel(*state.chartError, nullptr), defaultPadding, this);
    } else if (!state.chartData.isEmpty()) {
        shown_ = Shown::chart;
        // The wrapper carries the margin, so content() returns it, with the renderer as its child.
        auto *padded = new QWidget(this);
        auto *layout = new QVBoxLayout(padded);
        layout->setContentsMargins(defaultPadding, defaultPadding, defaultPadding, defaultPadding);
        layout->addWidget(chartView(state.config ? state.config->chartType : ChartType::groupedColumn, state.chartData, padded));
        content = padded;
    } else {
        shown_ = Shown::empty;
        // Without a configuration, both axis columns are passed as absent.
        content = new ChartEmptyStateView(state.config ? state.config->xAxisColumn() : std::nullopt,
                                          state.config ? state.config->yAxisColumn() : std::nullopt, 52, 28, this);
    }
    content_ = content;
    layout()->addWidget(content);
}

} // namespace vorn
