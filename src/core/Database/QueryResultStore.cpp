/*
 * Packs the cells of a result into a code and a 64-bit payload each, and turns them back into
 * values on request. A store is filled either row by row, with appendRow first and then setters
 * that write into the last row, or by one readFrom call that leaves the cells with a Source.
 * Longer content goes into blocks or whole_ first, and the payload then holds its address or
 * index. On reading, state tells whether a cell has a value, value decodes it and cell adds the
 * labels.
 */
#include "Database/QueryResultStore.h"

#include <cstring>

namespace vorn {

namespace {

constexpr qsizetype blockSize = 256 * 1024;
// Longer texts get a block to themselves, so that little of a shared block goes unused.
constexpr qsizetype ownBlockFrom = blockSize / 8;

// For texts and data the payload is the address of the first content byte, just past the length
// prefix.
const char *bytesOf(quint64 payload)
{
    return reinterpret_cast<const char *>(static_cast<quintptr>(payload));
}

qsizetype lengthOf(quint64 payload)
{
    // Copied rather than read through a pointer because prefixes can be unaligned: a 3-byte text
    // takes 7 bytes, so the next prefix starts at offset 7.
    quint32 length;
    std::memcpy(&length, bytesOf(payload) - sizeof length, sizeof length);
    return qsizetype(length);
}

} // namespace

DatabaseValue QueryResultStore::Source::value(qsizetype row, qsizetype column, bool bytes) const
{
    // Both conversions copy, so the result does not depend on the source's memory.
    const Cell read = cell(row, column);
    return bytes ? DatabaseValue::ofData(QByteArray(read.bytes, read.length))
                 : DatabaseValue::ofString(QString::fromUtf8(read.bytes, read.length));
}

QueryResultStore::QueryResultStore(std::shared_ptr<const QueryRowKeys> keys, QList<Labels> labels, Labels missing)
    : keys_(std::move(keys)), missing_(std::move(missing))
{
    // The keys decide the number of columns: a column beyond the end of labels keeps empty ones,
    // and surplus labels are ignored.
    columns_.resize(size_t(keys_->size()));
    for (qsizetype i = 0; i < keys_->size() && i < labels.size(); ++i)
        columns_[size_t(i)].labels = std::move(labels[i]);
}

QueryResultStore::~QueryResultStore() = default;

void QueryResultStore::reserve(qsizetype rows)
{
    // Only capacity grows here; rows still have to be started with appendRow.
    for (Column &column : columns_) {
        column.codes.reserve(size_t(rows));
        column.payloads.reserve(size_t(rows));
    }
}

void QueryResultStore::appendRow()
{
    // Every column grows, lacking ones too, so that one row index fits all the vectors.
    for (Column &column : columns_) {
        column.codes.push_back(Code::absent);
        column.payloads.push_back(0);
    }
    ++rows_;
}

void QueryResultStore::set(qsizetype column, Code code, quint64 payload)
{
    Column &target = columns_[size_t(column)];
    // back() needs a row, so appendRow must come before any setter. Setting a cell again replaces
    // its code and payload, while bytes stored earlier stay in their block.
    target.codes.back() = code;
    target.payloads.back() = payload;
}

const char *QueryResultStore::storeBytes(const char *bytes, qsizetype length)
{
    // Lengths are 32-bit: a cell of 4 GB or more is kept whole instead (see setText).
    const qsizetype needed = qsizetype(sizeof(quint32)) + length;
    char *at;
    // The prefix counts: a text of 32764 bytes needs 32768 and gets its own block. free_ is left
    // alone, so the shared block goes on being filled afterwards.
    if (needed >= ownBlockFrom) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size_t(needed)));
        at = blocks_.back().get();
    } else {
        // Whatever is left of the previous block is given up. A fresh block is sure to suffice,
        // since needed is below an eighth of it.
        if (needed > freeBytes_) {
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(size_t(blockSize)));
            free_ = blocks_.back().get();
            freeBytes_ = blockSize;
        }
        at = free_;
        free_ += needed;
        freeBytes_ -= needed;
    }
    const auto stored = quint32(length);
    std::memcpy(at, &stored, sizeof stored);
    // An empty text still gets a prefix and an address, which keeps it distinct from null.
    if (length > 0)
        std::memcpy(at + sizeof stored, bytes, size_t(length));
    return at + sizeof stored;
}

void QueryResultStore::setLacking(qsizetype column) { columns_[size_t(column)].lacking = true; }

void QueryResultStore::setMissing(qsizetype column) { set(column, Code::missing, 0); }

void QueryResultStore::setNull(qsizetype column) { set(column, Code::null, 0); }

void QueryResultStore::setBool(qsizetype column, bool value) { set(column, Code::boolean, value ? 1 : 0); }

// A negative value survives the unsigned payload: -1 is stored as 2^64-1 and value casts it back
// to -1.
void QueryResultStore::setInteger(qsizetype column, qint64 value, DatabaseValue::Kind kind)
{
    set(column, kind == DatabaseValue::Kind::Int ? Code::integer : Code::integer64, quint64(value));
}

void QueryResultStore::setDouble(qsizetype column, double value)
{
    // The bit pattern is kept, not a converted number, so value gets back exactly the same double.
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    set(column, Code::real, bits);
}

