#pragma once

#include "CodeEditor/LanguageDefinition.h"

#include <QString>

#include <memory>

namespace vorn::patterns {

// The components every definition builds its number pattern from.
// Decimal digits, each followed by any underscores.
inline QString decimalDigits() { return QStringLiteral("(?:[0-9]_*)+"); }
inline QString hexadecimalDigits() { return QStringLiteral("(?:[0-9A-Fa-f]_*)+"); }
inline QString exponent() { return QStringLiteral("[eE][+-]?") + decimalDigits(); }

// An optional minus, then the first of: hexadecimal, a point and digits, digits with a
// fraction, digits with an exponent, plain digits.
inline QString number()
{
    const QString d = decimalDigits(), e = exponent();
    return QStringLiteral("-?(?:0[xX]%1|\\.%2(?:%3)?|%2\\.%2(?:%3)?|%2%3|%2)").arg(hexadecimalDigits(), d, e);
}

// What JavaScript and MongoDB text share: square and curly brackets, case-sensitive reserved
// words, no indentation scoping, "//" and "/* */" comments, the number pattern above, no
// character or operator pattern.
inline LanguageDefinition bracedDefinition(QString name, QString stringPattern, QString identifierPattern,
                                           QStringList reservedIdentifiers, QStringList reservedOperators,
                                           std::shared_ptr<LanguageService> service)
{
    LanguageDefinition definition;
    definition.name = std::move(name);
    definition.supportsSquareBrackets = true;
    definition.supportsCurlyBrackets = true;
    definition.caseInsensitiveReservedIdentifiers = false;
    definition.indentationSensitiveScoping = false;
    definition.stringRegex = std::move(stringPattern);
    definition.numberRegex = number();
    definition.singleLineComment = QStringLiteral("//");
    definition.nestedComment = std::pair(QStringLiteral("/*"), QStringLiteral("*/"));
    definition.identifierRegex = std::move(identifierPattern);
    definition.reservedIdentifiers = std::move(reservedIdentifiers);
    definition.reservedOperators = std::move(reservedOperators);
    definition.languageService = std::move(service);
    return definition;
}

} // namespace vorn::patterns
