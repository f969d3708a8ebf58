/*
 * Reduces a query result to columns and text cells, writes them as JSON by hand and rebuilds a
 * result from them. The rows of a record share one key list made from its columns, so cells are
 * mostly placed by position and only fall back to their name. Reading goes through an event-driven
 * state machine that fills the same structure directly. It can share the keys only once the
 * columns have been read, which is why the writer puts "columns" before "rows".
 */
#include "Models/CachedQueryData.h"

#include "Utilities/JSONObjectReader.h"

#include <QHash>

#include <vector>

namespace vorn {

namespace {

// A key a column, at the column's place: two columns of one name keep a cell each.
std::shared_ptr<const QueryRowKeys> keysOf(const QList<CachedQueryData::Column> &columns)
{
    auto keys = std::make_shared<QueryRowKeys>();
    for (const CachedQueryData::Column &column : columns)
        keys->append(column.name);
    return keys;
}

// The position of `key` among `keys`, trying `guess` first: cells mostly come in column order,
// so one comparison usually spares the look-up. -1 when the key is none of them.
qsizetype positionOf(const QueryRowKeys &keys, const QString &key, qsizetype guess)
{
    // The guess may be one past the last key, as it is after a row's last column, so its range is
    // tested before at().
    if (guess >= 0 && guess < keys.size() && keys.at(guess) == key)
        return guess;
    return keys.indexOf(key);
}

// Sets a row's cell by position when its key is one of the shared keys, by name otherwise.
template <typename Row, typename Cell>
void setCell(Row &row, const QueryRowKeys &keys, const QString &key, Cell cell, qsizetype &guess)
{
    const qsizetype position = positionOf(keys, key, guess);
    if (position >= 0) {
        row.setAt(position, std::move(cell));
        // Moving the guess on is what keeps repeated names apart. With keys id, name, name the
        // first name goes to place 1 and sets the guess to 2; the second name then matches at 2
        // and doesn't overwrite the first.
        guess = position + 1;
    } else {
        row.insert(key, std::move(cell));
    }
}

// Adds the text as a quoted JSON string, copying runs of plain characters in one go. start is the
// first character not yet copied: for a"b the quote at 1 flushes "a", sets start to 2 and adds the
// escape, and the last append after the loop adds "b".
void appendJSONString(QString &out, QStringView text)
{
    static constexpr char16_t hex[] = u"0123456789abcdef";
    out += u'"';
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // JSON requires escapes only for the quote, the backslash and characters below 0x20;
        // everything else, non-ASCII text included, is copied as it is.
        if (c != u'"' && c != u'\\' && c >= 0x20)
            continue;
        out += text.mid(start, i - start);
        start = i + 1;
        switch (c) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        case u'\b': out += QLatin1String("\\b"); break;
        case u'\f': out += QLatin1String("\\f"); break;
        default:
            out += QLatin1String("\\u00");
            out += QChar(hex[c >> 4]);
            out += QChar(hex[c & 0xF]);
        }
    }
    out += text.mid(start);
    out += u'"';
}

