/*
 * Rewrites decimal text without an exponent, working on characters alone so that no digit is ever
 * rounded. A single index walks over the sign, integer digits, fraction digits and exponent, and
 * it has to end exactly at the end of the text. The decimal point is then moved over the collected
 * digits, and surplus leading zeros are dropped before the result is put together.
 */
#include "Database/DecimalNumber.h"

namespace vorn {

namespace {

// Decimal128 spans exponents -6176..6111 with 34 digits; anything beyond cannot come from an
// engine and would only make an enormous text.
constexpr qsizetype maximumExponentMagnitude = 6200;

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

std::optional<QString> DecimalNumber::plainText() const
{
    const QStringView input(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < input.size() && (input[i] == u'-' || input[i] == u'+')) {
        negative = input[i] == u'-';
        ++i;
    }
    const qsizetype integerStart = i;
    while (i < input.size() && isDigit(input[i]))
        ++i;
    QStringView integerDigits = input.sliced(integerStart, i - integerStart);
    QStringView fractionDigits;
    if (i < input.size() && input[i] == u'.') {
        const qsizetype fractionStart = ++i;
        while (i < input.size() && isDigit(input[i]))
            ++i;
        fractionDigits = input.sliced(fractionStart, i - fractionStart);
    }
    // A digit on one side of the point is enough: "5." and ".5" pass, while "", "-", "." and "NaN"
    // stop here.
    if (integerDigits.isEmpty() && fractionDigits.isEmpty())
        return std::nullopt;

    qsizetype exponent = 0;
    bool hasExponent = false;
    if (i < input.size() && (input[i] == u'e' || input[i] == u'E')) {
        hasExponent = true;
        ++i;
        bool exponentNegative = false;
        if (i < input.size() && (input[i] == u'-' || input[i] == u'+')) {
            exponentNegative = input[i] == u'-';
            ++i;
        }
        const qsizetype exponentStart = i;
        while (i < input.size() && isDigit(input[i])) {
            exponent = exponent * 10 + (input[i].unicode() - u'0');
            // Tested after each digit, so the value stays at or below 62009 (6200 * 10 + 9) and
            // cannot overflow, however long the exponent is. It also bounds the zeros added below.
            if (exponent > maximumExponentMagnitude)
                return std::nullopt;
            ++i;
        }
        if (i == exponentStart)
            return std::nullopt;
        if (exponentNegative)
            exponent = -exponent;
    }
    if (i != input.size())
        return std::nullopt;

    QString integerPart;
    QString fractionPart;
    if (!hasExponent || exponent == 0) {
        integerPart = integerDigits.toString();
        fractionPart = fractionDigits.toString();
    } else {
        // Move the decimal point over the digit string.
        const QString digits = integerDigits.toString() + fractionDigits.toString();
        // How many digits belong before the point; it may lie outside the digit string. "1.5E+3"
        // has digits "15" and point 4, so two zeros follow; "1e-3" has point -2, so two zeros go
        // in front of "1"; "12.5e-1" has point 1 and splits into "1" and "25".
        const qsizetype point = integerDigits.size() + exponent;
        if (point <= 0) {
            fractionPart = QString(-point, u'0') + digits;
        } else if (point >= digits.size()) {
            integerPart = digits + QString(point - digits.size(), u'0');
        } else {
            integerPart = digits.left(point);
            fractionPart = digits.mid(point);
        }
    }

    // Leading zeros carry no value; keep one digit before the point.
    qsizetype leadingZeros = 0;
    // Stopping one short of the end keeps the last zero of "000".
    while (leadingZeros + 1 < integerPart.size() && integerPart[leadingZeros] == u'0')
        ++leadingZeros;
    integerPart.remove(0, leadingZeros);
    if (integerPart.isEmpty())
        integerPart = QStringLiteral("0");

    QString result;
    result.reserve(integerPart.size() + fractionPart.size() + 2);
    // The sign is kept for zero too, so "-0" stays "-0"; a leading "+" is dropped.
    if (negative)
        result += u'-';
    result += integerPart;
    if (!fractionPart.isEmpty()) {
        result += u'.';
        result += fractionPart;
    }
    return result;
}

} // namespace vorn
