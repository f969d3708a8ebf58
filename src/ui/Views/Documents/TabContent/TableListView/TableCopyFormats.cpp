/*
 * Renders selected rows of a query result as plain text, JSON, HTML, Markdown, CSV or INSERT
 * statements. selection() settles which rows and columns take part, and the writers walk that
 * Selection in its row order. The writers other than JSON pass cells through one text form and
 * then apply the escaping their format needs, while JSON is written by a recursive writer that can
 * fail. Nothing here keeps state between calls, but a Selection points into its result, so the
 * result must outlive it.
 */
#include "Views/Documents/TabContent/TableListView/TableCopyFormats.h"

#include "Database/UnicodeText.h"
#include "Utilities/ShortestDouble.h"

#include <QUuid>

#include <algorithm>
#include <cmath>

namespace vorn::TableCopyFormats {

namespace {

// The value of the cell of the result's column at `column`, or none for a missing cell: two
// columns of one name each give their own.
std::optional<DatabaseValue> cellValue(const Selection &selection, qsizetype row, qsizetype column)
{
    // With columns id, name, id the occurrences are 0, 0, 1, so column 2 reads the second id. A
    // column beyond the occurrences list is read by position instead.
    const auto cell = column < selection.occurrences.size()
                          ? selection.result->value(row, selection.columnNames.at(column), selection.occurrences.at(column))
                          : selection.result->valueAt(row, column);
    // A missing cell and a cell without a value come out the same, and the writers show both as
    // null.
    return cell ? cell->value : std::nullopt;
}

// The value of the first column named `column`: a JSON object has one member a name.
std::optional<DatabaseValue> cellValue(const Selection &selection, qsizetype row, const QString &column)
{
    const auto cell = selection.result->value(row, column);
    return cell ? cell->value : std::nullopt;
}

QString isoDate(const DatabaseValue &value)
{
    // The time is moved to UTC first, so the text ends in Z and does not depend on the zone of the
    // machine. Qt::ISODate writes whole seconds, as in 2024-01-02T03:04:05Z.
    return value.asDate().toDateTime().toUTC().toString(Qt::ISODate);
}

QString uuidText(const DatabaseValue &value)
{
    // QUuid writes lower case hex digits; the copy uses upper case.
    return value.asUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Writes the text as a quoted JSON string. The slash is escaped too, which JSON allows: a/b
// becomes "a\/b". Characters beyond ASCII go out as they are, surrogate pairs included, since each
// half is appended unchanged.
void appendJSONString(QString &out, const QString &text)
{
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '/': out += QLatin1String("\\/"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
}

QString indent(int level) { return QString(level * 2, QLatin1Char(' ')); }

QStringList sortedKeys(QStringList keys)
{
    // Two result columns may share a name, and a repeated key would write the same member twice.
    keys.removeDuplicates();
    // Code point order differs from QString's own comparison, which goes by UTF-16 units and puts
    // surrogate pairs before U+E000 to U+FFFF.
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) { return UnicodeText::codePointLess(a, b); });
    return keys;
}

// The pretty form with sorted keys: two spaces a level, `"name" : value`; with `compact`, no
// white space at all.
bool appendJSON(QString &out, const std::optional<DatabaseValue> &value, int level, bool compact = false)
{
    // A false return means the value has no JSON form. By then out may hold half a document, so
    // each caller must pass the failure up and drop the text.
    if (!value || value->isNull()) {
        out += QLatin1String("null");
        return true;
    }
    switch (value->kind()) {
    case DatabaseValue::Kind::Bool:
        out += value->asBool() ? QLatin1String("true") : QLatin1String("false");
        return true;
    case DatabaseValue::Kind::Int:
    case DatabaseValue::Kind::Int64:
        out += QString::number(value->asInteger());
        return true;
    case DatabaseValue::Kind::Double: {
        const double d = value->asDouble();
        // JSON has no spelling for NaN or infinity. One such number, however deeply nested, fails
        // the whole value.
        if (!std::isfinite(d))
            return false;
        // The shortest digits that read back to the same double, so 0.1 stays 0.1.
        out += QString::number(d, 'g', QLocale::FloatingPointShortest);
        return true;
    }
    case DatabaseValue::Kind::String:
    case DatabaseValue::Kind::DecimalString:
    case DatabaseValue::Kind::ObjectID:
        appendJSONString(out, value->asText());
        return true;
    case DatabaseValue::Kind::Date:
        appendJSONString(out, isoDate(*value));
        return true;
    case DatabaseValue::Kind::Data:
        appendJSONString(out, QString::fromLatin1(value->asData().toBase64()));
        return true;
    case DatabaseValue::Kind::Uuid:
        appendJSONString(out, uuidText(*value));
        return true;
    case DatabaseValue::Kind::Array: {
        const auto &array = value->asArray();
        // An empty array stays on one line even in the pretty form; the code below would break the
        // line after the bracket.
        if (array.isEmpty()) {
            out += QLatin1String("[]");
            return true;
        }
        // The opening bracket gets no indent, because the caller has already written the indent or
        // the key before it. At level 0 the array 1, 2 becomes a bracket, two lines indented by
        // two spaces, and a closing bracket at the margin.
        out += compact ? QLatin1String("[") : QLatin1String("[\n");
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (!compact)
                out += indent(level + 1);
            if (!appendJSON(out, array.at(i), level + 1, compact))
                return false;
            // The comma goes between elements only, since JSON allows none after the last one,
            // which gets just the line break of the pretty form.
            if (i + 1 < array.size())
                out += compact ? QLatin1String(",") : QLatin1String(",\n");
            else if (!compact)
                out += QLatin1String("\n");
        }
        if (!compact)
            out += indent(level);
        out += QLatin1Char(']');
        return true;
    }
    case DatabaseValue::Kind::Object: {
        const auto &object = value->asObject();
        if (object.isEmpty()) {
            out += QLatin1String("{}");
            return true;
        }
        // Sorting gives the same object the same text at each copy. Members b = 1 and a = 2 come
        // out compact as {"a":2,"b":1}.
        const QStringList keys = sortedKeys(object.keys());
        out += compact ? QLatin1String("{") : QLatin1String("{\n");
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (!compact)
                out += indent(level + 1);
            appendJSONString(out, keys.at(i));
            out += compact ? QLatin1String(":") : QLatin1String(" : ");
            if (!appendJSON(out, object.value(keys.at(i)), level + 1, compact))
                return false;
            if (i + 1 < keys.size())
                out += compact ? QLatin1String(",") : QLatin1String(",\n");
            else if (!compact)
                out += QLatin1String("\n");
        }
        if (!compact)
            out += indent(level);
        out += QLatin1Char('}');
        return true;
    }
    // A null value has already returned above the switch; one that reached this point would still
    // be written as null.
    case DatabaseValue::Kind::Null:
        break;
    }
    out += QLatin1String("null");
    return true;
}