QString textOf(const std::string &utf8)
{
    // The size is passed along so that a NUL character inside a value doesn't cut the text short.
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Reads the record straight from the parser's events into columns and rows, with no JSON tree
// in between; any event the record does not allow ends the parse, and the read gives none.
class CachedQueryReader final : public nlohmann::json_sax<nlohmann::ordered_json> {
public:
    CachedQueryData data;

    // Both required members were there.
    bool complete() const { return sawColumns_ && sawRows_; }

    bool null() override
    {
        if (skipping())
            return true;
        if (state_ == State::rowMember) {
            // A null is stored as a present entry without text, which keeps it apart from a column
            // the row has no member for.
            setCell(row(), *keys_, member_, std::optional<QString>(), guess_);
            state_ = State::row;
            return true;
        }
        // An absent format, or an unknown member; a required member may not be null.
        if (unknownMember() || (state_ == State::columnMember && member_ == u"format"))
            return memberDone();
        return false;
    }
    bool boolean(bool) override { return scalar(); }
    bool number_integer(number_integer_t value) override { return integer(value, true); }
    bool number_unsigned(number_unsigned_t value) override
    {
        // Only a value that fits qint64 is marked representable. The mark matters for a column's
        // index alone; under an unknown member the number is dropped whatever its size.
        return integer(qint64(value), value <= number_unsigned_t(std::numeric_limits<qint64>::max()));
    }
    bool number_float(number_float_t value, const string_t &) override
    {
        // A whole number written as a float is accepted as an index, so 3.0 reads as 3 while 3.5
        // is refused. The upper bound is exclusive because 2^63 is an exact double but one more
        // than qint64 holds; -2^63 does fit.
        const bool whole = std::trunc(value) == value && value >= -9223372036854775808.0 && value < 9223372036854775808.0;
        // The cast is made only when the value fits, since converting an out-of-range double to an
        // integer is undefined.
        return integer(whole ? qint64(value) : 0, whole);
    }
    bool string(string_t &value) override
    {
        if (skipping())
            return true;
        if (state_ == State::rowMember) {
            setCell(row(), *keys_, member_, std::optional<QString>(textOf(value)), guess_);
            state_ = State::row;
            return true;
        }
        if (state_ == State::columnMember) {
            if (member_ == u"name") {
                column_.name = textOf(value);
                seen_ |= nameSeen;
            } else if (member_ == u"dataType") {
                column_.dataType = textOf(value);
                seen_ |= typeSeen;
            } else if (member_ == u"format") {
                column_.format = textOf(value);
            } else if (member_ == u"index") {
                // A string is the wrong type for the index, so the read ends here.
                return false;
            }
            // An unknown column member gets here too; its text has simply not been stored.
            return memberDone();
        }
        return scalar();
    }
    bool binary(binary_t &) override { return false; }

    bool start_object(std::size_t) override
    {
        // The first container under an unknown member starts the skip and nested ones deepen it.
        // state_ and member_ stay as they are meanwhile, so endSkip can return to the right
        // object. For "extra":{"a":[1]} the depth goes 1, 2, 1, 0.
        if (skipping() || unknownMember()) {
            ++skipDepth_;
            return true;
        }
        switch (state_) {
        case State::start:
            state_ = State::top;
            return true;
        case State::columns:
            // Started afresh for each column, or a column without a format could keep the one
            // before it.
            column_ = {};
            seen_ = 0;
            state_ = State::column;
            return true;
        case State::rows:
            // Rows that come before any columns get an empty key list; setCell then finds no
            // position and stores their cells by name.
            if (!keys_)
                keys_ = std::make_shared<const QueryRowKeys>();
            data.rows.emplace_back(keys_);
            // Each row starts again at the first column.
            guess_ = 0;
            state_ = State::row;
            return true;
        default:
            return false;
        }
    }
    bool key(string_t &value) override
    {
        if (skipping())
            return true;
        // A row's member is mostly the next column: its shared name spares a conversion.
        if (state_ == State::row && guess_ < qsizetype(keysUtf8_.size()) && value == keysUtf8_[guess_])
            member_ = keys_->at(guess_);
        else
            member_ = textOf(value);
        switch (state_) {
        case State::top: state_ = State::topMember; return true;
        case State::column: state_ = State::columnMember; return true;
        case State::row: state_ = State::rowMember; return true;
        default: return false;
        }
    }
    bool end_object() override
    {
        if (skipping())
            return endSkip();
        switch (state_) {
        case State::top:
            state_ = State::done;
            return true;
        case State::column:
            // The bits 1, 2 and 4 must all be set. A column without an index ends with 3 and is
            // refused; a missing format is allowed and so has no bit.
            if (seen_ != (nameSeen | typeSeen | indexSeen))
                return false;
            data.columns.append(std::move(column_));
            state_ = State::columns;
            return true;
        case State::row:
            state_ = State::rows;
            return true;
        default:
            return false;
        }
    }
    bool start_array(std::size_t) override
    {
        if (skipping() || unknownMember()) {
            ++skipDepth_;
            return true;
        }
        // Past this test the member is either "columns" or "rows", because unknown ones were taken
        // by the skip above. That is why the code after the "columns" branch needs no test of its
        // own.
        if (state_ != State::topMember)
            return false;
        if (member_ == u"columns") {
            // A repeated member starts its list over, so the last one counts.
            data.columns.clear();
            sawColumns_ = true;
            state_ = State::columns;
            return true;
        }
        data.rows.clear();
        sawRows_ = true;
        state_ = State::rows;
        return true;
    }
    bool end_array() override
    {
        if (skipping())
            return endSkip();
        if (state_ == State::columns) {
            // Rows read from here on share the columns' keys.
            keys_ = keysOf(data.columns);
            keysUtf8_.clear();
            for (const QString &name : keys_->names())
                keysUtf8_.push_back(name.toStdString());
            state_ = State::top;
            return true;
        }
        if (state_ == State::rows) {
            state_ = State::top;
            return true;
        }
        return false;
    }
    // Malformed text just ends the parse with false; nothing is thrown to the caller.
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

private:
    // The three Member states stand between a key and its value. A value's event leads back to the
    // object that holds it, and a finished column or row leads back to its list. Only the end of
    // the outer object reaches done.
    enum class State { start, top, topMember, columns, column, columnMember, rows, row, rowMember, done };
    static constexpr int nameSeen = 1, typeSeen = 2, indexSeen = 4;

    // Valid only while a row is being read: start_object appends it before the state can become
    // row or rowMember.
    CachedQueryData::Row &row() { return data.rows.last(); }
    bool skipping() const { return skipDepth_ > 0; }
    // The value of a member this record does not know: read over, containers and all.
    bool unknownMember() const
    {
        if (state_ == State::topMember)
            return member_ != u"columns" && member_ != u"rows";
        if (state_ == State::columnMember)
            return member_ != u"name" && member_ != u"dataType" && member_ != u"format" && member_ != u"index";
        return false;
    }
    bool endSkip()
    {
        // The skipped value is over only when its outermost container closes; until then the
        // member is still being read.
        if (--skipDepth_ == 0)
            return memberDone();
        return true;
    }
    // Back in the object that holds the member just read.
    bool memberDone()
    {
        // Row cells never come through here, as they set State::row themselves, so the two object
        // kinds left are a column and the top one.
        state_ = state_ == State::columnMember ? State::column : State::top;
        return true;
    }
    // A scalar is allowed here only as the value of an unknown member.
    bool scalar()
    {
        if (skipping())
            return true;
        // Inside a row no member counts as unknown, so a cell holding a number or a Boolean ends
        // the read: cells are text or null.
        return unknownMember() ? memberDone() : false;
    }
    bool integer(qint64 value, bool representable)
    {
        if (!skipping() && state_ == State::columnMember && member_ == u"index") {
            if (!representable)
                return false;
            column_.index = value;
            seen_ |= indexSeen;
            return memberDone();
        }
        return scalar();
    }

    State state_ = State::start;
    QString member_;
    CachedQueryData::Column column_;
    int seen_ = 0;
    // The containers now open under an unknown member; 0 means nothing is being skipped.
    int skipDepth_ = 0;
    bool sawColumns_ = false;
    bool sawRows_ = false;
    std::shared_ptr<const QueryRowKeys> keys_;
    // The names of keys_ in UTF-8 at the same places, so that key() can compare the parser's text
    // without converting it. The two must be replaced together.
    std::vector<std::string> keysUtf8_;
    // The place where the current row's next cell is expected.
    qsizetype guess_ = 0;
};

} // namespace

