#pragma once

#include "Platform/StoreValue.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vorn {

// A conjunction of field conditions: equality (case-sensitive for texts), absence, and
// strictly-less-than. An optional value that is absent compares as "is absent".
class Predicate {
public:
    struct Term {
        enum class Kind { equal, isAbsent, lessThan };
        QString field;
        Kind kind = Kind::equal;
        StoreValue value;
    };

    Predicate() = default;

    template <typename T>
    static Predicate equal(QString field, const T &value)
    {
        StoreValue stored = toStoreValue(value);
        if (std::holds_alternative<std::monostate>(stored))
            return isAbsent(std::move(field));
        return Predicate({Term{std::move(field), Term::Kind::equal, std::move(stored)}});
    }
    static Predicate isAbsent(QString field) { return Predicate({Term{std::move(field), Term::Kind::isAbsent, {}}}); }
    template <typename T>
    static Predicate lessThan(QString field, const T &value)
    {
        return Predicate({Term{std::move(field), Term::Kind::lessThan, toStoreValue(value)}});
    }

    const std::vector<Term> &terms() const { return terms_; }

    friend Predicate operator&&(Predicate a, const Predicate &b)
    {
        a.terms_.insert(a.terms_.end(), b.terms_.begin(), b.terms_.end());
        return a;
    }

private:
    explicit Predicate(std::vector<Term> terms) : terms_(std::move(terms)) {}
    std::vector<Term> terms_;
};

struct SortDescriptor {
    QString field;
    bool ascending = true;

    static SortDescriptor reverse(QString field) { return {std::move(field), false}; }
    static SortDescriptor forward(QString field) { return {std::move(field), true}; }
};

// What to fetch: matching objects in sort order, skipping `offset`, at most `limit`.
struct FetchDescriptor {
    Predicate predicate;
    std::vector<SortDescriptor> sortBy;
    std::optional<qint64> limit;
    std::optional<qint64> offset;
};

} // namespace vorn
