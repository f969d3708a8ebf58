// The agent's block tools: they check the model's arguments and queue block changes, never
// touching the notebook themselves.

#include "Services/Agent/AgentToolArguments.h"
#include "Services/Agent/NotebookAgentEngine.h"

#include "Models/Connection.h"
#include "Models/NotebookBlock.h"
#include "Services/ErrorDescription.h"
#include "Utilities/GraphemeText.h"

#include <QSet>

#include <algorithm>

namespace vorn {

namespace {

namespace Args = AgentToolArguments;
using FilterMaps = QList<QMap<QString, QString>>;

// Shared by the four update paths. Each parses the id before its other arguments, so a call with a
// bad id and missing fields hears about the id first.
const QString blockIdError = QStringLiteral("Error: block_id is required and must be a valid UUID");

// Ids are printed in upper case without braces wherever the model sees them. Matching is done on
// QUuid values, so the case of an id sent back plays no part.
QString upperId(const QUuid &id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

// The executor settles what applying would otherwise drop silently: the block must exist and be
// of the tool's kind.
std::optional<QString> checkTargetBlock(const AgentBlocks &blocks, const QUuid &id, NotebookBlockKind kind)
{
    // The first block with the id decides the outcome, and a result of none means the target is
    // good. The kind has to match because each update tool queues a request holding the settings
    // of its own kind alone.
    for (const auto &block : blocks) {
        if (block->id() != id)
            continue;
        if (block->blockType() != kind)
            return QStringLiteral("Error: Block '") + upperId(id) + QStringLiteral("' is a ") + rawValue(block->blockType())
                   + QStringLiteral(" block, not a ") + rawValue(kind) + QStringLiteral(" block. Use the update tool of its own kind.");
        return std::nullopt;
    }
    return QStringLiteral("Error: No block with block_id '") + upperId(id)
           + QStringLiteral("' exists in this notebook. Call list_notebook_blocks for the current block_id values.");
}

// Kept apart from checkConnection because executeChartBlock gives the same answer after its own
// lookup.
QString unknownConnection(const QString &id)
{
    return QStringLiteral("Error: Unknown connection_keychain_id '") + id + QStringLiteral("'. Use one of the values from <available_connections>.");
}

// Compares keychain ids exactly and returns null when none matches; both callers turn null into
// the unknownConnection answer before using the pointer.
std::shared_ptr<Connection> chosenConnection(const AgentConnections &connections, const QString &keychainId)
{
    for (const auto &connection : connections)
        if (connection->keychainId() == keychainId)
            return connection;
    return nullptr;
}

// Only the chosen connections, and only under their own engine.
std::optional<QString> checkConnection(const AgentConnections &connections, const QString &keychainId, const QString &databaseType)
{
    const std::shared_ptr<Connection> connection = chosenConnection(connections, keychainId);
    if (!connection)
        return unknownConnection(keychainId);
    if (databaseType != rawValue(connection->databaseType()))
        return QStringLiteral("Error: database_type '") + databaseType + QStringLiteral("' does not match connection '") + connection->name()
               + QStringLiteral("', whose database_type is '") + rawValue(connection->databaseType())
               + QStringLiteral("'. Copy the exact value from <available_connections>.");
    return std::nullopt;
}

// The connection arguments every block tool that reads a database takes; the four required
// ones are none when missing.
struct ToolConnection {
    // The schema name is the one optional member: complete() ignores it, and assignTo passes it on
    // even when it is none.
    std::optional<QString> keychainId, connectionName, databaseType, databaseName, schemaName;

    static ToolConnection read(const QVariantMap &json)
    {
        return {Args::text(json, QStringLiteral("connection_keychain_id")), Args::text(json, QStringLiteral("connection_name")),
                Args::text(json, QStringLiteral("database_type")), Args::text(json, QStringLiteral("database_name")),
                Args::text(json, QStringLiteral("schema_name"))};
    }
    bool complete() const { return keychainId && connectionName && databaseType && databaseName; }
    // Dereferences the four required values without testing them, so complete() must have returned
    // true first. Being a template, it fills the query, single value and chart configs alike, as
    // they share these field names.
    template <typename Config>
    void assignTo(Config &config) const
    {
        config.connectionKeychainId = *keychainId;
        config.connectionName = *connectionName;
        config.databaseType = *databaseType;
        config.databaseName = *databaseName;
        config.schemaName = schemaName;
    }
};

// Single-value filters: an array of objects holding only strings, else none at all.
QList<ChartFilterCondition> strictFilters(const QVariantMap &json)
{
    const auto list = Args::objectList(json, QStringLiteral("filters"));
    if (!list)
        return {};
    QList<ChartFilterCondition> filters;
    // The types are checked in a pass of their own before any filter is built, so a number in the
    // last object empties the result just as one in the first does.
    for (const QVariant &element : *list) {
        const QVariantMap map = element.toMap();
        for (const QVariant &value : map)
            if (value.typeId() != QMetaType::QString)
                return {};
    }
    // In this second pass faults cost one filter, not the list: an object without a field or
    // operator, or with an unknown operator, is skipped. A missing value becomes an empty string.
    for (const QVariant &element : *list) {
        const QVariantMap map = element.toMap();
        const auto field = Args::text(map, QStringLiteral("field"));
        const auto operatorText = Args::text(map, QStringLiteral("operator"));
        if (!field || !operatorText)
            continue;
        const auto filterOperator = chartFilterOperatorFromRawValue(*operatorText);
        if (!filterOperator)
            continue;
        filters << ChartFilterCondition{QUuid::createUuid(), *field, *filterOperator, Args::text(map, QStringLiteral("value")).value_or(QString())};
    }
    return filters;
}

// A null pointer means the key was absent, and it gives an empty map, as does a value that is not
// an object. Entries that are not strings are dropped one by one: {"total": "sum", "n": 3} yields
// just total.
QMap<QString, QString> parseStringDictionary(const QVariant *value)
{
    QMap<QString, QString> map;
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return map;
    const QVariantMap source = value->toMap();
    for (auto it = source.constBegin(); it != source.constEnd(); ++it)
        if (it->typeId() == QMetaType::QString)
            map.insert(it.key(), it->toString());
    return map;
}

// Looser than strictFilters: it keeps the string entries of each object and drops the rest. The
// maps stay raw, with operators still unparsed, so that validateChartParameterShape and the schema
// check can report on the field names first.
FilterMaps parseFilterArray(const QVariant *value)
{
    FilterMaps filters;
    if (!value || value->typeId() != QMetaType::QVariantList)
        return filters;
    // True while each element is an object holding nothing but strings. It decides what an empty
    // map means further down, so it has to be known for the whole array before the maps are built.
    bool whole = true;
    for (const QVariant &element : value->toList()) {
        if (element.typeId() != QMetaType::QVariantMap) {
            whole = false;
            break;
        }
        for (const QVariant &entry : element.toMap())
            whole = whole && entry.typeId() == QMetaType::QString;
    }
    for (const QVariant &element : value->toList()) {
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        QMap<QString, QString> map;
        const QVariantMap source = element.toMap();
        for (auto it = source.constBegin(); it != source.constEnd(); ++it)
            if (it->typeId() == QMetaType::QString)
                map.insert(it.key(), it->toString());
        // In a clean array an empty object is kept, so [{}] goes on to fail validation for its
        // missing field. In a mixed array an empty map may be all that is left after dropping
        // entries, as with [{"value": 5}], and it is skipped instead.
        if (map.isEmpty() && !whole)
            continue;
        filters << map;
    }
    return filters;
}

// QString's own ordering compares UTF-16 units, which puts characters beyond U+FFFF before some
// lower ones: U+1F600 starts with the unit D83D and would sort ahead of U+FF5E. Converting to
// UTF-32 compares the real code points.
QStringList sortedByCodePoints(QStringList names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.toStdU32String() < b.toStdU32String(); });
    return names;
}

// Checks what can be judged without a schema, so both chart sources use it. None means the shape
// is good; otherwise the text is the first problem found, in the order x axis, y axis,
// aggregations, filters.
std::optional<QString> validateChartParameterShape(const QString &xAxis, const QStringList &yAxisColumns,
                                                   const QMap<QString, QString> &aggregations, const FilterMaps &filters)
{
    // A missing x_axis_column has been answered by the caller already; this catches one that is
    // present but empty.
    if (xAxis.isEmpty())
        return QStringLiteral("Error: x_axis_column is required.");
    if (yAxisColumns.isEmpty())
        return QStringLiteral("Error: y_axis_columns must contain at least one column.");
    // All offending keys are gathered before answering, so one reply names them together. With y
    // columns ["total"] and aggregations for total and price, the reply lists price.
    QStringList invalid;
    for (auto it = aggregations.constBegin(); it != aggregations.constEnd(); ++it)
        if (!yAxisColumns.contains(it.key()))
            invalid << it.key();
    if (!invalid.isEmpty())
        return QStringLiteral("Error: aggregations may only reference columns from y_axis_columns. Invalid keys: ")
               + sortedByCodePoints(invalid).join(QStringLiteral(", ")) + QStringLiteral(".");
    // value() returns an empty string for an absent key, so a filter with no field and one with an
    // empty field get the same answer.
    for (const auto &filter : filters)
        if (filter.value(QStringLiteral("field")).isEmpty())
            return QStringLiteral("Error: Every chart filter must include a non-empty field name.");
    return std::nullopt;
}

// Fills in the parts common to both chart sources; the caller still has to set the connection,
// table and row limit. An aggregation name that is not recognised is passed over, leaving that
// column with no aggregation.
ChartBlockConfig chartConfig(const QString &xAxis, const QStringList &yAxisColumns, const QMap<QString, QString> &aggregations, ChartType type)
{
    ChartBlockConfig config;
    config.chartType = type;
    config.fields.insert(QStringLiteral("xAxis"), QStringList{xAxis});
    config.fields.insert(QStringLiteral("yAxis"), yAxisColumns);
    for (auto it = aggregations.constBegin(); it != aggregations.constEnd(); ++it)
        if (const auto function = aggregationFunctionFromRawValue(it.value()))
            config.setAggregation(*function, QStringLiteral("yAxis"), it.key());
    return config;
}

// Counts graphemes, not UTF-16 units, so an emoji or accented letter is not split by the cut. The
// dots come on top of the count: with 80, a text of 80 graphemes stays whole and one of 81 becomes
// 80 plus "...".
QString cutDetail(const QString &text, qsizetype count)
{
    if (UnicodeText::graphemeCount(text) > count)
        return graphemePrefix(text, count) + QStringLiteral("...");
    return text;
}

} // namespace

