/*
 * Runs the document list against a MongoDB server and checks changes from both sides: what the
 * cards and the floating bar show, and what the collection holds when read back by a Python
 * script. A test opens a tab, puts it in a window with show(), finds a card by a piece of its JSON
 * and acts on it. `documents` and the cards belong to the window in `list`, so pointers to them
 * end with the next show() or reset. Cards are made as they come into view, which is why the
 * lookups first have them all made. Loads are asynchronous, so a test waits for the returned task
 * or pumps events until the view state has changed.
 */
#include "Views/Documents/FloatingActionBar/ContentModeActionBar.h"
#include "Views/Documents/FloatingActionBar/CreateEditor.h"
#include "Views/Documents/FloatingActionBar/FloatingActionBar.h"
#include "Views/Documents/FloatingActionBar/Pagination.h"
#include "Views/Documents/FloatingActionBar/QueryEditor.h"
#include "Views/Documents/TabContent/DocumentView/DocumentList.h"
#include "Views/Documents/TabContent/DocumentView/DocumentRow/DocumentEditView.h"
#include "Views/Documents/TabContent/DocumentView/DocumentRow/DocumentKeyValueList.h"
#include "Views/Documents/TabContent/DocumentView/DocumentRow/DocumentRowView.h"
#include "Views/Documents/TabContent/DocumentView/DocumentRow/HoverActionButtons.h"

#include "ui/Views/Documents/DocumentAreaTestSupport.h"
#include "ui/Shared/MotionProbe.h"

#include "core/Drivers/MongoDB/MongoDBTestSupport.h"

#include "CodeEditor/CodeView.h"
#include "CodeEditor/LanguageDefinition.h"
#include "Drivers/MongoDB/MongoDocumentEdit.h"
#include "Shared/Palette.h"
#include "Shared/StyledButton.h"

#include <QClipboard>
#include <QMessageBox>
#include <QScrollBar>
#include <QWheelEvent>

using namespace vorn;
using namespace vorn::test;

namespace {

using Kind = TableListViewState::Kind;

// A MongoDB connection instance on the wire double, over a database of this test's own.
class DocumentListMongoDBTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_MONGODB_URI");
        database = uniqueDatabase("doclist");
        auto connection = std::make_shared<Connection>(DatabaseType::mongodb, mongoURI(database), QStringLiteral("mongo"),
                                                       ConnectionColor::blue, ConnectionEnvironment::local, std::nullopt);
        DatabaseService::Dependencies services{.analytics = AnalyticsService::shared()};
        instance = std::make_shared<ConnectionInstance>(connection, ConnectionInstance::Dependencies{nullptr, services});
        // MongoDB creates a database with its first write, so the seed makes this one exist before
        // the instance connects. The `seed` collection also gives some tests below a single plain
        // card.
        pymongo(database, "db.seed.insert_one({'x': 1})");
        wait(instance->connect());
        ASSERT_TRUE(instance->isReady());
    }
    void TearDown() override
    {
        // The window goes first, so that no list is left on screen using the instance while it
        // disconnects.
        list.reset();
        // SetUp can end before the instance is made, and TearDown then has nothing to disconnect.
        if (instance)
            wait(instance->disconnect());
    }
    // The new tab is taken from the end of the strip, so this expects a collection that has no tab
    // yet.
    std::shared_ptr<DatabaseTab> openTab(const QString &collection)
    {
        instance->createNewTab(collection);
        return instance->tabs().back();
    }
    // Puts a new list for `tab` in a window of its own and returns once it has stopped loading.
    // The window shown before is destroyed, and with it its cards, so earlier card pointers must
    // not be used afterwards.
    DocumentList &show(const std::shared_ptr<DatabaseTab> &tab)
    {
        list = std::make_unique<TestWindow>(new DocumentList(tab, instance), QSize(800, 700));
        documents = list->findChild<DocumentList *>();
        // An error ends the wait just as a loaded page does, so a test that needs rows has to
        // check the kind or the rows itself.
        EXPECT_TRUE(pumpUntil([&] { return documents->viewState().kind() != Kind::loading; }));
        return *documents;
    }
    // Null when the index is out of range, which includes the -1 of a failed cardWithText(), so
    // the two can be chained and checked once. It needs a list that has a scroll view, which the
    // error state does not.
    DocumentRowView *card(int index) const
    {
        documents->scrollView()->makeAllCards();
        return documents->scrollView()->cards().value(index);
    }
    // Index of the first card whose JSON contains `text`, or -1. Since the first match wins, the
    // text has to be particular to one document, and several callers put the quotes into it for
    // that reason.
    int cardWithText(const QString &text) const
    {
        // The comma operator makes the missing cards first and then reads the list; read the other
        // way round, it would lack the cards that have not yet come into view.
        const auto cards = (documents->scrollView()->makeAllCards(), documents->scrollView()->cards());
        for (int i = 0; i < cards.size(); ++i)
            if (cards.at(i)->getDocumentJSON().contains(text))
                return i;
        return -1;
    }
    // 650 documents {n: i} in "many", its tab shown with the floating bar settled over it.
    FloatingActionBar *showManyWithItsBar()
    {
        // At 300 rows a page, 650 documents make pages that start at 0, 300 and 600, the last with
        // 50 rows. As `n` is also the position, the first row's `n` tells which page is shown.
        pymongo(database, "db.many.insert_many([{'n': i} for i in range(650)])");
        show(openTab(QStringLiteral("many")));
        FloatingActionBar *bar = documents->actionBar();
        if (bar)
            settle();
        return bar;
    }
    // Reads row 0 without a check, so the list must hold a row. The waits below test loaded()
    // first and rely on && to stop there while a load is under way.
    QString firstN() const { return documents->viewState().result().rows.at(0).value(u"n").value->description(); }
    bool loaded() const { return documents->viewState().kind() == Kind::loaded; }
    // What the server holds, as one line of extended JSON in which the type of each number and id
    // can be seen. `filter` is pasted into the script and so has to be a Python expression.
    std::string read(const QString &collection, const QString &filter = QStringLiteral("{}"))
    {
        return pymongo(database, "dump(list(db." + collection + ".find(" + filter + ")))").toStdString();
    }

    QString database;
    std::shared_ptr<ConnectionInstance> instance;
    std::unique_ptr<TestWindow> list;
    // Not owned: it points into the window held by `list` and is set again by each show().
    DocumentList *documents = nullptr;
};

