/*
 * Draws a whole notebook window over a real SQLite file and checks the values and colours it
 * shows. A store is first filled with a connection, a chart and two cards through a context of its
 * own; the window then opens from the notebook's id and that store alone. The test waits for the
 * chart and both values, compares the values with known totals, and goes through the light and the
 * dark appearance, grabbing the window in each. The appearance belongs to the application, so it
 * is put back at the end.
 */
#include "Views/Notebook/NotebookViewController.h"

#include "Models/Connection.h"
#include "Models/Notebook.h"
#include "Models/NotebookBlock.h"
#include "Models/SingleValueBlockConfig.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Services/BookmarkManager.h"
#include "Shared/Palette.h"
#include "Shared/WindowEnvironment.h"
#include "Views/Notebook/Chart/ChartBlockController.h"
#include "Views/Notebook/Chart/ChartPreviewView.h"
#include "Views/Notebook/NotebookDataController.h"
#include "Views/Notebook/SingleValue/SingleValueBlockViewModel.h"

#include "support/PerTestSettings.h"
#include "support/SampleData.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::pumpUntil;

// A notebook window on a copy of chinook's SQLite file: a chart of invoice totals by country
// in its configuration panel, and two single-value cards side by side beneath it. With
// VORN_SCREENSHOT_DIR set, the window is saved there in the light and the dark appearance.
TEST(NotebookChinookLooksTest, AChartPanelAndTwoCardsDrawTheirChinookValues)
{
    test::PerTestSettings settings;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString chinook = folder.filePath(QStringLiteral("chinook.sqlite"));
    ASSERT_TRUE(QFile::copy(test::chinookFile(QStringLiteral("Chinook_Sqlite.sqlite")), chinook));
    // The copy takes over the permissions of its source, so a sample that is read-only would give
    // a read-only database here.
    QFile::setPermissions(chinook, QFile::ReadOwner | QFile::WriteOwner);
    const auto &bookmarks = BookmarkManager::shared();
    // The connection is stored with this encoded bookmark of the file in place of a plain path.
    const QString uri = bookmarks.encodeBookmark(bookmarks.createBookmarkData(chinook), chinook);

    ModelContainer container(folder.filePath("store.sqlite"), StoreSchema::version(), StoreSchema::models());
    // Kept outside the block below because the id is all the window needs; the writing context
    // ends with the block, before the window opens.
    QUuid notebookId;
    {
        ModelContext writer(container);
        auto notebook = std::make_shared<Notebook>(QStringLiteral("Chinook sales"), QString(), NotebookStatus::exploratory);
        notebookId = notebook->id();
        writer.insert(notebook);
        auto connection = std::make_shared<Connection>(DatabaseType::sqlite, uri, QStringLiteral("Chinook"), ConnectionColor::blue,
                                                       ConnectionEnvironment::local, std::nullopt);
        writer.insert(connection);
        // Each call of add takes the next number, so the order of the calls is the order in the
        // notebook: the chart at 0, the cards at 1 and 2. The checks on blocks[1] and blocks[2]
        // further down rely on it.
        qint64 order = 0;
        const auto add = [&](NotebookBlockKind kind, const QString &title, double height, bool isInline, const QString &config) {
            auto block = std::make_shared<NotebookBlock>(notebookId, kind, order++);
            block->setTitle(title);
            block->setBlockHeight(height);
            block->setNotebookInline(isInline);
            block->setConfigJSON(config);
            writer.insert(block);
        };
        ChartBlockConfig chart;
        // Chart and cards name their connection by its keychain id, so the connection has to exist
        // before their configurations are written.
        chart.connectionKeychainId = connection->keychainId();
        chart.connectionName = connection->name();
        chart.databaseType = rawValue(DatabaseType::sqlite);
        chart.tableName = QStringLiteral("Invoice");
        chart.setXAxisColumn(QStringLiteral("BillingCountry"));
        chart.setYAxisColumn(QStringLiteral("Total"));
        chart.setAggregation(AggregationFunction::sum, QStringLiteral("yAxis"), QStringLiteral("Total"));
        add(NotebookBlockKind::chart, QStringLiteral("Revenue by country"), 420, false, QString::fromStdString(chart.toJson().dump()));
        // Both cards read the Invoice table and differ in column and aggregation alone; the result
        // is the JSON text that add stores in the block.
        const auto card = [&](const QString &column, AggregationFunction aggregation) {
            SingleValueBlockConfig single;
            single.connectionKeychainId = connection->keychainId();
            single.connectionName = connection->name();
            single.databaseType = rawValue(DatabaseType::sqlite);
            single.tableName = QStringLiteral("Invoice");
            single.column = column;
            single.aggregation = aggregation;
            return QString::fromStdString(single.toJson().dump());
        };
        add(NotebookBlockKind::singleValue, QStringLiteral("Revenue"), 140, false, card(QStringLiteral("Total"), AggregationFunction::sum));
        // The true flag makes this card inline, which puts it in the row of the card before it.
        add(NotebookBlockKind::singleValue, QStringLiteral("Invoices"), 140, true, card(QStringLiteral("InvoiceId"), AggregationFunction::count));
        writer.save();
    }

    // Declared after the container and the folder, so the page, and the controller it owns as
    // parent, are destroyed before the store they read from.
    QWidget page;
    WindowEnvironment::markAsWindow(&page);
    auto *controller = new NotebookViewController(notebookId, container, &page);
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controller);
    page.resize(1300, 900);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    NotebookDataController &data = controller->dataController();
    const auto blocks = data.blocks();
    ASSERT_EQ(blocks.size(), 3u);
    ChartBlockController *chart = nullptr;
    // The chart's controller may not exist yet when the window is first exposed, so the search is
    // repeated until it is found and has a preview.
    ASSERT_TRUE(pumpUntil([&] { return (chart = page.findChild<ChartBlockController *>()) && chart->preview(); }));
    ASSERT_TRUE(pumpUntil([&] { return chart->preview()->shown() == ChartPreviewView::Shown::chart; }, std::chrono::seconds(20)));
    // A view model of another type would make the cast null, which the assertion below catches
    // before either pointer is used.
    const auto revenue = std::dynamic_pointer_cast<SingleValueBlockViewModel>(data.singleValueViewModel(blocks[1]));
    const auto invoices = std::dynamic_pointer_cast<SingleValueBlockViewModel>(data.singleValueViewModel(blocks[2]));
    ASSERT_TRUE(revenue && invoices);
    ASSERT_TRUE(pumpUntil([&] { return revenue->singleValueResult() && invoices->singleValueResult(); }, std::chrono::seconds(20)));
    // The sum adds up fractional amounts and is compared with a tolerance; the count is a whole
    // number and has to match exactly.
    EXPECT_NEAR(*revenue->singleValueResult(), 2328.6, 1e-6);
    EXPECT_EQ(*invoices->singleValueResult(), 412);

    const QString shots = qEnvironmentVariable("VORN_SCREENSHOT_DIR");
    // Appearance and palette are shared by the whole process, so both are kept here for the
    // restore after the loop.
    const auto before = Palette::shared().applicationAppearance();
    const QPalette applicationPalette = QApplication::palette();
    for (const bool dark : {false, true}) {
        // As the application does on a change of appearance.
        Palette::shared().setApplicationAppearance(dark);
        QApplication::setPalette(Palette::widgetPalette(dark));
        // The condition never holds, so this just runs the event loop for 300 ms to let the change
        // of colours reach the widgets; the result is of no interest.
        pumpUntil([] { return false; }, std::chrono::milliseconds(300));
        // Colours the header and the toolbar set on their own widgets follow the appearance.
        auto *title = page.findChild<QLineEdit *>(QStringLiteral("NotebookTitleField"));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->palette().color(QPalette::Text), Palette::shared().color(NamedColor::label)) << (dark ? "dark" : "light");
        // Starts with whichever button comes first and is replaced by the one labelled Dashboard.
        // The text is checked again below because without a match the first button would remain.
        auto *segment = page.findChild<QPushButton *>();
        for (auto *button : page.findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("Dashboard"))
                segment = button;
        ASSERT_TRUE(segment && segment->text() == QStringLiteral("Dashboard"));
        EXPECT_EQ(segment->palette().color(QPalette::ButtonText), Palette::shared().color(NamedColor::secondaryLabel)) << (dark ? "dark" : "light");
        // Grabbed even when no folder is set, so both appearances are painted in each run of the
        // test.
        const QImage image = page.grab().toImage();
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            image.save(QDir(shots).filePath(dark ? "notebook-chinook-dark.png" : "notebook-chinook-light.png"));
        }
    }
    Palette::shared().setApplicationAppearance(before);
    QApplication::setPalette(applicationPalette);
}

} // namespace
} // namespace vorn
