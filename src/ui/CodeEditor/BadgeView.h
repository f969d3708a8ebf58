#pragma once

#include "CodeEditor/CompletionDisplayInfo.h"

#include <QWidget>

class QPainter;

namespace vorn {

// The small letter badge of an item's kind: a white letter on the kind's tint, 14 x 14 where
// the panel uses it.
class BadgeView : public QWidget {
public:
    explicit BadgeView(QWidget *parent = nullptr);

    void apply(CompletionDisplayInfo::Kind kind);
    std::optional<CompletionDisplayInfo::Kind> kind() const { return kind_; }
    QString letter() const { return kind_ ? CompletionDisplayInfo::badgeLetter(*kind_) : QString(); }

    // Draws a badge into `rect`; the list rows draw theirs without a widget.
    static void paint(QPainter &painter, const QRectF &rect, CompletionDisplayInfo::Kind kind, bool dark);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<CompletionDisplayInfo::Kind> kind_;
};

} // namespace vorn
