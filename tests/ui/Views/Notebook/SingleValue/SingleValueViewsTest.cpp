/*
 * Drives the widgets of the single-value block (the display, its card and the configuration
 * popover) with real view models. Most numbers come from cached query results, so just the last
 * test needs database servers. A choice made on the model starts a fetch, the model announces its
 * change, and the widgets follow when the event loop runs. That is why the tests first wait for
 * the model's state with pumpUntil and then process events before they look at texts, visibility
 * or geometry.
 */
#include "Views/Notebook/SingleValue/SingleValueBlockController.h"
#include "Views/Notebook/SingleValue/SingleValueBlockViewModel.h"
#include "Views/Notebook/SingleValue/SingleValueConfigPopoverController.h"
#include "Views/Notebook/SingleValue/SingleValueDisplayView.h"

#include "Models/CachedQueryData.h"
#include "Shared/TruncatingLineEdit.h"
#include "Views/Documents/TabContent/SQLEditor/ProgressSpinner.h"
#include "Views/Notebook/Chart/SourceDropdownButton.h"
#include "Views/Notebook/Chart/StyledDropdown.h"
#include "Views/Notebook/Shared/FormattedValue.h"

#include "support/TestSupport.h"
#include "ui/Views/Notebook/NotebookStoreFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// A query block with a cached result (an integer and a text column) and a single-value block,
// under a notebook controller with the product's view models.
class SingleValueViewsTest : public NotebookStoreFixture {
protected:
    void SetUp() override
    {
        // The base class comes first, since the block storage and the notebook used below come
        // from it.
        NotebookStoreFixture::SetUp();
        CachedQueryData data;
        data.columns = {{QStringLiteral("n"), QStringLiteral("int4"), std::nullopt, 0},
                        {QStringLiteral("city"), QStringLiteral("text"), std::nullopt, 1},
                        {QStringLiteral("day"), QStringLiteral("date"), std::nullopt, 2}};
        // The column "n" holds 1000, 2000, 3000 and 4000: the sum is 10,000 and the maximum 4,000,
        // the two numbers the display test expects.
        for (int i = 1; i <= 4; ++i)
            data.rows.push_back({{QStringLiteral("n"), QString::number(i * 1000)}, {QStringLiteral("city"), QStringLiteral("c")},
                                 {QStringLiteral("day"), QStringLiteral("2024-01-01")}});
        query = storeBlock(NotebookBlockKind::query, QStringLiteral("Q"));
        query->setCachedResultJSON(*data.jsonText());
        // The cached result is saved before the controller is created, as the controller loads its
        // blocks from the container and not from the writer's objects.
        writer->save();
        storeBlock(NotebookBlockKind::singleValue, QStringLiteral("Revenue"));
        data_ = std::make_unique<NotebookDataController>(
            notebook->id(), *container,
            NotebookDataControllerDependencies{.viewModels = NotebookBlockViewModelFactory::standard(),
                                               .analytics = std::make_shared<SilentAnalyticsService>()});
        data_->load();
        model = std::dynamic_pointer_cast<SingleValueBlockViewModel>(data_->singleValueViewModel(data_->blocks().at(1)));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // model without checking it again.
        ASSERT_TRUE(model);
    }
    // Points the block at the query's column `column` and waits for its number.
    void showValueOf(const QString &column)
    {
        model->connectToQuerySource(query->id(), QStringLiteral("sales"));
        model->setColumn(column);
        // Satisfied by whatever number is there, so this suits the first choice of a column. A
        // test that changes the number later has to wait for the new value itself.
        ASSERT_TRUE(pumpUntil([&] { return model->singleValueResult().has_value(); }));
        // Gives the views already on screen a chance to take over the model's change.
        QCoreApplication::processEvents();
    }

    std::shared_ptr<NotebookBlock> query;
    // Members are destroyed in reverse order, so the fixture lets go of the model before the
    // controller that supplied it.
    std::unique_ptr<NotebookDataController> data_;
    std::shared_ptr<SingleValueBlockViewModel> model;
};

} // namespace

