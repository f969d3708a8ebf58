/*
 * Covers raw Convex queries from their text to the result table. The plain tests call
 * ConvexRawQuery directly to check how a JSON specification is parsed, how JavaScript source gets
 * its import line and how a reply becomes columns and rows. The fixture tests send the same kinds
 * of text through the driver to a ConvexDouble and then look at both the result and what the
 * double recorded. Components must be added before connect(), and markers placed in the source let
 * a test find its own request among the recorded ones.
 */
#include "Drivers/Convex/ConvexRawQuery.h"
#include "core/Drivers/Convex/ConvexDriverFixture.h"

using namespace vorn;
using vorn::test::ConvexDouble;
using vorn::test::errorOf;
using vorn::test::wait;

namespace {
// The exact line the driver puts before JavaScript source, newline included; the tests compare it
// literally.
const QString importLine = QStringLiteral("import { query } from \"convex:/_system/repl/wrappers.js\";\n");

// Trims the text and takes the two parsing steps in turn, as specification object and then as
// query. Errors thrown by the second step reach the caller.
ConvexRawQuery::JSONQuery parsed(const char *text, std::optional<QString> schema = std::nullopt)
{
    const auto object = ConvexRawQuery::specificationObject(QString::fromUtf8(text).trimmed());
    EXPECT_TRUE(object) << text;
    // If the text is no specification, the check above has already recorded the failure; the
    // substitute object avoids reading an empty optional.
    return ConvexRawQuery::parseJSONQuery(object.value_or(nlohmann::json::object({{"table", ""}})), schema);
}

QStringList columnNames(const QueryResult &result)
{
    QStringList names;
    for (const auto &column : result.columns)
        names << column.name;
    return names;
}

QString cellText(const QueryResult &result, qsizetype row, const QString &column)
{
    const auto cell = result.value(row, column);
    return cell && cell->value ? cell->value->description() : QStringLiteral("<none>");
}

// The driver on the dev deployment of the double.
class ConvexRawQueryDriverTest : public test::ConvexDriverFixture {
protected:
    // After the test's components exist: the driver reads the component list once.
    void connect() { wait(driver.connect(seededToken())); }

    // Counts the page requests recorded for one component. The number covers everything since the
    // component was added, so a test that queries twice sees the sum.
    static qint64 pageReads(const Component &component)
    {
        qint64 reads = 0;
        // The comparison adds 1 for a page read and 0 for any other call.
        for (const auto &call : calls(component))
            reads += call["udfPath"] == "_system/frontend/paginatedTableDocuments";
        return reads;
    }

    // The test-function body the deployment received whose source holds `marker`.
    static nlohmann::json bodyWith(const QString &marker)
    {
        const auto stats = ConvexDouble::hook(QStringLiteral("/_test/stats"));
        // Each recorded body is a string holding JSON, so it is parsed a second time before its
        // source can be read. The first match is returned, which is why callers use a unique
        // marker.
        for (const auto &body : stats["testFunctionBodies"]) {
            auto parsed = nlohmann::json::parse(body.get<std::string>());
            if (QString::fromStdString(parsed["bundle"]["source"].get<std::string>()).contains(marker))
                return parsed;
        }
        // Finding nothing fails the test, and the caller gets a null JSON value.
        ADD_FAILURE() << "no body with " << marker.toStdString();
        return {};
    }
    // Searches the unparsed body text, so a match anywhere in the request counts, not just in the
    // source. It reports absence without failing the test, which makes it usable for checking that
    // nothing was sent.
    static bool sent(const QString &marker)
    {
        const auto stats = ConvexDouble::hook(QStringLiteral("/_test/stats"));
        for (const auto &body : stats["testFunctionBodies"])
            if (QString::fromStdString(body.get<std::string>()).contains(marker))
                return true;
        return false;
    }
};
} // namespace

