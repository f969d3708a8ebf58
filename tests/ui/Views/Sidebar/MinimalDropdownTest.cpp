#include "Views/Sidebar/MinimalDropdown.h"

#include <QApplication>
#include <QHBoxLayout>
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