QString joinRows(const Selection &selection, const QString &cellSeparator, const QString &rowSeparator,
                 const std::function<QString(const QString &)> &escape)
{
    QStringList lines;
    lines.reserve(selection.rows.size());
    for (const qsizetype row : selection.rows) {
        QStringList cells;
        cells.reserve(selection.columnNames.size());
        // Escaping runs on the formatted text, so it also covers dates, base64 and the text form
        // of nested values, not just strings.
        for (qsizetype column = 0; column < selection.columnNames.size(); ++column)
            cells << escape(formatValue(cellValue(selection, row, column)));
        lines << cells.join(cellSeparator);
    }
    // Separators stand between rows only: the text has no trailing line break, and no rows give an
    // empty string.
    return lines.join(rowSeparator);
}

} // namespace

// Cleans the row indexes before any writer sees them: ascending, without duplicates and inside the
// result. With four rows, 5, 2, 2, -1 leaves just row 2. The result is kept by pointer, not
// copied.
Selection selection(const QueryResult &result, QList<int> rowIndexes)
{
    Selection out;
    out.result = &result;
    std::sort(rowIndexes.begin(), rowIndexes.end());
    // std::unique drops only neighbouring duplicates, so the sort has to come first.
    rowIndexes.erase(std::unique(rowIndexes.begin(), rowIndexes.end()), rowIndexes.end());
    for (const int index : rowIndexes)
        if (index >= 0 && index < result.rows.size())
            out.rows << index;
    for (const auto &column : result.columns)
        out.columnNames << column.name;
    out.occurrences = result.occurrences();
    return out;
}

