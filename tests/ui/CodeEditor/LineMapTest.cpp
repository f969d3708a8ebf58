/*
 * Checks how a text is cut into lines, how positions are looked up in that cut, and how it is kept
 * current while the text changes. The map holds a range and an optional piece of information for
 * each line; a plain int serves here, which shows the lines an edit left alone. The yardstick for
 * an update is a map built afresh from the new text, whose ranges must be the same.
 */
#include "CodeEditor/LineMap.h"

#include <gtest/gtest.h>

#include <random>

using namespace vorn;

namespace {

// Leaves the information out, so that an updated map and a fresh one can be compared by their
// ranges alone.
std::vector<TextRange> ranges(const LineMap<int> &map)
{
    std::vector<TextRange> result;
    for (const auto &line : map.lines)
        result.push_back(line.range);
    return result;
}

} // namespace

TEST(LineMapTest, LinesOfTexts)
{
    struct Case {
        QString text;
        std::vector<TextRange> lines;
    };
    // A terminator belongs to the line it ends, and CR LF counts as one: "a\rb\r\nc" breaks at 1
    // and at 3 to 4, which gives lengths 2, 3 and 1.
    const std::vector<Case> cases = {
        {"", {{0, 0}}},
        {"a\nb", {{0, 2}, {2, 1}}},
        {"a\n", {{0, 2}, {2, 0}}},
        {"\r\n", {{0, 2}, {2, 0}}},
        {"a\rb\r\nc", {{0, 2}, {2, 3}, {5, 1}}},
        {QString("a") + QChar(0x2028) + "b" + QChar(0x2029), {{0, 2}, {2, 2}, {4, 0}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ranges(LineMap<int>(c.text)), c.lines) << c.text.toStdString();
}

TEST(LineMapTest, LookupsAtTheEdges)
{
    const LineMap<int> empty(QString(""));
    EXPECT_EQ(empty.lineOf(0), 0);
    EXPECT_EQ(empty.lineContaining(0), std::nullopt);

    // Position 5 is the end of the text: lineOf accepts it, while lineContaining wants a character
    // there.
    const LineMap<int> noBreak(QString("ab\ncd"));
    EXPECT_EQ(noBreak.lineOf(5), 1);
    EXPECT_EQ(noBreak.lineContaining(5), std::nullopt);
    EXPECT_EQ(noBreak.lineContaining(-1), std::nullopt);
    EXPECT_EQ(noBreak.linesContaining({1, 0}), (LineRange{0, 1}));
    EXPECT_EQ(noBreak.linesContaining({9, 0}), (LineRange{1, 1}));
    EXPECT_EQ(noBreak.charRangeOf({0, 0}), (TextRange{0, 3}));

    const LineMap<int> trailing(QString("ab\n"));
    EXPECT_EQ(trailing.linesContaining({3, 0}), (LineRange{1, 2}));
    EXPECT_EQ(trailing.linesContaining({0, 3}), (LineRange{0, 1}));
    // For the same characters, linesOf also counts the empty line after the final break, which
    // linesContaining leaves out.
    EXPECT_EQ(trailing.linesOf({0, 3}), (LineRange{0, 2}));
}

TEST(LineMapTest, AnEditKeepsTheInformationOfLinesItDidNotTouch)
{
    QString text = "one\ntwo\nthree";
    LineMap<int> map(text);
    for (int i = 0; i < map.count(); ++i)
        map.setInfoOf(i, i + 10);
    text.insert(5, "\n"); // t|wo
    // The edit is described by the inserted range in the new text and the change in length.
    map.updateAfterEditing(text, {5, 1}, 1);
    EXPECT_EQ(ranges(map), ranges(LineMap<int>(text)));
    EXPECT_EQ(map.lines[0].info, 10);
    EXPECT_EQ(map.lines[1].info, std::nullopt);
    EXPECT_EQ(map.lines[2].info, std::nullopt);
    EXPECT_EQ(map.lines[3].info, 12);

    map.setInfoOf(99, 1); // outside: ignored
    EXPECT_EQ(map.count(), 4);
}

// Random edits with every kind of terminator and surrogate pairs: the updated map always
// equals the map of the new text, and lines before the edited region keep their information.
TEST(LineMapTest, RandomEditsEqualARebuiltMap)
{
    std::mt19937 random(17);
    const std::vector<QString> pieces = {"a", "bc", "\n", "\r", "\r\n", QString(QChar(0x2028)), QString(QChar(0x2029)),
                                         QString::fromUtf16(u"\U0001F600"), "x\ny", ""};
    QString text;
    LineMap<int> map(text);
    for (int step = 0; step < 3000; ++step) {
        for (int i = 0; i < map.count(); ++i)
            map.setInfoOf(i, i);
        const int location = std::uniform_int_distribution<int>(0, int(text.size()))(random);
        const int removed = std::uniform_int_distribution<int>(0, std::min<int>(3, int(text.size()) - location))(random);
        const QString inserted = pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
        // Has to be asked before the update, while the map still describes the old lines.
        const LineRange affected = map.linesAffected({location, int(inserted.size())}, int(inserted.size()) - removed);
        text.replace(location, removed, inserted);
        map.updateAfterEditing(text, {location, int(inserted.size())}, int(inserted.size()) - removed);
        ASSERT_EQ(ranges(map), ranges(LineMap<int>(text))) << "step " << step;
        for (int i = 0; i < std::min(affected.lower, map.count()); ++i)
            if (map.lines[size_t(i)].range.end() < location) // a CR just before the edit may join
                ASSERT_EQ(map.lines[size_t(i)].info, i) << "step " << step;
    }
}
