#pragma once

#include <bson/bson.h>

#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// BSON documents as indented Extended JSON text.
//
// Two forms share one layout. `display` is what the document list shows: a date to the second,
// a regular expression as "/pattern/options", JavaScript and the rarer kinds as
// "unsupported_type". `editable` is what an editor starts from and saves back: every value is
// written so that ExtendedJSONDecoder reads back the same BSON (milliseconds, the 64-bit
// integer kind, regular expressions, JavaScript code), and a kind with no such text makes it
// throw instead of silently changing the document on save.
class BSON2JSONSerializer {
public:
    enum class Form { display, editable };

    int whitespacesPerPadding = 2;
    Form form = Form::display;

    // The document list's text: padding 1, not padding itself, two spaces per level.
    static std::string jsonString(const bson_t &document);
    // The editor's text, same layout; throws DatabaseError (operationFailed) naming the key
    // path of a value that cannot be written so that it reads back unchanged.
    static std::string editableJSONString(const bson_t &document);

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