QString formatDouble(double value)
{
    // 16 significant digits do not always read back to the same double (0.30000000000000004),
    // and a pasted copy must not change the stored value: the shared shortest text, which lays
    // digits out as %.16g does but for the ".0" it gives whole numbers.
    QString text = shortestDoubleText(value);
    // Only a closing ".0" goes: 3.0 is copied as 3, while 2.05 keeps its digits.
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text;
}

// The one text form shared by the plain, CSV, HTML and Markdown copies, and the base of the quoted
// SQL literals. Arrays and objects fall to the default and use their description.
QString formatValue(const std::optional<DatabaseValue> &value)
{
    if (!value || value->isNull())
        return QStringLiteral("NULL");
    switch (value->kind()) {
    case DatabaseValue::Kind::String:
    case DatabaseValue::Kind::DecimalString:
    case DatabaseValue::Kind::ObjectID:
        return value->asText();
    case DatabaseValue::Kind::Int:
    case DatabaseValue::Kind::Int64:
        return QString::number(value->asInteger());
    case DatabaseValue::Kind::Double:
        return formatDouble(value->asDouble());
    case DatabaseValue::Kind::Bool:
        return value->asBool() ? QStringLiteral("true") : QStringLiteral("false");
    case DatabaseValue::Kind::Date:
        return isoDate(*value);
    case DatabaseValue::Kind::Data:
        return QString::fromLatin1(value->asData().toBase64());
    case DatabaseValue::Kind::Uuid:
        return uuidText(*value);
    default:
        return value->description();
    }
}

QString formatValueForSQL(const std::optional<DatabaseValue> &value, Literals literals)
{
    // Null has to be answered before the quoting below, which would turn it into the string
    // 'NULL'.
    if (!value || value->isNull())
        return QStringLiteral("NULL");
    auto quoted = [literals](const QString &text) { return QLatin1Char('\'') + escapeSQL(text, literals) + QLatin1Char('\''); };
    switch (value->kind()) {
    case DatabaseValue::Kind::Int:
    case DatabaseValue::Kind::Int64:
        return formatValue(value);
    case DatabaseValue::Kind::Double: {
        // Bare nan or inf would read as column names; these quoted forms are what float
        // columns take back.
        const double d = value->asDouble();
        if (std::isnan(d))
            return QStringLiteral("'NaN'");
        if (std::isinf(d))
            return d < 0 ? QStringLiteral("'-Infinity'") : QStringLiteral("'Infinity'");
        return formatDouble(d);
    }
    case DatabaseValue::Kind::Bool:
        return value->asBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    // Everything that is neither a number nor a boolean is quoted. Decimal strings come here too
    // and keep their exact digits, so 1.10 becomes '1.10'.
    default:
        return quoted(formatValue(value));
    }
}

