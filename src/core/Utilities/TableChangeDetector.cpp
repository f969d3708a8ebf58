/*
 * Compares a new query page with the previous one, first by a content hash and, when that differs,
 * cell by cell. All comparisons share the stored hash, which describes the page last hashed here;
 * the old page passed in serves only to find differing cells. Rows are paired by an identity taken
 * from "_id", or by position where that gives none, and the result is keyed by positions in the
 * new page.
 */
#include "Utilities/TableChangeDetector.h"

#include <QUuid>

#include <algorithm>
#include <vector>

namespace vorn {

namespace {

// Each step is reversible modulo 2^64, so different inputs never collide here. The added constant
// keeps zero from mapping to zero, which would make leading zeros vanish from a Hasher still at
// state 0.
quint64 mix(quint64 x)
{
    // splitmix64's finaliser.
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

class Hasher {
public:
    void combine(quint64 value) { state_ = mix(state_ ^ mix(value)); }
    qint64 finish() const { return static_cast<qint64>(state_); }

private:
    quint64 state_ = 0;
};

} // namespace

qint64 TableChangeDetector::calculateHash(const QueryResult &result)
{
    static const size_t nullMarker = qHash(QStringLiteral("null"));
    Hasher hasher;
    // A page with the same rows but another total thus counts as changed, possibly with no changed
    // cell listed.
    hasher.combine(static_cast<quint64>(result.totalCount));
    std::vector<RawQueryRow::const_iterator> entries;
    for (const RawQueryRow &row : result.rawRows) {
        // The entry count delimits rows, so moving a cell across a row boundary changes the hash.
        hasher.combine(static_cast<quint64>(row.size()));
        entries.clear();
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            entries.push_back(it);
        // The hash depends on order, so sorting lets equal rows hash alike whatever order the
        // container iterates in.
        std::sort(entries.begin(), entries.end(),
                  [](const auto &a, const auto &b) { return a.key() < b.key(); });
        for (const auto &entry : entries) {
            hasher.combine(qHash(entry.key()));
            hasher.combine(entry.value() ? entry.value()->hash() : nullMarker);
        }
    }
    return hasher.finish();
}

// Keeps only the hash, so the caller must hold on to the page itself to pass it as the old one
// later.
void TableChangeDetector::baseline(const QueryResult &result)
{
    lastHash_ = calculateHash(result);
}

TableChangeDetector::ChangeResult TableChangeDetector::detect(const QueryResult *old,
                                                              const QueryResult &current)
{
    const qint64 hash = calculateHash(current);
    ChangeResult result;
    // The stored hash is not consulted here, so even an empty page, or one equal to the baseline,
    // has changes.
    if (!old) {
        lastHash_ = hash;
        for (const QueryColumnInfo &column : current.columns)
            result.changedColumns.insert(column.name);
        for (qsizetype i = 0; i < current.rawRows.size(); ++i) {
            result.changedRows.insert(i);
            const RawQueryRow &row = current.rawRows.at(i);
            result.changedCells.insert(i, QSet<QString>(row.keyBegin(), row.keyEnd()));
        }
        result.hasChanges = true;
        return result;
    }
    // An unset hash equals nothing, so without a baseline the comparison goes on to the cells.
    if (lastHash_ == hash)
        return result;

    const RowsByIdentity oldRows = indexByIdentity(old->rawRows);
    for (qsizetype i = 0; i < current.rawRows.size(); ++i) {
        const RawQueryRow &row = current.rawRows.at(i);
        const auto match = oldRows.constFind(rowIdentifier(row, i));
        if (match != oldRows.cend())
            record(result, i, changedColumns(*match, row));
        else
            recordNewRow(result, i, row);
    }
    lastHash_ = hash;
    // True even if no cell was recorded, for example when a row merely disappeared.
    result.hasChanges = true;
    return result;
}

TableChangeDetector::ChangeResult TableChangeDetector::detectExclusive(const QueryResult *old,
                                                                       const QueryResult &current)
{
    const qint64 hash = calculateHash(current);
    ChangeResult result;
    if (!old) {
        lastHash_ = hash;
        result.hasChanges = true;
        return result;
    }
    if (lastHash_ == hash)
        return result;

    const RowsByIdentity oldRows = indexByIdentity(old->rawRows);
    // Identity to position in the new page; the later row wins, as in the old page's index.
    QHash<QString, qsizetype> newPositions;
    newPositions.reserve(current.rawRows.size());
    // With "_id" 7 at positions 1 and 4, only position 4 is kept and compared.
    for (qsizetype i = 0; i < current.rawRows.size(); ++i)
        newPositions.insert(rowIdentifier(current.rawRows.at(i), i), i);
    for (auto it = newPositions.cbegin(); it != newPositions.cend(); ++it) {
        // With old ids 1 and 2 and new ids 2 and 3, only id 2 is compared.
        const auto match = oldRows.constFind(it.key());
        if (match != oldRows.cend())
            record(result, it.value(), changedColumns(*match, current.rawRows.at(it.value())));
    }
    lastHash_ = hash;
    result.hasChanges = true;
    return result;
}

QString TableChangeDetector::rowIdentifier(const RawQueryRow &row, qsizetype fallbackIndex)
{
    const auto it = row.constFind(QStringLiteral("_id"));
    if (it != row.cend() && it.value()) {
        const DatabaseValue &id = *it.value();
        // Kinds share one text form, so the integer 7 and the text "7" identify the same row.
        switch (id.kind()) {
        case DatabaseValue::Kind::Int:
        case DatabaseValue::Kind::Int64:
            return QString::number(id.asInteger());
        case DatabaseValue::Kind::String:
        case DatabaseValue::Kind::DecimalString:
        case DatabaseValue::Kind::ObjectID:
            return id.asText();
        case DatabaseValue::Kind::Uuid:
            return id.asUuid().toString(QUuid::WithoutBraces).toUpper();
        default:
            break;
        }
    }
    // Reached when "_id" is missing, null or of another kind. The third row becomes "index_2", so
    // a row inserted above it shifts the later pairings.
    return QStringLiteral("index_") + QString::number(fallbackIndex);
}

bool TableChangeDetector::areValuesEqual(const std::optional<DatabaseValue> &a,
                                         const std::optional<DatabaseValue> &b)
{
    // Two absent values are equal, one absent value is not; past this line both can be
    // dereferenced.
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

TableChangeDetector::RowsByIdentity TableChangeDetector::indexByIdentity(
    const RawQueryRows &rows)
{
    RowsByIdentity index;
    index.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        RawQueryRow row = rows.at(i);
        QString identifier = rowIdentifier(row, i);
        // A repeated identity keeps its last row, and detect compares each current row of that
        // identity with it.
        index.insert(std::move(identifier), std::move(row));
    }
    return index;
}

QSet<QString> TableChangeDetector::changedColumns(const RawQueryRow &old,
                                                  const RawQueryRow &current)
{
    QSet<QString> changed;
    // Old columns a=1, b=2 against current a=1, c=3 yield b in this loop and c in the next.
    for (auto it = old.cbegin(); it != old.cend(); ++it) {
        const auto other = current.constFind(it.key());
        if (other == current.cend() || !areValuesEqual(it.value(), other.value()))
            changed.insert(it.key());
    }
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        if (!old.contains(it.key()))
            changed.insert(it.key());
    }
    return changed;
}

void TableChangeDetector::recordNewRow(ChangeResult &result, qsizetype index,
                                       const RawQueryRow &row)
{
    QSet<QString> columns(row.keyBegin(), row.keyEnd());
    result.changedRows.insert(index);
    result.changedColumns.unite(columns);
    result.changedCells.insert(index, std::move(columns));
}

void TableChangeDetector::record(ChangeResult &result, qsizetype row, QSet<QString> columns)
{
    // An unchanged row must leave no entry, so that changedRows and the keys of changedCells
    // remain the same set.
    if (columns.isEmpty())
        return;
    result.changedRows.insert(row);
    result.changedColumns.unite(columns);
    // Moved last, because unite still reads the columns above.
    result.changedCells.insert(row, std::move(columns));
}

} // namespace vorn