TEST_F(DocumentListMongoDBTest, SaveAndDeleteAddressTheDocumentByItsStoredIdentity)
{
    // A string _id that looks like an ObjectId sits beside the ObjectId it spells.
    pymongo(database, R"(
import uuid
from bson import ObjectId, Binary
db.ids.insert_many([
  {"_id": ObjectId("0123456789abcdef01234567"), "who": "oid"},
  {"_id": "0123456789abcdef01234567", "who": "hex string"},
  {"_id": "plain", "who": "string"},
  {"_id": 42, "who": "int"},
  {"_id": Binary(uuid.UUID("12345678-1234-5678-1234-567812345678").bytes, 4), "who": "uuid"},
])
)");
    auto tab = openTab(QStringLiteral("ids"));
    show(tab);
    ASSERT_EQ(documents->viewState().kind(), Kind::loaded);
    ASSERT_EQ(documents->viewState().result().rows.size(), 5);

    // The first two rows spell the same 24 digits, once as an ObjectId and once as a string. A
    // save that found its document by the text of the _id could write to the wrong one of them.
    const struct {
        const char *who;
        DatabaseValue id;
        const char *type;
    } cases[] = {
        {"oid", DatabaseValue::ofObjectID("0123456789abcdef01234567"), "ObjectId"},
        {"hex string", DatabaseValue::ofString("0123456789abcdef01234567"), "String"},
        {"string", DatabaseValue::ofString("plain"), "String"},
        {"int", DatabaseValue::ofInt(42), "Int32"},
        {"uuid", DatabaseValue::ofUuid(QUuid("12345678-1234-5678-1234-567812345678")), "Binary"},
    };
    for (const auto &c : cases) {
        // The quotes are part of the search: "string" in quotes does not occur in "hex string",
        // nor "oid" in quotes in the "$oid" key of an ObjectId.
        const int index = cardWithText(QStringLiteral("\"%1\"").arg(QString::fromUtf8(c.who)));
        ASSERT_GE(index, 0) << c.who;
        DocumentRowView *row = card(index);
        // The identity is checked both as a value and by its type name, because two ids that print
        // alike differ in just that.
        const QueryRowInfo id = row->displayedRow().value(QStringLiteral("_id"));
        EXPECT_EQ(id.value, c.id) << c.who;
        EXPECT_EQ(id.dataType, QString::fromUtf8(c.type)) << c.who;

        // Edit: the JSON of the card with one more field and a changed one.
        row->togglePendingAction(DocumentAction::update);
        ASSERT_NE(row->editView(), nullptr);
        QString json = row->editingJSON();
        json.replace(QStringLiteral("\"%1\"").arg(QString::fromUtf8(c.who)), QStringLiteral("\"%1 saved\"").arg(QString::fromUtf8(c.who)));
        row->setEditingJSON(json);
        wait(row->handleSave());
        EXPECT_FALSE(row->errorMessage()) << row->errorMessage().value_or("").toStdString();
        EXPECT_EQ(row->pendingAction(), std::nullopt);
        // The card shows the document as read back.
        EXPECT_TRUE(row->getDocumentJSON().contains(QStringLiteral("%1 saved").arg(QString::fromUtf8(c.who)))) << c.who;
    }
    // The expected text is kept in pieces so that the check after the delete can join `oid` and
    // `rest` without the hex-string document that sits between them.
    const std::string oid = R"({"_id": {"$oid": "0123456789abcdef01234567"}, "who": "oid saved"}, )";
    const std::string rest = R"({"_id": "plain", "who": "string saved"}, {"_id": {"$numberInt": "42"}, "who": "int saved"}, )"
                             R"({"_id": {"$binary": {"base64": "EjRWeBI0VngSNFZ4EjRWeA==", "subType": "04"}}, "who": "uuid saved"}])";
    EXPECT_EQ(read(QStringLiteral("ids")), "[" + oid + R"({"_id": "0123456789abcdef01234567", "who": "hex string saved"}, )" + rest);

    // Deleting the hex-string document leaves the ObjectId it spells; the list reloads page 1.
    const int index = cardWithText(QStringLiteral("hex string saved"));
    DocumentRowView *row = card(index);
    row->togglePendingAction(DocumentAction::delete_);
    EXPECT_EQ(row->actionButtons()->items(), (QStringList{"Delete", "Cancel", "|", "clipboard", "trash.slash"}));
    // Taken just before the delete, so the difference of one counts the reload alone and not the
    // saves above.
    const int before = documents->queryCount();
    wait(row->handleDelete());
    EXPECT_EQ(documents->queryCount(), before + 1);
    EXPECT_EQ(read(QStringLiteral("ids")), "[" + oid + rest);
}

TEST_F(DocumentListMongoDBTest, FailedSavesAndDeletesSayWhyAndChangeNothing)
{
    pymongo(database, R"(
from bson import Regex
db.odd.insert_one({"_id": Regex("^a"), "who": "regex id"})
db.odd.insert_one({"_id": 1, "who": "one"})
)");
    auto tab = openTab(QStringLiteral("odd"));
    show(tab);
    ASSERT_EQ(documents->viewState().result().rows.size(), 2);
    // Both cards are looked up once and kept for the whole test. That works because a failed save
    // or delete does not reload the list, which would replace them.
    DocumentRowView *regex = card(cardWithText(QStringLiteral("regex id")));
    DocumentRowView *one = card(cardWithText(QStringLiteral("\"one\"")));

    // An _id no value can name: nothing is written anywhere.
    regex->togglePendingAction(DocumentAction::update);
    // The text has not been changed, so it is the regular expression used as _id that makes this
    // fail, not anything typed.
    wait(regex->handleSave());
    ASSERT_TRUE(regex->errorMessage());
    EXPECT_TRUE(regex->errorMessage()->startsWith(QStringLiteral("Failed to save document: ")));
    EXPECT_EQ(regex->pendingAction(), DocumentAction::update);
    ASSERT_NE(regex->errorAlert(), nullptr);
    EXPECT_EQ(regex->errorAlert()->windowTitle(), u"Error");
    // Closed here so that the alert does not stay up over the steps that follow.
    regex->errorAlert()->close();

    // Text that is not a document: the editor stays open with the text.
    one->togglePendingAction(DocumentAction::update);
    // This _id is a plain 1, so the failure comes from the text alone, unlike the one above.
    one->setEditingJSON(QStringLiteral("{ not json"));
    wait(one->handleSave());
    EXPECT_TRUE(one->errorMessage().value_or("").startsWith(QStringLiteral("Failed to save document: ")));
    EXPECT_EQ(one->editingJSON(), u"{ not json");
    EXPECT_EQ(one->pendingAction(), DocumentAction::update);

    // Without a selected tab there is no collection.
    instance->selectTab(nullptr);
    // The update is still pending after the failed save, and toggling the delete puts it in the
    // place of the update. The check below that the delete is still pending relies on this.
    one->togglePendingAction(DocumentAction::delete_);
    wait(one->handleDelete());
    EXPECT_EQ(one->errorMessage(), u"Failed to delete document: No collection selected");
    EXPECT_EQ(one->pendingAction(), DocumentAction::delete_);
    // Read last, after the three failures, so one comparison shows that none of them wrote
    // anything.
    EXPECT_EQ(read(QStringLiteral("odd")),
              R"([{"_id": {"$regularExpression": {"pattern": "^a", "options": ""}}, "who": "regex id"}, {"_id": {"$numberInt": "1"}, "who": "one"}])");
}

