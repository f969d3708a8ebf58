#pragma once

#include "Database/QueryResultStore.h"
#include "Database/QueryRowMap.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace vorn {

namespace detail {
// How a store's cell reads as a row's cell type.
template <typename T>
struct StoreCell;
template <>
struct StoreCell<QueryRowInfo> {
    // Whether a row has an entry for a cell in `state`.
    static bool listed(QueryResultStore::State state) { return state != QueryResultStore::State::absent; }
    static QueryRowInfo read(const QueryResultStore &store, qsizetype row, qsizetype column)
    {
        return store.cell(row, column);
    }
};
template <>
struct StoreCell<std::optional<DatabaseValue>> {
    // A raw row leaves out a column the result does not have.
    static bool listed(QueryResultStore::State state)
    {
        return state == QueryResultStore::State::present || state == QueryResultStore::State::missing;
    }
    static std::optional<DatabaseValue> read(const QueryResultStore &store, qsizetype row, qsizetype column)
    {
        if (store.state(row, column) != QueryResultStore::State::present)
            return std::nullopt;
        return store.value(row, column);
    }
};
} // namespace detail

// Rows made when first read rather than all at once: a driver hands over what it read and how
// to make a row of it, and a row's cells are made once, by whichever thread first reads them,
// then shared read-only by every copy of the result.
template <typename T>
class LazyResultRows {
public:
    using Make = std::function<QueryRowMap<T>(qsizetype row)>;

    LazyResultRows(qsizetype count, Make make) : count_(count), make_(std::move(make)), rows_(new Slot[std::size_t(count)]) {}
    LazyResultRows(const LazyResultRows &) = delete;
    LazyResultRows &operator=(const LazyResultRows &) = delete;

    qsizetype rowCount() const { return count_; }
    // Valid as long as these rows.
    const QueryRowMap<T> &row(qsizetype row) const
    {
        Slot &slot = rows_[std::size_t(row)];
        // Every cell read comes here: once made, a row costs one load. Rows are made under one
        // lock, not a call_once: glibc's once wakes its waiters with a system call every time.
        if (!slot.ready.load(std::memory_order_acquire)) {
            const std::lock_guard making(making_);
            if (!slot.ready.load(std::memory_order_relaxed)) {
                slot.cells = make_(row);
                slot.ready.store(true, std::memory_order_release);
            }
        }
        return slot.cells;
    }

private:
    struct Slot {
        std::atomic<bool> ready = false;
        QueryRowMap<T> cells;
    };
    qsizetype count_;
    Make make_;
    std::unique_ptr<Slot[]> rows_;
    mutable std::mutex making_;
};

// A result row: a map from key to cell. A row of a driver's result reads its cells from the
// result's store when asked (nothing per row is kept), or from the result's lazy rows (made when
// first read); a row made by hand, or changed, keeps its own cells (a QueryRowMap). Cells are
// handed out by value. Where the keys repeat a name, each of its cells is read by occurrence and
// the row as a map holds the first. The interface follows QHash's where the two meet.
template <typename T>
class ResultRow {
public:
    using Lazy = LazyResultRows<T>;

    ResultRow() = default;
    explicit ResultRow(std::shared_ptr<const QueryRowKeys> keys) : own_(std::move(keys)) {}
    ResultRow(std::initializer_list<std::pair<QString, T>> entries) : own_(entries) {}
    ResultRow(QueryRowMap<T> cells) : own_(std::move(cells)) {}
    // Row `row` of `store`.
    ResultRow(std::shared_ptr<const QueryResultStore> store, qsizetype row) : store_(std::move(store)), row_(row) {}
    // Row `row` of `lazy`.
    ResultRow(std::shared_ptr<const Lazy> lazy, qsizetype row) : lazy_(std::move(lazy)), row_(row) {}

    // The row's cells as a map of its own.
    QueryRowMap<T> takeCells() && { return std::move(own()); }

    // ---- Changing (a store or lazy row first takes its own copy of its cells) ----

    void reserve(qsizetype count) { own().reserve(count); }
    void insert(const QString &key, T value) { own().insert(key, std::move(value)); }
    void setAt(qsizetype position, T value) { own().setAt(position, std::move(value)); }
    bool remove(QStringView key) { return own().remove(key); }
    T &operator[](const QString &key) { return own()[key]; }

