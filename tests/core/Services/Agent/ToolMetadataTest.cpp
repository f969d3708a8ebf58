/*
 * Pins down how an agent tool's name and JSON arguments become the symbols, group and text shown
 * for it. The tests are tables of literal inputs and expected results, run through the static
 * functions of ToolMetadata, so they share no state and can run in any order. The first covers
 * lookups by name alone, the second the description built from the arguments, and the third the
 * length limit of a query preview.
 */
#include "Services/Agent/ToolMetadata.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// One tool name with the four values expected for it. Plain C strings keep the table short; the
// loop turns them into QString.
struct NameRow {
    const char *name;
    const char *icon;
    const char *pillIcon;
    const char *groupKey;
    const char *groupHeader;
};

} // namespace

// The create_ tools share the group key create_block and the update_ tools share update_block, so
// different block tools fall into one group with one header. A name that is not known gets the
// gearshape symbol, its own name as key and the header "Processing".
TEST(ToolMetadataTest, EveryToolNameHasItsSymbolsGroupAndHeader)
{
    // run_query is the one row whose pill icon differs from its icon; a mix-up of the two
    // functions would show up there.
    const NameRow rows[] = {
        {"list_databases", "cylinder.split.1x2", "cylinder.split.1x2", "list_databases", "Listing databases"},
        {"list_tables", "tablecells", "tablecells", "list_tables", "Exploring database"},
        {"get_table_schema", "square.stack.3d.up", "square.stack.3d.up", "get_table_schema", "Reading schema"},
        {"run_query", "rectangle.and.text.magnifyingglass", "magnifyingglass", "run_query", "Querying data"},
        {"set_notebook_info", "text.document", "text.document", "set_notebook_info", "Setting up notebook"},
        {"list_notebook_blocks", "list.bullet", "list.bullet", "list_notebook_blocks", "Reading notebook"},
        {"create_chart_block", "chart.bar", "chart.bar", "create_block", "Building visualizations"},
        {"create_single_value_block", "numbers.rectangle", "numbers.rectangle", "create_block", "Building visualizations"},
        {"create_text_block", "text.append", "text.append", "create_block", "Building visualizations"},
        {"create_query_block", "terminal", "terminal", "create_block", "Building visualizations"},
        {"update_chart_block", "chart.bar", "chart.bar", "update_block", "Updating block"},
        {"update_single_value_block", "numbers.rectangle", "numbers.rectangle", "update_block", "Updating block"},
        {"update_text_block", "text.append", "text.append", "update_block", "Updating block"},
        {"update_query_block", "terminal", "terminal", "update_block", "Updating block"},
        {"arrange_dashboard", "rectangle.3.group", "rectangle.3.group", "arrange_dashboard", "Arranging dashboard"},
        {"create_block", "chart.bar", "chart.bar", "create_block", "Building visualizations"},
        {"update_block", "pencil", "pencil", "update_block", "Updating block"},
        {"get_convex_query_guide", "gearshape", "gearshape", "get_convex_query_guide", "Processing"},
        // Matched exactly.
        {"Run_Query", "gearshape", "gearshape", "Run_Query", "Processing"},
    };
    for (const NameRow &row : rows) {
        const QString name = QString::fromUtf8(row.name);
        // Names the row in a failure message. The checks are EXPECT, so one bad row does not hide
        // the rows after it.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ToolMetadata::icon(name), QString::fromUtf8(row.icon));
        EXPECT_EQ(ToolMetadata::pillIcon(name), QString::fromUtf8(row.pillIcon));
        EXPECT_EQ(ToolMetadata::groupKey(name), QString::fromUtf8(row.groupKey));
        EXPECT_EQ(ToolMetadata::groupHeader(name), QString::fromUtf8(row.groupHeader));
    }
}