// The binary `blob` is in the editor's text during both edits. The first changes another field and
// has to succeed with the blob untouched; the second types a value of the same kind into `name`
// and has to be refused. What counts is whether such a value was changed, not whether the document
// has one.
TEST_F(DocumentListMongoDBTest, ValuesNoEngineNeutralValueHoldsAreKeptAsStoredAndNeverDroppedWhenEdited)
{
    pymongo(database, R"(
from bson import Binary
db.bins.insert_one({"_id": 5, "blob": Binary(b"\x01\x02", 0), "name": "x"})
)");
    auto tab = openTab(QStringLiteral("bins"));
    show(tab);
    DocumentRowView *row = card(0);
    ASSERT_NE(row, nullptr);
    // Another field edited: the binary value stays as stored.
    row->togglePendingAction(DocumentAction::update);
    // The quotes keep the replacement to the whole value "x", as replace() would otherwise change
    // each x in the text.
    row->setEditingJSON(QString(row->editingJSON()).replace(QStringLiteral("\"x\""), QStringLiteral("\"y\"")));
    wait(row->handleSave());
    EXPECT_FALSE(row->errorMessage()) << row->errorMessage().value_or("").toStdString();
    EXPECT_EQ(read(QStringLiteral("bins")),
              R"([{"_id": {"$numberInt": "5"}, "blob": {"$binary": {"base64": "AQI=", "subType": "00"}}, "name": "y"}])");

    // A field changed to such a value fails the save instead of vanishing.
    row->togglePendingAction(DocumentAction::update);
    row->setEditingJSON(QString(row->editingJSON()).replace(QStringLiteral("\"y\""),
                                                   QStringLiteral(R"({"$binary": {"base64": "Aw==", "subType": "00"}})")));
    wait(row->handleSave());
    EXPECT_EQ(row->errorMessage(), u"Failed to save document: Unsupported value for field 'name'");
    EXPECT_EQ(row->pendingAction(), DocumentAction::update);
    // `name` is still the "y" of the first save, so the refused one has stored neither the new
    // value nor a document without the field.
    EXPECT_EQ(read(QStringLiteral("bins")),
              R"([{"_id": {"$numberInt": "5"}, "blob": {"$binary": {"base64": "AQI=", "subType": "00"}}, "name": "y"}])");
}

// A number typed into a new place is stored in the kind it was typed as; one typed over a
// stored number keeps the stored kind.
TEST_F(DocumentListMongoDBTest, TypedIntegersKeepTheirWidthThroughAnEdit)
{
    // The stored kinds to be kept: `count` is 32 bits wide, `big` is 64 bits wide though its value
    // is small, and `label` is no number at all.
    pymongo(database, R"(
from bson import Int64
db.nums.insert_one({"_id": 1, "count": 7, "big": Int64(9), "label": "x"})
)");
    show(openTab(QStringLiteral("nums")));
    DocumentRowView *row = card(0);
    ASSERT_NE(row, nullptr);
    row->togglePendingAction(DocumentAction::update);
    // `count` and `big` are typed as bare numbers over stored ones: 8 stays an Int32 and 10 stays
    // an Int64. `label` was a string, so its 4 has no stored number to follow and becomes an
    // Int32, as do the new `plain` and the 2 in the list. The values written with $numberInt or
    // $numberLong keep the width they name, also inside `nested`.
    row->setEditingJSON(QStringLiteral(R"({"_id": 1, "count": 8, "big": 10, "label": 4,
        "typed": {"$numberInt": "3"}, "plain": 5, "long": {"$numberLong": "6"},
        "nested": {"n": {"$numberInt": "1"}, "list": [2, {"$numberLong": "3"}]}})"));
    wait(row->handleSave());
    EXPECT_FALSE(row->errorMessage()) << row->errorMessage().value_or("").toStdString();
    // Fields that were stored keep their places. The new ones are expected after them sorted by
    // name (long, nested, plain, typed), with `list` before `n`, and not in the order they were
    // typed.
    EXPECT_EQ(read(QStringLiteral("nums")),
              R"([{"_id": {"$numberInt": "1"}, "count": {"$numberInt": "8"}, "big": {"$numberLong": "10"}, )"
              R"("label": {"$numberInt": "4"}, "long": {"$numberLong": "6"}, )"
              R"("nested": {"list": [{"$numberInt": "2"}, {"$numberLong": "3"}], "n": {"$numberInt": "1"}}, )"
              R"("plain": {"$numberInt": "5"}, "typed": {"$numberInt": "3"}}])");
}

TEST_F(DocumentListMongoDBTest, WhatTheUserRemovesIsGoneAndAChangedIdIsRefused)
{
    pymongo(database, R"(
from bson import Binary
db.mixed.insert_one({"_id": 7, "label": "before", "bin": Binary(b"\x01\x02\x03", 0),
  "arr": [1, "two", {"three": 3}, None, Binary(b"\x09", 0)], "obj": {"inner": Binary(b"\x07", 0), "keep": 1}})
db.mixed.insert_one({"_id": "string-id", "label": "strid"})
)");
    show(openTab(QStringLiteral("mixed")));
    // The binary field, the array's binary element and the nested binary removed, the label changed.
    DocumentRowView *mixed = card(cardWithText(QStringLiteral("\"before\"")));
    ASSERT_NE(mixed, nullptr);
    mixed->togglePendingAction(DocumentAction::update);
    // The whole text is replaced, so `bin`, the last element of `arr` and `obj.inner` are simply
    // absent. Absence has to be taken as a removal, at the top level and inside arrays and
    // objects, and not be mistaken for a binary value to be kept as stored.
    mixed->setEditingJSON(QStringLiteral(R"({"_id": 7, "label": "after", "arr": [1, "two", {"three": 3}, null], "obj": {"keep": 1}})"));
    wait(mixed->handleSave());
    EXPECT_FALSE(mixed->errorMessage()) << mixed->errorMessage().value_or("").toStdString();
    EXPECT_EQ(read(QStringLiteral("mixed"), QStringLiteral("{'_id': 7}")),
              R"([{"_id": {"$numberInt": "7"}, "label": "after", )"
              R"("arr": [{"$numberInt": "1"}, "two", {"three": {"$numberInt": "3"}}, null], "obj": {"keep": {"$numberInt": "1"}}}])");

    // The server refuses a changed _id: the user reads why, the editor keeps the text, nothing is stored.
    DocumentRowView *strid = card(cardWithText(QStringLiteral("\"strid\"")));
    ASSERT_NE(strid, nullptr);
    strid->togglePendingAction(DocumentAction::update);
    strid->setEditingJSON(QStringLiteral(R"({"_id": "string-id-CHANGED", "label": "strid2"})"));
    wait(strid->handleSave());
    const QString failure = strid->errorMessage().value_or(QString());
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Failed to save document: "))) << failure.toStdString();
    // Part of the server's own message, so the reason it gave must reach the user and not be
    // replaced by a general one.
    EXPECT_TRUE(failure.contains(QStringLiteral("(immutable) field '_id'"))) << failure.toStdString();
    EXPECT_EQ(strid->pendingAction(), DocumentAction::update);
    EXPECT_EQ(strid->editingJSON(), QStringLiteral(R"({"_id": "string-id-CHANGED", "label": "strid2"})"));
    // The pattern matches both "strid" and "strid2", so a label changed in place or a second
    // document under the new _id would show up in the result.
    EXPECT_EQ(read(QStringLiteral("mixed"), QStringLiteral("{'label': {'$regex': '^strid'}}")), R"([{"_id": "string-id", "label": "strid"}])");
}

