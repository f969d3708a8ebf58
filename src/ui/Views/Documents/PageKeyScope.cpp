#include "Views/Documents/PageKeyScope.h"

#include "Shared/WindowEnvironment.h"

#include <QWidget>

namespace vorn {

bool isKeyEventForPage(const QWidget *view, QObject *target)
{
    if (!view || !target || !target->isWidgetType() || !view->isVisible())
        return false;
    QWidget *page = windowOf(view);
    if (!page || !page->window()->isActiveWindow())
        return false;
    const auto *widget = static_cast<const QWidget *>(target);
    // A top-level window without a focused child receives the keys of its visible page.
    return widget == page || page->isAncestorOf(widget) || widget == page->window();
}

} // namespace vorn