// The page limit is 100 for a plain specification and 500 as soon as an "aggregate" key is
// present, even one whose measures are empty. The filter text is the specification written back
// without the keys handled on the client side.
TEST(ConvexRawQuery, SpecificationsAreReadAndWrittenBackAsTheFilter)
{
    auto users = parsed("  {\"table\": \"users\"}\n");
    EXPECT_EQ(users.table, "users");
    EXPECT_EQ(users.pageLimit, 100);
    EXPECT_EQ(users.filterText, R"({"table":"users"})");

    // Sorted keys, "/" unescaped, "join" and "aggregate" gone whatever their type.
    auto filtered = parsed(R"({"table":"t","order":"desc","x/y":1,"clauses":[],"join":"users","aggregate":{"measures":[]}})");
    // The join here is a string rather than an object: it is removed from the filter text but
    // gives no join to carry out.
    EXPECT_EQ(filtered.filterText, R"({"clauses":[],"order":"desc","table":"t","x/y":1})");
    EXPECT_FALSE(filtered.join);
    EXPECT_EQ(filtered.pageLimit, 500);
    EXPECT_TRUE(filtered.measures.isEmpty());

    // Catches the error and returns it as a value for the checks below. If nothing were thrown,
    // the "no error" value would fail both of them.
    const auto error = [] {
        try {
            parsed(R"({"table": 5})");
        } catch (const DatabaseError &error) {
            return error;
        }
        return DatabaseError::notImplemented("no error");
    }();
    // A numeric table gets past specificationObject, which asks just for the key; the type is
    // checked in parseJSONQuery, and that is where the error arises.
    EXPECT_EQ(error.code(), DatabaseError::Code::operationFailed);
    EXPECT_EQ(error.message(), "Convex JSON query requires a 'table' field.");

    // An object without "table", an array, plain words and empty text all give no specification,
    // which leaves them to be treated as JavaScript.
    for (const char *javaScript : {R"({"clauses": []})", "[1, 2]", "show me things", ""})
        EXPECT_FALSE(ConvexRawQuery::specificationObject(QString::fromUtf8(javaScript))) << javaScript;

    // The root component has two spellings, none and "app", and both become none; other names pass
    // through unchanged.
    EXPECT_EQ(ConvexRawQuery::normalizedComponent(std::nullopt), std::nullopt);
    EXPECT_EQ(ConvexRawQuery::normalizedComponent(QStringLiteral("app")), std::nullopt);
    EXPECT_EQ(ConvexRawQuery::normalizedComponent(QStringLiteral("chat")), QStringLiteral("chat"));
    EXPECT_EQ(parsed(R"({"table":"t"})", QStringLiteral("chat")).component, QStringLiteral("chat"));
}

// An unknown function such as "median" drops that one measure, while a member that is not a string
// drops the whole list. Function names are case-sensitive, so "Sum" is unknown. Grouping has a
// similar rule: unless groupBy is an array of strings throughout, there are no dimensions, so
// ["g", 1] groups by nothing while its measure survives.
TEST(ConvexRawQuery, MeasuresCountOnlyInTheirOwnShape)
{
    struct Case {
        const char *aggregate;
        QList<QString> dimensions;
        QList<ConvexAggregator::Measure> measures;
    } cases[] = {
        {R"({"groupBy":["g"],"measures":[{"column":"v","function":"sum"},{"column":"v","function":"median"}]})",
         {"g"},
         {{"v", AggregationFunction::sum}}},
        // One measure with a numeric member voids them all.
        {R"({"groupBy":["g"],"measures":[{"column":"v","function":"sum"},{"column":"v","function":"max","n":1}]})", {"g"}, {}},
        {R"({"groupBy":["g"],"measures":[{"column":"v","function":"Sum"}]})", {"g"}, {}},
        // A single string for groupBy: one group over all rows.
        {R"({"groupBy":"g","measures":[{"column":"v","function":"count"}]})", {}, {{"v", AggregationFunction::count}}},
        {R"({"groupBy":["g",1],"measures":[{"column":"v","function":"countDistinct"}]})", {}, {{"v", AggregationFunction::countDistinct}}},
        {R"({"measures":"sum"})", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.aggregate);
        const auto query = ConvexRawQuery::parseJSONQuery(
            {{"table", "t"}, {"aggregate", nlohmann::json::parse(c.aggregate)}}, std::nullopt);
        EXPECT_EQ(query.dimensions, c.dimensions);
        EXPECT_EQ(query.measures, c.measures);
    }
}

