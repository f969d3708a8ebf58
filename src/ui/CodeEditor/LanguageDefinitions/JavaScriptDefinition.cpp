/*
 * Builds the JavaScript definition by handing two patterns and two word lists to the shared
 * braced-language builder.
 */
#include "CodeEditor/LanguageDefinition.h"
#include "CodeEditor/LanguageDefinitions/CommonPatterns.h"

namespace vorn {

namespace {

const QStringList &jsReservedIdentifiers()
{
    // Each joined piece but the last must end in a space, or "break" and "continue" would fuse
    // into one word.
    static const QStringList words = QStringLiteral(
        "true false null undefined const let var function class if else for while do switch case break "
        "continue return throw try catch finally export default import from async await new this typeof "
        "instanceof in of delete void yield super extends static")
                                         .split(u' ');
    return words;
}

const QStringList &jsReservedOperators()
{
    // Order here is free: Tokeniser::make sorts longest first, so "===" isn't read as "==" and
    // "=".
    static const QStringList operators = QStringLiteral(
        "=== !== == != >= <= > < && || ! => ... += -= *= /= + - * / % = : , ?")
                                             .split(u' ');
    return operators;
}

} // namespace

// Words match the identifier pattern first, then become keywords on an exact-case hit: "if" does,
// "If" doesn't.
LanguageDefinition LanguageDefinition::javascript(std::shared_ptr<LanguageService> service)
{
    // No pattern for backtick templates.
    return patterns::bracedDefinition(
        QStringLiteral("JavaScript"), QStringLiteral("\\x22(?:\\\\\\x22|[^\\x22])*\\x22|\\x27(?:\\\\\\x27|[^\\x27])*\\x27"),
        QStringLiteral("[a-zA-Z_$][a-zA-Z0-9_$]*"), jsReservedIdentifiers(), jsReservedOperators(), std::move(service));
}

} // namespace vorn