void QueryResultStore::setText(qsizetype column, const char *utf8, qsizetype length, DatabaseValue::Kind kind)
{
    if (quint64(length) > 0xffffffffULL) {
        const QString text = QString::fromUtf8(utf8, length);
        setValue(column, kind == DatabaseValue::Kind::DecimalString ? DatabaseValue::ofDecimalString(text)
                         : kind == DatabaseValue::Kind::ObjectID    ? DatabaseValue::ofObjectID(text)
                                                                    : DatabaseValue::ofString(text));
        return;
    }
    const Code code = kind == DatabaseValue::Kind::DecimalString ? Code::decimalText
                      : kind == DatabaseValue::Kind::ObjectID    ? Code::objectIDText
                                                                 : Code::text;
    set(column, code, quint64(quintptr(storeBytes(utf8, length))));
}

void QueryResultStore::setData(qsizetype column, const char *bytes, qsizetype length)
{
    if (quint64(length) > 0xffffffffULL) {
        setValue(column, DatabaseValue::ofData(QByteArray(bytes, length)));
        return;
    }
    set(column, Code::data, quint64(quintptr(storeBytes(bytes, length))));
}

void QueryResultStore::setValue(qsizetype column, DatabaseValue value)
{
    // Kinds that fit a payload take the compact setters; the rest, strings included, are kept as
    // objects.
    switch (value.kind()) {
    case DatabaseValue::Kind::Null: return setNull(column);
    case DatabaseValue::Kind::Bool: return setBool(column, value.asBool());
    case DatabaseValue::Kind::Int:
    case DatabaseValue::Kind::Int64: return setInteger(column, value.asInteger(), value.kind());
    case DatabaseValue::Kind::Double: return setDouble(column, value.asDouble());
    default: break;
    }
    // Pushed before the index is taken: the first value makes the size 1 and gets index 0.
    whole_.push_back(std::move(value));
    set(column, Code::whole, quint64(whole_.size() - 1));
}

void QueryResultStore::readFrom(std::shared_ptr<const Source> source, qsizetype rows, const std::vector<qsizetype> &columns,
                                const std::vector<bool> &bytes)
{
    source_ = std::move(source);
    rows_ = rows;
    for (size_t c = 0; c < columns_.size(); ++c) {
        Column &column = columns_[c];
        // With three store columns and columns {2, -1}, column 0 reads source column 2, while
        // columns 1 and 2 become lacking.
        column.sourceColumn = c < columns.size() ? columns[c] : -1;
        column.sourceBytes = c < bytes.size() && bytes[c];
        if (column.sourceColumn < 0)
            column.lacking = true;
    }
}

QueryResultStore::State QueryResultStore::state(qsizetype row, qsizetype column) const
{
    if (row < 0 || row >= rows_ || column < 0 || column >= columnCount())
        return State::absent;
    const Column &read = columns_[size_t(column)];
    // Must precede the source check, as a lacking column may have -1 for its source column.
    if (read.lacking)
        return State::lacking;
    // Codes are not filled when a source is read, so this has to return before they are indexed.
    if (source_)
        return source_->cell(row, read.sourceColumn).bytes ? State::present : State::missing;
    switch (read.codes[size_t(row)]) {
    case Code::absent: return State::absent;
    case Code::missing: return State::missing;
    // Includes Code::null: an SQL NULL is a present cell whose value is null.
    default: return State::present;
    }
}

DatabaseValue QueryResultStore::value(qsizetype row, qsizetype column) const
{
    if (row < 0 || row >= rows_ || column < 0 || column >= columnCount() || columns_[size_t(column)].lacking)
        return DatabaseValue::null();
    const Column &source = columns_[size_t(column)];
    if (source_) {
        // Source::value expects a cell that has a value, so this is checked first.
        if (!source_->cell(row, source.sourceColumn).bytes)
            return DatabaseValue::null();
        return source_->value(row, source.sourceColumn, source.sourceBytes);
    }
    if (state(row, column) != State::present)
        return DatabaseValue::null();
    const quint64 payload = source.payloads[size_t(row)];
    switch (source.codes[size_t(row)]) {
    case Code::boolean: return DatabaseValue::ofBool(payload != 0);
    case Code::integer: return DatabaseValue::ofInt(qint64(payload));
    case Code::integer64: return DatabaseValue::ofInt64(qint64(payload));
    case Code::real: {
        double real;
        std::memcpy(&real, &payload, sizeof real);
        return DatabaseValue::ofDouble(real);
    }
    case Code::text: return DatabaseValue::ofString(QString::fromUtf8(bytesOf(payload), lengthOf(payload)));
    case Code::decimalText:
        return DatabaseValue::ofDecimalString(QString::fromUtf8(bytesOf(payload), lengthOf(payload)));
    case Code::objectIDText:
        return DatabaseValue::ofObjectID(QString::fromUtf8(bytesOf(payload), lengthOf(payload)));
    case Code::data: return DatabaseValue::ofData(QByteArray(bytesOf(payload), lengthOf(payload)));
    case Code::whole: return whole_[size_t(payload)];
    // Absent and missing cells have already returned above; only null gets here.
    case Code::absent:
    case Code::missing:
    case Code::null: break;
    }
    return DatabaseValue::null();
}

QueryRowInfo QueryResultStore::cell(qsizetype row, qsizetype column) const
{
    const State current = state(row, column);
    if (current == State::missing)
        return QueryRowInfo{.value = std::nullopt, .dataType = missing_.dataType, .format = missing_.format};
    const Labels &labels = columns_[size_t(column)].labels;
    if (current == State::lacking)
        return QueryRowInfo{.value = std::nullopt, .dataType = labels.dataType, .format = labels.format};
    // An absent cell ends up here too, with a null value rather than no value.
    return QueryRowInfo{.value = value(row, column), .dataType = labels.dataType, .format = labels.format};
}

} // namespace vorn
