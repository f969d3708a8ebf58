#pragma once

#include "Models/NotebookCellType.h"
#include "Views/Notebook/Blocks/ReleaseInsideButton.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace vorn {

class NotebookDataController;

// One button of the add-block bar: symbol and title; acts when a press is released inside it.
class NotebookActionButtonView final : public ReleaseInsideButton {
    Q_OBJECT
public:
    NotebookActionButtonView(NotebookCellType type, std::function<void()> action, QWidget *parent = nullptr);

    NotebookCellType type() const { return type_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void activate() override;

private:
    NotebookCellType type_;
    std::function<void()> action_;
};

// The "add a block" capsule: Query, Text, Chart and Single Value. A button appends a block of
// its kind to the notebook or, with an insertion index, inserts it there (an index past the
// end appends), then tells the owner.
class NotebookActionBarView final : public QWidget {
    Q_OBJECT
public:
    NotebookActionBarView(NotebookDataController &dataController, std::optional<int> insertionIndex = std::nullopt,
                          std::function<void()> onDidInsert = {}, QWidget *parent = nullptr);

    static std::vector<NotebookCellType> visibleTypes();
    const std::optional<int> &insertionIndex() const { return insertionIndex_; }
    const std::vector<NotebookActionButtonView *> &buttons() const { return buttons_; }
    QWidget *chromeView() const { return chromeView_; }
    bool containsInteractiveArea(QPoint globalPoint) const;
    QSize sizeHint() const override;
    void handleCellType(NotebookCellType type);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutChrome();

    QPointer<NotebookDataController> dataController_;
    std::optional<int> insertionIndex_;
    std::function<void()> onDidInsert_;
    QWidget *chromeView_;
    std::vector<NotebookActionButtonView *> buttons_;
    std::vector<QWidget *> dividers_;
};

} // namespace vorn
