#pragma once

#include "Database/QueryResult.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

namespace vorn {

// A query block's last result, kept as JSON in the block's cachedResultJSON: its columns and
// at most its first 500 rows, every cell as text. A null cell stays null (JSON null), so it
// comes back as the null value and never as the text "NULL"; a cell without a value has no
// member at all.
struct CachedQueryData {
    struct Column {
        QString name;
        QString dataType;
        std::optional<QString> format;
        qint64 index = 0;
        friend bool operator==(const Column &, const Column &) = default;
    };
    // Column name to the cell's text; a present entry with no text is a null cell. Two columns of
    // one name keep a cell each, at their places.
    using Row = QueryRowMap<std::optional<QString>>;

    static constexpr qsizetype maximumRows = 500;

    QList<Column> columns;
    QList<Row> rows;

    // The result's columns as they are and its first 500 rows, each cell as its stringValue or
    // else its description; totalCount and rawRows are not kept.
    static CachedQueryData from(const QueryResult &result);
    // Every cell a string (or the null value) with its column's dataType and format ("text" and
    // none for a name that is no column), and a cell without a value for each column the row has
    // no member for; raw rows leave both out; totalCount is the number of rows.
    QueryResult toQueryResult() const;

    // {"columns":[{"name","dataType","format"?,"index"}],"rows":[{name:text|null}]}; a repeated
    // column name gives a member for each of its columns, in column order.
    std::optional<QString> jsonText() const;
    // None for text that is not this record, with every member but "format" of its type.
    static std::optional<CachedQueryData> fromJSONText(QStringView text);

    friend bool operator==(const CachedQueryData &, const CachedQueryData &) = default;
};

} // namespace vorn
