#pragma once

#include <QString>

#include <stdexcept>

namespace vorn {

// The error of block driver sessions and of the chart pipeline. what() is the description.
class ChartBlockError : public std::runtime_error {
public:
    enum class Kind {
        notConnected,
        invalidDatabaseType,
        noAxesConfigured,
        // MongoDB answers statements with a notice, not rows: a filtered or aggregated read
        // would chart nothing without saying why.
        mongoDBQueryUnsupported,
    };

    explicit ChartBlockError(Kind kind);

    Kind kind() const noexcept { return kind_; }
    QString errorDescription() const { return description(kind_); }
    static QString description(Kind kind);

private:
    Kind kind_;
};

} // namespace vorn