// Copies the columns, then fills each kept row in two passes: the row's own cells first, then the
// columns whose name has come before, which are fetched by name and occurrence.
CachedQueryData CachedQueryData::from(const QueryResult &result)
{
    CachedQueryData cached;
    cached.columns.reserve(result.columns.size());
    for (const QueryColumnInfo &column : result.columns)
        cached.columns.append({column.name, column.dataType, column.format, column.index});
    const auto keys = keysOf(cached.columns);
    const auto textOf = [](const DatabaseValue &value) -> std::optional<QString> {
        // Tested first, so that a null can't fall through to description() and be stored as a
        // word.
        if (value.isNull())
            return std::nullopt;
        if (auto text = value.stringValue())
            return text;
        return value.description();
    };
    // The row as a map gives the first column of a name; the later ones are read by place.
    std::vector<qsizetype> repeats;
    const QList<qsizetype> occurrences = result.occurrences();
    // Occurrences count from 0 within a name: columns id, name, name give 0, 0, 1, so only place 2
    // is noted for the second pass.
    for (qsizetype c = 0; c < occurrences.size(); ++c)
        if (occurrences.at(c) > 0)
            repeats.push_back(c);
    // A result of 1200 rows keeps 500, and one of 20 keeps all 20.
    const qsizetype count = std::min(result.rows.size(), maximumRows);
    cached.rows.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const QueryRow row = result.rows.at(i);
        Row &stored = cached.rows.emplace_back(keys);
        qsizetype guess = 0;
        for (auto cell = row.begin(); cell != row.end(); ++cell) {
            // A cell without a value is left out entirely. toQueryResult relies on that gap to
            // bring it back as such, and not as a null.
            const std::optional<DatabaseValue> &value = cell.value().value;
            if (!value)
                continue;
            setCell(stored, *keys, cell.key(), textOf(*value), guess);
        }
        for (const qsizetype c : repeats) {
            if (const auto cell = result.value(i, result.columns.at(c).name, occurrences.at(c)); cell && cell->value)
                stored.setAt(c, textOf(*cell->value));
        }
    }
    return cached;
}