QString escapeHTML(QString text)
{
    // The ampersand must be replaced first. Later, it would hit the entities just written and turn
    // &lt; into &amp;lt;.
    return text.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"))
        .replace(QLatin1Char('"'), QLatin1String("&quot;"))
        .replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

QString escapeCSV(const QString &text)
{
    // Only text holding a comma, a quote or a line break needs quotes; other text goes out bare.
    // Inside quotes each quote is doubled, so a"b becomes "a""b".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

Literals literalsFor(std::optional<DatabaseType> engine)
{
    // An engine that is not known compares unequal to mysql and so gets the standard literals.
    return engine == DatabaseType::mysql ? Literals::backslashesDoubled : Literals::standard;
}

QString escapeSQL(QString text, Literals literals)
{
    // MySQL by default reads a backslash in a string as an escape, so it is doubled there;
    // standard literals take it as it is. The text C:\it's becomes C:\\it''s for the first and
    // C:\it''s for the second.
    if (literals == Literals::backslashesDoubled)
        text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return text.replace(QLatin1Char('\''), QLatin1String("''"));
}

QString quoteIdentifier(QString name)
{
    // A double quote inside the name is doubled so that it does not end the identifier: a"b
    // becomes "a""b".
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

std::optional<QString> jsonText(const std::optional<DatabaseValue> &value, bool pretty)
{
    QString out;
    // The writer's flag is the reverse of this one: pretty false asks for the compact form.
    // Half-written text is dropped on failure.
    if (!appendJSON(out, value, 0, !pretty))
        return std::nullopt;
    return out;
}

QString plainText(const Selection &selection)
{
    return joinRows(selection, QStringLiteral("\t"), QStringLiteral("\n"), [](const QString &text) { return text; });
}

std::optional<QString> json(const Selection &selection)
{
    // Members are looked up by name, not position, so two columns called id give one member with
    // the first one's value, and members follow key order rather than grid order.
    const QStringList keys = sortedKeys(selection.columnNames);
    QString out = QStringLiteral("[\n");
    for (qsizetype r = 0; r < selection.rows.size(); ++r) {
        out += QLatin1String("  {\n");
        for (qsizetype k = 0; k < keys.size(); ++k) {
            out += indent(2);
            appendJSONString(out, keys.at(k));
            out += QLatin1String(" : ");
            // Level 2 matches the four spaces before the key, so a nested array puts its elements
            // at six. A single cell without a JSON form voids the whole copy instead of leaving a
            // gap.
            if (!appendJSON(out, cellValue(selection, selection.rows.at(r), keys.at(k)), 2))
                return std::nullopt;
            out += k + 1 < keys.size() ? QLatin1String(",\n") : QLatin1String("\n");
        }
        out += r + 1 < selection.rows.size() ? QLatin1String("  },\n") : QLatin1String("  }\n");
    }
    out += QLatin1Char(']');
    return out;
}

QString html(const Selection &selection)
{
    QString out = QStringLiteral("<table>\n  <thead>\n    <tr>");
    for (const QString &column : selection.columnNames)
        out += QLatin1String("<th>") + escapeHTML(column) + QLatin1String("</th>");
    out += QLatin1String("</tr>\n  </thead>\n  <tbody>\n");
    for (const qsizetype row : selection.rows) {
        out += QLatin1String("    <tr>");
        for (qsizetype column = 0; column < selection.columnNames.size(); ++column)
            out += QLatin1String("<td>") + escapeHTML(formatValue(cellValue(selection, row, column))) + QLatin1String("</td>");
        out += QLatin1String("</tr>\n");
    }
    out += QLatin1String("  </tbody>\n</table>");
    return out;
}

QString markdown(const Selection &selection)
{
    auto line = [](const QStringList &cells) { return QLatin1String("| ") + cells.join(QLatin1String(" | ")) + QLatin1String(" |\n"); };
    QString out = line(selection.columnNames);
    // Markdown needs a rule of dashes under the header, with as many cells as the header has, for
    // the lines to read as a table.
    out += line(QStringList(selection.columnNames.size(), QStringLiteral("---")));
    for (const qsizetype row : selection.rows) {
        QStringList cells;
        // A bare pipe would end the cell and shift the rest of the row, so a|b is written as a\|b.
        for (qsizetype column = 0; column < selection.columnNames.size(); ++column)
            cells << formatValue(cellValue(selection, row, column)).replace(QLatin1Char('|'), QLatin1String("\\|"));
        out += line(cells);
    }
    return out;
}

QString csv(const Selection &selection, bool withHeader)
{
    QString body = joinRows(selection, QStringLiteral(","), QStringLiteral("\n"), escapeCSV);
    if (!withHeader)
        return body;
    QStringList header;
    for (const QString &column : selection.columnNames)
        header << escapeCSV(column);
    // With no rows selected the result is the header and its line break.
    return header.join(QLatin1Char(',')) + QLatin1Char('\n') + body;
}

QString insertStatements(const Selection &selection, const QString &tableName, Literals literals)
{
    QStringList columns;
    for (const QString &column : selection.columnNames)
        columns << quoteIdentifier(column);
    // The part before the values is the same for each row, so it is built once. Its column order
    // must match the order of the values below.
    const QString head = QLatin1String("INSERT INTO ") + quoteIdentifier(tableName) + QLatin1String(" (")
                         + columns.join(QLatin1String(", ")) + QLatin1String(") VALUES (");
    QStringList statements;
    for (const qsizetype row : selection.rows) {
        QStringList values;
        for (qsizetype column = 0; column < selection.columnNames.size(); ++column)
            values << formatValueForSQL(cellValue(selection, row, column), literals);
        // Each row becomes a statement of its own. For table t, row 7, O'Brien gives INSERT INTO
        // "t" ("id", "name") VALUES (7, 'O''Brien');
        statements << head + values.join(QLatin1String(", ")) + QLatin1String(");");
    }
    return statements.join(QLatin1Char('\n'));
}

} // namespace vorn::TableCopyFormats
