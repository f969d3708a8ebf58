#pragma once

#include "Database/QueryRowKeys.h"

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vorn {

// A result row: a map from key to cell that keeps its cells in a vector beside keys it may share
// with the other rows of its result. A driver makes the keys once per result and each row with
// them; a row that gets a key its keys lack takes a copy of them first (copy on write), so
// document rows with keys of their own still work. Iteration gives the present entries in key
// order. Where the keys repeat a name (two columns of one name) each position keeps its own cell,
// read by occurrence; as a map the row holds the first. The interface follows QHash's where the
// two meet.
template <typename T>
class QueryRowMap {
public:
    QueryRowMap() = default;
    explicit QueryRowMap(std::shared_ptr<const QueryRowKeys> keys) : keys_(std::move(keys))
    {
        cells_.resize(static_cast<std::size_t>(keys_->size()));
    }
    QueryRowMap(std::initializer_list<std::pair<QString, T>> entries)
    {
        for (const auto &[key, value] : entries)
            insert(key, value);
    }

    void reserve(qsizetype count) { cells_.reserve(static_cast<std::size_t>(count)); }

    // Adds or replaces.
    void insert(const QString &key, T value)
    {
        qsizetype position = keys_ ? keys_->indexOf(key) : -1;
        if (position < 0)
            position = ownKeys().add(key);
        setAt(position, std::move(value));
    }
    // Sets the cell of the shared key at `position`: the drivers' path, no lookup.
    void setAt(qsizetype position, T value)
    {
        const auto index = static_cast<std::size_t>(position);
        if (index >= cells_.size())
            cells_.resize(index + 1);
        if (!cells_[index] && !isRepeat(position))
            ++count_;
        cells_[index].emplace(std::move(value));
    }
    bool remove(QStringView key)
    {
        const qsizetype position = keys_ ? keys_->indexOf(key) : -1;
        if (position < 0 || static_cast<std::size_t>(position) >= cells_.size() || !cells_[position])
            return false;
        cells_[position].reset();
        --count_;
        return true;
    }

    qsizetype size() const { return count_; }
    qsizetype count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    bool contains(QStringView key) const { return cell(key) != nullptr; }
    // A copy of the cell, or `fallback`.
    T value(QStringView key, const T &fallback = T()) const
    {
        const T *found = cell(key);
        return found ? *found : fallback;
    }
    // The cell, or null.
    const T *cell(QStringView key) const
    {
        if (!keys_)
            return nullptr;
        const qsizetype position = keys_->indexOf(key);
        if (position < 0 || static_cast<std::size_t>(position) >= cells_.size() || !cells_[position])
            return nullptr;
        return &*cells_[position];
    }
    // The cell of the `occurrence`-th (from 0) key named `key`, or null.
    const T *cell(QStringView key, qsizetype occurrence) const
    {
        const qsizetype position = keys_ ? keys_->indexOf(key, occurrence) : -1;
        if (position < 0 || static_cast<std::size_t>(position) >= cells_.size() || !cells_[position])
            return nullptr;
        return &*cells_[position];
    }
    // The cell, made (default) when missing.
    T &operator[](const QString &key)
    {
        qsizetype position = keys_ ? keys_->indexOf(key) : -1;
        if (position < 0)
            position = ownKeys().add(key);
        const auto index = static_cast<std::size_t>(position);
        if (index >= cells_.size())
            cells_.resize(index + 1);
        if (!cells_[index]) {
            cells_[index].emplace();
            ++count_;
        }
        return *cells_[index];
    }

    class const_iterator : public RowCellIteratorTypes<T> {
    public:
        const_iterator() = default;
        const QString &key() const { return row_->keys_->at(static_cast<qsizetype>(index_)); }
        const T &value() const { return *row_->cells_[index_]; }
        const T &operator*() const { return value(); }
        const T *operator->() const { return &value(); }
        const_iterator &operator++()
        {
            ++index_;
            skipAbsent();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator &other) const { return index_ == other.index_; }

    private:
        friend class QueryRowMap;
        const_iterator(const QueryRowMap *row, std::size_t index) : row_(row), index_(index) { skipAbsent(); }
        void skipAbsent()
        {
            while (index_ < row_->cells_.size() && (!row_->cells_[index_] || row_->isRepeat(qsizetype(index_))))
                ++index_;
        }
        const QueryRowMap *row_ = nullptr;
        std::size_t index_ = 0;
    };

    using key_iterator = RowKeyIterator<const_iterator>;

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, cells_.size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }
    key_iterator keyBegin() const { return key_iterator(begin()); }
    key_iterator keyEnd() const { return key_iterator(end()); }
    const_iterator find(QStringView key) const { return constFind(key); }
    const_iterator constFind(QStringView key) const
    {
        if (!cell(key))
            return end();
        return const_iterator(this, static_cast<std::size_t>(keys_->indexOf(key)));
    }
    QList<QString> keys() const { return QList<QString>(keyBegin(), keyEnd()); }
    // Every present cell in key order, the cells of a repeated key included: f(key, cell).
    template <typename F>
    void forEachCell(F &&f) const
    {
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            if (cells_[i])
                f(keys_->at(qsizetype(i)), *cells_[i]);
        }
    }

    // Same entries, whatever the key order or sharing.
    friend bool operator==(const QueryRowMap &a, const QueryRowMap &b) { return sameEntries(a, b); }

private:
    bool isRepeat(qsizetype position) const { return keys_ && keys_->isRepeat(position); }
    // Keys this row may change: its own, copied from the shared ones on first change.
    QueryRowKeys &ownKeys()
    {
        if (!ownedKeys_ || keys_.get() != ownedKeys_.get()) {
            ownedKeys_ = keys_ ? std::make_shared<QueryRowKeys>(*keys_) : std::make_shared<QueryRowKeys>();
            keys_ = ownedKeys_;
        } else if (ownedKeys_.use_count() > 2) {
            // Copies of this row share the keys; keep theirs as they are.
            ownedKeys_ = std::make_shared<QueryRowKeys>(*ownedKeys_);
            keys_ = ownedKeys_;
        }
        return *ownedKeys_;
    }

    std::shared_ptr<const QueryRowKeys> keys_;
    std::shared_ptr<QueryRowKeys> ownedKeys_; // keys_ when this row made them itself
    std::vector<std::optional<T>> cells_;
    qsizetype count_ = 0;
};

} // namespace vorn