TEST(ConvexRawQuery, JavaScriptSourceAndReplyShapes)
{
    // The import line is added unless the source already mentions the wrapper path. A mention
    // inside a comment is enough to suppress it, as the second source shows.
    EXPECT_EQ(ConvexRawQuery::javaScriptSource("export default query(...)"), importLine + "export default query(...)");
    const QString named = QStringLiteral("// uses _system/repl/wrappers\nexport default query(...)");
    EXPECT_EQ(ConvexRawQuery::javaScriptSource(named), named);

    // A scalar reply becomes one row under a "value" column, and an object becomes one row with
    // its keys as columns. An array gives one row per element, so [1, "x"] is two rows under
    // "value". A lone string keeps its JSON quotes in the cell.
    struct Case {
        const char *reply;
        QStringList columns;
        qint64 total;
        QString first;
    } cases[] = {
        {"42", {"value"}, 1, "42"},
        {"\"s\"", {"value"}, 1, "\"s\""},
        {"null", {"value"}, 1, "null"},
        {"true", {"value"}, 1, "true"},
        {"[]", {}, 0, "<none>"},
        {R"({"a":1})", {"a"}, 1, "1"},
        {R"([{"a":{"$integer":"AQAAAAAAAAA="}},{"a":2.5}])", {"a"}, 2, "1"},
        {"[1, \"x\"]", {"value"}, 2, "1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply);
        const QueryResult result = ConvexRawQuery::javaScriptReplyResult(c.reply);
        EXPECT_EQ(columnNames(result), c.columns);
        EXPECT_EQ(result.totalCount, c.total);
        EXPECT_EQ(result.rows.size(), c.total);
        // An empty array has no columns, and front() must not be called on an empty list.
        if (!c.columns.isEmpty())
            EXPECT_EQ(cellText(result, 0, c.columns.front()), c.first);
    }
}

TEST_F(ConvexRawQueryDriverTest, JavaScriptRunsOnceOnTheDeploymentWithTheWrapperImport)
{
    connect();
    // The marker is written into the source as a comment so that bodyWith can pick out this run's
    // request.
    const QString marker = ConvexDouble::unique("marker");
    const auto results = wait(driver.executeRawQuery(
        "\n  // " + marker + "\nexport default query({ handler: async (ctx) => (await ctx.db.query(\"customers\").collect()).map((c) => ({ name: c.name })) })  \n",
        QStringLiteral("app")));
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(columnNames(results[0]), QStringList{"name"});
    EXPECT_EQ(results[0].totalCount, 2);
    EXPECT_EQ(cellText(results[0], 0, "name"), "Ada");

    // The request is inspected as the deployment received it. The source starts directly with the
    // import line and the marker, so the white space around the text was trimmed before the import
    // was added.
    const auto body = bodyWith(marker);
    const QString source = QString::fromStdString(body["bundle"]["source"].get<std::string>());
    EXPECT_TRUE(source.startsWith(importLine + "// " + marker)) << source.toStdString();
    // Exactly one mention means the import was not added twice.
    EXPECT_EQ(source.count(QStringLiteral("_system/repl/wrappers")), 1);
    EXPECT_EQ(body["args"], nlohmann::json::object());
    // "app" stands for the root, and a request for the root carries no component id at all.
    EXPECT_FALSE(body.contains("componentId"));

    const auto number = wait(driver.executeRawQuery(QStringLiteral("export default query({ handler: async () => 42 })"), std::nullopt));
    EXPECT_EQ(cellText(number[0], 0, "value"), "42");

    // The query tab passes the deployment it runs on: both kinds of text read the root's tables.
    const QString onDeployment = ConvexDouble::unique("deployment");
    const auto named = wait(driver.executeRawQuery(
        "// " + onDeployment + "\nexport default query({ handler: async (ctx) => (await ctx.db.query(\"customers\").collect()).length })",
        QStringLiteral("dev")));
    // The deployment name "dev" has to be treated like the root as well. Taken for a component, it
    // would not reach the two seeded customers that both queries count on.
    EXPECT_EQ(cellText(named[0], 0, "value"), "2");
    EXPECT_FALSE(bodyWith(onDeployment).contains("componentId"));
    EXPECT_EQ(wait(driver.executeRawQuery(QStringLiteral(R"({"table": "customers"})"), QStringLiteral("dev")))[0].rows.size(), 2);
}

TEST_F(ConvexRawQueryDriverTest, FailuresOfTheRunAreTheDeploymentsMessage)
{
    connect();
    // The handler's error arrives as the bare "boom", without the request line or the "Uncaught
    // Error: " prefix.
    const auto thrown = errorOf(driver.executeRawQuery(
        QStringLiteral("export default query({ handler: async () => { throw new Error(\"boom\"); } })"), std::nullopt));
    EXPECT_EQ(thrown.code(), DatabaseError::Code::operationFailed);
    EXPECT_EQ(thrown.message(), "boom");

    // A filter-builder object is no JSON query: the deployment is handed it as source and refuses it.
    EXPECT_EQ(errorOf(driver.executeRawQuery(QStringLiteral(R"({"clauses": []})"), std::nullopt)).code(),
              DatabaseError::Code::operationFailed);
    EXPECT_EQ(errorOf(driver.executeRawQuery(QStringLiteral(R"({"table": 5})"), std::nullopt)).message(),
              "Convex JSON query requires a 'table' field.");

    // Disconnecting comes last because the checks above need the deployment. Afterwards the same
    // kind of query fails with a connection error rather than an operation error.
    wait(driver.disconnect());
    const auto offline = errorOf(driver.executeRawQuery(QStringLiteral("export default query({ handler: async () => 1 })"), std::nullopt));
    EXPECT_EQ(offline.code(), DatabaseError::Code::connectionFailed);
    EXPECT_EQ(offline.message(), "Not connected to Convex");
}

TEST_F(ConvexRawQueryDriverTest, ReadOnlyRunsQueriesUnderTheDriversWrapperAndRefusesTextsThatImport)
{
    connect();
    const QString marker = ConvexDouble::unique("readonly");
    // Three ways for a text to bring in or name the wrapper: a static import, a dynamic import
    // whose path is split over two strings, and a mere mention in a comment. The last matters
    // because a mention would keep javaScriptSource from adding its own import.
    const QStringList importing = {
        "import { mutation } from \"convex:/_system/repl/wrappers.js\";\n// " + marker +
            "\nexport default mutation({ handler: async (ctx) => ctx.db.insert(\"customers\", { name: \"X\" }) })",
        "// " + marker + "\nconst w = await import(\"convex:/_system/\" + \"repl/wrappers.js\");\n"
            "export default w.mutation({ handler: async () => 1 })",
        "// " + marker + " _system/repl/wrappers\nexport default query({ handler: async () => 1 })",
    };
    for (const QString &text : importing) {
        const DatabaseError error = errorOf(driver.executeReadOnlyQuery(text, std::nullopt, QueryOrigin::untyped));
        EXPECT_EQ(error.message(), ConvexRawQuery::readOnlyRefused) << text.toStdString();
    }
    // Refusal must happen before anything is sent. This check has to stay ahead of the next query,
    // which carries the same marker and does reach the deployment.
    EXPECT_FALSE(sent(marker));

    const auto number = wait(driver.executeReadOnlyQuery(
        "// " + marker + "\nexport default query({ handler: async () => 42 })", std::nullopt, QueryOrigin::untyped));
    EXPECT_EQ(cellText(number[0], 0, "value"), "42");
    // Starting with the driver's import line means that the name query in the text is bound by
    // that line.
    EXPECT_TRUE(QString::fromStdString(bodyWith(marker)["bundle"]["source"].get<std::string>()).startsWith(importLine));
    // A JSON specification is accepted on the read-only path too and reads the root's table when
    // given "app".
    const auto customers = wait(driver.executeReadOnlyQuery(QStringLiteral(R"({"table": "customers"})"), QStringLiteral("app"), QueryOrigin::untyped));
    EXPECT_EQ(customers[0].totalCount, 2);
}

TEST_F(ConvexRawQueryDriverTest, AJSONQueryJoinsAndSumsTheSeedData)
{
    connect();
    // The white space around the braces is part of the test. The joined field is appended after
    // the order's own columns and named after the referenced table, "customers.name".
    const auto joined = wait(driver.executeRawQuery(
        QStringLiteral(R"( {"table":"orders","order":"asc","join":{"field":"customerId","referencedTable":"customers","includeFields":["name"]}} )"),
        std::nullopt));
    ASSERT_EQ(joined.size(), 1);
    ASSERT_EQ(joined[0].rows.size(), 3);
    EXPECT_EQ(columnNames(joined[0]).back(), "customers.name");
    EXPECT_EQ(cellText(joined[0], 0, "customers.name"), "Ada");
    EXPECT_EQ(cellText(joined[0], 1, "customers.name"), "Bob");
    EXPECT_EQ(cellText(joined[0], 2, "customers.name"), "Ada");

    // Groups by a column that exists just because of the join, so the join has to be applied
    // before the aggregation.
    const auto sums = wait(driver.executeRawQuery(
        QStringLiteral(R"({"table":"orders","join":{"field":"customerId","referencedTable":"customers","includeFields":["name"]},)"
                       R"("aggregate":{"groupBy":["customers.name"],"measures":[{"column":"amount","function":"sum"},{"column":"amount","function":"count"}]}})"),
        QStringLiteral("app")));
    ASSERT_EQ(sums.size(), 1);
    // Dimensions come first, then the measures in the order asked for, each named from its column
    // and function.
    EXPECT_EQ(columnNames(sums[0]), (QStringList{"customers.name", "amount_sum", "amount_count"}));
    ASSERT_EQ(sums[0].rows.size(), 2);
    EXPECT_EQ(cellText(sums[0], 0, "customers.name"), "Ada");
    // Two of the three orders belong to Ada and add up to 12.5; Bob's single order gives 4. The
    // count is compared as a double, like the sum.
    EXPECT_EQ(sums[0].value(0, "amount_sum")->value, DatabaseValue::ofDouble(12.5));
    EXPECT_EQ(sums[0].value(0, "amount_count")->value, DatabaseValue::ofDouble(2));
    EXPECT_EQ(cellText(sums[0], 1, "customers.name"), "Bob");
    EXPECT_EQ(sums[0].value(1, "amount_sum")->value, DatabaseValue::ofDouble(4));
}

TEST_F(ConvexRawQueryDriverTest, AnAggregateCoversEveryPageWhileAPlainQueryReadsOne)
{
    // Both components are added before connecting. One table needs more than one aggregate page of
    // 500, the other is larger than the plain limit of 100, so each limit becomes visible.
    const auto big = addComponent("big", nlohmann::json::object(), {{"rows", {{"count", 1234}}}});
    const auto plain = addComponent("plain", nlohmann::json::object(), {{"rows", {{"count", 150}}}});
    connect();
    const auto sums = wait(driver.executeRawQuery(
        QStringLiteral(R"({"table":"rows","aggregate":{"measures":[{"column":"n","function":"sum"},{"column":"n","function":"count"}]}})"),
        big.path));
    // Without groupBy the whole table forms one group, hence a single row.
    ASSERT_EQ(sums[0].rows.size(), 1);
    EXPECT_EQ(sums[0].value(0, "n_count")->value, DatabaseValue::ofDouble(1234));
    // The expected sum is that of the numbers 1 to 1234, 1234 × 1235 / 2 = 761995. Reading just
    // the first page would give far less.
    EXPECT_EQ(sums[0].value(0, "n_sum")->value, DatabaseValue::ofDouble(1234.0 * 1235 / 2));
    EXPECT_EQ(pageReads(big), 3); // 500, 500 and 234
    // No measure kept: no aggregate, one page of up to 500.
    const auto unaggregated = wait(driver.executeRawQuery(QStringLiteral(R"({"table":"rows","aggregate":{"measures":[]}})"), big.path));
    EXPECT_EQ(unaggregated[0].rows.size(), 500);
    // The counter still includes the three earlier reads, so 4 means this query took a single
    // page.
    EXPECT_EQ(pageReads(big), 4);

    const auto page = wait(driver.executeRawQuery(QStringLiteral(R"({"table":"rows"})"), plain.path));
    EXPECT_EQ(page[0].rows.size(), 100);
    // The total is the size of the table, 150, and not the 100 rows on the page.
    EXPECT_EQ(page[0].totalCount, 150);
    // The last recorded call is the page read just made; its arguments show the limit and filter
    // that were really sent.
    const auto read = calls(plain).back();
    EXPECT_EQ(read["args"]["paginationOpts"]["numItems"], 100);
    // The specification itself is the filter; it names no order.
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(read["args"]["filters"].get<std::string>())).toStdString(), R"({"table":"rows"})");
}