    // ---- Reading ----

    qsizetype size() const
    {
        if (!store_)
            return cells().size();
        qsizetype present = 0;
        for (qsizetype c = 0; c < store_->columnCount(); ++c)
            present += entry(c);
        return present;
    }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    bool contains(QStringView key) const { return store_ ? storeColumn(key) >= 0 : cells().contains(key); }
    // The cell, or none.
    std::optional<T> cell(QStringView key) const
    {
        if (!store_) {
            const T *found = cells().cell(key);
            return found ? std::optional<T>(*found) : std::nullopt;
        }
        const qsizetype column = storeColumn(key);
        if (column < 0)
            return std::nullopt;
        return detail::StoreCell<T>::read(*store_, row_, column);
    }
    // The cell of the `occurrence`-th (from 0) key named `key`, or none.
    std::optional<T> cell(QStringView key, qsizetype occurrence) const
    {
        if (occurrence == 0)
            return cell(key);
        if (!store_) {
            const T *found = cells().cell(key, occurrence);
            return found ? std::optional<T>(*found) : std::nullopt;
        }
        const qsizetype column = store_->keys()->indexOf(key, occurrence);
        if (column < 0 || !listed(column))
            return std::nullopt;
        return detail::StoreCell<T>::read(*store_, row_, column);
    }
    // The cell, or `fallback`.
    T value(QStringView key, const T &fallback = T()) const
    {
        auto found = cell(key);
        return found ? std::move(*found) : fallback;
    }

    class const_iterator : public RowCellIteratorTypes<T> {
    public:
        const_iterator() = default;
        const QString &key() const { return row_->store_ ? row_->store_->keys()->at(position_) : own_.key(); }
        // Valid until the iterator moves on.
        const T &value() const
        {
            if (!row_->store_)
                return own_.value();
            if (!current_)
                current_.emplace(detail::StoreCell<T>::read(*row_->store_, row_->row_, position_));
            return *current_;
        }
        const T &operator*() const { return value(); }
        const T *operator->() const { return &value(); }
        const_iterator &operator++()
        {
            if (row_->store_) {
                ++position_;
                current_.reset();
                skipAbsent();
            } else {
                ++own_;
            }
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator &other) const
        {
            return row_ && row_->store_ ? position_ == other.position_ : own_ == other.own_;
        }

    private:
        friend class ResultRow;
        const_iterator(const ResultRow *row, qsizetype position, typename QueryRowMap<T>::const_iterator own)
            : row_(row), own_(own), position_(position)
        {
            if (row_->store_)
                skipAbsent();
        }
        void skipAbsent()
        {
            while (position_ < row_->store_->columnCount() && !row_->entry(position_))
                ++position_;
        }
        const ResultRow *row_ = nullptr;
        typename QueryRowMap<T>::const_iterator own_;
        qsizetype position_ = 0;
        mutable std::optional<T> current_;
    };

    using key_iterator = RowKeyIterator<const_iterator>;

    const_iterator begin() const { return const_iterator(this, 0, cells().begin()); }
    const_iterator end() const
    {
        return const_iterator(this, store_ ? store_->columnCount() : 0, cells().end());
    }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }
    key_iterator keyBegin() const { return key_iterator(begin()); }
    key_iterator keyEnd() const { return key_iterator(end()); }
    const_iterator find(QStringView key) const { return constFind(key); }
    const_iterator constFind(QStringView key) const
    {
        if (!store_)
            return const_iterator(this, 0, cells().constFind(key));
        const qsizetype column = storeColumn(key);
        return column < 0 ? end() : const_iterator(this, column, cells().end());
    }
    QList<QString> keys() const { return QList<QString>(keyBegin(), keyEnd()); }

    // Same entries, whatever the key order, sharing or storage.
    friend bool operator==(const ResultRow &a, const ResultRow &b) { return sameEntries(a, b); }

