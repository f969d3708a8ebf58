#include "Database/SQLFormatter.h"

namespace vorn {

namespace {

QString booleanText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

SQLFormatter::SQLFormatter()
    : SQLFormatter(JavaScriptContext::resourceText(QStringLiteral(":/sql-formatter.min")))
{
}

SQLFormatter::SQLFormatter(const std::optional<QString> &script)
{
    setupJavaScriptEnvironment(script);
}

SQLFormatter &SQLFormatter::shared()
{
    // Never destroyed: the engine's own teardown at exit is not ordered with ours.
    static SQLFormatter *const instance = new SQLFormatter;
    return *instance;
}

QString SQLFormatter::format(const QString &sql, SQLDialect dialect, const SQLFormatOptions &options)
{
    return shared().formatSQL(sql, dialect, options);
}

void SQLFormatter::setupJavaScriptEnvironment(const std::optional<QString> &script)
{
    // A script that is missing or throws leaves `sqlFormatter` undefined; formatSQL then meets
    // a script error and gives its input back.
    if (script)
        jsContext_.evaluate(*script);
}

QString SQLFormatter::formatSQL(const QString &sql, SQLDialect dialect, const SQLFormatOptions &options)
{
    // The texts spliced into the wrapper are our own fixed names, never quotes; the input
    // itself only travels through the global variable.
    const QString wrapper =
        QStringLiteral("(function() { try { return sqlFormatter.format(__inputSQL, {"
                       "language: '%1', tabWidth: %2, useTabs: %3, keywordCase: '%4', "
                       "dataTypeCase: '%5', functionCase: '%6', linesBetweenQueries: %7"
                       "}); } catch (e) { return null; } })()")
            .arg(rawValue(dialect), QString::number(options.tabWidth), booleanText(options.useTabs),
                 rawValue(options.keywordCase), rawValue(options.dataTypeCase),
                 rawValue(options.functionCase), QString::number(options.linesBetweenQueries));

    const std::lock_guard lock(mutex_);
    if (!jsContext_.setGlobal("__inputSQL", sql))
        return sql;
    return jsContext_.evaluate(wrapper).value_or(sql);
}

} // namespace vorn
