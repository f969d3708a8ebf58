/*
 * Splits JSON text into views of its parts by scanning for quotes, brackets and commas, without
 * decoding the values. forEachElement() walks one container and checks its separators; the two
 * public splitters give it a callback that consumes one element through skipValue() and returns
 * the offset just past it. The views point into the caller's text, which has to outlive them,
 * while object keys are copied.
 */
#include "DeployLink/RawJSON.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace vorn::DeployLink {

namespace {

[[noreturn]] void malformed(std::size_t at)
{
    throw std::invalid_argument("malformed JSON at byte " + std::to_string(at));
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skipSpace(std::string_view text, std::size_t i)
{
    while (i < text.size() && isSpace(text[i]))
        ++i;
    return i;
}

// From an opening quote to just past its closing quote.
std::size_t skipString(std::string_view text, std::size_t i)
{
    // The character after a backslash is stepped over, so an escaped quote does not end the
    // string.
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    malformed(text.size());
}

// From the first character of a value to just past it.
std::size_t skipValue(std::string_view text, std::size_t i)
{
    if (i >= text.size())
        malformed(i);
    const char first = text[i];
    if (first == '"')
        return skipString(text, i);
    if (first == '{' || first == '[') {
        std::vector<char> open{first};
        for (++i; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '"') {
                // Brackets inside strings must not count. The minus one makes up for the loop's
                // own increment.
                i = skipString(text, i) - 1;
            } else if (c == '{' || c == '[') {
                open.push_back(c);
            } else if (c == '}' || c == ']') {
                // A closer must match the innermost opener: in {"a":[1} the brace at byte 7 meets
                // an open [ and throws.
                if ((c == '}') != (open.back() == '{'))
                    malformed(i);
                open.pop_back();
                if (open.empty())
                    return i + 1;
            }
        }
        malformed(i);
    }
    const std::size_t start = i;
    while (i < text.size() && !isSpace(text[i]) && text[i] != ',' && text[i] != '}' && text[i] != ']')
        ++i;
    // Scalars are taken up to the next delimiter and not checked, so tru passes here. An empty
    // scalar throws, which rejects the trailing comma in [1,].
    if (i == start)
        malformed(i);
    return i;
}

template <typename Element>
void forEachElement(std::string_view text, char open, char close, Element element)
{
    std::size_t i = skipSpace(text, 0);
    if (i >= text.size() || text[i] != open)
        malformed(i);
    i = skipSpace(text, i + 1);
    // Emptiness is settled first, since the loop below requires an element before the closing
    // bracket.
    if (i < text.size() && text[i] == close) {
        if (skipSpace(text, i + 1) != text.size())
            malformed(i + 1);
        return;
    }
    while (true) {
        i = element(i);
        i = skipSpace(text, i);
        if (i >= text.size())
            malformed(i);
        if (text[i] == close)
            break;
        if (text[i] != ',')
            malformed(i);
        i = skipSpace(text, i + 1);
    }
    if (skipSpace(text, i + 1) != text.size())
        malformed(i + 1);
}

} // namespace

std::vector<std::pair<std::string, std::string_view>> rawObjectMembers(std::string_view text)
{
    std::vector<std::pair<std::string, std::string_view>> members;
    forEachElement(text, '{', '}', [&](std::size_t i) {
        if (i >= text.size() || text[i] != '"')
            malformed(i);
        const std::size_t keyEnd = skipString(text, i);
        std::string_view quoted = text.substr(i, keyEnd - i);
        // Only a key with an escape needs the JSON parser; others are copied without their quotes.
        std::string key = quoted.find('\\') == std::string_view::npos
                              ? std::string(quoted.substr(1, quoted.size() - 2))
                              : nlohmann::json::parse(quoted).get<std::string>();
        i = skipSpace(text, keyEnd);
        if (i >= text.size() || text[i] != ':')
            malformed(i);
        i = skipSpace(text, i + 1);
        const std::size_t end = skipValue(text, i);
        members.emplace_back(std::move(key), text.substr(i, end - i));
        return end;
    });
    return members;
}

std::vector<std::string_view> rawArrayElements(std::string_view text)
{
    std::vector<std::string_view> elements;
    forEachElement(text, '[', ']', [&](std::size_t i) {
        const std::size_t end = skipValue(text, i);
        elements.push_back(text.substr(i, end - i));
        return end;
    });
    return elements;
}

std::string_view rawMember(const std::vector<std::pair<std::string, std::string_view>> &members, std::string_view key)
{
    // The first of duplicate keys wins. skipValue() never yields an empty range, so an empty
    // result can only mean an absent member.
    for (const auto &[name, value] : members)
        if (name == key)
            return value;
    return {};
}

} // namespace vorn::DeployLink
