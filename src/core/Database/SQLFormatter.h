#pragma once

#include "Database/JavaScriptContext.h"
#include "Database/SQLDialect.h"
#include "Database/SQLFormatOptions.h"

#include <QString>

#include <mutex>
#include <optional>

namespace vorn {

// Pretty-prints SQL with the embedded sql-formatter script ("sql-formatter.min"), in a
// JavaScript context of its own. Best effort: whenever anything fails the caller gets its own
// text back. Calls are serialised, since each one writes the context's input variable.
class SQLFormatter {
public:
    // Loads the embedded script.
    SQLFormatter();
    // Loads `script` in place of the embedded one; nothing stands for a missing resource.
    explicit SQLFormatter(const std::optional<QString> &script);
    SQLFormatter(const SQLFormatter &) = delete;
    SQLFormatter &operator=(const SQLFormatter &) = delete;

    // The process-wide instance, made (and its script evaluated) on first use.
    static SQLFormatter &shared();

    // Formats through the shared instance.
    static QString format(const QString &sql, SQLDialect dialect, const SQLFormatOptions &options = {});

    QString formatSQL(const QString &sql, SQLDialect dialect, const SQLFormatOptions &options = {});

private:
    void setupJavaScriptEnvironment(const std::optional<QString> &script);

    std::mutex mutex_;
    JavaScriptContext jsContext_;
};

} // namespace vorn