// Serves both creating and updating. The update request carries the target id but no title, while
// the creating one carries a title and no target.
QString NotebookAgentEngine::executeTextBlock(const QVariantMap &json, const AgentBlocks &blocks, bool update)
{
    std::optional<QUuid> target;
    if (update) {
        target = Args::uuid(json, QStringLiteral("block_id"));
        if (!target)
            return blockIdError;
    }
    const auto content = Args::text(json, QStringLiteral("content"));
    if (!content)
        return update ? QStringLiteral("Error: content is required for update_text_block") : QStringLiteral("Error: content is required for create_text_block");
    if (update) {
        if (const auto error = checkTargetBlock(blocks, *target, NotebookBlockKind::text))
            return *error;
        pendingBlockCreations_ << BlockCreationRequest{.kind = NotebookBlockKind::text, .textContent = *content, .targetBlockId = target};
        return QStringLiteral("Text block updated.");
    }
    // A title is optional for a new text block and falls back to an empty string, which then shows
    // as '' in the reply.
    const QString title = Args::text(json, QStringLiteral("title")).value_or(QString());
    pendingBlockCreations_ << BlockCreationRequest{.kind = NotebookBlockKind::text, .title = title, .textContent = *content};
    return QStringLiteral("Text block '") + title + QStringLiteral("' created.");
}

