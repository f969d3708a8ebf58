#pragma once

#include "CodeEditor/BadgeView.h"
#include "CodeEditor/CompletionDisplayInfo.h"

#include <QFont>
#include <QWidget>

namespace vorn {

// The documentation pane's drawing of an item with display info: its badge and label on top
// (the label shortened in the middle), the detail wrapped below, hidden when there is none.
class CompletionDocumentationView : public QWidget {
public:
    explicit CompletionDocumentationView(QWidget *parent = nullptr);

    void apply(const CompletionDisplayInfo &info);
    const CompletionDisplayInfo &info() const { return info_; }
    bool isDetailShown() const { return info_.hasDetail(); }

    // The height that shows `info` whole at `width`: the top row, the wrapped detail and the
    // margins; 30 without a detail.
    static double requiredHeight(const CompletionDisplayInfo &info, double width);

    static QFont labelFont();
    static QFont detailFont();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BadgeView *badge_;
    CompletionDisplayInfo info_;
};

} // namespace vorn
