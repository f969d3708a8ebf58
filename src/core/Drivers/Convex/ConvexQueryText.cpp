/*
 * Classifies query text and turns bridge errors into readable messages. Both text checks trim
 * first and treat absent or blank text as no query. The check for runnable text looks for a JSON
 * "table" key and leaves everything else to the JavaScript check.
 */
#include "Drivers/Convex/ConvexQueryText.h"

#include <nlohmann/json.hpp>

namespace vorn {

namespace {
// Parses without exceptions: text that is not JSON, or is JSON but no object, gives a null value,
// for which hasKey answers false.
nlohmann::json parsedObject(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    auto parsed = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    return parsed.is_object() ? parsed : nlohmann::json();
}

bool hasKey(const nlohmann::json &object, const char *key) { return object.is_object() && object.contains(key); }

bool readsAsJavaScript(const QString &trimmed)
{
    for (const char *marker : {"export default query", "ctx.db.query(", "ctx.db.get(", "import { query }"})
        if (trimmed.contains(QLatin1String(marker)))
            return true;
    return false;
}
} // namespace

QString extractConvexErrorMessage(const DeployLink::ClientError &error)
{
    if (error.kind() == DeployLink::ClientError::Kind::ConvexError) {
        const std::string &data = error.data();
        // Only a JSON string is unwrapped: "\"No access\"" shows as No access, while {"code":1} is
        // shown as its JSON text.
        const auto parsed = nlohmann::json::parse(data, nullptr, false);
        if (parsed.is_string())
            return QString::fromStdString(parsed.get<std::string>());
        return QString::fromStdString(data);
    }
    QString message = QString::fromStdString(error.msg());
    // For "Server Error\nUncaught Error: Bad id" this leaves "Bad id". A message of one line keeps
    // that line, and lines after the second stay.
    if (const qsizetype lineBreak = message.indexOf(u'\n'); lineBreak >= 0)
        message = message.mid(lineBreak + 1).trimmed();
    static const QString uncaught = QStringLiteral("Uncaught Error: ");
    if (message.startsWith(uncaught))
        message.remove(0, uncaught.size());
    return message;
}

bool isJavaScriptQuery(const std::optional<QString> &text)
{
    if (!text)
        return false;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return false;
    const auto object = parsedObject(trimmed);
    // Tested before the markers, since a filter's string values may themselves contain text such
    // as "ctx.db.get(".
    if (hasKey(object, "clauses") || hasKey(object, "table"))
        return false;
    return readsAsJavaScript(trimmed);
}

bool isExecutableRawQuery(const std::optional<QString> &text)
{
    if (!text)
        return false;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return false;
    // Must come before the JavaScript check, which refuses any object with a "table" key.
    if (hasKey(parsedObject(trimmed), "table"))
        return true;
    return isJavaScriptQuery(trimmed);
}

} // namespace vorn