TEST_F(DocumentListMongoDBTest, PagesFiltersTheCacheAndAFailedLoad)
{
    pymongo(database, "db.many.insert_many([{'n': i} for i in range(650)])");
    auto tab = openTab(QStringLiteral("many"));
    show(tab);
    ASSERT_EQ(documents->viewState().result().rows.size(), 300);
    // Cards are made as they come into view, not all 300 at once.
    EXPECT_LT(documents->scrollView()->madeCardCount(), 300);
    const auto first = [&] { return documents->viewState().result().rows.at(0).value(u"n").value->description(); };

    const auto settleLoad = [&] { EXPECT_TRUE(pumpUntil([&] { return documents->viewState().kind() != Kind::loading; })); };
    // Page 3 at 300 rows a page starts at document 600, and 50 of the 650 are left for it.
    documents->onRefresh(3, 300, true);
    settleLoad();
    EXPECT_EQ(documents->viewState().result().rows.size(), 50);
    EXPECT_EQ(first(), u"600");

    // The filter matches 640 to 649, ten documents. Loading page 1 again afterwards must still
    // give ten, as a refresh keeps the active filter.
    documents->onLoadDocuments(QStringLiteral(R"({"n": {"$gte": 640}})"));
    settleLoad();
    EXPECT_EQ(documents->viewState().result().rows.size(), 10);
    EXPECT_EQ(documents->currentActiveFilter(), QStringLiteral(R"({"n": {"$gte": 640}})"));
    documents->onRefresh(1, 300, false);
    settleLoad();
    EXPECT_EQ(documents->viewState().result().rows.size(), 10);
    // An empty text is no filter: the active filter becomes nullopt and not an empty string, and
    // the first page is full again.
    documents->onLoadDocuments(QString());
    settleLoad();
    EXPECT_EQ(documents->currentActiveFilter(), std::nullopt);
    EXPECT_EQ(documents->viewState().result().rows.size(), 300);

    // Coming back shows the cached page without a query, unless the tab asks for a fetch.
    const int queries = documents->queryCount();
    wait(documents->loadDocumentsIfNeeded());
    EXPECT_EQ(documents->queryCount(), queries);
    // The request holds for one load: it forces a query although a page is cached, and is then
    // cleared, so that the next return to the tab can use the cache.
    tab->setForceFetch(true);
    wait(documents->loadDocumentsIfNeeded());
    EXPECT_EQ(documents->queryCount(), queries + 1);
    EXPECT_FALSE(tab->forceFetch());

    // A filter the driver cannot read fails the load, and the list says so.
    documents->onLoadDocuments(QStringLiteral("{ bad"));
    settleLoad();
    EXPECT_EQ(documents->viewState().kind(), Kind::error);
    EXPECT_TRUE(documents->shownError().startsWith(QStringLiteral("Failed to load documents: "))) << documents->shownError().toStdString();
    // In the error state there is no scroll view, so card() and cardWithText() must not be called
    // until a page has loaded again.
    EXPECT_EQ(documents->scrollView(), nullptr);
    EXPECT_EQ(documents->currentQueryResult(), std::nullopt);
    // A failed appearance load still clears the tab's fetch request.
    tab->setForceFetch(true);
    wait(documents->loadDocumentsIfNeeded());
    EXPECT_FALSE(tab->forceFetch());
}

// The floating bar over a collection tab pages, refreshes and inserts from the keyboard, and
// its query editor filters the documents.
TEST_F(DocumentListMongoDBTest, TheActionBarPagesRefreshesFiltersAndInserts)
{
    FloatingActionBar *bar = showManyWithItsBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    // Over the list's bottom edge, centred, above the cards.
    EXPECT_EQ(bar->parentWidget(), documents);
    // QRect::bottom() is the last row inside the rectangle, y + height - 1, so the 1 is added to
    // reach the real edge. A bar at y 600 and 40 high has a bottom of 639 and ends at 640.
    EXPECT_EQ(bar->geometry().bottom() + 1 + FloatingActionBar::bottomPadding, documents->height());
    // Halving whole pixels can round either way, hence the tolerance of one.
    EXPECT_NEAR(bar->geometry().center().x(), documents->width() / 2, 1);
    EXPECT_FALSE(bar->isLoading());
    // This is the number of rows on the page shown, not the 650 in the collection.
    EXPECT_EQ(bar->totalCount(), 300);
    ASSERT_NE(qobject_cast<ContentModeActionBar *>(bar->modeBar()), nullptr);

    const auto first = [&] { return firstN(); };
    const auto loaded = [&] { return this->loaded(); };
    // consumes() is true when the key press does not arrive at the probe that has the focus, which
    // means that the bar's shortcut took it.
    EXPECT_TRUE(list->consumes(Qt::Key_Right, Qt::ControlModifier));
    ASSERT_TRUE(pumpUntil([&] { return loaded() && first() == u"300"; }));
    EXPECT_EQ(bar->currentPage(), 2);
    // Counted after page 2 has arrived. A refresh leaves the rows as they are, so only the rise in
    // this number tells that it ran, and the first row must then still be 300.
    int queries = documents->queryCount();
    EXPECT_TRUE(list->consumes(Qt::Key_R, Qt::ControlModifier));
    ASSERT_TRUE(pumpUntil([&] { return documents->queryCount() > queries && loaded(); }));
    EXPECT_EQ(first(), u"300");
    EXPECT_TRUE(list->consumes(Qt::Key_Right, Qt::ControlModifier));
    ASSERT_TRUE(pumpUntil([&] { return loaded() && first() == u"600"; }));

    // The query editor's text filters; Ctrl+Shift+Backspace drops it.
    bar->openQueryEditor();
    ASSERT_NE(bar->queryEditor(), nullptr);
    // This puts the text in place; the filter takes effect with the click on the run button.
    bar->setFilter(QStringLiteral(R"({"n": {"$gte": 640}})"));
    bar->queryEditor()->runButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return loaded() && documents->viewState().result().rows.size() == 10; }));
    EXPECT_EQ(documents->currentActiveFilter(), QStringLiteral(R"({"n": {"$gte": 640}})"));
    EXPECT_TRUE(list->consumes(Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier));
    ASSERT_TRUE(pumpUntil([&] { return loaded() && documents->viewState().result().rows.size() == 300; }));
    EXPECT_EQ(documents->currentActiveFilter(), std::nullopt);

    // Ctrl+I opens the insert editor; the new document is stored and the list reloads.
    EXPECT_TRUE(list->consumes(Qt::Key_I, Qt::ControlModifier));
    ASSERT_TRUE(bar->showCreateDocumentSheet());
    ASSERT_NE(bar->createEditor(), nullptr);
    bar->createEditor()->setJSONDocument(QStringLiteral(R"({"n": 9999})"));
    // Counted again just before the save, so that the wait below cannot be met by a query made
    // earlier in the test.
    queries = documents->queryCount();
    wait(bar->createEditor()->handleSave());
    EXPECT_FALSE(bar->createEditor()->errorMessage()) << bar->createEditor()->errorMessage().value_or("").toStdString();
    EXPECT_TRUE(pumpUntil([&] { return documents->queryCount() > queries && loaded(); }));
    // Asked of the server directly, since the new document would not be on the first page of 300
    // anyway.
    EXPECT_EQ(pymongo(database, "print(len(list(db.many.find({'n': 9999}))))"), u"1");
}

