#pragma once

#include "Database/QueryResult.h"

#include <QList>
#include <QString>

namespace vorn {

// The result area of a query tab: the last run's results (one per statement), its error text,
// nothing run yet, or a run in flight. Two loaded states are equal when their results have the
// same count and, position by position, the same totalCount.
class SQLEditorViewState {
public:
    enum class Kind { loaded, error, idle, loading };

    static SQLEditorViewState loaded(QList<QueryResult> results) { return {Kind::loaded, std::move(results), {}}; }
    static SQLEditorViewState error(QString message) { return {Kind::error, {}, std::move(message)}; }
    static SQLEditorViewState idle() { return {Kind::idle, {}, {}}; }
    static SQLEditorViewState loading() { return {Kind::loading, {}, {}}; }

    Kind kind() const { return kind_; }
    const QList<QueryResult> &results() const { return results_; }
    const QString &message() const { return message_; }

    friend bool operator==(const SQLEditorViewState &a, const SQLEditorViewState &b)
    {
        if (a.kind_ != b.kind_)
            return false;
        if (a.kind_ == Kind::error)
            return a.message_ == b.message_;
        if (a.kind_ == Kind::loaded) {
            if (a.results_.size() != b.results_.size())
                return false;
            for (qsizetype i = 0; i < a.results_.size(); ++i)
                if (a.results_[i].totalCount != b.results_[i].totalCount)
                    return false;
        }
        return true;
    }

private:
    SQLEditorViewState(Kind kind, QList<QueryResult> results, QString message)
        : kind_(kind), results_(std::move(results)), message_(std::move(message))
    {
    }
    Kind kind_;
    QList<QueryResult> results_;
    QString message_;
};

} // namespace vorn
