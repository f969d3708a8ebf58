/*
 * Holds one of three states, loading, error or loaded, together with the data that belongs to it.
 * The constructor from a kind is private, so states start from the factories, and each factory
 * fills only the members its kind uses. A reader looks at kind() first and then at message(), or
 * at result() and schema().
 */
#pragma once

#include "Database/DatabaseSchemaResult.h"
#include "Database/QueryResult.h"

#include <QString>

#include <optional>
#include <utility>

namespace vorn {

// What a table tab shows. Equality compares row counts and schema widths, never rows, so storing
// an equivalent state costs its observers no redraw.
class TableListViewState {
public:
    enum class Kind { error, loaded, loading };

    static TableListViewState loading() { return TableListViewState(Kind::loading); }
    static TableListViewState error(QString message)
    {
        TableListViewState state(Kind::error);
        state.message_ = std::move(message);
        return state;
    }
    static TableListViewState loaded(QueryResult result, std::optional<DatabaseSchemaResult> schema)
    {
        TableListViewState state(Kind::loaded);
        state.result_ = std::move(result);
        state.schema_ = std::move(schema);
        return state;
    }

    Kind kind() const { return kind_; }
    const QString &message() const { return message_; }
    const QueryResult &result() const { return result_; }
    const std::optional<DatabaseSchemaResult> &schema() const { return schema_; }

    friend bool operator==(const TableListViewState &a, const TableListViewState &b)
    {
        if (a.kind_ != b.kind_)
            return false;
        switch (a.kind_) {
        case Kind::loading:
            return true;
        case Kind::error:
            return a.message_ == b.message_;
        case Kind::loaded:
            // Two loaded states with a totalCount of 500 and 8 columns each are equal even if
            // their rows differ. With a schema on one side only they are unequal.
            if (a.result_.totalCount != b.result_.totalCount || a.schema_.has_value() != b.schema_.has_value())
                return false;
            // With no schema on either side, equal row counts are enough.
            return !a.schema_ || a.schema_->columns.size() == b.schema_->columns.size();
        }
        return false;
    }

private:
    explicit TableListViewState(Kind kind) : kind_(kind) {}

    Kind kind_;
    QString message_;
    QueryResult result_;
    std::optional<DatabaseSchemaResult> schema_;
};

} // namespace vorn
