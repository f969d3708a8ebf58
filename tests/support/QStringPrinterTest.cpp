#include <QString>
#include <QStringList>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// A failing comparison of texts shows them as text, non-ASCII included, in each test program.
#ifdef VORN_GUI_TESTS
#define VORN_PRINTER_SUITE UITestOutput
#else
#define VORN_PRINTER_SUITE CoreTestOutput
#endif

TEST(VORN_PRINTER_SUITE, AFailingComparisonPrintsTextsAsText)
{
    const QString expected = QStringLiteral("Café “Ø”");
    EXPECT_EQ(testing::PrintToString(expected), "\"Café “Ø”\"");
    EXPECT_EQ(testing::PrintToString(QStringList{QStringLiteral("ä"), QString()}), "{ \"ä\", \"\" }");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QStringLiteral("Cafe"), expected), "Which is: \"Café “Ø”\"");

    // A C string on either side of a QString is text too (googletest's own choice for a C string
    // is its address): a pointer, and a literal as written, whose spelling here differs from its text.
    const char *pointer = "Café “Ø”";
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QStringLiteral("Cafe"), pointer), "Which is: \"Café “Ø”\"");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(pointer, QStringLiteral("Cafe")), "Which is: \"Café “Ø”\"");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QStringLiteral("Cafe"), "Caf\xC3\xA9"), "Which is: \"Café\"");
    EXPECT_NONFATAL_FAILURE(EXPECT_NE(QStringLiteral("Café"), "Caf\xC3\xA9"), "actual: \"Café\" vs \"Café\"");
}

} // namespace
