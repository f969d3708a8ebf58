#pragma once

#include "Platform/PersistentModel.h"
#include "Models/CachedChartData.h"
#include "Models/CachedQueryData.h"
#include "Models/CachedSingleValue.h"
#include "Models/ChartBlockConfig.h"
#include "Models/NotebookBlockKind.h"
#include "Models/QueryBlockConfig.h"
#include "Models/SingleValueBlockConfig.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace vorn {

// One block of a notebook. Its configuration and last result are JSON texts (a text block's
// configuration is its markdown itself).
class NotebookBlock final : public PersistentModel {
    Q_OBJECT
public:
    // A fresh `id`, both dates now; everything else at its default.
    NotebookBlock(QUuid notebookId, NotebookBlockKind blockType, qint64 sortOrder);

    static const ModelSchema &modelSchema();
    const ModelSchema &schema() const override { return modelSchema(); }

    const QUuid &id() const { return id_; }
    const QUuid &notebookId() const { return notebookId_; }
    NotebookBlockKind blockType() const { return blockType_; }
    qint64 sortOrder() const { return sortOrder_; }
    const QDateTime &createdAt() const { return createdAt_; }
    const QDateTime &updatedAt() const { return updatedAt_; }
    const QString &title() const { return title_; }
    double blockHeight() const { return blockHeight_; }
    double blockWidthFraction() const { return blockWidthFraction_; }
    const QString &configJSON() const { return configJSON_; }
    bool isHiddenInDashboard() const { return isHiddenInDashboard_; }
    bool dashboardInline() const { return dashboardInline_; }
    qint64 dashboardSortOrder() const { return dashboardSortOrder_; }
    bool notebookInline() const { return notebookInline_; }
    const QString &cachedResultJSON() const { return cachedResultJSON_; }

    void setId(QUuid value) { assign(this, id_, std::move(value), &NotebookBlock::idChanged); }
    void setNotebookId(QUuid value) { assign(this, notebookId_, std::move(value), &NotebookBlock::notebookIdChanged); }
    void setBlockType(NotebookBlockKind value) { assign(this, blockType_, value, &NotebookBlock::blockTypeChanged); }
    void setSortOrder(qint64 value) { assign(this, sortOrder_, value, &NotebookBlock::sortOrderChanged); }
    void setCreatedAt(QDateTime value) { assign(this, createdAt_, std::move(value), &NotebookBlock::createdAtChanged); }
    void setUpdatedAt(QDateTime value) { assign(this, updatedAt_, std::move(value), &NotebookBlock::updatedAtChanged); }
    void setTitle(QString value) { assign(this, title_, std::move(value), &NotebookBlock::titleChanged); }
    void setBlockHeight(double value) { assign(this, blockHeight_, value, &NotebookBlock::blockHeightChanged); }
    void setBlockWidthFraction(double value) { assign(this, blockWidthFraction_, value, &NotebookBlock::blockWidthFractionChanged); }
    void setConfigJSON(QString value) { assign(this, configJSON_, std::move(value), &NotebookBlock::configJSONChanged); }
    void setIsHiddenInDashboard(bool value) { assign(this, isHiddenInDashboard_, value, &NotebookBlock::isHiddenInDashboardChanged); }
    void setDashboardInline(bool value) { assign(this, dashboardInline_, value, &NotebookBlock::dashboardInlineChanged); }
    void setDashboardSortOrder(qint64 value) { assign(this, dashboardSortOrder_, value, &NotebookBlock::dashboardSortOrderChanged); }
    void setNotebookInline(bool value) { assign(this, notebookInline_, value, &NotebookBlock::notebookInlineChanged); }
    void setCachedResultJSON(QString value) { assign(this, cachedResultJSON_, std::move(value), &NotebookBlock::cachedResultJSONChanged); }

    // A text block's markdown; empty for other kinds. Writing it on a text block also moves
    // `updatedAt` to now (even when the text is the same); on other kinds it does nothing.
    QString textContent() const;
    void setTextContent(QString text);

    // The typed configuration of a block of that kind; none, silently, for another kind, an
    // empty text or a text that does not decode. Each read decodes afresh.
    std::optional<ChartBlockConfig> chartConfig() const;
    std::optional<QueryBlockConfig> queryBlockConfig() const;
    std::optional<SingleValueBlockConfig> singleValueConfig() const;
    // Writes the configuration as compact JSON into configJSON, whatever the block's kind, and
    // moves updatedAt to now; leaves the block as it is when it cannot be encoded. Saving the
    // store is the caller's.
    void saveChartConfig(const ChartBlockConfig &config);
    void saveQueryBlockConfig(const QueryBlockConfig &config);
    void saveSingleValueConfig(const SingleValueBlockConfig &config);

    // Replaces cachedResultJSON with the record (updatedAt stays); a record that cannot be
    // encoded (a NaN or infinite number) leaves the previous cache in place.
    void saveCachedResult(const CachedQueryData &result);
    void saveCachedResult(const CachedChartData &result);
    void saveCachedResult(const CachedSingleValue &result);
    // The cached record of that type whatever the block's kind; none, silently, when there is
    // none or the text is not that record.
    std::optional<CachedQueryData> cachedQueryData() const;
    std::optional<CachedChartData> cachedChartData() const;
    std::optional<CachedSingleValue> cachedSingleValue() const;

Q_SIGNALS:
    void idChanged();
    void notebookIdChanged();
    void blockTypeChanged();
    void sortOrderChanged();
    void createdAtChanged();
    void updatedAtChanged();
    void titleChanged();
    void blockHeightChanged();
    void blockWidthFractionChanged();
    void configJSONChanged();
    void isHiddenInDashboardChanged();
    void dashboardInlineChanged();
    void dashboardSortOrderChanged();
    void notebookInlineChanged();
    void cachedResultJSONChanged();

private:
    struct Loading {};
    explicit NotebookBlock(Loading) {}

    void saveConfigText(std::optional<QString> text);
    void saveCachedText(std::optional<QString> text);
    template <typename Record>
    std::optional<Record> decodeCachedResult() const;

    QUuid id_;
    QUuid notebookId_;
    NotebookBlockKind blockType_{NotebookBlockKind::chart};
    qint64 sortOrder_{0};
    QDateTime createdAt_;
    QDateTime updatedAt_;
    QString title_;
    double blockHeight_{380};
    double blockWidthFraction_{1};
    QString configJSON_;
    bool isHiddenInDashboard_{false};
    bool dashboardInline_{false};
    qint64 dashboardSortOrder_{0};
    bool notebookInline_{false};
    QString cachedResultJSON_;
};

} // namespace vorn
