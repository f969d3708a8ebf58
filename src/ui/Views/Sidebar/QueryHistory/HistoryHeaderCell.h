#pragma once

#include <QRect>
#include <QString>

class QPainter;

namespace vorn {

// The cell of a day header row: its title in the subheadline style, tertiary, 8 points in
// from the leading edge and the top.
class HistoryHeaderCell {
public:
    static constexpr int height = 28;

    explicit HistoryHeaderCell(QString title) : title_(std::move(title)) {}

    const QString &title() const { return title_; }
    void paint(QPainter &painter, const QRect &rect, bool dark) const;

private:
    QString title_;
};

} // namespace vorn
