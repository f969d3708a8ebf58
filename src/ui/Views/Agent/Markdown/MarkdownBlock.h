#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vorn {

// One item of a bullet, numbered or task list. Numbered items keep no number: the list view
// numbers them by position.
struct ListItem {
    QString text;
    bool isTask = false;
    bool isChecked = false;
    friend bool operator==(const ListItem &, const ListItem &) = default;
};

// One tool call written into a stored reply as a tool-call line.
struct ToolCallInfo {
    QString name;
    QString displayText;
    friend bool operator==(const ToolCallInfo &, const ToolCallInfo &) = default;
};

// One block of an agent reply. A kind and the values that kind carries; the other fields stay
// empty, so member-wise equality is the equality of same kind and equal values.
struct MarkdownBlock {
    enum class Kind {
        paragraph,
        heading,
        codeBlock,
        unorderedList,
        orderedList,
        blockquote,
        table,
        thinkingBlock,
        toolCallGroup,
        horizontalRule,
    };

    Kind kind = Kind::paragraph;
    // paragraph, heading, blockquote and thinking text; code of a code block.
    QString text;
    int level = 0;              // heading
    QString language;           // code block
    QList<ListItem> items;      // lists
    QStringList headers;        // table
    QList<QStringList> rows;    // table
    std::optional<int> duration;     // thinking block
    QList<ToolCallInfo> toolCalls;   // thinking block's calls, or a tool-call group's

    static MarkdownBlock paragraph(QString text);
    static MarkdownBlock heading(int level, QString text);
    static MarkdownBlock codeBlock(QString code, QString language);
    static MarkdownBlock unorderedList(QList<ListItem> items);
    static MarkdownBlock orderedList(QList<ListItem> items);
    static MarkdownBlock blockquote(QString text);
    static MarkdownBlock table(QStringList headers, QList<QStringList> rows);
    static MarkdownBlock thinkingBlock(QString text, std::optional<int> duration, QList<ToolCallInfo> toolCalls = {});
    static MarkdownBlock toolCallGroup(QList<ToolCallInfo> calls);
    static MarkdownBlock horizontalRule();

    friend bool operator==(const MarkdownBlock &, const MarkdownBlock &) = default;
};

// Splits the whole text of a reply into blocks. Line based, never fails: a fence or thinking
// section still open at the end of the text is closed there, so a streaming reply parses too.
namespace MarkdownBlockParser {
// Where parsing may start again once the text has grown: the start of a line at which every
// block before it was complete and nothing was open. Parsing a longer text that begins with the
// parsed one from `offset` on, after its first `blockCount` blocks, gives the blocks of a parse
// from the start.
struct ResumePoint {
    qsizetype offset = 0;
    qsizetype blockCount = 0;
};

QList<MarkdownBlock> parse(const QString &text);
// Also gives the last resume point of the text, if `resume` is set.
QList<MarkdownBlock> parse(QStringView text, ResumePoint *resume);
} // namespace MarkdownBlockParser

} // namespace vorn