// Checks run from cheap to specific: id, required arguments, target block, then connection.
// Nothing is queued until all have passed, so an error answer leaves no half-made request behind.
QString NotebookAgentEngine::executeQueryBlock(const QVariantMap &json, const AgentConnections &connections, const AgentBlocks &blocks, bool update)
{
    std::optional<QUuid> target;
    if (update) {
        target = Args::uuid(json, QStringLiteral("block_id"));
        if (!target)
            return blockIdError;
    }
    const auto source = ToolConnection::read(json);
    const auto query = Args::text(json, QStringLiteral("query"));
    const auto title = Args::text(json, QStringLiteral("title"));
    if (!source.complete() || !query || !title)
        return update ? QStringLiteral("Error: Missing required parameters for update_query_block")
                      : QStringLiteral("Error: Missing required parameters for create_query_block");
    if (update)
        if (const auto error = checkTargetBlock(blocks, *target, NotebookBlockKind::query))
            return *error;
    if (const auto error = checkConnection(connections, *source.keychainId, *source.databaseType))
        return *error;
    QueryBlockConfig config;
    source.assignTo(config);
    // The engine name given here has just been matched against the connection, so the query is
    // formatted for the engine the connection really uses.
    config.queryText = formatStoredQuery(*query, *source.databaseType);
    // An absent output name is stored as an empty string, and the replies below test for that to
    // leave out their output_name part.
    config.outputName = Args::text(json, QStringLiteral("output_name")).value_or(QString());
    config.rowLimit = 500;
    config.origin = QueryOrigin::untyped;
    // For a new block the target is still none, so a single request form covers both cases.
    pendingBlockCreations_ << BlockCreationRequest{.kind = NotebookBlockKind::query, .title = *title, .queryBlockConfig = config, .targetBlockId = target};
    if (update)
        return QStringLiteral("Query block '") + *title + QStringLiteral("' updated.")
               + (config.outputName.isEmpty() ? QString() : QStringLiteral(" (output_name: '") + config.outputName + QStringLiteral("')"));
    // This reply is how the model learns the name that executeChartBlock later reads as
    // source_query_output. The update reply repeats the name without the hint.
    return QStringLiteral("Query block '") + *title + QStringLiteral("' created.")
           + (config.outputName.isEmpty() ? QString()
                                          : QStringLiteral(" (output_name: '") + config.outputName
                                                + QStringLiteral("' — use this as source_query_output in create_chart_block to chart this data)"));
}

