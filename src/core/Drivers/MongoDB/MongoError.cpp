/*
 * Maps an error's kind to fixed text without allocating, which keeps both methods noexcept. The
 * returned pointers refer to string literals or to the static reason the error was built with.
 */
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

const char *MongoError::description() const noexcept
{
    // A reason given at construction wins over the kind's default sentence.
    if (reason_)
        return reason_;
    switch (kind_) {
    case Kind::databaseNotInitialized: return "No MongoDB database is connected.";
    case Kind::collectionNotFound: return "The collection does not exist.";
    case Kind::invalidData: return "The data is not a valid MongoDB document.";
    case Kind::invalidWrapper: return "The database is not a MongoDB database.";
    }
    return "The MongoDB operation failed.";
}

} // namespace vorn
