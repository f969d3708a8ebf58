#pragma once

#include "Services/QueryHistoryEntryViewModel.h"

#include <QDateTime>
#include <QRect>
#include <QString>

class QPainter;

namespace vorn {

// The cell of one history entry, made once from the entry and not updated afterwards: the
// statement on one line (red when it failed) over how long ago it ran and, when known, how
// long it took. Its tooltip is the whole statement, followed by the error of a failed one.
class HistoryRowCell {
public:
    static constexpr int height = 44;

    explicit HistoryRowCell(const QueryHistoryEntryViewModel &entry, const QDateTime &now = QDateTime::currentDateTimeUtc());

    const QString &title() const { return title_; }
    const QString &subtitle() const { return subtitle_; }
    bool isFailure() const { return isFailure_; }
    const QString &toolTip() const { return toolTip_; }

    void paint(QPainter &painter, const QRect &rect, bool dark) const;

private:
    QString title_;
    QString subtitle_;
    QString toolTip_;
    bool isFailure_;
};

} // namespace vorn