// A load of page 1 that the bar did not ask for (a card's delete, a new filter) moves the
// bar's page to 1 with it: its arrows then step from the page on screen, not from the
// page shown before, which would skip a page or land past the last one.
TEST_F(DocumentListMongoDBTest, TheBarsPageFollowsALoadOfPageOneItDidNotAskFor)
{
    FloatingActionBar *bar = showManyWithItsBar();
    ASSERT_NE(bar, nullptr);
    const auto first = [&] { return firstN(); };
    const auto loaded = [&] { return this->loaded(); };

    EXPECT_TRUE(list->consumes(Qt::Key_Right, Qt::ControlModifier));
    ASSERT_TRUE(pumpUntil([&] { return loaded() && first() == u"300"; }));
    ASSERT_EQ(bar->currentPage(), 2);
    // Card 0 of page 2 is document 300. Its delete reloads page 1, a load that the bar did not
    // start.
    wait(card(0)->handleDelete());
    ASSERT_TRUE(pumpUntil([&] { return loaded() && first() == u"0"; }));
    EXPECT_EQ(bar->currentPage(), 1);
    EXPECT_TRUE(list->consumes(Qt::Key_Right, Qt::ControlModifier));
    ASSERT_TRUE(pumpUntil([&] { return loaded() && first() != u"0"; }));
    // With 300 deleted, page 1 still holds 0 to 299 and page 2 now begins at 301. Had the bar
    // stayed on page 2, this step would have led to page 3, which begins at 601.
    EXPECT_EQ(first(), u"301");
    EXPECT_EQ(bar->currentPage(), 2);

    bar->openQueryEditor();
    ASSERT_NE(bar->queryEditor(), nullptr);
    // The filter is run from page 2 and its result is shown from the start, so the first row is 10
    // and the bar has to go back to page 1.
    bar->setFilter(QStringLiteral(R"({"n": {"$gte": 10}})"));
    bar->queryEditor()->runButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return loaded() && first() == u"10"; }));
    EXPECT_EQ(bar->currentPage(), 1);
}

// A saved document is what the tab shows when it comes back, also when the page is built
// again from the list's cache.
TEST_F(DocumentListMongoDBTest, ASavedDocumentIsWhatTheTabShowsWhenItComesBack)
{
    pymongo(database, "db.albums.insert_many([{'_id': 1, 'Title': 'Balls to the Wall'}, {'_id': 2, 'Title': 'Restless and Wild'}])");
    auto tab = openTab(QStringLiteral("albums"));
    show(tab);
    // Kept as a number for the rest of the test, because the card itself does not survive the
    // failed load further down while the document's position does.
    const int index = cardWithText(QStringLiteral("Balls to the Wall"));
    ASSERT_GE(index, 0);
    DocumentRowView *row = card(index);
    row->togglePendingAction(DocumentAction::update);
    row->setEditingJSON(QString(row->editingJSON()).replace(QStringLiteral("Balls to the Wall"), QStringLiteral("Balls to the Wall (edited)")));
    wait(row->handleSave());
    ASSERT_FALSE(row->errorMessage()) << row->errorMessage().value_or("").toStdString();
    // Checks the list's own result, not the card: a card that alone knew of the edit would lose it
    // when the page is built again.
    EXPECT_TRUE(QueryResult::documentJSON(documents->currentQueryResult()->rows.at(index)).contains(u"(edited)"));

    // Away and back, as a switch of tabs hides and shows it: no query, the saved text.
    const int queries = documents->queryCount();
    list->hide();
    list->show();
    // Gives a query that should not happen the time to start, so that the unchanged count means
    // something.
    settle(50);
    EXPECT_EQ(documents->queryCount(), queries);
    EXPECT_TRUE(card(index)->getDocumentJSON().contains(u"(edited)"));

    // A failed load, then the cached page again: built anew, with the saved document.
    documents->onLoadDocuments(QStringLiteral("{ bad"));
    ASSERT_TRUE(pumpUntil([&] { return documents->viewState().kind() == Kind::error; }));
    // Nothing asked for a fetch, so this takes the cached page although the last load failed.
    wait(documents->loadDocumentsIfNeeded());
    ASSERT_EQ(documents->viewState().kind(), Kind::loaded);
    // The one query more is that of the unreadable filter; showing the cached page adds none.
    EXPECT_EQ(documents->queryCount(), queries + 1);
    // A card made anew from the cache. `row` went with the scroll view when the error was shown
    // and must not be used here.
    EXPECT_TRUE(card(index)->getDocumentJSON().contains(u"(edited)")) << card(index)->getDocumentJSON().toStdString();
}

TEST_F(DocumentListMongoDBTest, AnEmptyCollectionOffersRefresh)
{
    // The collection does not exist yet. MongoDB answers a find on it with no documents and no
    // error, so the list is loaded and empty.
    auto tab = openTab(QStringLiteral("nothing_here"));
    show(tab);
    ASSERT_EQ(documents->viewState().kind(), Kind::loaded);
    QWidget *empty = documents->scrollView()->emptyState();
    ASSERT_NE(empty, nullptr);
    QStringList texts;
    for (auto *label : empty->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("No Documents Available")));
    EXPECT_TRUE(texts.contains(QStringLiteral("This collection doesn't contain any documents yet.\nAdd your first document or import data to get started.")));
    // Inserted behind the list's back, so the row can appear only through the refresh.
    pymongo(database, "db.nothing_here.insert_one({'now': 1})");
    const int queries = documents->queryCount();
    empty->findChild<QAbstractButton *>(QStringLiteral("refresh"))->click();
    // The list was loaded before the click too, so its kind alone would end the wait at once; the
    // risen query count shows that the new load is the one seen.
    EXPECT_TRUE(pumpUntil([&] { return documents->queryCount() > queries && documents->viewState().kind() == Kind::loaded; }));
    EXPECT_EQ(documents->viewState().result().rows.size(), 1);
}