// Follows the same order of checks as executeQueryBlock. The table and column are stored as given,
// with no schema lookup, which lets this function return directly instead of being a coroutine.
QString NotebookAgentEngine::executeSingleValueBlock(const QVariantMap &json, const AgentConnections &connections, const AgentBlocks &blocks,
                                                     bool update)
{
    std::optional<QUuid> target;
    if (update) {
        target = Args::uuid(json, QStringLiteral("block_id"));
        if (!target)
            return blockIdError;
    }
    const auto source = ToolConnection::read(json);
    const auto tableName = Args::text(json, QStringLiteral("table_name"));
    const auto column = Args::text(json, QStringLiteral("column"));
    const auto aggregation = Args::text(json, QStringLiteral("aggregation"));
    const auto title = Args::text(json, QStringLiteral("title"));
    if (!source.complete() || !tableName || !column || !aggregation || !title)
        return update ? QStringLiteral("Error: Missing required parameters for update_single_value_block")
                      : QStringLiteral("Error: Missing required parameters for create_single_value_block.");
    if (update)
        if (const auto error = checkTargetBlock(blocks, *target, NotebookBlockKind::singleValue))
            return *error;
    if (const auto error = checkConnection(connections, *source.keychainId, *source.databaseType))
        return *error;
    SingleValueBlockConfig config;
    source.assignTo(config);
    config.tableName = *tableName;
    config.column = *column;
    // An unrecognised aggregation falls back to count instead of failing. The reply is built from
    // the stored value, not the argument, so the model sees which function was really chosen.
    config.aggregation = aggregationFunctionFromRawValue(*aggregation).value_or(AggregationFunction::count);
    // One filter value that is not a string leaves the block with no filters, whereas
    // executeChartBlock keeps the string entries of the same input.
    config.filters = strictFilters(json);
    config.label = Args::text(json, QStringLiteral("label"));
    pendingBlockCreations_ << BlockCreationRequest{.kind = NotebookBlockKind::singleValue, .title = *title, .singleValueConfig = config, .targetBlockId = target};
    return QStringLiteral("Single value block '") + *title + (update ? QStringLiteral("' updated: ") : QStringLiteral("' created: "))
           + displayName(config.aggregation) + QStringLiteral(" of ") + *column + QStringLiteral(" from ") + *tableName;
}