// Builds the display rows and the raw rows side by side over one shared key list, then fills in
// the columns for which a stored row had no member.
QueryResult CachedQueryData::toQueryResult() const
{
    QueryResult result;
    result.columns.reserve(columns.size());
    const auto keys = keysOf(columns);
    // The labels of each key: its column's.
    QList<const Column *> labels(keys->size(), nullptr);
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const Column &column = columns.at(c);
        result.columns.append({column.name, column.dataType, column.format, column.index});
        labels[c] = &column;
    }
    const QString textType = QStringLiteral("text");
    QList<QueryRow> restored;
    QList<RawQueryRow> raw;
    restored.reserve(rows.size());
    raw.reserve(rows.size());
    // Marks by position which columns the current row had a cell for; it is reset for each row.
    std::vector<bool> present;
    for (const Row &row : rows) {
        QueryRow &cells = restored.emplace_back(keys);
        RawQueryRow &values = raw.emplace_back(keys);
        present.assign(size_t(keys->size()), false);
        qsizetype guess = 0;
        row.forEachCell([&](const QString &key, const std::optional<QString> &text) {
            // Looked up before setCell moves the guess on, so the labels and the mark belong to
            // the same place the cell will go to.
            const qsizetype position = positionOf(*keys, key, guess);
            if (position >= 0)
                present[size_t(position)] = true;
            const Column *column = position >= 0 ? labels[position] : nullptr;
            QueryRowInfo info{.value = DatabaseValue(),
                              .dataType = column ? column->dataType : textType,
                              .format = column ? column->format : std::nullopt};
            if (text) {
                info.value = DatabaseValue::ofString(*text);
                // The raw row works on a copy of the guess, because both rows must start from the
                // same place. With keys name, name a shared guess would be 1 after the raw cell at
                // 0, and the display cell would then land at 1.
                qsizetype rawGuess = guess;
                setCell(values, *keys, key, info.value, rawGuess);
            }
            setCell(cells, *keys, key, std::move(info), guess);
        });
        // A column the row has no member for held a cell without a value (PostgreSQL reads NULL
        // so): it comes back as one, not as no cell, so the grid shows it as it showed it live.
        for (qsizetype position = 0; position < keys->size(); ++position) {
            if (!present[size_t(position)])
                cells.setAt(position, QueryRowInfo{.value = std::nullopt, .dataType = labels[position]->dataType,
                                                   .format = labels[position]->format});
        }
    }
    result.rows = QueryRows(std::move(restored));
    result.rawRows = RawQueryRows(std::move(raw));
    // This counts the kept rows, not those of the original result: 1200 rows cached as 500 come
    // back with a total of 500.
    result.totalCount = rows.size();
    return result;
}

std::optional<QString> CachedQueryData::jsonText() const
{
    // Written directly: a JSON tree of 500 rows would cost more than the text itself.
    QString out;
    // Only an estimate to spare regrowth; longer text still fits. Ten columns and 500 rows reserve
    // 64 + 640 + 120000 = 120704 characters.
    out.reserve(64 + columns.size() * 64 + rows.size() * columns.size() * 24);
    // The columns must come first: the reader makes the shared keys when this array ends, and rows
    // read earlier couldn't use them to keep repeated names apart.
    out += QLatin1String("{\"columns\":[");
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const Column &column = columns[c];
        out += c ? QLatin1String(",{\"name\":") : QLatin1String("{\"name\":");
        appendJSONString(out, column.name);
        out += QLatin1String(",\"dataType\":");
        appendJSONString(out, column.dataType);
        if (column.format) {
            out += QLatin1String(",\"format\":");
            appendJSONString(out, *column.format);
        }
        out += QLatin1String(",\"index\":");
        out += QString::number(column.index);
        out += u'}';
    }
    out += QLatin1String("],\"rows\":[");
    for (qsizetype r = 0; r < rows.size(); ++r) {
        out += r ? QLatin1String(",{") : QLatin1String("{");
        bool first = true;
        // Two columns of one name write a member each, in column order, as they are read back.
        rows[r].forEachCell([&](const QString &key, const std::optional<QString> &text) {
            if (!first)
                out += u',';
            first = false;
            appendJSONString(out, key);
            out += u':';
            if (text)
                appendJSONString(out, *text);
            else
                out += QLatin1String("null");
        });
        out += u'}';
    }
    out += QLatin1String("]}");
    return out;
}

std::optional<CachedQueryData> CachedQueryData::fromJSONText(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray utf8 = text.toUtf8();
    CachedQueryReader reader;
    // The final true demands that nothing but white space follows the record, and the final false
    // refuses comments in it.
    const bool parsed = nlohmann::ordered_json::sax_parse(utf8.constData(), utf8.constData() + utf8.size(), &reader,
                                                          nlohmann::ordered_json::input_format_t::json, true, false);
    // An object such as {} parses well but has neither list, so completeness is asked separately.
    if (!parsed || !reader.complete())
        return std::nullopt;
    // The move is spelled out because data is a member of a local, which a plain return would
    // copy.
    return std::move(reader.data);
}

} // namespace vorn
