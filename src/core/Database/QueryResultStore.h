#pragma once

#include "Database/DatabaseValue.h"
#include "Database/QueryRowInfo.h"
#include "Database/QueryRowKeys.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vorn {

// The cells of one result, decoded once and kept compactly: one kind byte and eight payload
// bytes a cell, column by column; texts and bytes as they came (UTF-8) in blocks of their own;
// only values with no compact form (dates, uuids, arrays, objects, texts handed over as text
// objects) kept whole. The labels
// a cell carries (dataType, format) are the column's, shared by every row. A cell's
// DatabaseValue and QueryRowInfo are made when asked for. Filled by one driver on its thread,
// then shared read-only by the result's copies.
class QueryResultStore {
public:
    // What a column's cells carry besides their value.
    struct Labels {
        QString dataType;
        std::optional<QString> format;
    };

    // lacking: a column the result does not have at all (see setLacking).
    enum class State : quint8 { absent, missing, present, lacking };

    // Cells a driver leaves where its client library put them, read in place rather than copied
    // in: a store that reads one fills no cell. Read from any thread once the store is shared.
    class Source {
    public:
        struct Cell {
            // Null for a cell without a value.
            const char *bytes;
            qsizetype length;
        };
        virtual ~Source() = default;
        virtual Cell cell(qsizetype row, qsizetype column) const = 0;
        // The value of a cell that has one: its text as UTF-8 or, where `bytes`, its bytes. A
        // source whose cells need reading into their values (numbers, dates) does it here, when
        // a cell is read rather than for every cell of a result that may never be shown.
        virtual DatabaseValue value(qsizetype row, qsizetype column, bool bytes) const;
    };

    // `keys` are the rows' keys, one column each, with the labels of the column's cells that
    // have a value; `missing` labels the cells without one.
    QueryResultStore(std::shared_ptr<const QueryRowKeys> keys, QList<Labels> labels, Labels missing);
    ~QueryResultStore();
    QueryResultStore(const QueryResultStore &) = delete;
    QueryResultStore &operator=(const QueryResultStore &) = delete;

    // ---- Filling (one writer) ----

    void reserve(qsizetype rows);
    // Starts a row whose cells are all absent until set.
    void appendRow();
    // Every cell of `column`, in every row, has no value: a row lists it with the column's
    // labels, a raw row leaves it out. For a column of the table that a result does not have.
    void setLacking(qsizetype column);
    // The cells of the last row.
    void setMissing(qsizetype column);
    void setValue(qsizetype column, DatabaseValue value);
    void setInteger(qsizetype column, qint64 value, DatabaseValue::Kind kind); // Int or Int64
    void setDouble(qsizetype column, double value);
    void setBool(qsizetype column, bool value);
    void setNull(qsizetype column);
    // Text as UTF-8 (invalid sequences are replaced when read) of a text case; bytes as data.
    void setText(qsizetype column, const char *utf8, qsizetype length,
                 DatabaseValue::Kind kind = DatabaseValue::Kind::String);
    void setData(qsizetype column, const char *bytes, qsizetype length);
    // Instead of filling: `rows` rows whose cells `source` keeps, `columns[c]` being the source's
    // column of store column c, read as UTF-8 text or, where `bytes[c]`, as bytes (a text cell
    // and a bytes cell as setText and setData keep them); a cell without a value is missing.
    // Store columns left out (-1) are lacking.
    void readFrom(std::shared_ptr<const Source> source, qsizetype rows, const std::vector<qsizetype> &columns,
                  const std::vector<bool> &bytes);

    // ---- Reading ----

    qsizetype rowCount() const { return rows_; }
    qsizetype columnCount() const { return qsizetype(columns_.size()); }
    const std::shared_ptr<const QueryRowKeys> &keys() const { return keys_; }

    State state(qsizetype row, qsizetype column) const;
    // The value of a present cell; null for any other.
    DatabaseValue value(qsizetype row, qsizetype column) const;
    // Present: the value with the column's labels; missing: no value with the missing labels;
    // lacking: no value with the column's labels.
    QueryRowInfo cell(qsizetype row, qsizetype column) const;

private:
    enum class Code : quint8 {
        absent,
        missing,
        null,
        boolean,
        integer,   // Int
        integer64, // Int64
        real,
        text,          // String, in a block
        decimalText,   // DecimalString, in a block
        objectIDText,  // ObjectID, in a block
        data,          // in a block
        whole,         // an index into whole_
    };

    struct Column {
        Labels labels;
        bool lacking = false;
        // The source's column, when the store reads one.
        qsizetype sourceColumn = -1;
        bool sourceBytes = false;
        std::vector<Code> codes;
        std::vector<quint64> payloads;
    };

    const char *storeBytes(const char *bytes, qsizetype length);
    void set(qsizetype column, Code code, quint64 payload);

    std::shared_ptr<const QueryRowKeys> keys_;
    std::vector<Column> columns_;
    Labels missing_;
    qsizetype rows_ = 0;
    // Texts and bytes, each behind its length; blocks never move once made.
    std::vector<std::unique_ptr<char[]>> blocks_;
    char *free_ = nullptr;
    qsizetype freeBytes_ = 0;
    std::vector<DatabaseValue> whole_;
    std::shared_ptr<const Source> source_;
};

} // namespace vorn
