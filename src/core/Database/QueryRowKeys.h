#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <iterator>
#include <utility>

namespace vorn {

// The keys of result rows, in the order they were first added. Rows of one result share one
// set, so a row stores only its cells: a million-row page does not carry a million hash tables.
class QueryRowKeys {
public:
    QueryRowKeys() = default;
    explicit QueryRowKeys(const QList<QString> &names)
    {
        for (const QString &name : names)
            add(name);
    }

    qsizetype size() const { return names_.size(); }
    const QString &at(qsizetype position) const { return names_.at(position); }
    const QList<QString> &names() const { return names_; }

    // The position of `key`, or -1; a repeated key answers with its first position.
    qsizetype indexOf(QStringView key) const
    {
        if (positions_.isEmpty()) {
            for (qsizetype i = 0; i < names_.size(); ++i) {
                if (names_.at(i) == key)
                    return i;
            }
            return -1;
        }
        return positions_.value(key.toString(), -1);
    }

    // The position of the `occurrence`-th (from 0) appearance of `key`, or -1.
    qsizetype indexOf(QStringView key, qsizetype occurrence) const
    {
        if (occurrence == 0 || !hasRepeats_)
            return occurrence == 0 ? indexOf(key) : -1;
        for (qsizetype i = 0; i < names_.size(); ++i) {
            if (names_.at(i) == key && occurrence-- == 0)
                return i;
        }
        return -1;
    }

    // Whether the key at `position` repeats an earlier one.
    bool isRepeat(qsizetype position) const
    {
        return hasRepeats_ && position < names_.size() && indexOf(names_.at(position)) != position;
    }

    // The position of `key`, added at the end when new.
    qsizetype add(const QString &key)
    {
        if (const qsizetype existing = indexOf(key); existing >= 0)
            return existing;
        return append(key);
    }

    // Adds `key` at the end even when it is there already: a result may have two columns of one
    // name, each with its own cells. Lookups by key find the first.
    qsizetype append(const QString &key)
    {
        hasRepeats_ = hasRepeats_ || indexOf(key) >= 0;
        names_.append(key);
        if (!positions_.isEmpty()) {
            positions_.insert(key, positions_.value(key, names_.size() - 1));
        } else if (names_.size() > linearSearchLimit) {
            for (qsizetype i = 0; i < names_.size(); ++i) {
                if (!positions_.contains(names_.at(i)))
                    positions_.insert(names_.at(i), i);
            }
        }
        return names_.size() - 1;
    }

private:
    // Few keys are found faster by comparing them than by hashing.
    static constexpr qsizetype linearSearchLimit = 12;
    QList<QString> names_;
    QHash<QString, qsizetype> positions_;
    bool hasRepeats_ = false;
};

// What a row's iterator over its cells declares.
template <typename T>
struct RowCellIteratorTypes {
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T *;
    using reference = const T &;
};

// The keys of a row's entries, walked through the row's own iterator (anything with key()).
template <typename Iterator>
class RowKeyIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = QString;
    using difference_type = std::ptrdiff_t;
    using pointer = const QString *;
    using reference = const QString &;

    RowKeyIterator() = default;
    explicit RowKeyIterator(Iterator it) : it_(std::move(it)) {}
    const QString &operator*() const { return it_.key(); }
    const QString *operator->() const { return &it_.key(); }
    RowKeyIterator &operator++()
    {
        ++it_;
        return *this;
    }
    RowKeyIterator operator++(int)
    {
        RowKeyIterator before = *this;
        ++it_;
        return before;
    }
    bool operator==(const RowKeyIterator &other) const { return it_ == other.it_; }

private:
    Iterator it_;
};

// Whether two rows hold the same entries, whatever their key order or storage: `cell` gives
// something that tests false for a missing key and dereferences to the cell.
template <typename Row>
bool sameEntries(const Row &a, const Row &b)
{
    if (a.size() != b.size())
        return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
        const auto other = b.cell(it.key());
        if (!other || !(*other == it.value()))
            return false;
    }
    return true;
}

} // namespace vorn
