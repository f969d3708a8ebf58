/*
 * Logs the failure of detached work as a warning; runDetached calls it from its catch block, so
 * the exception stops here and reaches no caller.
 */
#include "Concurrency/TaskHandle.h"

#include <exception>

namespace vorn {

Q_LOGGING_CATEGORY(lcTasks, "doc.vorn.tasks")

void detail::logDetachedFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        qCWarning(lcTasks) << "❌ Detached task failed:" << exception.what();
    } catch (...) {
        qCWarning(lcTasks) << "❌ Detached task failed with an unknown error";
    }
}

} // namespace vorn
