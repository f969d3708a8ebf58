#include "Views/Notebook/Blocks/NotebookBlocksController.h"

#include "Models/Connection.h"
#include "Models/SingleValueBlockConfig.h"
#include "Shared/KitStyle.h"
#include "Views/Notebook/Blocks/BlockActionBar.h"
#include "Views/Notebook/Blocks/NotebookBaseItem.h"
#include "Views/Notebook/Chart/BlockMenuPopoverController.h"
#include "Views/Notebook/Chart/HoverableMenuItem.h"
#include "Views/Notebook/Chart/StyledDropdown.h"
#include "Views/Notebook/SingleValue/SingleValueBlockViewModel.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "support/TestSupport.h"
#include "ui/Views/Notebook/NotebookStoreFixture.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QWindow>

namespace vorn {
namespace {

namespace pg = test::postgres;
using K = NotebookBlockKind;

// Where a pop-up was put: the offscreen platform draws a frame around every window, which a
// pop-up on a desktop does not have.
QRect placedFrame(const QWidget *popup)
{
    const QMargins frame = popup->windowHandle() ? popup->windowHandle()->frameMargins() : QMargins();
    return QRect(popup->geometry().topLeft() - QPoint(frame.left(), frame.top()), popup->size());
}

std::string describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

QWidget *visibleTopLevel(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == name && top->isVisible())
            return top;
    return nullptr;
}

// A notebook on PostgreSQL chinook whose last block is a single value counting invoices, in the
// program's own style, so that its menus behave as the program's do.
class NotebookPopupsPostgreSQLTest : public test::NotebookStoreFixture {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        NotebookStoreFixture::SetUp();
        previousStyle = QApplication::style()->name();
        KitStyle::install();
        const QString database = pg::chinookDatabase();
        auto connection = std::make_shared<Connection>(DatabaseType::postgres, pg::uri(database), QStringLiteral("Chinook"),
                                                       ConnectionColor::blue, ConnectionEnvironment::development, database);
        writer->insert(connection);
        storeBlock(K::text, QStringLiteral("Notes"), false, 80);
        auto single = storeBlock(K::singleValue, QStringLiteral("Invoices"));
        single->saveSingleValueConfig({.connectionKeychainId = connection->keychainId(), .connectionName = connection->name(),
                                       .databaseType = QStringLiteral("postgres"), .databaseName = database,
                                       .schemaName = QStringLiteral("public"), .tableName = QStringLiteral("invoice"),
                                       .column = QStringLiteral("invoice_id"), .aggregation = AggregationFunction::count});
        writer->save();
        data = std::make_unique<NotebookDataController>(
            notebook->id(), *container,
            NotebookDataControllerDependencies{.viewModels = NotebookBlockViewModelFactory::standard(),
                                               .analytics = std::make_shared<SilentAnalyticsService>()});
        data->load();
        model = std::dynamic_pointer_cast<SingleValueBlockViewModel>(data->singleValueViewModel(data->blocks().at(1)));
        ASSERT_TRUE(model);
    }
    void TearDown() override
    {
        if (!previousStyle.isEmpty())
            QApplication::setStyle(previousStyle);
    }

    // Shows the list in a window moved so that `button` of the last block sits at the
    // bottom-right corner of the screen's available area, and clicks that button.
    void clickLastBlocksButtonInTheCorner(BlockActionButton *(BlockActionBar::*button)() const)
    {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        blocks = std::make_unique<NotebookBlocksController>(*data, nullptr);
        blocks->resize(std::min(1200, available.width()), std::min(800, available.height()));
        blocks->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(blocks.get()));
        ASSERT_TRUE(test::pumpUntil([&] { return blocks->itemCount() == 2; }));
        NotebookBaseItem *last = blocks->item(1);
        last->setHovered(true);
        QWidget *target = (last->actionBar()->*button)();
        ASSERT_TRUE(test::pumpUntil([&] { return target->isVisible(); }));
        blocks->move(blocks->pos() + available.bottomRight() - target->mapToGlobal(target->rect().bottomRight()) - QPoint(2, 2));
        QCoreApplication::processEvents();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    }

    QString previousStyle;
    std::unique_ptr<NotebookDataController> data;
    std::unique_ptr<NotebookBlocksController> blocks;
    std::shared_ptr<SingleValueBlockViewModel> model;
};

} // namespace

