/*
 * Pairs an old and a new name, compared member by member.
 */
#pragma once

#include <QString>

namespace vorn {

struct TableRename {
    QString oldName;
    QString newName;

    friend bool operator==(const TableRename &, const TableRename &) = default;
};

} // namespace vorn
