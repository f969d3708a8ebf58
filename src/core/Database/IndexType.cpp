/*
 * Turns an index type into its lower-case case name through a switch, and text back into a type by
 * handing fromRawValue the array of cases.
 */
#include "Database/IndexType.h"

#include "Utilities/RawValue.h"

namespace vorn {

QString rawValue(IndexType type)
{
    switch (type) {
    case IndexType::btree: return QStringLiteral("btree");
    case IndexType::hash: return QStringLiteral("hash");
    case IndexType::gin: return QStringLiteral("gin");
    case IndexType::gist: return QStringLiteral("gist");
    case IndexType::spgist: return QStringLiteral("spgist");
    case IndexType::brin: return QStringLiteral("brin");
    case IndexType::fulltext: return QStringLiteral("fulltext");
    case IndexType::spatial: return QStringLiteral("spatial");
    case IndexType::other: return QStringLiteral("other");
    }
    // Undefined behaviour if reached: a new index type needs a case above.
    Q_UNREACHABLE();
}

std::optional<IndexType> indexTypeFromRawValue(QStringView text)
{
    return fromRawValue(allIndexTypes, text);
}

} // namespace vorn
