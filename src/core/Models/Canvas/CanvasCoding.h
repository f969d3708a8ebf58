#pragma once

#include "Models/Canvas/CanvasDocument.h"

#include <nlohmann/json.hpp>

namespace vorn {

// The JSON form of the canvas records: one key per field, named as the field; UUIDs as their
// hyphenated text, points and sizes as [x, y] and [width, height]; an optional field written
// only when present. NodeKind is {"erdTable": {"_0": table}}, EdgeKind {"foreignKey": {}}.
// Reading is strict and whole: a missing required key, a value of the wrong type or a malformed
// UUID throws DecodingError and yields no partial record. A missing or null optional key reads
// as absent.
struct CanvasCoding {
    using Json = nlohmann::ordered_json;

    static constexpr const char *invalidNumberOfKeys = "Invalid number of keys found, expected one.";

    static Json encode(const CanvasDocument &document);
    static Json encode(const CanvasNode &node);
    static Json encode(const CanvasEdge &edge);
    static Json encode(const CanvasViewport &viewport);
    static Json encode(const NodeKind &kind);
    static Json encode(EdgeKind kind);
    static Json encode(const ERDTableData &table);
    static Json encode(const ERDColumnInfo &column);
    static Json encode(const ForeignKeyRef &reference);

    static CanvasDocument decodeDocument(const Json &json);
    static CanvasNode decodeNode(const Json &json);
    static CanvasEdge decodeEdge(const Json &json);
    static CanvasViewport decodeViewport(const Json &json);
    static NodeKind decodeNodeKind(const Json &json);
    static EdgeKind decodeEdgeKind(const Json &json);
    static ERDTableData decodeTable(const Json &json);
    static ERDColumnInfo decodeColumn(const Json &json);
    static ForeignKeyRef decodeForeignKey(const Json &json);
};

} // namespace vorn
