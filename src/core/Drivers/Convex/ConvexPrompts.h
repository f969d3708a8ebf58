#pragma once

#include "Database/DatabaseIndexInfo.h"
#include "Database/DatabaseSchemaResult.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vorn::ConvexPrompts {

// The texts the AI features get for Convex. The model's answer runs as a JavaScript query, so
// the texts pin it to a read-only `query` export.

// The date as the prompts show it: UTC, ISO 8601, seconds, a trailing Z.
QString dateText(const QDateTime &now);

// One line per field: "- name: type, optional|required[ FK]"; a sentence when there are none.
QString fieldList(const std::optional<DatabaseSchemaResult> &schema);
// One line per index: "- name: columns"; a sentence when there are none.
QString indexList(const QList<DatabaseIndexInfo> &indexes);

// The floating action bar's prompt for one table of a component (none meaning "app").
QString tablePrompt(const QString &table, const std::optional<QString> &component, const QString &fields,
                    const QString &indexes, const QString &date);
// The quick action's prompt over the root component's tables.
QString commandPrompt(const QStringList &tables, const QString &date);

} // namespace vorn::ConvexPrompts