QString NotebookAgentEngine::executeSetNotebookInfo(const QVariantMap &json)
{
    const auto title = Args::text(json, QStringLiteral("title"));
    if (!title)
        return QStringLiteral("Error: title is required for set_notebook_info");
    // Assigned, not appended: a later call replaces a pending update whole. A call without a
    // description therefore sets an empty one, even if an earlier pending call had supplied it.
    pendingNotebookInfoUpdate_ = NotebookInfoUpdate{*title, Args::text(json, QStringLiteral("description")).value_or(QString())};
    return QStringLiteral("Notebook info updated: title='") + *title + QStringLiteral("'");
}

// Replaces any pending arrangement with the new one. The array must hold at least one element, but
// elements without a block_id are skipped afterwards.
QString NotebookAgentEngine::executeArrangeDashboard(const QVariantMap &json)
{
    const auto blocks = Args::objectList(json, QStringLiteral("blocks"));
    if (!blocks || blocks->isEmpty())
        return QStringLiteral("Error: blocks array is required for arrange_dashboard");
    DashboardArrangementRequest request;
    for (const QVariant &element : *blocks) {
        const QVariantMap map = element.toMap();
        const auto blockId = Args::text(map, QStringLiteral("block_id"));
        if (!blockId)
            continue;
        // The size and the two flags are handed over just as the argument helpers return them,
        // with no defaults filled in here. The block id stays text and is not compared with the
        // notebook's blocks.
        request.layouts << DashboardBlockLayout{*blockId, Args::number(map, QStringLiteral("width_fraction")), Args::number(map, QStringLiteral("height")),
                                                Args::boolean(map, QStringLiteral("inline")), Args::boolean(map, QStringLiteral("hidden"))};
    }
    request.switchToDashboard = Args::boolean(json, QStringLiteral("switch_to_dashboard")).value_or(true);
    // The count and the flag are read before the request is moved away, as it must not be relied
    // on afterwards. The count covers the layouts kept: three elements, one without an id, are
    // reported as 2 blocks.
    const qsizetype count = request.layouts.size();
    const bool switches = request.switchToDashboard;
    pendingDashboardArrangement_ = std::move(request);
    return QStringLiteral("Dashboard arranged with %1 blocks.").arg(count) + (switches ? QStringLiteral(" Switched to dashboard view.") : QString());
}

