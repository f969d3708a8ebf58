/*
 * Attaches shared values to a widget as a child QObject and finds them again by walking up the
 * parent chain. set() stores or replaces the holder, of() copies the nearest one's values, and
 * windowOf() makes the same walk for a marked page or a top-level widget.
 */
#include "Shared/WindowEnvironment.h"

#include "Models/ConnectionInstance.h"

#include <QObject>
#include <QWidget>

namespace vorn {

namespace {

const char *const windowProperty = "vornWindow";

// Holds a widget's environment as its child, so the environment ends with the widget.
class EnvironmentHolder final : public QObject {
public:
    EnvironmentHolder(QWidget *owner, WindowEnvironment environment)
        : QObject(owner), environment(std::move(environment))
    {
    }
    WindowEnvironment environment;
};

EnvironmentHolder *holderOf(const QWidget *widget)
{
    // Direct children only: a holder deeper down belongs to another widget. The cast is
    // dynamic_cast because the holder has no Q_OBJECT for qobject_cast.
    for (QObject *child : widget->children()) {
        if (auto *holder = dynamic_cast<EnvironmentHolder *>(child))
            return holder;
    }
    return nullptr;
}

} // namespace

WindowEnvironment WindowEnvironment::forInstance(std::shared_ptr<ConnectionInstance> instance)
{
    WindowEnvironment environment;
    // Read before the move below, which leaves `instance` empty.
    if (instance)
        environment.currentDatabaseType = instance->databaseType();
    environment.instance = std::move(instance);
    return environment;
}

void WindowEnvironment::set(QWidget *root, WindowEnvironment environment)
{
    if (!root)
        return;
    // A second holder would go unread, as holderOf() returns the first it meets.
    if (EnvironmentHolder *holder = holderOf(root))
        holder->environment = std::move(environment);
    else
        new EnvironmentHolder(root, std::move(environment));
}

WindowEnvironment WindowEnvironment::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // The nearest environment is taken whole: a field empty there is not filled from a widget
        // further up.
        if (const EnvironmentHolder *holder = holderOf(w))
            return holder->environment;
    }
    return {};
}

void WindowEnvironment::markAsWindow(QWidget *page)
{
    if (page)
        page->setProperty(windowProperty, true);
}

QWidget *windowOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->property(windowProperty).toBool())
            return const_cast<QWidget *>(w);
        if (w->isWindow())
            return const_cast<QWidget *>(w);
    }
    return nullptr;
}

} // namespace vorn