TEST_F(SingleValueViewsTest, DisplayShowsBlankThenErrorThenValueWithItsLabel)
{
    SingleValueDisplayView view(model, std::nullopt, true);
    view.resize(300, 200);
    view.show();
    // Gathers the names of the visible parts; an empty string means that none is. isVisible() is
    // false inside a hidden parent, so the view has to be shown before this says anything.
    const auto blank = [&] {
        return QStringList{view.spinner()->isVisible() ? "spinner" : "", view.errorLabel()->isVisible() ? "error" : "",
                           view.valueLabel()->isVisible() ? "value" : "", view.labelField()->isVisible() ? "label" : ""}
            .join(QString())
            .isEmpty();
    };
    EXPECT_TRUE(blank()) << "never fetched: nothing at all";

    // With no column chosen the fetch ends in a message for the user, and the display swaps its
    // blank state for that message.
    wait(model->fetchSingleValue());
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.errorLabel()->isVisible());
    EXPECT_EQ(view.errorLabel()->text(), QStringLiteral("Select a column to display"));
    EXPECT_FALSE(view.valueLabel()->isVisible());
    EXPECT_FALSE(view.labelField()->isVisible());

    showValueOf(QStringLiteral("n"));
    EXPECT_FALSE(view.errorLabel()->isVisible());
    ASSERT_TRUE(view.valueLabel()->isVisible());
    // 1000 + 2000 + 3000 + 4000 = 10,000, abbreviated without a decimal.
    EXPECT_EQ(view.valueLabel()->text(), QStringLiteral("10K"));
    EXPECT_TRUE(view.labelField()->isVisible());
    // The invitation is a placeholder, so the field's text stays empty and is not mistaken for a
    // label.
    EXPECT_EQ(view.labelField()->placeholderText(), QStringLiteral("Add label"));
    EXPECT_TRUE(view.labelField()->text().isEmpty());

    // Each keystroke is stored; a change of the model in between leaves the caret alone.
    view.labelField()->setFocus();
    QTest::keyClicks(view.labelField(), QStringLiteral("Rev"));
    // The label is stored without Enter and without leaving the field.
    EXPECT_EQ(model->config()->label, QStringLiteral("Rev"));
    // Puts the caret in the middle on purpose. QLineEdit::setText moves it to the end, so a
    // refresh that wrote the unchanged text again would be noticed.
    view.labelField()->setCursorPosition(1);
    model->setAggregation(AggregationFunction::max);
    ASSERT_TRUE(pumpUntil([&] { return model->singleValueResult() == 4000.0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.labelField()->text(), QStringLiteral("Rev"));
    EXPECT_EQ(view.labelField()->cursorPosition(), 1);
    // With one digit before the point a decimal is kept, so 4,000 reads "4.0K" where 10,000 read
    // "10K".
    EXPECT_EQ(view.valueLabel()->text(), QStringLiteral("4.0K"));

    view.labelField()->selectAll();
    QTest::keyClick(view.labelField(), Qt::Key_Backspace);
    // An emptied field removes the label from the configuration; it does not store an empty
    // string.
    EXPECT_EQ(model->config()->label, std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.labelField()->text().isEmpty());
}

TEST_F(SingleValueViewsTest, DashboardFallbackLabelYieldsToTheBlocksOwn)
{
    showValueOf(QStringLiteral("n"));
    // The last argument makes the view read-only, as on a dashboard, and the title stands in as
    // long as the block has no label of its own.
    SingleValueDisplayView view(model, QStringLiteral("Card title"), false);
    view.show();
    EXPECT_EQ(view.labelField()->text(), QStringLiteral("Card title"));
    EXPECT_TRUE(view.labelField()->isReadOnly());
    view.updateFallbackLabel(QStringLiteral("Renamed"));
    // A new fallback shows at once, whereas the model's label changes below reach the view through
    // the event loop.
    EXPECT_EQ(view.labelField()->text(), QStringLiteral("Renamed"));
    model->setLabel(QStringLiteral("Own"));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.labelField()->text(), QStringLiteral("Own"));
    // The new fallback is remembered while the block's own label hides it, and it comes to light
    // when that label is removed.
    view.updateFallbackLabel(QStringLiteral("Again"));
    EXPECT_EQ(view.labelField()->text(), QStringLiteral("Own"));
    model->setLabel(QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(view.labelField()->text(), QStringLiteral("Again"));
}

// On a card narrower than the label's 200 points (a dashboard beside the chat panel) the label
// keeps within the card and is cut with "…", never clipped mid-letter at the card's edge; the
// card's own label, being typed in the notebook, shows whole.
TEST_F(SingleValueViewsTest, ALabelWiderThanItsCardIsCutWithAnEllipsis)
{
    showValueOf(QStringLiteral("n"));
    // The read-only pass has to come first. Both passes share one model, and the editable pass
    // gives it a label, after which the fallback would no longer be what is shown.
    for (const bool editable : {false, true}) {
        SingleValueDisplayView view(model, QStringLiteral("Untitled Single Value"), editable);
        if (editable)
            model->setLabel(QStringLiteral("Untitled Single Value"));
        view.resize(140, 160);
        view.show();
        // Waits until the window is really on screen, so that the sizes measured below come from a
        // finished layout.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
        TruncatingLineEdit *field = view.labelField();
        field->clearFocus(); // the window's keyboard is elsewhere, as in a notebook
        QCoreApplication::processEvents();
        ASSERT_EQ(field->text(), QStringLiteral("Untitled Single Value"));
        EXPECT_EQ(view.width(), 140) << "the label does not hold the card wider";
        // The field's rectangle in the view's coordinates. With 16 points kept free on both sides,
        // it has to lie between 16 and 124 in a view 140 wide.
        const QRect inView(field->mapTo(&view, QPoint(0, 0)), field->size());
        EXPECT_GE(inView.left(), 16) << editable;
        EXPECT_LE(inView.right(), view.width() - 16) << editable;
        // The cut affects just what is painted; text() still returns the whole label, as checked
        // above.
        const QString shown = field->displayedText();
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        // The ellipsis alone is not enough: the shortened text must also measure no wider than the
        // field, or it would still be clipped.
        EXPECT_LE(field->fontMetrics().horizontalAdvance(shown), field->width()) << editable;
        if (editable) {
            field->setFocus();
            QCoreApplication::processEvents();
            EXPECT_EQ(field->displayedText(), field->text()) << "while it is typed the label is whole";
        }
        // Wide again: the whole label, at most 200 wide.
        view.resize(400, 160);
        QCoreApplication::processEvents();
        // The field grows with the card up to its limit of 200 and leaves the rest of the 400
        // free.
        EXPECT_EQ(field->width(), 200);
        EXPECT_EQ(field->displayedText(), field->text());
        // Saves a picture of the cut label if a folder is given in the environment. The view was
        // widened just before, so it is made narrow again first.
        if (const QString folder = qEnvironmentVariable("VORN_SCREENSHOT_DIR"); !folder.isEmpty() && !editable) {
            view.resize(140, 160);
            QCoreApplication::processEvents();
            view.grab().save(folder + QStringLiteral("/single-value-label.png"));
        }
    }
}

TEST_F(SingleValueViewsTest, CardGainsItsDisplayOnceConfiguredAndKeepsItAfterAReset)
{
    SingleValueBlockController card(data_->blocks().at(1), *data_);
    QWidget *content = card.view();
    content->show();
    // A card without a configuration has no display view at all, so callers have to expect null
    // here.
    EXPECT_EQ(card.configController()->singleValueDisplayView(), nullptr);
    model->connectToQuerySource(query->id(), QStringLiteral("sales"));
    // The display is created some time after the source is chosen, so its appearance is awaited.
    ASSERT_TRUE(pumpUntil([&] { return card.configController()->singleValueDisplayView() != nullptr; }));
    SingleValueDisplayView *display = card.configController()->singleValueDisplayView();
    model->resetConfig();
    QCoreApplication::processEvents();
    // The same pointer shows that the reset kept the existing view and did not replace it; it just
    // stops showing a value.
    EXPECT_EQ(card.configController()->singleValueDisplayView(), display);
    EXPECT_FALSE(display->valueLabel()->isVisible());
}

TEST_F(SingleValueViewsTest, PopoverRowsFollowTheConfiguration)
{
    SingleValueConfigPopoverController popover(model, data_->connections(), data_.get());
    popover.show();
    // Looked up anew on each call, because a rebuild of the rows may replace the button and leave
    // a kept pointer dangling.
    const auto source = [&] { return popover.findChild<SourceDropdownButton *>(QStringLiteral("sourceButton")); };
    // Finds a row by its object name, "row:" plus its title, and gives null when the popover has
    // no such row.
    const auto dropdown = [&](const QString &row) {
        QWidget *found = popover.findChild<QWidget *>(QStringLiteral("row:") + row);
        return found ? found->findChild<StyledDropdown *>() : nullptr;
    };
    const auto names = [](const QList<AggregationFunction> &functions) {
        QStringList list;
        for (AggregationFunction f : functions)
            list << displayName(f);
        return list;
    };
    ASSERT_TRUE(source());
    popover.adjustSize();
    EXPECT_EQ(popover.width(), 260);
    EXPECT_EQ(source()->labelText(), QStringLiteral("Select data source"));
    EXPECT_FALSE(popover.findChild<QWidget *>(QStringLiteral("resetButton")));
    EXPECT_FALSE(popover.findChild<QWidget *>(QStringLiteral("row:Schema")));
    EXPECT_FALSE(popover.findChild<QWidget *>(QStringLiteral("row:Environment")));
    EXPECT_EQ(dropdown(QStringLiteral("Table"))->labelText(), QStringLiteral("Select table"));
    EXPECT_EQ(dropdown(QStringLiteral("Column"))->labelText(), QStringLiteral("Select column"));
    // As long as no column is chosen, the seven functions are all on offer.
    EXPECT_EQ(dropdown(QStringLiteral("Aggregation"))->items().size(), 7);

    // Several changes in one turn rebuild the rows once.
    const int before = popover.rebuildCount();
    // No events run between the two changes, so both fall into the same turn of the event loop.
    model->connectToQuerySource(query->id(), QStringLiteral("sales"));
    model->setColumn(QStringLiteral("city"));
    QCoreApplication::processEvents();
    // The second pass would let a further queued rebuild run, so that the count below would reveal
    // it.
    QCoreApplication::processEvents();
    EXPECT_EQ(popover.rebuildCount(), before + 1);
    EXPECT_EQ(source()->labelText(), QStringLiteral("sales"));
    EXPECT_TRUE(popover.findChild<QWidget *>(QStringLiteral("resetButton")));
    EXPECT_EQ(dropdown(QStringLiteral("Column"))->labelText(), QStringLiteral("city"));
    // Text has no sum, average or order to offer here, which leaves the two counts and the plain
    // value. Count is the one picked.
    EXPECT_EQ(dropdown(QStringLiteral("Aggregation"))->items(), (QStringList{"Count", "Count distinct", "No aggregation"}));
    EXPECT_EQ(dropdown(QStringLiteral("Aggregation"))->labelText(), QStringLiteral("Count"));

    // An integer column offers the full list. A date can be compared but not added up, so sum and
    // average drop out. For a column that is not in the schema the type is unknown, and nothing is
    // withheld.
    const struct {
        const char *column;
        QStringList offered;
    } cases[] = {
        {"n", names({allAggregationFunctions.begin(), allAggregationFunctions.end()})},
        {"day", {"Count", "Count distinct", "Min", "Max", "No aggregation"}},
        {"gone", names({allAggregationFunctions.begin(), allAggregationFunctions.end()})},
    };
    for (const auto &c : cases) {
        model->setColumn(QString::fromUtf8(c.column));
        // Read straight after setColumn without processing events, so the list follows the
        // configuration and not the rows on screen.
        EXPECT_EQ(names(popover.offeredAggregations()), c.offered) << c.column;
    }
}

// Loading wins over an earlier message: a view made while a fetch runs shows the spinner alone.
TEST_F(SingleValueViewsTest, LoadingHidesAnEarlierError)
{
    // A database type, a table and a column, but no connection: enough for a fetch to be tried and
    // to end with "Not connected to database".
    SingleValueBlockConfig config;
    config.databaseType = QStringLiteral("sqlite");
    config.tableName = QStringLiteral("t");
    config.column = QStringLiteral("c");
    storeBlock(NotebookBlockKind::singleValue, QStringLiteral("Table metric"), false, 140, QString::fromStdString(config.toJson().dump()));
    // Loading again brings in the block just stored, which is the last one in the list.
    data_->load();
    const auto table = std::dynamic_pointer_cast<SingleValueBlockViewModel>(data_->singleValueViewModel(data_->blocks().back()));
    ASSERT_TRUE(table);
    wait(table->fetchSingleValue());
    ASSERT_EQ(table->singleValueError(), QStringLiteral("Not connected to database"));

    table->setAggregation(AggregationFunction::max); // starts a fetch that waits for the session
    // Loading is flagged before setAggregation returns. No events run until the view has been
    // checked, so the fetch cannot end in between.
    ASSERT_TRUE(table->isLoadingSingleValue());
    SingleValueDisplayView view(table, std::nullopt, true);
    view.show();
    EXPECT_TRUE(view.spinner()->isVisible());
    EXPECT_FALSE(view.errorLabel()->isVisible());
    EXPECT_FALSE(view.valueLabel()->isVisible());
    ASSERT_TRUE(pumpUntil([&] { return !table->isLoadingSingleValue(); }));
    // With the fetch over, the spinner gives way and the message is shown again.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.spinner()->isVisible());
    EXPECT_TRUE(view.errorLabel()->isVisible());
}

// A number too wide for the card at 48 is set smaller until it shows whole, sign included; 48
// again once the card is wide enough.
TEST_F(SingleValueViewsTest, AWideNegativeNumberStepsDownUntilItFitsTheCard)
{
    // The two rows add up to -1,500,008, a number with a sign, a decimal and a unit once
    // abbreviated.
    CachedQueryData losses;
    losses.columns = {{QStringLiteral("n"), QStringLiteral("int4"), std::nullopt, 0}};
    for (const char *n : {"-1500000", "-8"})
        losses.rows.push_back({{QStringLiteral("n"), QString::fromUtf8(n)}});
    auto source = storeBlock(NotebookBlockKind::query, QStringLiteral("Losses"));
    source->setCachedResultJSON(*losses.jsonText());
    writer->save();
    data_->load();
    // Taken again after the reload, so that the test works with the block object the controller
    // lists now.
    model = std::dynamic_pointer_cast<SingleValueBlockViewModel>(data_->singleValueViewModel(data_->blocks().at(1)));
    ASSERT_TRUE(model);
    model->connectToQuerySource(source->id(), QStringLiteral("losses"));
    model->setColumn(QStringLiteral("n"));
    ASSERT_TRUE(pumpUntil([&] { return model->singleValueResult() == -1500008.0; }));

    // The card in a column that sets its width, as the notebook's does.
    QWidget column;
    column.resize(800, 200);
    SingleValueBlockController card(data_->blocks().at(1), *data_);
    QWidget *content = card.view();
    content->setParent(&column);
    // Parent and size are set before the column is shown, so the card appears together with it,
    // already at its narrow width.
    content->setGeometry(0, 0, 208, 140);
    column.show();
    ASSERT_TRUE(pumpUntil([&] { return card.configController()->singleValueDisplayView() != nullptr; }));
    SingleValueDisplayView *display = card.configController()->singleValueDisplayView();
    QLabel *value = display->valueLabel();
    // Narrow, wide and narrow again: the font has to grow back to 48 at 700 and shrink once more
    // at 240, so it cannot just keep the smaller size it first settled on.
    for (const int width : {208, 700, 240}) {
        SCOPED_TRACE(width);
        content->setGeometry(0, 0, width, 140);
        QCoreApplication::processEvents();
        ASSERT_EQ(content->width(), width);
        ASSERT_TRUE(value->isVisible());
        EXPECT_EQ(value->text(), abbreviatedString(-1500008));
        // The label's rectangle in the card's coordinates, which must lie wholly inside the card.
        const QRect inCard(value->mapTo(content, QPoint(0, 0)), value->size());
        EXPECT_TRUE(content->rect().contains(inCard));
        // sizeHint() is the width the text needs in the current font. A narrower label would lie
        // inside the card and still lose part of the number.
        EXPECT_GE(value->width(), value->sizeHint().width()) << "the text is cut inside its label";
        if (width == 700)
            EXPECT_EQ(value->font().pixelSize(), 48);
        else
            EXPECT_LT(value->font().pixelSize(), 48);
    }
}

#include "Models/Connection.h"
#include "core/Drivers/MongoDB/MongoDBTestSupport.h"
#include "core/Drivers/MySQL/MySQLTestServer.h"

// A failed source choice and MongoDB's "not yet implemented" schema read both show in the card,
// the wrapped message as tall as its lines in a card of the usual size.
TEST_F(SingleValueViewsTest, SourceErrorsShowWholeInTheCard)
{
    VORN_REQUIRE_SERVER("VORN_TEST_MONGODB_URI");
    const QString database = uniqueDatabase("card");
    seedChinook(database);
    auto connection = std::make_shared<Connection>(DatabaseType::mongodb, mongoURI(database), QStringLiteral("Music"), ConnectionColor::blue,
                                                   ConnectionEnvironment::local, std::nullopt);
    writer->insert(connection);
    // Names a table but no column. That is enough to read the table's schema, which is the step
    // whose message this test is after.
    SingleValueBlockConfig config;
    config.connectionKeychainId = connection->keychainId();
    config.connectionName = connection->name();
    config.databaseType = rawValue(DatabaseType::mongodb);
    config.databaseName = database;
    config.tableName = QStringLiteral("Album");
    storeBlock(NotebookBlockKind::singleValue, QStringLiteral("Albums"), false, 140, QString::fromStdString(config.toJson().dump()));
    // A controller of its own, created once the connection and the block are stored. The blocks
    // from SetUp take indexes 0 and 1, so the new one is at 2.
    NotebookDataController data(notebook->id(), *container,
                                NotebookDataControllerDependencies{.viewModels = NotebookBlockViewModelFactory::standard(),
                                                                   .analytics = std::make_shared<SilentAnalyticsService>()});
    data.load();
    SingleValueBlockController card(data.blocks().at(2), data);
    QWidget *content = card.view();
    content->resize(240, 140);
    content->show();
    card.loadDataIfNeeded();
    const QString message = QStringLiteral("MongoDB schema introspection not yet implemented");
    // Declared outside the wait, so that a timeout can report the text the last poll found. The
    // view is asked for on each poll because it does not exist at first.
    SingleValueDisplayView *display = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        display = card.configController()->singleValueDisplayView();
        return display && display->errorLabel()->isVisible() && display->errorLabel()->text() == message;
    })) << (display ? display->errorLabel()->text().toStdString() : "no display");
    QCoreApplication::processEvents();
    // Wide and low, narrow and tall: the message wraps only as the width needs and fits whole.
    QLabel *label = display->errorLabel();
    for (const QSize size : {QSize(240, 140), QSize(400, 60), QSize(150, 100)}) {
        content->resize(size);
        QCoreApplication::processEvents();
        const QRect inCard(label->mapTo(content, QPoint(0, 0)), label->size());
        EXPECT_TRUE(content->rect().contains(inCard)) << size.width() << "x" << size.height();
        // heightForWidth() gives the height the wrapped lines need at the label's present width; a
        // lower label would cut off the last of them.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << size.width() << "x" << size.height();
    }

    // A source the server refuses: the card says why.
    VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_URI");
    // The password is wrong on purpose: the server is reached and answers with a refusal, which is
    // a different failure from a host that does not respond.
    const QString refused = QStringLiteral("mysql://%1:wrong@%2:%3/Chinook")
                                .arg(mysql::env("VORN_TEST_MYSQL_USER"), mysql::env("VORN_TEST_MYSQL_HOST"), mysql::env("VORN_TEST_MYSQL_PORT"));
    auto bad = std::make_shared<Connection>(DatabaseType::mysql, refused, QStringLiteral("Shop"), ConnectionColor::blue,
                                            ConnectionEnvironment::local, std::nullopt);
    // Uses the fixture's unconfigured block, so the MongoDB message above plays no part in what
    // this view shows.
    SingleValueDisplayView view(model, std::nullopt, true);
    view.resize(300, 140);
    view.show();
    wait(model->connectToSource(bad));
    // A refused connection is recorded in the model, and the awaited call returns normally.
    ASSERT_TRUE(model->connectionError());
    ASSERT_TRUE(pumpUntil([&] { return view.errorLabel()->isVisible(); }));
    // The display uses one label for connection errors and fetch errors, and passes on the model's
    // message unchanged.
    EXPECT_EQ(view.errorLabel()->text(), *model->connectionError());
}
