#include "Database/QueryResult.h"

#include "ValuePrinters.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using Kind = DatabaseValue::Kind;

// Columns a, b, c; the second label set is what cells without a value carry.
std::shared_ptr<QueryResultStore> makeStore()
{
    auto keys = std::make_shared<const QueryRowKeys>(QList<QString>{"a", "b", "c"});
    return std::make_shared<QueryResultStore>(
        keys, QList<QueryResultStore::Labels>{{"int4", "text"}, {"TEXT", "text"}, {"bytea", std::nullopt}},
        QueryResultStore::Labels{"nil", std::nullopt});
}

TEST(QueryResultStoreTest, EveryCaseReadsBackAsItWasStored)
{
    const std::string longText(100'000, 'x'); // past the shared blocks: a block of its own
    const std::string invalid = "ok\xff";     // replaced when read, as QString::fromUtf8 does
    struct Case {
        const char *name;
        std::function<void(QueryResultStore &)> write;
        DatabaseValue expected;
    };
    const std::vector<Case> cases{
        {"int", [](auto &s) { s.setInteger(0, -7, Kind::Int); }, DatabaseValue::ofInt(-7)},
        {"int64", [](auto &s) { s.setInteger(0, INT64_MIN, Kind::Int64); }, DatabaseValue::ofInt64(INT64_MIN)},
        {"double", [](auto &s) { s.setDouble(0, -0.1); }, DatabaseValue::ofDouble(-0.1)},
        {"bool", [](auto &s) { s.setBool(0, true); }, DatabaseValue::ofBool(true)},
        {"null", [](auto &s) { s.setNull(0); }, DatabaseValue::null()},
        {"text", [](auto &s) { s.setText(0, "grüße", qsizetype(std::strlen("grüße"))); },
         DatabaseValue::ofString(QStringLiteral("grüße"))},
        {"empty text", [](auto &s) { s.setText(0, "", 0); }, DatabaseValue::ofString(QString())},
        {"decimal text", [](auto &s) { s.setText(0, "1.10", 4, Kind::DecimalString); },
         DatabaseValue::ofDecimalString("1.10")},
        {"object id text", [](auto &s) { s.setText(0, "65a", 3, Kind::ObjectID); }, DatabaseValue::ofObjectID("65a")},
        {"long text", [&](auto &s) { s.setText(0, longText.data(), qsizetype(longText.size())); },
         DatabaseValue::ofString(QString::fromStdString(longText))},
        {"invalid UTF-8", [&](auto &s) { s.setText(0, invalid.data(), qsizetype(invalid.size())); },
         DatabaseValue::ofString(QString::fromUtf8(invalid.data(), qsizetype(invalid.size())))},
        {"bytes", [](auto &s) { s.setData(0, "\0\1\2", 3); }, DatabaseValue::ofData(QByteArray("\0\1\2", 3))},
        {"whole value", [](auto &s) { s.setValue(0, DatabaseValue::ofArray({DatabaseValue::ofInt(1)})); },
         DatabaseValue::ofArray({DatabaseValue::ofInt(1)})},
    };
    auto store = makeStore();
    for (const Case &c : cases) {
        store->appendRow();
        c.write(*store);
    }
    const QueryResult result = QueryResult::fromStore({}, store);
    ASSERT_EQ(result.rows.size(), qsizetype(cases.size()));
    EXPECT_EQ(result.totalCount, qint64(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const qsizetype row = qsizetype(i);
        EXPECT_EQ(result.rawValue(row, "a"), cases[i].expected);
        EXPECT_EQ(result.rawValue(row, "a")->kind(), cases[i].expected.kind());
        const auto cell = result.value(row, "a");
        ASSERT_TRUE(cell.has_value());
        EXPECT_EQ(cell->value, cases[i].expected);
        EXPECT_EQ(cell->dataType, QStringLiteral("int4"));
        EXPECT_EQ(cell->format, QStringLiteral("text"));
        EXPECT_FALSE(cell->metadata.has_value());
        // Cells never set are not in the row at all.
        EXPECT_FALSE(result.rows[row].contains(u"b"));
        EXPECT_EQ(result.rows[row].size(), 1);
    }
}

TEST(QueryResultStoreTest, AbsentMissingAndNullCellsStayApartInBothRowLists)
{
    auto store = makeStore();
    store->appendRow();
    store->setMissing(0);
    store->setNull(1);
    const QueryResult result = QueryResult::fromStore({}, store);

    const QueryRow row = result.rows[0];
    const RawQueryRow raw = result.rawRows[0];
    EXPECT_EQ(row.keys(), (QList<QString>{"a", "b"}));
    EXPECT_EQ(raw.keys(), (QList<QString>{"a", "b"}));
    // Missing: a key with no value, labelled as cells without a value are.
    EXPECT_TRUE(raw.contains(u"a"));
    EXPECT_EQ(raw.cell(u"a"), std::make_optional(std::optional<DatabaseValue>()));
    EXPECT_FALSE(row.value(u"a").value.has_value());
    EXPECT_EQ(row.value(u"a").dataType, QStringLiteral("nil"));
    EXPECT_FALSE(row.value(u"a").format.has_value());
    // Null is a value, with the column's labels.
    EXPECT_EQ(result.rawValue(0, "b"), DatabaseValue::null());
    EXPECT_EQ(row.value(u"b").dataType, QStringLiteral("TEXT"));
    // Absent: no key.
    EXPECT_FALSE(raw.cell(u"c").has_value());
    EXPECT_FALSE(result.value(0, "c").has_value());
    EXPECT_EQ(result.recordID(0), std::nullopt);
}

// A store that reads its cells in place reads them as a filled store keeps them: text as text,
// bytes as bytes, a cell without a value as missing, a column left out
// as lacking; the source lives as long as the store's last reader.
TEST(QueryResultStoreTest, CellsReadInPlaceReadAsFilledCells)
{
    struct Cells final : QueryResultStore::Source {
        // Two rows of source columns x, y; row 1's x has no value.
        std::vector<std::string> texts{"grüße", std::string("\0\xff", 2), "", "ok\xff"};  // row after row
        std::weak_ptr<const int> *alive;
        std::shared_ptr<const int> token = std::make_shared<const int>(0);
        explicit Cells(std::weak_ptr<const int> *watch) : alive(watch) { *alive = token; }
        Cell cell(qsizetype row, qsizetype column) const override
        {
            if (row == 1 && column == 0)
                return {nullptr, 0};
            const std::string &text = texts[size_t(row * 2 + column)];
            return {text.data(), qsizetype(text.size())};
        }
    };
    std::weak_ptr<const int> alive;
    auto store = makeStore();
    // a reads x as text, b is lacking, c reads y as bytes.
    store->readFrom(std::make_shared<Cells>(&alive), 2, {0, -1, 1}, {false, false, true});
    QueryResult result = QueryResult::fromStore({}, std::move(store));
    ASSERT_EQ(result.rows.size(), 2);
    EXPECT_EQ(result.rawValue(0, "a"), DatabaseValue::ofString(QStringLiteral("grüße")));
    EXPECT_EQ(result.rawValue(0, "c"), DatabaseValue::ofData(QByteArray("\0\xff", 2)));
    EXPECT_EQ(result.value(0, "a")->dataType, QStringLiteral("int4"));
    EXPECT_EQ(result.value(0, "c")->dataType, QStringLiteral("bytea"));
    EXPECT_EQ(result.rawValue(1, "c"), DatabaseValue::ofData(QByteArray("ok\xff", 3)));
    // No value: missing, labelled as cells without a value are.
    EXPECT_TRUE(result.rawRows.at(1).contains(u"a"));
    EXPECT_FALSE(result.value(1, "a")->value.has_value());
    EXPECT_EQ(result.value(1, "a")->dataType, QStringLiteral("nil"));
    // Left out: listed with its column's labels in a row, not in a raw row.
    EXPECT_FALSE(result.value(0, "b")->value.has_value());
    EXPECT_EQ(result.value(0, "b")->dataType, QStringLiteral("TEXT"));
    EXPECT_FALSE(result.rawRows.at(0).contains(u"b"));
    EXPECT_EQ(result.rawRows.at(0).size(), 2);
    // A row taken out keeps its cells; the source goes with the last reader.
    QueryRow kept = result.rows.at(0);
    result = QueryResult();
    EXPECT_FALSE(alive.expired());
    EXPECT_EQ(kept.value(u"a").value, DatabaseValue::ofString(QStringLiteral("grüße")));
    {
        [[maybe_unused]] const QueryRow last = std::move(kept);
    }
    EXPECT_TRUE(alive.expired());
}

TEST(QueryResultStoreTest, ChangingACopyLeavesTheStoreAndOtherCopiesAsTheyWere)
{
    auto store = makeStore();
    for (int i = 0; i < 3; ++i) {
        store->appendRow();
        store->setInteger(0, i, Kind::Int64);
        store->setText(1, "x", 1);
    }
    const QueryResult original = QueryResult::fromStore({{.name = "a"}}, store);
    QueryResult copy = original;
    copy.rawRows[1].insert("b", DatabaseValue::ofString("changed"));
    copy.rawRows.removeAt(0);
    copy.rows.append(QueryRow{{"a", QueryRowInfo{.value = DatabaseValue::ofInt(9), .dataType = "int4"}}});

    EXPECT_EQ(copy.rawRows.size(), 2);
    EXPECT_EQ(copy.rawRows[0].value(u"b"), DatabaseValue::ofString("changed"));
    EXPECT_EQ(copy.rawRows[1].value(u"a"), DatabaseValue::ofInt64(2));
    EXPECT_EQ(copy.rows.size(), 4);
    EXPECT_EQ(copy.value(3, "a")->value, DatabaseValue::ofInt(9));

    EXPECT_EQ(original.rawRows.size(), 3);
    EXPECT_EQ(original.rawValue(1, "b"), DatabaseValue::ofString("x"));
    EXPECT_EQ(original.rawValue(0, "a"), DatabaseValue::ofInt64(0));
    EXPECT_EQ(original.rows.size(), 3);
    EXPECT_EQ(original.recordID(2), (DatabaseRecordID{"a", DatabaseValue::ofInt64(2)}));
    // A store row equals the same cells held by hand.
    EXPECT_EQ(original.rawRows[2], (RawQueryRow{{"a", DatabaseValue::ofInt64(2)}, {"b", DatabaseValue::ofString("x")}}));
}

// Columns of one name (a join's two ids) each keep their cells, also past the keys looked up by
// hash and in a row changed into cells of its own; as a map a row holds the first of them.
TEST(QueryResultStoreTest, ColumnsOfOneNameKeepTheirOwnCells)
{
    for (const int before : {0, 13}) {
        auto keys = std::make_shared<QueryRowKeys>();
        QList<QueryColumnInfo> columns;
        for (int i = 0; i < before; ++i)
            columns.append({.name = QStringLiteral("p%1").arg(i)});
        columns.append({.name = "id"});
        columns.append({.name = "name"});
        columns.append({.name = "id"});
        for (const QueryColumnInfo &column : columns)
            keys->append(column.name);
        auto store = std::make_shared<QueryResultStore>(keys, QList<QueryResultStore::Labels>(keys->size(), {"int4", "text"}),
                                                        QueryResultStore::Labels{"nil", std::nullopt});
        store->appendRow();
        store->setInteger(before, 1, Kind::Int64);
        store->setText(before + 1, "Ann", 3);
        store->setInteger(before + 2, 7, Kind::Int64);
        QueryResult result = QueryResult::fromStore(columns, store);
        SCOPED_TRACE(before);

        EXPECT_EQ(result.valueAt(0, before)->value, DatabaseValue::ofInt64(1));
        EXPECT_EQ(result.valueAt(0, before + 2)->value, DatabaseValue::ofInt64(7));
        EXPECT_EQ(result.value(0, "id")->value, DatabaseValue::ofInt64(1));
        EXPECT_EQ(result.rawValue(0, "id"), DatabaseValue::ofInt64(1));
        EXPECT_EQ(result.rawRows[0].keys(), (QList<QString>{"id", "name"}));
        EXPECT_FALSE(result.value(0, "id", 2));

        result.rows[0].insert("name", QueryRowInfo{.value = DatabaseValue::ofString("Bo")});
        EXPECT_EQ(result.valueAt(0, before + 2)->value, DatabaseValue::ofInt64(7));
        EXPECT_EQ(result.valueAt(0, before + 1)->value, DatabaseValue::ofString("Bo"));
        EXPECT_EQ(result.rows[0].size(), 2);
    }
}

} // namespace
} // namespace vorn
