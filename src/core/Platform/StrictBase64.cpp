/*
 * Checks length, padding and alphabet before Qt decodes, returning nullopt on any violation; empty
 * text gives empty bytes.
 */
#include "Platform/StrictBase64.h"

namespace vorn {

namespace {
bool isAlphabet(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
        || c == '/';
}
} // namespace

std::optional<QByteArray> decodeStrictBase64(QByteArrayView text)
{
    const qsizetype size = text.size();
    if (size % 4 != 0)
        return std::nullopt;
    // "QQ==" counts two, so the loop checks just "QQ". An "=" further forward stays within the
    // loop and fails there.
    qsizetype padding = 0;
    if (size >= 1 && text[size - 1] == '=')
        ++padding;
    if (size >= 2 && text[size - 2] == '=')
        ++padding;
    for (qsizetype i = 0; i < size - padding; ++i) {
        if (!isAlphabet(text[i]))
            return std::nullopt;
    }
    auto decoded = QByteArray::fromBase64Encoding(text.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.decoded);
}

} // namespace vorn