// Gives the model the ids that the update tools and arrange_dashboard expect. It reads the block
// list passed in, so changes that are still queued do not show up.
QString NotebookAgentEngine::executeListNotebookBlocks(const AgentBlocks &blocks)
{
    if (blocks.empty())
        return QStringLiteral("No blocks in this notebook yet.");
    QStringList lines;
    qsizetype position = 0;
    for (const auto &block : blocks) {
        // This text remains for a chart, single value or query block that has no config yet; a
        // text block replaces it in every case.
        QString details = QStringLiteral("unconfigured");
        switch (block->blockType()) {
        case NotebookBlockKind::chart:
            if (const auto config = block->chartConfig()) {
                const QStringList x = config->fields.value(QStringLiteral("xAxis"));
                details = QStringLiteral("chart_type: ") + rawValue(config->chartType) + QStringLiteral(", table: ") + config->tableName
                          + QStringLiteral(", x: ") + (x.isEmpty() ? QStringLiteral("none") : x.first()) + QStringLiteral(", y: ")
                          + (config->fields.contains(QStringLiteral("yAxis")) ? config->fields.value(QStringLiteral("yAxis")).join(QStringLiteral(", "))
                                                                             : QStringLiteral("none"));
            }
            break;
        case NotebookBlockKind::text:
            details = QStringLiteral("content: ") + cutDetail(block->textContent(), 80);
            break;
        case NotebookBlockKind::singleValue:
            if (const auto config = block->singleValueConfig())
                details = QStringLiteral("column: ") + config->column.value_or(QStringLiteral("none")) + QStringLiteral(", aggregation: ")
                          + rawValue(config->aggregation) + QStringLiteral(", table: ") + config->tableName;
            break;
        case NotebookBlockKind::query:
            if (const auto config = block->queryBlockConfig())
                details = QStringLiteral("query: ") + cutDetail(config->queryText, 80);
            break;
        }
        // arg() is applied to the fixed text before the title and details are joined on, so a "%1"
        // inside a title or query is left as written. The position is raised first, which makes
        // the numbering start at 1.
        lines << QStringLiteral("  %1. id: ").arg(++position) + upperId(block->id()) + QStringLiteral(" | type: ") + rawValue(block->blockType())
                     + QStringLiteral(" | title: \"") + block->title() + QStringLiteral("\" | ") + details;
    }
    return QStringLiteral("Notebook blocks (%1):\n").arg(blocks.size()) + lines.join(QLatin1Char('\n'));
}

