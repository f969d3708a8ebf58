#pragma once

#include <QString>

#include <map>
#include <optional>
#include <tuple>

namespace vorn {

// The continue cursors of table pages read so far. A cursor belongs to one deployment, component,
// table and filter key (the base64 "filters" text), and to the page it starts; page 1 starts at
// the null cursor and is always known.
class ConvexPageCursors {
public:
    struct Key {
        QString deployment;
        QString component;
        QString table;
        QString filterKey;
        friend bool operator<(const Key &a, const Key &b)
        {
            return std::tie(a.deployment, a.component, a.table, a.filterKey) < std::tie(b.deployment, b.component, b.table, b.filterKey);
        }
    };

    // The cursor that starts `page`: null for page 1, none when not known.
    std::optional<std::optional<QString>> cursor(const Key &key, qint64 page) const
    {
        if (page <= 1)
            return std::optional<QString>();
        const auto pages = cursors_.find(key);
        if (pages == cursors_.end())
            return std::nullopt;
        const auto found = pages->second.find(page);
        if (found == pages->second.end())
            return std::nullopt;
        return std::optional<QString>(found->second);
    }
    // The highest page at or below `page` whose cursor is known.
    qint64 nearestKnownPage(const Key &key, qint64 page) const
    {
        const auto pages = cursors_.find(key);
        if (page <= 1 || pages == cursors_.end())
            return 1;
        auto above = pages->second.upper_bound(page);
        if (above == pages->second.begin())
            return 1;
        return std::prev(above)->first;
    }
    void store(const Key &key, qint64 page, QString cursor) { cursors_[key].insert_or_assign(page, std::move(cursor)); }
    void clear() { cursors_.clear(); }

private:
    std::map<Key, std::map<qint64, QString>> cursors_;
};

} // namespace vorn
