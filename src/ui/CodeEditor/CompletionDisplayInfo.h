#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace vorn {

// What the completion panel draws for one item itself: its label, an optional detail (right in
// the row, wrapped under the label in the documentation pane) and its kind's letter badge.
struct CompletionDisplayInfo {
    enum class Kind { keyword, function, table, column, info };

    QString label;
    std::optional<QString> detail;
    Kind kind = Kind::keyword;

    bool hasDetail() const { return detail && !detail->isEmpty(); }

    static QString badgeLetter(Kind kind);
    // The badge's fill; the column and info tints are label colours of the appearance.
    static QColor badgeTint(Kind kind, bool dark);

    friend bool operator==(const CompletionDisplayInfo &, const CompletionDisplayInfo &) = default;
};

} // namespace vorn
