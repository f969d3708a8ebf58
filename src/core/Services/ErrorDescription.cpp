/*
 * Rethrows the stored exception so that ordinary handlers can tell its type. They are tried in
 * order, which is why std::exception comes after the specific types. A null pointer, which must
 * not be rethrown, gives a null string.
 */
#include "Services/ErrorDescription.h"

#include "Database/DatabaseError.h"
#include "Drivers/MongoDB/MongoError.h"

namespace vorn {

QString localizedDescription(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseError &databaseError) {
        return databaseError.errorDescription();
    } catch (const MongoError &mongoError) {
        // Never the case's internal name.
        return QString::fromUtf8(mongoError.description());
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("The operation couldn’t be completed.");
    }
}

} // namespace vorn
