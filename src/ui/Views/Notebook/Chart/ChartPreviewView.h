#pragma once

#include "Models/ChartBlockConfig.h"
#include "Models/ChartDataPoint.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace vorn {

class ChartBlockViewModel;

// What the preview draws of a chart block's view model.
struct ChartPreviewState {
    bool isLoadingChart = false;
    std::optional<QString> chartError;
    QList<ChartDataPoint> chartData;
    std::optional<ChartBlockConfig> config;
};

// The chart of one chart block, in exactly one of four states, the first that applies: loading,
// the error, the chart of the configured type (grouped columns without a configuration), or
// the empty plot with its axes' columns. Keeps nothing of its own: given a view model, it
// follows the model's loading flag, error, points and configuration, redrawing once per turn
// of the event loop after they change.
class ChartPreviewView final : public QWidget {
    Q_OBJECT
public:
    enum class Shown { loading, error, chart, empty };

    explicit ChartPreviewView(QWidget *parent = nullptr);
    explicit ChartPreviewView(std::shared_ptr<ChartBlockViewModel> viewModel, QWidget *parent = nullptr);
    ~ChartPreviewView() override;

    void setState(ChartPreviewState state);
    Shown shown() const { return shown_; }
    // The view showing the state: the renderer, the empty state, or the loading or error stack.
    QWidget *content() const { return content_; }

    // The renderer of a chart type over the points (the placeholder for a pivot table).
    static QWidget *chartView(ChartType type, const QList<ChartDataPoint> &data, QWidget *parent = nullptr);

    static inline const QString loadingText = QStringLiteral("Loading chart data...");

private:
    void rebuild(const ChartPreviewState &state);
    void followViewModel();

    std::shared_ptr<ChartBlockViewModel> viewModel_;
    // What is shown, rebuilt in the new colours when the appearance changes.
    ChartPreviewState state_;
    Shown shown_ = Shown::empty;
    QPointer<QWidget> content_;
};

} // namespace vorn