// The arguments are taken by value because the coroutine can suspend at the schema lookup, and
// references to the caller's objects might not live that long. The engine itself must outlive the
// call, since its members are used after the wait.
QCoro::Task<QString> NotebookAgentEngine::executeChartBlock(QVariantMap json, AgentConnections connections, AgentBlocks blocks, bool update)
{
    std::optional<QUuid> target;
    if (update) {
        target = Args::uuid(json, QStringLiteral("block_id"));
        if (!target)
            co_return blockIdError;
        // With the id removed, the emptiness test below looks at the chart's own arguments, so an
        // update that sent nothing but block_id counts as empty.
        json.remove(QStringLiteral("block_id"));
    }
    const auto title = Args::text(json, QStringLiteral("title"));
    const auto chartTypeName = Args::text(json, QStringLiteral("chart_type"));
    const auto xAxis = Args::text(json, QStringLiteral("x_axis_column"));
    if (json.isEmpty() || !title || !chartTypeName || !xAxis)
        co_return update ? QStringLiteral("Error: Missing required parameters (title, chart_type, x_axis_column)")
                         : QStringLiteral("Error: Missing required parameters for create_chart_block (title, chart_type, x_axis_column)");
    const auto yValue = json.constFind(QStringLiteral("y_axis_columns"));
    if (yValue == json.constEnd() || yValue->typeId() != QMetaType::QVariantList)
        co_return QStringLiteral("Error: y_axis_columns must be an array of strings");
    // Elements that are not strings are dropped: ["total", 3] becomes ["total"]. If none remain,
    // validateChartParameterShape answers that at least one column is needed.
    QStringList yAxisColumns;
    for (const QVariant &element : yValue->toList())
        if (element.typeId() == QMetaType::QString)
            yAxisColumns << element.toString();
    if (update)
        if (const auto error = checkTargetBlock(blocks, *target, NotebookBlockKind::chart))
            co_return *error;
    // An unknown chart type becomes a grouped column chart instead of an error.
    const ChartType chartType = chartTypeFromRawValue(*chartTypeName).value_or(ChartType::groupedColumn);
    const auto aggregationsValue = json.constFind(QStringLiteral("aggregations"));
    // The pointer leads into json, which must stay unchanged while it is in use; the parser copies
    // what it keeps. Null stands for an absent key.
    const QMap<QString, QString> aggregations = parseStringDictionary(aggregationsValue == json.constEnd() ? nullptr : &*aggregationsValue);
    const auto filtersValue = json.constFind(QStringLiteral("filters"));
    const FilterMaps filters = parseFilterArray(filtersValue == json.constEnd() ? nullptr : &*filtersValue);
    const QString yText = yAxisColumns.join(QStringLiteral(", "));

    // A query output takes precedence: when it is named, any connection arguments are ignored and
    // no schema is loaded. The columns come from another block's result, so there is no table to
    // check them against.
    if (const auto source = Args::text(json, QStringLiteral("source_query_output"))) {
        if (const auto error = validateChartParameterShape(*xAxis, yAxisColumns, aggregations, filters))
            co_return *error;
        ChartBlockConfig config = chartConfig(*xAxis, yAxisColumns, aggregations, chartType);
        // The output name is stored as both connection and table name, and is also set on the
        // request as sourceQueryOutputName. The row limit is fixed here, as row_limit is read for
        // table charts alone.
        config.connectionName = *source;
        config.tableName = *source;
        config.rowLimit = 500;
        pendingBlockCreations_ << BlockCreationRequest{.kind = NotebookBlockKind::chart, .title = *title, .config = config,
                                                       .sourceQueryOutputName = *source, .targetBlockId = target};
        if (update)
            co_return QStringLiteral("Chart block '") + *title + QStringLiteral("' updated from query output '") + *source + QStringLiteral("'");
        co_return QStringLiteral("Chart block '") + *title + QStringLiteral("' created from query output '") + *source + QStringLiteral("': ")
            + displayName(chartType) + QStringLiteral(" (x: ") + *xAxis + QStringLiteral(", y: ") + yText + QStringLiteral(")");
    }

    const auto source = ToolConnection::read(json);
    const auto tableName = Args::text(json, QStringLiteral("table_name"));
    if (!source.complete() || !tableName)
        co_return update ? QStringLiteral("Error: When not using source_query_output, connection details and table_name are required")
                         : QStringLiteral("Error: When not using source_query_output, connection_keychain_id, connection_name, database_type, database_name, and table_name are required");
    const auto limit = Args::integer(json, QStringLiteral("row_limit"));
    // The model can lower the limit but not raise it: 50 stays 50, 1000 becomes 500, and a missing
    // value gives 500.
    const qint64 rowLimit = limit ? std::min<qint64>(*limit, 500) : 500;
    const auto &schemaName = source.schemaName;
    // checkConnection repeats this lookup but returns just an error text. The connection itself is
    // needed further down, for its URI and its engine.
    const std::shared_ptr<Connection> connection = chosenConnection(connections, *source.keychainId);
    if (!connection)
        co_return unknownConnection(*source.keychainId);
    // The chart block makes a driver of the stored engine for the connection: it must be the
    // connection's own.
    if (const auto error = checkConnection(connections, *source.keychainId, *source.databaseType))
        co_return *error;

    // Done before the lookup, so a malformed plan is answered without contacting the database.
    if (const auto error = validateChartParameterShape(*xAxis, yAxisColumns, aggregations, filters))
        co_return *error;
    // Used in the messages only; the lookup takes the table and schema names separately.
    const QString qualified = qualifiedTableName(schemaName, *tableName);
    std::optional<DatabaseSchemaResult> schema;
    // A failure of any kind becomes an answer the model can act on, instead of leaving the
    // coroutine as an exception. An empty result is a separate case, answered after the block.
    try {
        schema = co_await driverSession_->getSchema(
            AgentDriverSession::Target{connection->databaseType(), connection->connectionUri(), connection->keychainId(), *source.databaseName}, *tableName,
            schemaName);
    } catch (...) {
        co_return QStringLiteral("Error validating chart fields for ") + qualified + QStringLiteral(": ") + localizedDescription(std::current_exception());
    }
    if (!schema)
        co_return QStringLiteral("Error: Could not load schema for ") + qualified + QStringLiteral(". Call get_table_schema first and only use confirmed columns.");
    // The set is for membership tests, which compare names exactly, case included. The list keeps
    // the schema's own column order for the message.
    QSet<QString> valid;
    QStringList allColumns;
    for (const DatabaseSchemaInfo &column : schema->columns) {
        valid.insert(column.columnName);
        allColumns << column.columnName;
    }
    // A set, so that a name used in several places is reported once: x "day" with y ["day",
    // "total"] lists day a single time if it does not exist. A set has no fixed order, which is
    // why the names are sorted for the reply.
    QSet<QString> missing;
    if (!valid.contains(*xAxis))
        missing.insert(*xAxis);
    for (const QString &column : yAxisColumns)
        if (!valid.contains(column))
            missing.insert(column);
    for (const auto &filter : filters)
        if (filter.contains(QStringLiteral("field")) && !valid.contains(filter.value(QStringLiteral("field"))))
            missing.insert(filter.value(QStringLiteral("field")));
    if (!missing.isEmpty())
        co_return QStringLiteral("Error: Invalid chart field plan for ") + qualified + QStringLiteral(". These columns do not exist: ")
            + sortedByCodePoints(QStringList(missing.begin(), missing.end())).join(QStringLiteral(", ")) + QStringLiteral(".\nValid columns: ")
            + allColumns.join(QStringLiteral(", "))
            + QStringLiteral(".\nIf the requested metric lives in another table, inspect that table or create a query block and chart its output instead of inventing a column.");
    QStringList invalidMeasures;
    for (auto it = aggregations.constBegin(); it != aggregations.constEnd(); ++it) {
        // The other functions make no demand on the column's type. For these two, a column that is
        // not numeric is reported with its type, so that the model can see why it was refused.
        if (it.value() != u"sum" && it.value() != u"average")
            continue;
        const DatabaseSchemaInfo *column = schema->column(it.key());
        if (!column)
            invalidMeasures << it.key();
        else if (!isNumericColumn(*column))
            invalidMeasures << it.key() + QStringLiteral(" (") + column->dataType + QStringLiteral(")");
    }
    if (!invalidMeasures.isEmpty())
        co_return QStringLiteral("Error: sum and average require numeric columns. Invalid measure columns: ") + invalidMeasures.join(QStringLiteral(", "))
            + QStringLiteral(".");

    ChartBlockConfig config = chartConfig(*xAxis, yAxisColumns, aggregations, chartType);
    source.assignTo(config);
    // Overwrites what assignTo copied from the arguments with the connection's own engine;
    // checkConnection has already shown the two to be equal.
    config.databaseType = rawValue(connection->databaseType());
    config.tableName = *tableName;
    config.rowLimit = rowLimit;
    // A pie chart given no aggregations counts each y column. If the model supplied even one
    // entry, this default is skipped for all columns.
    if (aggregations.isEmpty() && chartType == ChartType::pie)
        for (const QString &column : yAxisColumns)
            config.setAggregation(AggregationFunction::count, QStringLiteral("yAxis"), column);
    // Turns the raw maps into typed conditions, each with a fresh id. A filter with a missing or
    // unknown operator is left out without an error, and a missing value is stored as an empty
    // string.
    for (const auto &filter : filters) {
        if (!filter.contains(QStringLiteral("field")) || !filter.contains(QStringLiteral("operator")))
            continue;
        const auto filterOperator = chartFilterOperatorFromRawValue(filter.value(QStringLiteral("operator")));
        if (!filterOperator)
            continue;
        config.filters << ChartFilterCondition{QUuid::createUuid(), filter.value(QStringLiteral("field")), *filterOperator,
                                               filter.value(QStringLiteral("value"))};
    }
    // Reached only when every check above has passed, so a refused chart leaves nothing in the
    // queue.
    pendingBlockCreations_ << BlockCreationRequest{.kind = NotebookBlockKind::chart, .title = *title, .config = config, .targetBlockId = target};
    co_return QStringLiteral("Chart block '") + *title + (update ? QStringLiteral("' updated: ") : QStringLiteral("' created: ")) + displayName(chartType)
        + (update ? QStringLiteral(" on ") : QStringLiteral(" chart on ")) + *tableName + QStringLiteral(" (x: ") + *xAxis + QStringLiteral(", y: ")
        + yText + QStringLiteral(")");
}

} // namespace vorn