TEST_F(DocumentListMongoDBTest, CardsShowEveryKindAndCopyTheirJSON)
{
    // `deep` wraps its leaf in 100 objects, built by a loop. `uuid4` carries the UUID subtype with
    // 15 bytes, one fewer than a UUID has, which is why its card text is expected to be "Invalid
    // UUID".
    pymongo(database, R"(
import datetime
from bson import Binary, Decimal128, Int64, Regex, Timestamp, MinKey
deep = {"leaf": 1}
for i in range(100):
    deep = {"d": deep}
db.kinds.insert_one({"b": True, "_id": 7, "A": "upper", "a": {"x": 1, "y": [1, 2]}, "i64": Int64(5),
  "dec": Decimal128("7.10"), "bin": Binary(b"\x01\x02", 0), "uuid4": Binary(b"\x00" * 15, 4), "ts": Timestamp(10, 2),
  "when": datetime.datetime(2024, 1, 15, 10, 30), "re": Regex("^a", "i"), "min": MinKey(), "nothing": None,
  "empty": [], "deep": deep})
)");
    auto tab = openTab(QStringLiteral("kinds"));
    show(tab);
    DocumentRowView *row = card(0);
    ASSERT_NE(row, nullptr);
    // Upper-case keys first, then "_id", then lower-case ones.
    EXPECT_EQ(DocumentKeyValueList::sortedKeys(row->displayedRow()),
              (QStringList{"A", "_id", "a", "b", "bin", "dec", "deep", "empty", "i64", "min", "nothing", "re", "ts", "uuid4", "when"}));
    const bool dark = Palette::shared().isDarkMode();
    const struct {
        const char *key, *text, *type;
        NamedColor colour;
    } cells[] = {
        {"A", "\"upper\"", "String", NamedColor::systemGreen},
        {"b", "true", "Boolean", NamedColor::systemGreen},
        {"i64", "5", "Int", NamedColor::systemBlue},
        {"dec", "7.10", "Number", NamedColor::systemBlue},
        {"bin", "Binary.createFromBase64(AQI=,  generic)", "Binary", NamedColor::systemCyan},
        {"uuid4", "Invalid UUID", "Binary", NamedColor::systemCyan},
        {"ts", "Timestamp(increment: 2, timestamp: 10)", "Timestamp", NamedColor::systemPurple},
        {"when", "2024-01-15T10:30:00Z", "Date", NamedColor::systemPurple},
        {"nothing", "null", "Null", NamedColor::systemGray},
        {"empty", "Array (0)", "Array", NamedColor::secondaryLabel},
    };
    // Relies on each key's label being followed directly by the label of its value; the loop below
    // looks for the two as neighbours.
    const QList<HoverTextLabel *> labels = row->keyValueList()->findChildren<HoverTextLabel *>();
    for (const auto &c : cells) {
        const QueryRowInfo cell = row->displayedRow().value(QString::fromUtf8(c.key));
        EXPECT_EQ(cell.dataType, QString::fromUtf8(c.type)) << c.key;
        // Without this flag a key that is missing from the card would pass unnoticed, as the
        // colour check runs only when the pair is found.
        bool shown = false;
        for (qsizetype i = 0; i + 1 < labels.size(); ++i) {
            if (labels.at(i)->text() == QString::fromUtf8(c.key) + u':' && labels.at(i + 1)->text() == QString::fromUtf8(c.text)) {
                shown = true;
                EXPECT_EQ(labels.at(i + 1)->palette().color(QPalette::WindowText), Palette::color(c.colour, dark)) << c.key;
            }
        }
        EXPECT_TRUE(shown) << c.key;
    }
    // The int _id row shows its bare value in the integer colour.
    EXPECT_EQ(row->displayedRow().value(u"_id").value, DatabaseValue::ofInt(7));

    // 100 levels: collapsed levels build nothing; opening the first three builds them.
    const auto deep = row->keyValueList()->findChildren<ExpandableValueView *>();
    // Finds the view of the `deep` field: its parent must be the list itself, which leaves out
    // nested views, and the second label in its header must be the key.
    ExpandableValueView *level = nullptr;
    for (auto *view : deep)
        if (view->parentWidget() == row->keyValueList() && view->header()->findChildren<QLabel *>().size() >= 2
            && view->header()->findChildren<QLabel *>().at(1)->text() == u"deep:")
            level = view;
    ASSERT_NE(level, nullptr);
    // Each turn checks that a level has no contents before it is opened, opens it and goes down to
    // the one inside. Each of these objects has a single field, so the first expandable view found
    // in the container is the next level.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(level->nestedContainer(), nullptr);
        level->toggle();
        ASSERT_NE(level->nestedContainer(), nullptr);
        level = level->nestedContainer()->findChild<ExpandableValueView *>();
        ASSERT_NE(level, nullptr);
    }

    // Copy puts the document's JSON on the clipboard and confirms for a moment.
    test::ReducedMotion motion(false);
    row->copyDocumentJSON();
    EXPECT_EQ(QApplication::clipboard()->text(), row->getDocumentJSON());
    EXPECT_TRUE(row->showCopyFeedback());
    // The checkmark stands at index 1, where the clipboard is in the strip at rest.
    EXPECT_EQ(row->actionButtons()->items().at(1), u"checkmark");
    {
        // The new symbol comes in with a short fade in place of the old one.
        QPropertyAnimation *swap = test::runningAnimation(row->actionButtons()->button(QStringLiteral("checkmark")), "symbolOpacity");
        ASSERT_NE(swap, nullptr);
        EXPECT_EQ(swap->duration(), HoverActionButtons::symbolSwapMs);
    }
    EXPECT_TRUE(pumpUntil([&] { return !row->showCopyFeedback(); }, std::chrono::seconds(3)));

    // The strip per pending action.
    EXPECT_EQ(row->actionButtons()->items(), (QStringList{"pencil.line", "clipboard", "trash"}));
    row->togglePendingAction(DocumentAction::update);
    EXPECT_EQ(row->actionButtons()->items(), (QStringList{"Save", "Cancel", "|", "clipboard", "trash"}));
    EXPECT_TRUE(row->showActionButton());
    // Choosing the other action replaces the pending update directly, with no cancel needed in
    // between.
    row->togglePendingAction(DocumentAction::delete_);
    EXPECT_EQ(row->pendingAction(), DocumentAction::delete_);
    row->handleCancel();
    EXPECT_EQ(row->pendingAction(), std::nullopt);
}

} // namespace

namespace {

// Three fixture documents in both appearances: one at rest with an open sub-document, one being
// edited, one marked for deletion (saved as shots with VORN_DOCUMENT_SCREENSHOTS).
TEST_F(DocumentListMongoDBTest, CardsInBothAppearances)
{
    pymongo(database, R"(
import datetime, uuid
from bson import Binary, Decimal128, Int64, ObjectId
db.looks.insert_many([
  {"_id": ObjectId("65a1b2c3d4e5f60718293a4b"), "name": "Ada", "age": 36, "score": Decimal128("98.50"),
   "joined": datetime.datetime(2024, 1, 15, 10, 30), "tags": ["math", "engines"],
   "address": {"city": "London", "zip": Int64(10115)}, "active": True, "avatar": Binary(b"\x89PNG", 0)},
  {"_id": "user-2", "name": "Grace", "uuid": Binary(uuid.UUID("12345678-1234-5678-1234-567812345678").bytes, 4), "note": None},
  {"_id": 3, "name": "Linus", "ratio": 0.25},
])
)");
    auto tab = openTab(QStringLiteral("looks"));
    for (const bool dark : {false, true}) {
        Palette::shared().setApplicationAppearance(dark);
        // Called inside the loop so that the window and its cards are built under the appearance
        // just set.
        show(tab);
        ASSERT_EQ(documents->viewState().result().rows.size(), 3);
        DocumentRowView *ada = card(cardWithText(QStringLiteral("Ada")));
        // findChildren() returns a list made before the first toggle, so the views that opening
        // creates are not visited and cannot disturb the loop.
        for (auto *view : ada->keyValueList()->findChildren<ExpandableValueView *>())
            if (!view->isExpanded())
                view->toggle();
        card(cardWithText(QStringLiteral("Grace")))->togglePendingAction(DocumentAction::update);
        card(cardWithText(QStringLiteral("Linus")))->togglePendingAction(DocumentAction::delete_);
        settle(100);
        EXPECT_EQ(card(cardWithText(QStringLiteral("Grace")))->editView()->editor()->language(), LanguageDefinition::mongodb());
        screenshot(list.get(), QStringLiteral("document-list"));
        // The window goes before the appearance changes again, so no old cards are left to follow
        // it.
        list.reset();
    }
    Palette::shared().setApplicationAppearance(std::nullopt);
}

} // namespace

