#pragma once

#include "CodeEditor/CompletionDisplayInfo.h"
#include "CodeEditor/LanguageService.h"

#include <QFont>
#include <QStyledItemDelegate>

namespace vorn {

class CompletionPanel;

// Draws the completion list's rows. A row with display info is drawn here: its badge, the
// label (shortened in the middle) and the right-aligned detail, which never gives way. A row
// without one shows the item's own row widget, placed over it by the panel. Either way the
// selected row gets a rounded band behind it.
class CompletionCellView : public QStyledItemDelegate {
public:
    static constexpr double rowHeight = 26;

    explicit CompletionCellView(const CompletionPanel *panel);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    struct NativeLayout {
        QRectF badge;
        QRectF label;
        QRectF detail; // empty when the detail is hidden
        QString shownLabel;
        bool detailShown = false;
    };
    static NativeLayout nativeLayout(const CompletionDisplayInfo &info, const QRectF &cell);
    // The band behind a selected row: 6 points in from both sides.
    static QRectF selectionRect(const QRectF &cell) { return cell.adjusted(6, 0, -6, 0); }
    static QColor selectionColour(bool dark);
    // The width a row needs to show everything.
    static double fittingWidth(const CompletionItem &item, const std::optional<CompletionDisplayInfo> &info);
    static QFont labelFont();
    static QFont detailFont();

private:
    const CompletionPanel *panel_;
};

} // namespace vorn
