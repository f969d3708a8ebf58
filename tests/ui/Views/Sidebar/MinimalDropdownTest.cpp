#include "Views/Sidebar/MinimalDropdown.h"

#include "Shared/Palette.h"
#include "Views/Sidebar/CustomComponentPicker.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QImage>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// Laid out as the sidebar's pickers are, with room to spare, a picker shows its whole name:
// whatever the fraction of a pixel the name's width ends in.
TEST(MinimalDropdownTest, ANameWithRoomToSpareIsNeverElided)
{
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *database = new MinimalDropdown(QString(), QStringLiteral("chevron.right"), &window);
    auto *schema = new MinimalDropdown(QString(), std::nullopt, &window);
    row->addWidget(database, 0);
    row->addWidget(schema, 0);
    row->addStretch(1);
    window.resize(600, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const char *name : {"vorn_table_data", "public", "information_schema", "Chinook", "analytics_2024", "sales", "postgres",
                             "my-database-name", "Wide WWW name", "iiiiiiil", "reporting", "auth", "storage", "Ünïcode_schéma"}) {
        SCOPED_TRACE(name);
        database->setSelectedValue(QString::fromUtf8(name));
        schema->setSelectedValue(QString::fromUtf8(name));
        QApplication::processEvents();
        EXPECT_EQ(database->displayedText().toStdString(), name);
        EXPECT_EQ(schema->displayedText().toStdString(), name);
    }
    // Squeezed below its width, a name is elided.
    schema->setFixedWidth(40);
    QApplication::processEvents();
    EXPECT_NE(schema->displayedText(), schema->selectedValue());
}

} // namespace

namespace {

// The Convex schema picker is drawn by the sidebar's own dropdown, as the database and schema
// pickers are: on the sidebar itself, no box or bevel of its own until hovered, the up-and-down
// chevron after the name, and a menu of the names with the current one checked.
TEST(CustomComponentPickerTest, TheConvexPickerIsTheSidebarsOwnDropdown)
{
    QCursor::setPos(QPoint(2000, 2000));
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Palette::shared().setApplicationAppearance(dark);
        QWidget sidebar;
        sidebar.setAutoFillBackground(true);
        QPalette palette = Palette::widgetPalette(dark);
        palette.setColor(QPalette::Window, Palette::color(NamedColor::windowBackground, dark));
        sidebar.setPalette(palette);
        QStringList picked;
        auto *picker = new CustomComponentPicker([&](const QString &name) { picked << name; }, &sidebar);
        picker->update({"app", "staging"}, "app");
        picker->move(4, 4);
        sidebar.resize(160, 40);
        sidebar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
        // The pointer rests on the sidebar beside the picker.
        QTest::mouseMove(&sidebar, QPoint(150, 36));
        QApplication::processEvents();

        const QImage image = sidebar.grab().toImage();
        const QColor page = image.pixelColor(image.width() - 2, 2);
        EXPECT_EQ(page.lightness() < 128, dark);
        const QRect box(picker->pos(), picker->size());
        int frame = 0;
        for (int x = box.left(); x <= box.right(); ++x)
            for (int y : {box.top(), box.top() + 1, box.bottom() - 1, box.bottom()})
                frame += image.pixelColor(x, y) != page;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x : {box.left(), box.left() + 1, box.right() - 1, box.right()})
                frame += image.pixelColor(x, y) != page;
        EXPECT_EQ(frame, 0) << "no frame or bevel around the picker";
        if (const QString folder = qEnvironmentVariable("VORN_SCREENSHOT_DIR"); !folder.isEmpty())
            image.save(folder + QStringLiteral("/convex-picker-%1.png").arg(dark ? "dark" : "light"));

        QMenu *menu = picker->findChild<QMenu *>();
        ASSERT_NE(menu, nullptr);
        QStringList titles, checked;
        for (QAction *action : menu->actions()) {
            titles << action->text();
            if (action->isChecked())
                checked << action->text();
        }
        EXPECT_EQ(titles, (QStringList{"app", "staging"}));
        EXPECT_EQ(checked, QStringList{"app"});
        menu->actions().at(1)->trigger();
        EXPECT_EQ(picked, QStringList{"staging"});
        EXPECT_EQ(picker->currentText(), "staging");
        EXPECT_EQ(picker->selectedItem(), "staging");
    }
    Palette::shared().setApplicationAppearance(std::nullopt);
}

} // namespace
