#pragma once

#include "Models/QuerySource.h"
#include "Models/QueryType.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vorn {

// One history entry as the history list shows it, with its statement deciphered.
struct QueryHistoryEntryViewModel {
    QString id;
    QString query;
    QueryType queryType = QueryType::raw;
    QuerySource querySource = QuerySource::sqlEditor;
    std::optional<QString> databaseName;
    std::optional<QString> schemaName;
    std::optional<QString> tableName;
    QDateTime executedAt;
    std::optional<QString> formattedDuration;
    std::optional<qint64> rowsAffected;
    bool wasSuccessful = true;
    std::optional<QString> errorMessage;
    bool wasSanitized = false;

    // The statement on one line: trimmed, line feeds as spaces, doubled spaces halved once,
    // cut to 100 characters followed by "..." when longer.
    QString queryPreview() const;
    // How long ago it ran, with abbreviated units ("5 min. ago").
    QString formattedDate(const QDateTime &now = QDateTime::currentDateTimeUtc()) const;
};

} // namespace vorn