// The single value's settings opened at the screen's bottom-right corner lie within the screen
// once all their rows are in, and the last of invoice's columns is reached by the mouse and by
// typing the start of its name.
TEST_F(NotebookPopupsPostgreSQLTest, TheSingleValuesSettingsAtTheScreensCornerReachEveryColumn)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_NO_FATAL_FAILURE(clickLastBlocksButtonInTheCorner(&BlockActionBar::configButton));
    QWidget *panel = nullptr;
    ASSERT_TRUE(test::pumpUntil([&] { return (panel = visibleTopLevel(QStringLiteral("SingleValueConfigPanel"))); }));

    // The rows the connection brings: the schema, and the table's nine columns; the rows are
    // built again on every change, so they are read once the value is in.
    const auto columnsDropdown = [&]() -> StyledDropdown * {
        auto *row = panel->findChild<QWidget *>(QStringLiteral("row:Column"));
        return row && row->isVisible() ? row->findChild<StyledDropdown *>() : nullptr;
    };
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            return model->singleValueResult() && !model->isConnecting() && columnsDropdown() &&
                   columnsDropdown()->items().size() == 9 && panel->findChild<QWidget *>(QStringLiteral("row:Schema"));
        },
        std::chrono::seconds(20)));
    test::pumpUntil([] { return false; }, std::chrono::milliseconds(300));
    StyledDropdown *columns = columnsDropdown();
    ASSERT_TRUE(columns);
    EXPECT_TRUE(available.contains(placedFrame(panel))) << describe(placedFrame(panel)) << " in " << describe(available);
    ASSERT_TRUE(available.contains(QRect(columns->mapToGlobal(QPoint(0, 0)), columns->size())));

    QTest::mousePress(columns, Qt::LeftButton, {}, columns->rect().center());
    QPointer<QMenu> menu = columns->openMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(available.contains(placedFrame(menu))) << describe(placedFrame(menu));
    QAction *total = menu->actions().last();
    ASSERT_EQ(total->text(), QStringLiteral("total"));
    const QRect totalOnScreen(menu->mapToGlobal(menu->actionGeometry(total).topLeft()), menu->actionGeometry(total).size());
    EXPECT_TRUE(available.contains(totalOnScreen)) << describe(totalOnScreen);

    // "invoice_date" holds a t, an o and a t too, but only "total" starts so.
    QTest::keyClicks(menu, QStringLiteral("tot"));
    ASSERT_TRUE(menu->activeAction());
    EXPECT_EQ(menu->activeAction()->text(), QStringLiteral("total"));
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(test::pumpUntil([&] { return model->config() && model->config()->column == QStringLiteral("total"); }));
    if (QWidget *open = visibleTopLevel(QStringLiteral("SingleValueConfigPanel")))
        open->close();
}

// The last block's menu opened at the screen's bottom-right corner shows every entry whole.
TEST_F(NotebookPopupsPostgreSQLTest, TheBlockMenuAtTheScreensCornerShowsEveryEntryWhole)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_NO_FATAL_FAILURE(clickLastBlocksButtonInTheCorner(&BlockActionBar::menuButton));
    ASSERT_TRUE(test::pumpUntil([&] { return blocks->blockMenu() && blocks->blockMenu()->isVisible(); }));
    QWidget *panel = blocks->blockMenu()->window();
    EXPECT_TRUE(available.contains(placedFrame(panel))) << describe(placedFrame(panel));
    EXPECT_EQ(panel->width(), blocks->blockMenu()->width() + 2) << "as wide as its entries and its edges";
    QStringList cut;
    for (HoverableMenuItem *entry : blocks->blockMenu()->items()) {
        const QRect onScreen(entry->mapToGlobal(QPoint(0, 0)), entry->size());
        if (!available.contains(onScreen) || !QRect(QPoint(0, 0), panel->size()).contains(QRect(entry->mapTo(panel, QPoint(0, 0)), entry->size())))
            cut << entry->title();
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(", ").toStdString();
    panel->close();
}

} // namespace vorn
