/*
 * Holds the state of a notebook block and converts its two JSON texts to and from typed records.
 * Configuration goes in through the save methods, which encode and then share saveConfigText, and
 * comes out through decodeConfig, which checks the block's kind first. Cached results take a
 * parallel path through saveCachedText and decodeCachedResult, with no kind check. Writes go
 * through the setters in the header, while modelSchema ties each member to a stored field name.
 */
#include "Models/NotebookBlock.h"

#include "Platform/ModelSchema.h"
#include "Utilities/JSONObjectReader.h"

namespace vorn {

// Both dates come from one clock reading, so a new block has createdAt equal to updatedAt. This
// relies on createdAt_ being declared before updatedAt_, since members initialize in declaration
// order.
NotebookBlock::NotebookBlock(QUuid notebookId, NotebookBlockKind blockType, qint64 sortOrder)
    : id_(QUuid::createUuid()), notebookId_(notebookId), blockType_(blockType), sortOrder_(sortOrder),
      createdAt_(QDateTime::currentDateTimeUtc()), updatedAt_(createdAt_)
{
}

const ModelSchema &NotebookBlock::modelSchema()
{
    // A member missing from this list is unknown to the schema, so a new stored member needs an
    // entry here. The factory uses the private Loading constructor, which skips the fresh id and
    // dates; a plain `new` is needed because std::make_shared cannot reach a private constructor.
    static const ModelSchema schema{
        QStringLiteral("NotebookBlock"),
        {
            storedField(QStringLiteral("id"), &NotebookBlock::id_),
            storedField(QStringLiteral("notebookId"), &NotebookBlock::notebookId_),
            storedField(QStringLiteral("blockType"), &NotebookBlock::blockType_),
            storedField(QStringLiteral("sortOrder"), &NotebookBlock::sortOrder_),
            storedField(QStringLiteral("createdAt"), &NotebookBlock::createdAt_),
            storedField(QStringLiteral("updatedAt"), &NotebookBlock::updatedAt_),
            storedField(QStringLiteral("title"), &NotebookBlock::title_),
            storedField(QStringLiteral("blockHeight"), &NotebookBlock::blockHeight_),
            storedField(QStringLiteral("blockWidthFraction"), &NotebookBlock::blockWidthFraction_),
            storedField(QStringLiteral("configJSON"), &NotebookBlock::configJSON_),
            storedField(QStringLiteral("isHiddenInDashboard"), &NotebookBlock::isHiddenInDashboard_),
            storedField(QStringLiteral("dashboardInline"), &NotebookBlock::dashboardInline_),
            storedField(QStringLiteral("dashboardSortOrder"), &NotebookBlock::dashboardSortOrder_),
            storedField(QStringLiteral("notebookInline"), &NotebookBlock::notebookInline_),
            storedField(QStringLiteral("cachedResultJSON"), &NotebookBlock::cachedResultJSON_),
        },
        [] { return std::shared_ptr<PersistentModel>(new NotebookBlock(Loading{})); },
    };
    return schema;
}

QString NotebookBlock::textContent() const
{
    return blockType_ == NotebookBlockKind::text ? configJSON_ : QString();
}

void NotebookBlock::setTextContent(QString text)
{
    // For other kinds the same member holds a JSON configuration, which markdown would overwrite.
    if (blockType_ != NotebookBlockKind::text)
        return;
    setConfigJSON(std::move(text));
    setUpdatedAt(QDateTime::currentDateTimeUtc());
}

namespace {

// A configuration of that kind from its block's text: none for another kind, empty text or
// text that does not decode.
template <typename Config>
std::optional<Config> decodeConfig(const NotebookBlock &block, NotebookBlockKind kind)
{
    // The kind is compared before parsing: chartConfig() on a query block gives none even if its
    // text would decode as a chart.
    if (block.blockType() != kind || block.configJSON().isEmpty())
        return std::nullopt;
    const auto json = JSONObjectReader::parseObject(block.configJSON());
    if (!json)
        return std::nullopt;
    return Config::fromJson(*json);
}

} // namespace

std::optional<ChartBlockConfig> NotebookBlock::chartConfig() const
{
    return decodeConfig<ChartBlockConfig>(*this, NotebookBlockKind::chart);
}

std::optional<QueryBlockConfig> NotebookBlock::queryBlockConfig() const
{
    return decodeConfig<QueryBlockConfig>(*this, NotebookBlockKind::query);
}

std::optional<SingleValueBlockConfig> NotebookBlock::singleValueConfig() const
{
    return decodeConfig<SingleValueBlockConfig>(*this, NotebookBlockKind::singleValue);
}

// Takes an optional so that the savers can pass the encoder's result straight on. As the kind is
// not checked, a chart configuration saved on a query block replaces that block's query
// configuration, and chartConfig() still gives none there.
void NotebookBlock::saveConfigText(std::optional<QString> text)
{
    if (!text)
        return;
    setConfigJSON(std::move(*text));
    setUpdatedAt(QDateTime::currentDateTimeUtc());
}

void NotebookBlock::saveChartConfig(const ChartBlockConfig &config)
{
    saveConfigText(JSONObjectReader::compactText(config.toJson()));
}

void NotebookBlock::saveQueryBlockConfig(const QueryBlockConfig &config)
{
    saveConfigText(JSONObjectReader::compactText(config.toJson()));
}

void NotebookBlock::saveSingleValueConfig(const SingleValueBlockConfig &config)
{
    saveConfigText(JSONObjectReader::compactText(config.toJson()));
}

// The three record types share one text, so saving a chart result replaces a cached query result.
void NotebookBlock::saveCachedText(std::optional<QString> text)
{
    if (text)
        setCachedResultJSON(std::move(*text));
}

void NotebookBlock::saveCachedResult(const CachedQueryData &result)
{
    saveCachedText(result.jsonText());
}

void NotebookBlock::saveCachedResult(const CachedChartData &result)
{
    saveCachedText(result.jsonText());
}

void NotebookBlock::saveCachedResult(const CachedSingleValue &result)
{
    saveCachedText(result.jsonText());
}

// The template body lives here because its only callers follow in the same source file; a use from
// another one would not link.
template <typename Record>
std::optional<Record> NotebookBlock::decodeCachedResult() const
{
    if (cachedResultJSON_.isEmpty())
        return std::nullopt;
    return Record::fromJSONText(cachedResultJSON_);
}

std::optional<CachedQueryData> NotebookBlock::cachedQueryData() const
{
    return decodeCachedResult<CachedQueryData>();
}

std::optional<CachedChartData> NotebookBlock::cachedChartData() const
{
    return decodeCachedResult<CachedChartData>();
}

std::optional<CachedSingleValue> NotebookBlock::cachedSingleValue() const
{
    return decodeCachedResult<CachedSingleValue>();
}

} // namespace vorn
