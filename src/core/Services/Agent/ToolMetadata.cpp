/*
 * Turns an agent tool's name, and in displayInfo its JSON arguments too, into the symbol names and
 * texts shown for the call. Names run through chains of comparisons that end in a default, so an
 * unknown tool still gets an icon, a header and a description. groupKey folds the block tools into
 * "create_block" and "update_block", and icon and groupHeader accept those keys as well as tool
 * names. displayInfo parses the arguments once, reads the fields it needs as optional text and
 * falls back to fixed wording.
 */
#include "Services/Agent/ToolMetadata.h"

#include "Utilities/GraphemeText.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <optional>

namespace vorn::ToolMetadata {

namespace {

// Does not match the group key "create_block" itself, so code that may be handed a key tests for
// that separately, as groupHeader does.
bool isCreateTool(const QString &name)
{
    return name == u"create_chart_block" || name == u"create_text_block" || name == u"create_single_value_block"
        || name == u"create_query_block";
}

bool isUpdateTool(const QString &name)
{
    return name == u"update_chart_block" || name == u"update_text_block" || name == u"update_single_value_block"
        || name == u"update_query_block";
}

// The result is an object whatever comes in, so callers can look up keys without checking its type
// first.
nlohmann::json parseToolArguments(const QString &arguments)
{
    // With exceptions switched off, malformed text gives a discarded value instead of a throw.
    // That value is no object, so it ends up as {} just like valid JSON such as [1] or null.
    nlohmann::json parsed = nlohmann::json::parse(arguments.toStdString(), nullptr, false);
    return parsed.is_object() ? parsed : nlohmann::json::object();
}

// A missing key, a null and a number all count as absent. An empty string counts as present and is
// returned as it is.
std::optional<QString> textArgument(const nlohmann::json &arguments, const char *key)
{
    const auto found = arguments.find(key);
    if (found == arguments.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// Squeezes a query onto one line of at most 60 graphemes: 60 are kept whole, while 61 become the
// first 57 plus three dots, 60 again.
QString queryPreview(const QString &query)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    QString text = query.trimmed();
    if (text.isEmpty())
        return {};
    // Line breaks and tabs match too, so a query written over several lines reads as one.
    text.replace(whitespace, QStringLiteral(" "));
    // Counted after the squeeze, so indentation does not use up the limit, and in graphemes, so
    // the cut does not split a combined character.
    if (UnicodeText::graphemeCount(text) > 60)
        return graphemePrefix(text, 57) + QStringLiteral("...");
    return text;
}

// Gives an unlisted tool a readable name: "fetch_row_count" becomes "Fetch Row Count". Empty
// words, as from a double underscore, are skipped here because they have no first letter, but they
// stay in the join.
QString capitalisedWords(const QString &name)
{
    QStringList words = QString(name).replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(' '));
    for (QString &word : words)
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

} // namespace

QString icon(const QString &name)
{
    if (name == u"list_databases")
        return QStringLiteral("cylinder.split.1x2");
    if (name == u"list_tables")
        return QStringLiteral("tablecells");
    if (name == u"get_table_schema")
        return QStringLiteral("square.stack.3d.up");
    if (name == u"run_query")
        return QStringLiteral("rectangle.and.text.magnifyingglass");
    if (name == u"set_notebook_info")
        return QStringLiteral("text.document");
    if (name == u"list_notebook_blocks")
        return QStringLiteral("list.bullet");
    // "create_block" is the key groupKey returns for the whole create family, so a mixed group
    // shows the chart symbol.
    if (name == u"create_chart_block" || name == u"update_chart_block" || name == u"create_block")
        return QStringLiteral("chart.bar");
    if (name == u"create_single_value_block" || name == u"update_single_value_block")
        return QStringLiteral("numbers.rectangle");
    if (name == u"create_text_block" || name == u"update_text_block")
        return QStringLiteral("text.append");
    if (name == u"create_query_block" || name == u"update_query_block")
        return QStringLiteral("terminal");
    // Reached by the group key only; the single update tools have matched above and share the
    // symbol of their create counterpart.
    if (name == u"update_block")
        return QStringLiteral("pencil");
    if (name == u"arrange_dashboard")
        return QStringLiteral("rectangle.3.group");
    return QStringLiteral("gearshape");
}

QString pillIcon(const QString &name)
{
    return name == u"run_query" ? QStringLiteral("magnifyingglass") : icon(name);
}

// Calls whose keys are equal belong to one group: "create_text_block" and "create_chart_block"
// both give "create_block", while "run_query" stays a group of its own.
QString groupKey(const QString &name)
{
    if (isCreateTool(name))
        return QStringLiteral("create_block");
    if (isUpdateTool(name))
        return QStringLiteral("update_block");
    return name;
}

QString groupHeader(const QString &name)
{
    if (name == u"list_databases")
        return QStringLiteral("Listing databases");
    if (name == u"list_tables")
        return QStringLiteral("Exploring database");
    if (name == u"get_table_schema")
        return QStringLiteral("Reading schema");
    if (name == u"run_query")
        return QStringLiteral("Querying data");
    if (name == u"set_notebook_info")
        return QStringLiteral("Setting up notebook");
    if (name == u"list_notebook_blocks")
        return QStringLiteral("Reading notebook");
    // Takes tool names and group keys alike, so the header is the same whether or not the caller
    // went through groupKey first.
    if (isCreateTool(name) || name == u"create_block")
        return QStringLiteral("Building visualizations");
    if (isUpdateTool(name) || name == u"update_block")
        return QStringLiteral("Updating block");
    if (name == u"arrange_dashboard")
        return QStringLiteral("Arranging dashboard");
    return QStringLiteral("Processing");
}

DisplayInfo displayInfo(const QString &name, const QString &arguments)
{
    const nlohmann::json json = parseToolArguments(arguments);
    // Captures json by reference and is used only inside this function, while json is alive.
    const auto text = [&](const char *key) { return textArgument(json, key); };
    QString description;
    if (name == u"list_databases") {
        description = QStringLiteral("Listing databases");
    } else if (name == u"list_tables") {
        const auto schema = text("schema_name");
        description = schema ? QStringLiteral("Listing tables in ") + *schema : QStringLiteral("Listing all tables");
    } else if (name == u"get_table_schema") {
        const auto table = text("table_name");
        description = table ? QStringLiteral("Reading ") + *table + QStringLiteral(" schema") : QStringLiteral("Reading table schema");
    } else if (name == u"run_query") {
        // A missing query and one of nothing but whitespace both give an empty preview, and so the
        // fixed text.
        const QString preview = queryPreview(text("query").value_or(QString()));
        description = preview.isEmpty() ? QStringLiteral("Running query") : preview;
    } else if (name == u"set_notebook_info") {
        const auto title = text("title");
        description = title ? QStringLiteral("Setting title: ") + *title : QStringLiteral("Setting notebook info");
    } else if (name == u"create_chart_block") {
        description = text("title").value_or(QStringLiteral("Chart"));
    } else if (name == u"create_single_value_block") {
        description = text("title").value_or(QStringLiteral("Single Value"));
    } else if (name == u"create_text_block") {
        description = text("title").value_or(QStringLiteral("Text block"));
    } else if (name == u"create_query_block") {
        description = text("title").value_or(QStringLiteral("Query block"));
    } else if (name == u"list_notebook_blocks") {
        description = QStringLiteral("Listing existing blocks");
    } else if (isUpdateTool(name)) {
        const auto title = text("title");
        // isUpdateTool admits four names, so the last branch stands for "update_query_block". A
        // fifth update tool would need a branch of its own here.
        const QString fallback = name == u"update_chart_block"          ? QStringLiteral("Updating chart")
                                 : name == u"update_single_value_block" ? QStringLiteral("Updating metric")
                                 : name == u"update_text_block"         ? QStringLiteral("Updating text block")
                                                                        : QStringLiteral("Updating query");
        description = title ? QStringLiteral("Updating: ") + *title : fallback;
    } else if (name == u"arrange_dashboard") {
        // Stays 0 unless "blocks" is an array made up of objects alone: [{}, {}] gives 2, [{}, 5]
        // gives 0.
        qsizetype count = 0;
        const auto blocks = json.find("blocks");
        if (blocks != json.end() && blocks->is_array()) {
            bool allObjects = true;
            for (const auto &element : *blocks)
                allObjects = allObjects && element.is_object();
            if (allObjects)
                count = qsizetype(blocks->size());
        }
        description = QStringLiteral("Arranging %1 blocks").arg(count);
    } else {
        description = capitalisedWords(name);
    }
    return {description, icon(name)};
}

} // namespace vorn::ToolMetadata
