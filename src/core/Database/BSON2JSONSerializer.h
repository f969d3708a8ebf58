#pragma once

#include <bson/bson.h>

#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// BSON documents as indented Extended JSON text.
//
// Two forms share one layout. `editable`, the document's own text (what the document list
// hands to copies and editors), is canonical or relaxed Extended JSON that ExtendedJSONDecoder
// and other Extended JSON readers read back to the same BSON: milliseconds, the 64-bit integer
// kind, regular expressions, JavaScript code with or without scope and the deprecated kinds
// all survive. `display` is for showing only, never for writing back: a date to the second, a
// regular expression as "/pattern/options", JavaScript and the rarer kinds as
// "unsupported_type".
class BSON2JSONSerializer {
public:
    enum class Form { editable, display };

    int whitespacesPerPadding = 2;
    Form form = Form::editable;

    // The document's text: padding 1, not padding itself, two spaces per level. Never fails.
    static std::string jsonString(const bson_t &document);
    // The same layout in the display form.
    static std::string displayJSONString(const bson_t &document);

    // `document` is written as an array when `isArray` (BSON does not mark arrays itself).
    std::string serialize(const bson_t &document, bool isArray,
                          std::optional<std::string_view> key = std::nullopt, int padding = 0,
                          bool padSelf = false) const;
    // The text of one value that is neither a document nor an array.
    std::string primitiveValue(const bson_iter_t &value) const;

    // A JSON string literal, quotes included.
    static void appendEscapedString(std::string &out, std::string_view text);
};

} // namespace vorn