// Documents without the measured field, or holding null there, are not values: count still
// counts their rows, the other measures pass them over, in groups and over the whole table.
TEST_F(ConvexRawQueryDriverTest, MeasuresPassOverDocumentsWithoutTheField)
{
    // In the north, four of six documents hold a usable amount, one of them as the text "3"; one
    // is null and one has no such field. The south has two documents and no usable amount.
    const nlohmann::json sales = nlohmann::json::parse(R"([
        {"region": "north", "amount": 1}, {"region": "north", "amount": {"$integer": "AgAAAAAAAAA="}},
        {"region": "north", "amount": "3"}, {"region": "north", "amount": null}, {"region": "north"},
        {"region": "north", "amount": 1}, {"region": "south"}, {"region": "south", "amount": null}])");
    const auto shop = addComponent("sparse", nlohmann::json::object(), {{"sales", sales}});
    connect();
    const auto grouped = wait(driver.executeRawQuery(
        QStringLiteral(R"({"table":"sales","aggregate":{"groupBy":["region"],"measures":[)"
                       R"({"column":"amount","function":"count"},{"column":"amount","function":"countDistinct"},)"
                       R"({"column":"amount","function":"sum"},{"column":"amount","function":"average"},)"
                       R"({"column":"amount","function":"min"},{"column":"amount","function":"max"}]}})"),
        shop.path));
    ASSERT_EQ(grouped.size(), 1);
    ASSERT_EQ(grouped[0].rows.size(), 2);
    // Returns none for a cell without a value, which keeps "no result" apart from a real 0; the
    // south row depends on that difference.
    const auto measure = [&](qsizetype row, const char *name) {
        const auto cell = grouped[0].value(row, QString::fromUtf8(name));
        return cell && cell->value ? std::optional(cell->value->asDouble()) : std::nullopt;
    };
    EXPECT_EQ(cellText(grouped[0], 0, "region"), "north");
    // Count takes all six rows, but the average divides by the four values: 7 / 4, not 7 / 6. The
    // value 1 occurs twice, so three are distinct, and the maximum of 3 comes from the text "3",
    // which is thus treated as a number.
    EXPECT_EQ(measure(0, "amount_count"), 6.0);
    EXPECT_EQ(measure(0, "amount_count_distinct"), 3.0);
    EXPECT_EQ(measure(0, "amount_sum"), 7.0);
    EXPECT_EQ(measure(0, "amount_avg"), 7.0 / 4);
    EXPECT_EQ(measure(0, "amount_min"), 1.0);
    EXPECT_EQ(measure(0, "amount_max"), 3.0);
    EXPECT_EQ(cellText(grouped[0], 1, "region"), "south");
    EXPECT_EQ(measure(1, "amount_count"), 2.0);
    // With no values, the distinct count and the sum are 0, while average, minimum and maximum
    // have no value at all.
    EXPECT_EQ(measure(1, "amount_count_distinct"), 0.0);
    EXPECT_EQ(measure(1, "amount_sum"), 0.0);
    EXPECT_EQ(measure(1, "amount_avg"), std::nullopt);
    EXPECT_EQ(measure(1, "amount_min"), std::nullopt);
    EXPECT_EQ(measure(1, "amount_max"), std::nullopt);

    // The single-value path takes the table's documents as read.
    const auto page = wait(driver.executeRawQuery(QStringLiteral(R"({"table":"sales"})"), shop.path));
    // Eight documents fit in the plain page of 100, so the single values below cover the whole
    // table.
    ASSERT_EQ(page[0].rows.size(), 8);
    // These are taken over north and south together: the south adds two rows to the count, 6 + 2 =
    // 8, but no values, so the distinct count and the average equal those of the north.
    EXPECT_EQ(ConvexAggregator::singleValue(page[0], QStringLiteral("amount"), AggregationFunction::countDistinct), 3.0);
    EXPECT_EQ(ConvexAggregator::singleValue(page[0], QStringLiteral("amount"), AggregationFunction::count), 8.0);
    EXPECT_EQ(ConvexAggregator::singleValue(page[0], QStringLiteral("amount"), AggregationFunction::average), 7.0 / 4);
}
