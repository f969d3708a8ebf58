#include "Drivers/MongoDB/MongoError.h"

namespace vorn {

const char *MongoError::what() const noexcept
{
    switch (kind_) {
    case Kind::databaseNotInitialized: return "MongoError.databaseNotInitialized";
    case Kind::collectionNotFound: return "MongoError.collectionNotFound";
    case Kind::invalidData: return "MongoError.invalidData";
    case Kind::invalidWrapper: return "MongoError.invalidWrapper";
    }
    return "MongoError";
}

} // namespace vorn
