/*
 * Holds the state of one document tab as observable properties, together with its coded form.
 * Nearly all setters go through assign(), which compares, stores and then emits the property's
 * signal, so observers hear about real changes and read the new value through the getter. The id
 * and the type have no setter and stay fixed once a tab has been built or decoded. QueryState is a
 * value that is replaced whole, so its kind and payload change together under one signal.
 */
#pragma once

#include "Database/DatabaseValue.h"
#include "Database/QueryRowInfo.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace vorn {

// One tab of a connection window's document area: a table browser, a query editor, the schema
// diagram or a function editor. State only; the views and controllers that show the tab read
// and write it. Equality is identity of `id`. Main thread only.
class DatabaseTab final : public QObject {
    Q_OBJECT
public:
    // A new case also needs a name in caseName and an entry in the list that decoding searches,
    // both in the source file.
    enum class TabType { browse, aggregate, schema, indexes, sqlEditor, canvas, functionEditor };
    // The numbers are written to the coded form, and fromJson accepts 0 to 2. Renumbering would
    // change the meaning of tabs already encoded.
    enum class ViewMode { content = 0, schema = 1, definition = 2 };

    // One BSON document, as its bytes.
    using Documents = QList<QByteArray>;

    // The outcome of a query as a kind plus its payload. The factories are the way to build one,
    // which keeps the payload in step with the kind: a message for error, documents for results,
    // and nothing for idle or loading.
    class QueryState {
    public:
        enum class Kind { error, results, idle, loading };

        static QueryState error(QString message) { return QueryState(Kind::error, std::move(message), {}); }
        static QueryState results(Documents documents) { return QueryState(Kind::results, {}, std::move(documents)); }
        static QueryState idle() { return QueryState(Kind::idle, {}, {}); }
        static QueryState loading() { return QueryState(Kind::loading, {}, {}); }

        // Check this before using the payload, since message() and documents() return empty values
        // for the other kinds instead of failing.
        Kind kind() const { return kind_; }
        const QString &message() const { return message_; }
        const Documents &documents() const { return documents_; }

        // Compares kind, message and documents. Two idle states are equal because their payloads
        // are both empty, and two results are equal when their document bytes match in the same
        // order.
        friend bool operator==(const QueryState &, const QueryState &) = default;

    private:
        QueryState(Kind kind, QString message, Documents documents)
            : kind_(kind), message_(std::move(message)), documents_(std::move(documents))
        {
        }
        Kind kind_;
        QString message_;
        Documents documents_;
    };

    using RowData = QHash<QString, QueryRowInfo>;
    using RawRowData = QHash<QString, std::optional<DatabaseValue>>;

    // Takes no QObject parent, so the creator owns the tab until it sets a parent or hands it
    // over.
    DatabaseTab(QString name, TabType type, QueryState queryState, std::optional<QString> filterColumn = std::nullopt,
                std::optional<QString> filterValue = std::nullopt, bool forceFetch = false,
                std::optional<QString> databaseSchema = std::nullopt);

    // The coded form. Throws DecodingError; a decoded tab keeps its coded id.
    nlohmann::ordered_json toJson() const;
    static std::unique_ptr<DatabaseTab> fromJson(const nlohmann::ordered_json &json);

    // The getters that return references expose the live field, so a held reference shows later
    // changes and dies with the tab. Copy the value if it has to survive a setter call.
    const QUuid &id() const { return id_; }
    const QString &name() const { return name_; }
    TabType type() const { return type_; }
    const QueryState &queryState() const { return queryState_; }
    // Separate from the documents inside queryState(): setting one leaves the other as it was, and
    // each has its own signal.
    const Documents &documents() const { return documents_; }
    bool hasSchemaDeviation() const { return hasSchemaDeviation_; }
    const std::optional<QString> &filterColumn() const { return filterColumn_; }
    const std::optional<QString> &filterValue() const { return filterValue_; }
    bool forceFetch() const { return forceFetch_; }
    const std::optional<QString> &databaseSchema() const { return databaseSchema_; }
    ViewMode viewMode() const { return viewMode_; }
    const std::optional<RowData> &selectedRowData() const { return selectedRowData_; }
    const std::optional<RawRowData> &selectedRawRowData() const { return selectedRawRowData_; }
    std::optional<int> selectedRowIndex() const { return selectedRowIndex_; }
    const std::optional<QStringList> &selectedColumnOrder() const { return selectedColumnOrder_; }
    const std::optional<QString> &initialQuery() const { return initialQuery_; }
    const std::optional<QString> &functionOid() const { return functionOid_; }
    const std::optional<QString> &functionSchema() const { return functionSchema_; }
    const std::optional<QString> &originalFunctionDefinition() const { return originalFunctionDefinition_; }