namespace {

// The Save and Cancel of a card being edited stay whole and below the editor's last line while
// the list scrolls under the pointer (which leaves and re-enters the cards) and on hovering.
TEST_F(DocumentListMongoDBTest, AnEditedCardKeepsItsButtonsBelowTheEditorWhileTheListScrolls)
{
    // Forty cards are far more than the window can hold, so the list can really be scrolled while
    // one of them is edited.
    pymongo(database, "db.many.insert_many([{'n': i, 'text': 'x' * 50, 'nested': {'a': i, 'b': [1, 2, 3]}} for i in range(40)])");
    auto tab = openTab(QStringLiteral("many"));
    show(tab);
    DocumentRowView *row = card(2);
    row->togglePendingAction(DocumentAction::update);
    settle(50);
    HoverActionButtons *strip = row->actionButtons();
    // Checks the strip in three ways: it lies inside the card, it begins no higher than the editor
    // ends, and its buttons are neither cut off nor squeezed. An ASSERT in here leaves the lambda
    // and not the test, so later calls still run.
    const auto whole = [&](const char *when) {
        SCOPED_TRACE(when);
        // The card lays its editor and buttons out over a few turns, longer on a loaded machine.
        EXPECT_TRUE(pumpUntil([&] {
            return strip->isVisible() && row->editView() && row->rect().contains(strip->geometry())
                   && strip->geometry().top() >= row->editView()->geometry().bottom();
        }));
        EXPECT_TRUE(strip->isVisible());
        ASSERT_NE(strip->button(QStringLiteral("Save")), nullptr);
        ASSERT_NE(strip->button(QStringLiteral("Cancel")), nullptr);
        for (const char *name : {"Save", "Cancel"}) {
            StyledButton *button = strip->button(QString::fromUtf8(name));
            EXPECT_TRUE(button->isVisible()) << name;
            EXPECT_TRUE(strip->rect().contains(button->geometry())) << name;
        }
        // A strip narrower than its size hint would have to squeeze its buttons, even if each
        // still lay inside it.
        EXPECT_GE(strip->width(), strip->sizeHint().width());
        EXPECT_TRUE(row->rect().contains(strip->geometry()));
        EXPECT_GE(strip->geometry().top(), row->editView()->geometry().bottom()) << "over the editor's last line";
    };
    whole("first edit");

    // What scrolling under a still pointer sends the cards: leaves and enters.
    documents->scrollView()->verticalScrollBar()->setValue(200);
    // The test has no pointer resting on the card, so the leave and the enter are made by hand and
    // sent to it directly.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    settle();
    whole("after leaving");
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(row, &enter);
    settle();
    whole("hovered again");
}

} // namespace

namespace {

TEST_F(DocumentListMongoDBTest, ACardsButtonsFadeInAndOutOverAFifthOfASecondUnlessMotionIsReduced)
{
    // The seed collection holds one document, so card 0 is the only card.
    auto tab = openTab(QStringLiteral("seed"));
    show(tab);
    ASSERT_TRUE(pumpUntil([&] { return card(0) != nullptr; }));
    DocumentRowView *row = card(0);
    HoverActionButtons *strip = row->actionButtons();
    EXPECT_TRUE(strip->isHidden()) << "no buttons at rest";
    // Both passes use the same card. Each ends by waiting until the strip is hidden, which gives
    // the next one a card at rest to start from.
    for (const bool reduced : {false, true}) {
        test::ReducedMotion motion(reduced);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(row, &enter);
        // Asked for directly after the enter event, before any other event can move the fade on or
        // finish it.
        QPropertyAnimation *fade = test::runningFade(strip);
        if (reduced) {
            // With reduced motion the strip has to be fully opaque at once, with no animation
            // behind it.
            EXPECT_EQ(fade, nullptr);
            EXPECT_EQ(Motion::opacityOf(strip), 1);
        } else {
            ASSERT_NE(fade, nullptr);
            EXPECT_EQ(fade->duration(), HoverActionButtons::fadeMs);
            EXPECT_EQ(fade->endValue().toDouble(), 1);
        }
        // The fade in has to be over before the pointer leaves, so that the way out starts from a
        // strip that is fully shown.
        ASSERT_TRUE(pumpUntil([&] { return Motion::opacityOf(strip) == 1; }));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(row, &leave);
        if (!reduced)
            EXPECT_TRUE(strip->isVisible()) << "still fading out";
        ASSERT_TRUE(pumpUntil([&] { return strip->isHidden(); }));
    }
}

} // namespace

