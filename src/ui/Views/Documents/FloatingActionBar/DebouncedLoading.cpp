/*
 * Remembers the last loading value and reports changes: true at once, false through a timer that a
 * restart within 400 ms cancels.
 */
#include "Views/Documents/FloatingActionBar/DebouncedLoading.h"

namespace vorn {

void DebouncedLoading::setLoading(bool loading)
{
    if (!loading_) {
        loading_ = loading;
        return;
    }
    if (*loading_ == loading)
        return;
    loading_ = loading;
    task_.cancel();
    if (loading) {
        onChange_(true);
        return;
    }
    task_.start(trailingMilliseconds, [this] { onChange_(false); });
}

} // namespace vorn