private:
    // The cells of a row that reads no store.
    const QueryRowMap<T> &cells() const { return lazy_ ? lazy_->row(row_) : own_; }
    bool listed(qsizetype column) const { return detail::StoreCell<T>::listed(store_->state(row_, column)); }
    // A listed cell the row shows as a map: not a repeat of an earlier key.
    bool entry(qsizetype column) const { return listed(column) && !store_->keys()->isRepeat(column); }
    // The store column of a listed cell, or -1.
    qsizetype storeColumn(QStringView key) const
    {
        const qsizetype column = store_->keys()->indexOf(key);
        if (column < 0 || !listed(column))
            return -1;
        return column;
    }
    QueryRowMap<T> &own()
    {
        if (store_) {
            QueryRowMap<T> cells(store_->keys());
            for (qsizetype c = 0; c < store_->columnCount(); ++c) {
                if (listed(c))
                    cells.setAt(c, detail::StoreCell<T>::read(*store_, row_, c));
            }
            own_ = std::move(cells);
            store_.reset();
        } else if (lazy_) {
            own_ = lazy_->row(row_);
            lazy_.reset();
        }
        return own_;
    }

    std::shared_ptr<const QueryResultStore> store_;
    std::shared_ptr<const Lazy> lazy_;
    qsizetype row_ = 0;
    QueryRowMap<T> own_;
};

// The rows of a result. A driver's result reads every row from its store or its lazy rows and
// keeps nothing per row; appending, removing or reaching a row through a non-const accessor first turns the
// list into rows of its own (each still reading from the store until it is changed). The const
// accessors hand rows out by value.
template <typename Row>
class ResultRows {
public:
    ResultRows() = default;
    explicit ResultRows(std::shared_ptr<const QueryResultStore> store) : store_(std::move(store)) {}
    explicit ResultRows(std::shared_ptr<const typename Row::Lazy> lazy) : lazy_(std::move(lazy)) {}
    ResultRows(QList<Row> rows) : rows_(std::move(rows)) {}
    ResultRows(std::initializer_list<Row> rows) : rows_(rows) {}

    qsizetype size() const { return store_ ? store_->rowCount() : lazy_ ? lazy_->rowCount() : rows_.size(); }
    qsizetype count() const { return size(); }
    qsizetype length() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    bool empty() const { return isEmpty(); }

    Row at(qsizetype index) const
    {
        return store_ ? Row(store_, index) : lazy_ ? Row(lazy_, index) : rows_.at(index);
    }
    Row operator[](qsizetype index) const { return at(index); }
    Row first() const { return at(0); }
    Row last() const { return at(size() - 1); }
    Row front() const { return first(); }
    Row back() const { return last(); }
    // For changing a row in place: the list takes rows of its own first.
    Row &operator[](qsizetype index) { return own()[index]; }
    Row &first() { return own().first(); }
    Row &last() { return own().last(); }
    Row &front() { return first(); }
    Row &back() { return last(); }

    void reserve(qsizetype count) { own().reserve(count); }
    void append(Row row) { own().append(std::move(row)); }
    void push_back(Row row) { append(std::move(row)); }
    void removeAt(qsizetype index) { own().removeAt(index); }
    void clear()
    {
        store_.reset();
        lazy_.reset();
        rows_.clear();
    }

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Row;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = Row;

        const_iterator() = default;
        const_iterator(const ResultRows *rows, qsizetype index) : rows_(rows), index_(index) {}
        Row operator*() const { return rows_->at(index_); }
        const_iterator &operator++()
        {
            ++index_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        const_iterator &operator+=(difference_type n)
        {
            index_ += n;
            return *this;
        }
        const_iterator operator+(difference_type n) const { return const_iterator(rows_, index_ + n); }
        difference_type operator-(const const_iterator &other) const { return index_ - other.index_; }
        bool operator==(const const_iterator &other) const { return index_ == other.index_; }

    private:
        const ResultRows *rows_ = nullptr;
        qsizetype index_ = 0;
    };

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }

private:
    QList<Row> &own()
    {
        if (store_ || lazy_) {
            // Each row still reads from the store or the lazy rows until it is changed.
            QList<Row> rows;
            rows.reserve(size());
            for (qsizetype i = 0; i < size(); ++i)
                rows.append(at(i));
            rows_ = std::move(rows);
            store_.reset();
            lazy_.reset();
        }
        return rows_;
    }

    std::shared_ptr<const QueryResultStore> store_;
    std::shared_ptr<const typename Row::Lazy> lazy_;
    QList<Row> rows_;
};

} // namespace vorn
