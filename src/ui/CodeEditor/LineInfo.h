#pragma once

#include "CodeEditor/EditorMessage.h"
#include "CodeEditor/LanguageDefinition.h"
#include "CodeEditor/TextRange.h"

#include <QUuid>

#include <optional>
#include <vector>

namespace vorn {

// What the editor knows of one line: comment and bracket state, tokens and comment spans
// (relative to the line's start) and the line's messages.
struct LineInfo {
    struct MessageBundle {
        QUuid id = QUuid::createUuid();
        std::vector<EditorMessage> messages;

        // The same id replaces in place; any other message is appended.
        void add(const EditorMessage &message)
        {
            for (EditorMessage &existing : messages)
                if (existing.id == message.id) {
                    existing = message;
                    return;
                }
            messages.push_back(message);
        }
    };

    int commentDepthStart = 0;
    int commentDepthEnd = 0;
    // The close of a string literal open at the line's start and at its end; empty when none.
    QString literalCloseStart;
    QString literalCloseEnd;
    int roundBracketDiff = 0;
    int squareBracketDiff = 0;
    int curlyBracketDepthStart = 0;
    int curlyBracketDepthEnd = 0;
    std::vector<Token> tokens;
    std::vector<TextRange> commentRanges;
    std::optional<MessageBundle> messages;

    // Equal in everything the tokeniser decides (messages aside).
    bool sameTokenisation(const LineInfo &other) const
    {
        return commentDepthStart == other.commentDepthStart && commentDepthEnd == other.commentDepthEnd
            && literalCloseStart == other.literalCloseStart && literalCloseEnd == other.literalCloseEnd
            && roundBracketDiff == other.roundBracketDiff && squareBracketDiff == other.squareBracketDiff
            && curlyBracketDepthStart == other.curlyBracketDepthStart
            && curlyBracketDepthEnd == other.curlyBracketDepthEnd && tokens == other.tokens
            && commentRanges == other.commentRanges;
    }
};

} // namespace vorn
