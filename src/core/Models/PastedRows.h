#pragma once

#include "Database/DatabaseSchemaResult.h"
#include "Database/QueryResult.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace vorn {

// Rows taken from the pasteboard for a table: JSON (an array of objects or one object) or
// tab-separated text, matched to the schema's columns. Pure functions.
struct PastedRows {
    // None when the text is not JSON of an accepted shape; an empty JSON array gives no rows.
    static std::optional<QList<RawQueryRow>> parseJSONClipboard(const QString &text, const DatabaseSchemaResult &schema);
    // One row per non-empty line; cells go to the schema's columns by position.
    static QList<RawQueryRow> parseTSVClipboard(const QString &text, const DatabaseSchemaResult &schema);
    // JSON when that gives rows, else tab-separated.
    static QList<RawQueryRow> parseClipboardContent(const QString &text, const DatabaseSchemaResult &schema);
    // The row tracker's initial data: each present value as its plain value; nulls left out.
    static QVariantMap makeTrackerRow(const RawQueryRow &row);
};

} // namespace vorn