namespace {

// The pointer comes onto a resting card right where its hidden buttons sit: they appear under it
// once, and it can use them and leave.
TEST_F(DocumentListMongoDBTest, PointingAtACardsHiddenButtonsShowsThemAndTheyWork)
{
    auto tab = openTab(QStringLiteral("seed"));
    show(tab);
    DocumentRowView *row = card(0);
    ASSERT_NE(row, nullptr);
    settle();
    HoverActionButtons *strip = row->actionButtons();
    ASSERT_TRUE(strip->isHidden());
    // Rests the pointer on the probe, outside the card, so that the next move is a real entry into
    // it.
    QTest::mouseMove(list->probe, QPoint(2, 2));
    settle();
    // The strip keeps its geometry while hidden, in the card's coordinates, so its centre can be
    // used as a point on the card. The move goes to the card and not to the strip, because a
    // hidden widget receives no mouse events.
    QTest::mouseMove(row, strip->geometry().center());
    ASSERT_TRUE(pumpUntil([&] { return strip->isVisible() && Motion::opacityOf(strip) == 1; }));
    EXPECT_TRUE(row->showActionButton());
    EXPECT_EQ(strip->items(), (QStringList{"pencil.line", "clipboard", "trash"}));

    StyledButton *copy = strip->button(QStringLiteral("clipboard"));
    ASSERT_NE(copy, nullptr);
    // Goes from the card onto one of the buttons that have just appeared. This must not count as
    // leaving the card, or the strip would vanish before the click.
    QTest::mouseMove(copy, copy->rect().center());
    QTest::mouseClick(copy, Qt::LeftButton, {}, copy->rect().center());
    EXPECT_TRUE(pumpUntil([&] { return row->showCopyFeedback(); }));
    EXPECT_EQ(QApplication::clipboard()->text(), row->getDocumentJSON());

    QTest::mouseMove(list->probe, QPoint(2, 2));
    EXPECT_TRUE(pumpUntil([&] { return !row->showActionButton() && strip->isHidden(); }));
}

// A value wider than the card, with spaces or as one long word, wraps inside the card.
TEST_F(DocumentListMongoDBTest, ALongValueWrapsInsideTheCard)
{
    // The value and the _id without spaces can be broken only in the middle of a word, the one
    // with spaces also between words. The short value is there to show that a text that fits stays
    // on one line.
    pymongo(database, "db.long.insert_one({'word': 'w' * 300, 'words': ' '.join(['word'] * 80), '_id': 'i' * 200, 'short': 'ok'})");
    show(openTab(QStringLiteral("long")));
    DocumentRowView *row = card(0);
    ASSERT_NE(row, nullptr);
    settle(50);
    const QWidget *viewport = documents->scrollView()->viewport();
    // mapTo() gives the card's right edge in the viewport's coordinates; beyond the viewport's
    // width, the card would need sideways scrolling.
    EXPECT_LE(row->mapTo(viewport, QPoint(row->width(), 0)).x(), viewport->width()) << "the card fits the list";
    const QString word = u'"' + QString(300, u'w') + u'"';
    const QString id = QString(200, u'i');
    // Builds what the card shows, quotes included: the first word is there at the start and the
    // loop adds 79 more, each with its space, which makes 80.
    QString words = QStringLiteral("\"word");
    for (int i = 1; i < 80; ++i)
        words += QStringLiteral(" word");
    words += u'"';
    // The height of one line in the labels' own font. A label at least twice as high has wrapped,
    // and one below that has not.
    const int line = QFontMetrics(row->keyValueList()->findChild<HoverTextLabel *>()->font()).height();
    const struct {
        const char *name;
        QString text;
        bool wraps;
    } values[] = {{"one long word", word, true}, {"many words", words, true}, {"long id", id, true}, {"short", QStringLiteral("\"ok\""), false}};
    for (const auto &value : values) {
        SCOPED_TRACE(value.name);
        HoverTextLabel *label = nullptr;
        // Compared with the whole text, so a label that had line breaks put into its text in order
        // to wrap would not be found at all.
        for (HoverTextLabel *candidate : row->keyValueList()->findChildren<HoverTextLabel *>())
            if (candidate->text() == value.text)
                label = candidate;
        ASSERT_NE(label, nullptr);
        EXPECT_LE(label->mapTo(row, QPoint(label->width(), 0)).x(), row->width()) << "inside the card";
        // heightForWidth() is the height the text needs at the label's present width; anything
        // less would cut off its last lines.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "every line shown";
        if (value.wraps)
            EXPECT_GE(label->height(), 2 * line);
        else
            EXPECT_LT(label->height(), 2 * line);
        // Dragged over from its first line to its last and copied, the value is the text as
        // stored: nothing added where it breaks.
        const QRect text = label->contentsRect();
        QTest::mousePress(label, Qt::LeftButton, {}, text.topLeft() + QPoint(0, 4));
        QTest::mouseMove(label, text.bottomRight() - QPoint(0, 4));
        QTest::mouseRelease(label, Qt::LeftButton, {}, text.bottomRight() - QPoint(0, 4));
        EXPECT_EQ(label->selectedText(), value.text);
        QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), value.text);
    }
}

} // namespace

namespace {

// The pencil opens the editor on the document laid out from the left edge: each closing brace
// and bracket under the line that opens it, every value as the card's own text has it.
TEST_F(DocumentListMongoDBTest, ThePencilOpensTheEditorWithEachClosingBraceUnderItsOpeningLine)
{
    pymongo(database, R"(
import datetime
from bson import Binary, Decimal128, Int64, ObjectId, Regex, Timestamp, MinKey, Code
db.braces.insert_one({"_id": ObjectId("65a1b2c3d4e5f60718293a4b"), "tags": ["a", {"k": []}], "address": {"city": "London"}, "n": 1})
db.braces.insert_one({"_id": 2, "i64": Int64(5), "dec": Decimal128("7.10"), "bin": Binary(b"\x01\x02", 0), "ts": Timestamp(10, 2),
  "when": datetime.datetime(2024, 1, 15, 10, 30, 0, 123000), "re": Regex("^a", "i"), "min": MinKey(), "code": Code("x\n+1"),
  "line": "one\ntwo", "empty": {}, "nothing": None})
)");
    show(openTab(QStringLiteral("braces")));
    // Clicks the pencil on the card that contains `text` and returns the editor's text, or an
    // empty string when there is no card or no editor. It returns a value, so the fatal ASSERT
    // macros cannot be used in it; a failure shows in the comparison made by the caller.
    const auto edit = [&](const QString &text) -> QString {
        DocumentRowView *row = card(cardWithText(text));
        if (!row)
            return QString();
        StyledButton *pencil = row->actionButtons()->button(QStringLiteral("pencil.line"));
        EXPECT_NE(pencil, nullptr);
        if (pencil)
            pencil->click();
        EXPECT_NE(row->editView(), nullptr);
        return row->editView() ? row->editView()->editor()->text() : QString();
    };
    // The indent is two spaces a level. The ObjectId stays on one line, while the empty array `k`
    // still has its closing bracket on a line of its own, under the line that opens it.
    const std::string opened = "{\n"
                               "  \"_id\": { \"$oid\": \"65a1b2c3d4e5f60718293a4b\" },\n"
                               "  \"tags\": [\n"
                               "    \"a\",\n"
                               "    {\n"
                               "      \"k\": [\n"
                               "      ]\n"
                               "    }\n"
                               "  ],\n"
                               "  \"address\": {\n"
                               "    \"city\": \"London\"\n"
                               "  },\n"
                               "  \"n\": 1\n"
                               "}";
    EXPECT_EQ(edit(QStringLiteral("London")).toStdString(), opened);

    // Every kind comes back as the card's text has it; only the indent moves, by one level.
    DocumentRowView *kinds = card(cardWithText(QStringLiteral("one\\ntwo")));
    ASSERT_NE(kinds, nullptr);
    QStringList lines = kinds->getDocumentJSON().split(u'\n');
    // Starts at 1 because the opening brace has no indent in the card's text. Each later line, the
    // closing brace included, must have two spaces more than in the editor, and these are taken
    // off before the comparison.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        ASSERT_TRUE(lines[i].startsWith(QStringLiteral("  "))) << lines[i].toStdString();
        lines[i].remove(0, 2);
    }
    EXPECT_EQ(edit(QStringLiteral("one\\ntwo")).toStdString(), lines.join(u'\n').toStdString());
    // Opening the editor lays the text out anew, and that difference in spacing must not count as
    // an edit.
    EXPECT_FALSE(kinds->hasUnsavedEdit()) << "opened, nothing typed";
}

} // namespace