    // A table rename retitles its browse tab (the only change of name a tab has).
    void setName(QString value) { assign(name_, std::move(value), &DatabaseTab::nameChanged); }
    // Replacing results with equal results emits nothing, so a reload that must be noticed has to
    // pass through another state, such as loading, in between.
    void setQueryState(QueryState value) { assign(queryState_, std::move(value), &DatabaseTab::queryStateChanged); }
    void setDocuments(Documents value) { assign(documents_, std::move(value), &DatabaseTab::documentsChanged); }
    void setHasSchemaDeviation(bool value) { assign(hasSchemaDeviation_, value, &DatabaseTab::hasSchemaDeviationChanged); }
    void setFilterColumn(std::optional<QString> value) { assign(filterColumn_, std::move(value), &DatabaseTab::filterColumnChanged); }
    void setFilterValue(std::optional<QString> value) { assign(filterValue_, std::move(value), &DatabaseTab::filterValueChanged); }
    void setForceFetch(bool value) { assign(forceFetch_, value, &DatabaseTab::forceFetchChanged); }
    void setDatabaseSchema(std::optional<QString> value) { assign(databaseSchema_, std::move(value), &DatabaseTab::databaseSchemaChanged); }
    void setViewMode(ViewMode value) { assign(viewMode_, value, &DatabaseTab::viewModeChanged); }
    // Its values have no equality, so every assignment notifies.
    void setSelectedRowData(std::optional<RowData> value)
    {
        // Stored before the signal, as in assign(), so a slot reads the new row.
        selectedRowData_ = std::move(value);
        Q_EMIT selectedRowDataChanged();
    }
    void setSelectedRawRowData(std::optional<RawRowData> value) { assign(selectedRawRowData_, std::move(value), &DatabaseTab::selectedRawRowDataChanged); }
    // Index 0 is the first row and differs from no value, so test for presence and not for zero.
    // The row data, raw data, index and column order are set separately; a slot running on the
    // first signal can still see old values in the others.
    void setSelectedRowIndex(std::optional<int> value) { assign(selectedRowIndex_, value, &DatabaseTab::selectedRowIndexChanged); }
    void setSelectedColumnOrder(std::optional<QStringList> value) { assign(selectedColumnOrder_, std::move(value), &DatabaseTab::selectedColumnOrderChanged); }
    void setInitialQuery(std::optional<QString> value) { assign(initialQuery_, std::move(value), &DatabaseTab::initialQueryChanged); }
    void setFunctionOid(std::optional<QString> value) { assign(functionOid_, std::move(value), &DatabaseTab::functionOidChanged); }
    void setFunctionSchema(std::optional<QString> value) { assign(functionSchema_, std::move(value), &DatabaseTab::functionSchemaChanged); }
    void setOriginalFunctionDefinition(std::optional<QString> value)
    {
        assign(originalFunctionDefinition_, std::move(value), &DatabaseTab::originalFunctionDefinitionChanged);
    }

    // The transfer item of drag and drop: the id's canonical text.
    QString transferText() const;

    // Looks at the id alone, so a decoded copy equals its source even after their contents have
    // drifted apart. Do not use it to detect changed state.
    friend bool operator==(const DatabaseTab &a, const DatabaseTab &b) { return a.id_ == b.id_; }

Q_SIGNALS:
    // The signals carry no value; a receiver reads the matching getter, which already returns the
    // new value.
    void nameChanged();
    void queryStateChanged();
    void documentsChanged();
    void hasSchemaDeviationChanged();
    void filterColumnChanged();
    void filterValueChanged();
    void forceFetchChanged();
    void databaseSchemaChanged();
    void viewModeChanged();
    void selectedRowDataChanged();
    void selectedRawRowDataChanged();
    void selectedRowIndexChanged();
    void selectedColumnOrderChanged();
    void initialQueryChanged();
    void functionOidChanged();
    void functionSchemaChanged();
    void originalFunctionDefinitionChanged();

private:
    // Shared body of the setters. The field and the new value have separate template types so that
    // a moved argument is moved into the field while a plain one is copied. Example: with viewMode
    // at content, setting content returns early, and setting schema stores it and emits
    // viewModeChanged once.
    template <typename T, typename V>
    void assign(T &member, V &&value, void (DatabaseTab::*changed)())
    {
        // Has to come before the move, which may leave value empty. It also stops loops: a slot
        // that sets the same value again ends here. Two unset optionals count as equal.
        if (member == value)
            return;
        member = std::forward<V>(value);
        // Emitted last, so slots see the stored value. A slot may call the setter again with a
        // different value, which nests a second signal inside this one.
        Q_EMIT(this->*changed)();
    }

    // Filled by the constructor and overwritten in fromJson, the one place that changes it
    // afterwards.
    QUuid id_;
    QString name_;
    TabType type_;
    QueryState queryState_;
    Documents documents_;
    bool hasSchemaDeviation_ = false;
    std::optional<QString> filterColumn_;
    std::optional<QString> filterValue_;
    bool forceFetch_ = false;
    std::optional<QString> databaseSchema_;
    ViewMode viewMode_ = ViewMode::content;
    // From here down the fields are left out of toJson, so they last as long as this object does.
    std::optional<RowData> selectedRowData_;
    std::optional<RawRowData> selectedRawRowData_;
    std::optional<int> selectedRowIndex_;
    std::optional<QStringList> selectedColumnOrder_;
    std::optional<QString> initialQuery_;
    std::optional<QString> functionOid_;
    std::optional<QString> functionSchema_;
    std::optional<QString> originalFunctionDefinition_;
};

// The case names of the coded form: "browse", "sqlEditor", ...
QString caseName(DatabaseTab::TabType type);

} // namespace vorn
