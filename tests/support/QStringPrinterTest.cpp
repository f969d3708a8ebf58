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
}

} // namespace