// Arguments that are missing, of the wrong type or not JSON at all lead to the tool's general text
// instead of an error: a schema_name of 7 reads "Listing all tables", just as if none had been
// given.
TEST(ToolMetadataTest, DescriptionsFollowTheArgumentsAndTheirTypes)
{
    // In the raw strings, \n and \t are JSON escapes that become a newline and a tab when parsed.
    // The preview trims the ends and turns each run of white space into one space; a query of
    // nothing but spaces counts as none. A name without a text of its own is split at underscores
    // and each word capitalised, so do_SOMETHING gives "Do Something".
    const std::tuple<const char *, const char *, const char *> rows[] = {
        {"list_databases", "{}", "Listing databases"},
        {"list_tables", R"({"schema_name":"public"})", "Listing tables in public"},
        {"list_tables", R"({"schema_name":7})", "Listing all tables"},
        {"get_table_schema", R"({"table_name":"invoice"})", "Reading invoice schema"},
        {"get_table_schema", "{}", "Reading table schema"},
        {"run_query", "{}", "Running query"},
        {"run_query", "not json", "Running query"},
        {"run_query", R"({"query":"   "})", "Running query"},
        {"run_query", R"({"query":"  select *\n\tfrom  track  "})", "select * from track"},
        {"set_notebook_info", R"({"title":"Sales"})", "Setting title: Sales"},
        {"set_notebook_info", "{}", "Setting notebook info"},
        {"create_chart_block", R"({"title":"Invoices"})", "Invoices"},
        {"create_chart_block", "{}", "Chart"},
        {"create_single_value_block", "{}", "Single Value"},
        {"create_text_block", "{}", "Text block"},
        {"create_query_block", "{}", "Query block"},
        {"list_notebook_blocks", "{}", "Listing existing blocks"},
        {"update_chart_block", R"({"title":"A"})", "Updating: A"},
        {"update_chart_block", "{}", "Updating chart"},
        {"update_single_value_block", "{}", "Updating metric"},
        {"update_text_block", "{}", "Updating text block"},
        {"update_query_block", "{}", "Updating query"},
        {"arrange_dashboard", R"({"blocks":[{},{},{}]})", "Arranging 3 blocks"},
        {"arrange_dashboard", R"({"blocks":"x"})", "Arranging 0 blocks"},
        {"arrange_dashboard", "{}", "Arranging 0 blocks"},
        {"get_convex_query_guide", "{}", "Get Convex Query Guide"},
        {"do_SOMETHING", "{}", "Do Something"},
    };
    for (const auto &[name, arguments, text] : rows) {
        // Several rows share a tool name, so the trace needs the arguments too.
        SCOPED_TRACE(std::string(name) + " " + arguments);
        EXPECT_EQ(ToolMetadata::displayInfo(QString::fromUtf8(name), QString::fromUtf8(arguments)).text, QString::fromUtf8(text));
    }
    // displayInfo carries the full icon, not the pill icon, which for run_query would be
    // "magnifyingglass".
    EXPECT_EQ(ToolMetadata::displayInfo("run_query", R"({"query":"select 1"})").icon, "rectangle.and.text.magnifyingglass");
    EXPECT_EQ(ToolMetadata::displayInfo("update_text_block", "{}").icon, "text.append");
}

// The limit holds for the result with its dots: 61 characters become 57 plus 3, which is 60 again,
// while a query of exactly 60 is left whole.
TEST(ToolMetadataTest, AQueryPreviewKeepsSixtyCharactersAndCutsSixtyOneToFiftySevenAndAnEllipsis)
{
    const QString sixty = QString(60, QLatin1Char('a'));
    const QString sixtyOne = QString(61, QLatin1Char('b'));
    // The query goes into the JSON text without escaping, so this helper suits only queries free
    // of quotes, backslashes and control characters.
    auto preview = [](const QString &query) {
        return ToolMetadata::displayInfo("run_query", QStringLiteral("{\"query\":\"%1\"}").arg(query)).text;
    };
    EXPECT_EQ(preview(sixty), sixty);
    EXPECT_EQ(preview(sixtyOne), QString(57, QLatin1Char('b')) + "...");
    EXPECT_EQ(preview(sixtyOne).size(), 60);
}
