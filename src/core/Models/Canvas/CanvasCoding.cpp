/*
 * Translates a canvas document to a JSON tree and back. The encode overloads work down from the
 * document through nodes and edges to columns and foreign keys, and the decode functions mirror
 * them key by key, so a change to one side needs the same change on the other. Decoding rests on
 * small helpers that throw a DecodingError at the first member that is missing or of the wrong
 * type. No partly filled document is therefore ever returned.
 */
#include "Models/Canvas/CanvasCoding.h"

#include "Database/DecodingError.h"
#include "Utilities/JSONObjectReader.h"
#include "Utilities/UUIDText.h"

#include <string>

namespace vorn {

namespace {

using Json = CanvasCoding::Json;
using Kind = DecodingError::Kind;

Json text(const QString &value)
{
    return Json(value.toStdString());
}

Json pair(double first, double second)
{
    // Points and sizes are stored as bare arrays, with x or width first; requiredPair reads them
    // in the same order.
    return Json::array({first, second});
}

// Never returns, so callers can go on to use the value after their type check without an else
// branch.
[[noreturn]] void mismatch(const char *key, const char *expected)
{
    throw DecodingError(Kind::typeMismatch, std::string("Expected ") + expected + " for key \"" + key + "\".");
}

const Json &object(const Json &json, const char *what)
{
    // Decoders call this before looking up members. Without it a list or a number would be
    // reported as a missing key, because find gives the end for anything that isn't an object.
    if (!json.is_object())
        throw DecodingError(Kind::typeMismatch, std::string("Expected an object for ") + what + ".");
    return json;
}

// The member, which must be there and not null.
const Json &required(const Json &json, const char *key)
{
    const auto found = json.find(key);
    if (found == json.end())
        throw DecodingError(Kind::keyNotFound, std::string("No value associated with key \"") + key + "\".");
    // A null is reported apart from a missing key: the member exists but has the wrong type.
    if (found->is_null())
        throw DecodingError(Kind::typeMismatch, std::string("Expected a value for key \"") + key + "\" but found null.");
    return *found;
}

// The member, or null when it is missing or null.
const Json *optional(const Json &json, const char *key)
{
    const auto found = json.find(key);
    // The pointer leads into json itself, so it is good only as long as that tree lives and isn't
    // changed.
    return found == json.end() || found->is_null() ? nullptr : &*found;
}

QString textOf(const Json &value, const char *key)
{
    if (!value.is_string())
        mismatch(key, "a string");
    // Read by reference to spare a copy of the string; this needs the type check above, since
    // get_ref throws its own error on another type.
    const auto &utf8 = value.get_ref<const std::string &>();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

QString requiredText(const Json &json, const char *key)
{
    return textOf(required(json, key), key);
}

std::optional<QString> optionalText(const Json &json, const char *key)
{
    const Json *found = optional(json, key);
    if (!found)
        return std::nullopt;
    return textOf(*found, key);
}

double numberOf(const Json &value, const char *key)
{
    // Integers pass as well and become doubles, so a zoomLevel of 1 reads as 1.0.
    if (!value.is_number())
        mismatch(key, "a number");
    return value.get<double>();
}

bool requiredBool(const Json &json, const char *key)
{
    const Json &value = required(json, key);
    if (!value.is_boolean())
        mismatch(key, "a Boolean");
    return value.get<bool>();
}

qint64 requiredInteger(const Json &json, const char *key)
{
    const Json &value = required(json, key);
    JSONObjectReader reader(value);
    const auto number = reader.integerOf(value);
    // An empty result means the value can't be given as a qint64; it becomes the same error as any
    // other wrong type.
    if (!number)
        mismatch(key, "a 64-bit integer");
    return *number;
}

QUuid requiredUuid(const Json &json, const char *key)
{
    const QString value = requiredText(json, key);
    const auto uuid = uuidFromText(value);
    // The member is a string but its content is no UUID, so the kind is dataCorrupted, while a
    // member that isn't a string has already failed as typeMismatch.
    if (!uuid)
        throw DecodingError(Kind::dataCorrupted, std::string("Attempted to decode UUID from invalid UUID string for key \"")
                                                     + key + "\".");
    return *uuid;
}

// [first, second], two numbers.
std::pair<double, double> requiredPair(const Json &json, const char *key)
{
    const Json &value = required(json, key);
    if (!value.is_array() || value.size() != 2)
        mismatch(key, "an array of two numbers");
    // A bad element is reported under the array's key, as it has none of its own.
    return {numberOf(value[0], key), numberOf(value[1], key)};
}

template <typename Element, typename Decode>
QList<Element> requiredList(const Json &json, const char *key, Decode decode)
{
    const Json &value = required(json, key);
    if (!value.is_array())
        mismatch(key, "an array");
    QList<Element> list;
    list.reserve(qsizetype(value.size()));
    // The first element that decode refuses throws out of the loop, and the elements already read
    // are dropped with the list.
    for (const Json &element : value)
        list.append(decode(element));
    return list;
}

// The value of the one key of `json` that names a case; other keys are ignored.
const Json &onlyCase(const Json &json, const char *caseName, const char *what)
{
    object(json, what);
    const auto found = json.find(caseName);
    // A kind under some other name ends up here too: {"note":{}} fails with this error when
    // erdTable is asked for.
    if (found == json.end())
        throw DecodingError(Kind::typeMismatch, CanvasCoding::invalidNumberOfKeys);
    // The value of the case must be an object even when it carries nothing, as in
    // {"foreignKey":{}}.
    return object(*found, caseName);
}

} // namespace

Json CanvasCoding::encode(const CanvasDocument &document)
{
    Json nodes = Json::array();
    for (const CanvasNode &node : document.nodes)
        nodes.push_back(encode(node));
    Json edges = Json::array();
    for (const CanvasEdge &edge : document.edges)
        edges.push_back(encode(edge));
    Json json = Json::object();
    json["nodes"] = std::move(nodes);
    json["edges"] = std::move(edges);
    json["viewport"] = encode(document.viewport);
    return json;
}

Json CanvasCoding::encode(const CanvasNode &node)
{
    Json json = Json::object();
    json["id"] = text(uuidText(node.id));
    json["position"] = pair(node.position.x(), node.position.y());
    json["size"] = pair(node.size.width(), node.size.height());
    json["kind"] = encode(node.kind);
    json["zIndex"] = node.zIndex;
    return json;
}

Json CanvasCoding::encode(const CanvasEdge &edge)
{
    Json json = Json::object();
    json["id"] = text(uuidText(edge.id));
    json["sourceNodeId"] = text(uuidText(edge.sourceNodeId));
    json["sourcePort"] = text(edge.sourcePort);
    json["targetNodeId"] = text(uuidText(edge.targetNodeId));
    json["targetPort"] = text(edge.targetPort);
    json["kind"] = encode(edge.kind);
    // Left out when unset, which optionalText reads back as unset. midXOffset below is written
    // even when 0, because decodeEdge requires it.
    if (edge.label)
        json["label"] = text(*edge.label);
    json["midXOffset"] = edge.midXOffset;
    return json;
}

Json CanvasCoding::encode(const CanvasViewport &viewport)
{
    Json json = Json::object();
    json["offset"] = pair(viewport.offset.x(), viewport.offset.y());
    json["zoomLevel"] = viewport.zoomLevel;
    return json;
}

Json CanvasCoding::encode(const NodeKind &kind)
{
    Json payload = Json::object();
    // A kind is written as its case name around its payload: {"erdTable":{"_0":{...}}}. std::get
    // throws for any other alternative of the variant, so a new node kind needs a branch here and
    // in decodeNodeKind.
    payload["_0"] = encode(std::get<ERDTableData>(kind));
    Json json = Json::object();
    json["erdTable"] = std::move(payload);
    return json;
}

// The argument is ignored and each edge is written as {"foreignKey":{}}. Another EdgeKind would
// need a branch here, or it would be saved and read back as a foreign key.
Json CanvasCoding::encode(EdgeKind)
{
    Json json = Json::object();
    json["foreignKey"] = Json::object();
    return json;
}

Json CanvasCoding::encode(const ERDTableData &table)
{
    Json columns = Json::array();
    for (const ERDColumnInfo &column : table.columns)
        columns.push_back(encode(column));
    Json json = Json::object();
    if (table.schemaName)
        json["schemaName"] = text(*table.schemaName);
    json["tableName"] = text(table.tableName);
    json["columns"] = std::move(columns);
    return json;
}

Json CanvasCoding::encode(const ERDColumnInfo &column)
{
    Json json = Json::object();
    json["name"] = text(column.name);
    json["dataType"] = text(column.dataType);
    json["isPrimaryKey"] = column.isPrimaryKey;
    json["isForeignKey"] = column.isForeignKey;
    json["isNullable"] = column.isNullable;
    if (column.foreignKeyTarget)
        json["foreignKeyTarget"] = encode(*column.foreignKeyTarget);
    return json;
}

Json CanvasCoding::encode(const ForeignKeyRef &reference)
{
    Json json = Json::object();
    if (reference.schema)
        json["schema"] = text(*reference.schema);
    json["table"] = text(reference.table);
    json["column"] = text(reference.column);
    return json;
}

CanvasDocument CanvasCoding::decodeDocument(const Json &json)
{
    object(json, "CanvasDocument");
    CanvasDocument document;
    // The three members are required, so an empty canvas still needs empty lists and a viewport.
    document.nodes = requiredList<CanvasNode>(json, "nodes", decodeNode);
    document.edges = requiredList<CanvasEdge>(json, "edges", decodeEdge);
    document.viewport = decodeViewport(required(json, "viewport"));
    return document;
}

CanvasNode CanvasCoding::decodeNode(const Json &json)
{
    object(json, "CanvasNode");
    CanvasNode node;
    node.id = requiredUuid(json, "id");
    const auto [x, y] = requiredPair(json, "position");
    node.position = QPointF(x, y);
    const auto [width, height] = requiredPair(json, "size");
    node.size = QSizeF(width, height);
    node.kind = decodeNodeKind(required(json, "kind"));
    // Must be a 64-bit integer, unlike the position and size, which take any number.
    node.zIndex = requiredInteger(json, "zIndex");
    return node;
}

CanvasEdge CanvasCoding::decodeEdge(const Json &json)
{
    object(json, "CanvasEdge");
    CanvasEdge edge;
    edge.id = requiredUuid(json, "id");
    edge.sourceNodeId = requiredUuid(json, "sourceNodeId");
    edge.sourcePort = requiredText(json, "sourcePort");
    edge.targetNodeId = requiredUuid(json, "targetNodeId");
    edge.targetPort = requiredText(json, "targetPort");
    edge.kind = decodeEdgeKind(required(json, "kind"));
    edge.label = optionalText(json, "label");
    edge.midXOffset = numberOf(required(json, "midXOffset"), "midXOffset");
    return edge;
}

CanvasViewport CanvasCoding::decodeViewport(const Json &json)
{
    object(json, "CanvasViewport");
    const auto [x, y] = requiredPair(json, "offset");
    return CanvasViewport{.offset = QPointF(x, y), .zoomLevel = numberOf(required(json, "zoomLevel"), "zoomLevel")};
}

NodeKind CanvasCoding::decodeNodeKind(const Json &json)
{
    // Unwraps from the inside of the call outwards: the erdTable object, then its "_0" member,
    // then the table in it.
    return decodeTable(required(onlyCase(json, "erdTable", "NodeKind"), "_0"));
}

EdgeKind CanvasCoding::decodeEdgeKind(const Json &json)
{
    // Called for its checks alone; the object it returns has nothing to read.
    onlyCase(json, "foreignKey", "EdgeKind");
    return EdgeKind::foreignKey;
}

ERDTableData CanvasCoding::decodeTable(const Json &json)
{
    object(json, "ERDTableData");
    ERDTableData table;
    table.schemaName = optionalText(json, "schemaName");
    table.tableName = requiredText(json, "tableName");
    table.columns = requiredList<ERDColumnInfo>(json, "columns", decodeColumn);
    return table;
}

ERDColumnInfo CanvasCoding::decodeColumn(const Json &json)
{
    object(json, "ERDColumnInfo");
    ERDColumnInfo column;
    column.name = requiredText(json, "name");
    column.dataType = requiredText(json, "dataType");
    column.isPrimaryKey = requiredBool(json, "isPrimaryKey");
    column.isForeignKey = requiredBool(json, "isForeignKey");
    column.isNullable = requiredBool(json, "isNullable");
    // A missing or null target leaves the column without one. A target that is there must be
    // complete: one without its table or column fails the whole document.
    if (const Json *target = optional(json, "foreignKeyTarget"))
        column.foreignKeyTarget = decodeForeignKey(*target);
    return column;
}

ForeignKeyRef CanvasCoding::decodeForeignKey(const Json &json)
{
    object(json, "ForeignKeyRef");
    ForeignKeyRef reference;
    reference.schema = optionalText(json, "schema");
    reference.table = requiredText(json, "table");
    reference.column = requiredText(json, "column");
    return reference;
}

} // namespace vorn
