/*
 * Picks the widget for one tab from the tab's type and the engine, and mounts it through
 * setContentView(), the one place where content is swapped. Each setup path first locks the weakly
 * held instance and falls back to the placeholder when it is gone. Most content is mounted and
 * then left alone; a grid stays connected to its data controller and receives a fresh set of
 * values on each change signal. Focus for a new query editor is noted during setup and given
 * later, in showEvent().
 */
#include "Views/Documents/TabContentView.h"

#include "Views/Documents/DocumentLabel.h"

#include "Views/Canvas/CanvasViewController.h"

#include "Views/Documents/TabContent/DocumentView/DocumentList.h"
#include "Views/Documents/TabContent/FunctionEditor/FunctionEditorView.h"
// SQLEditorView.h reads its prompt through a QPointer and needs the whole type.
#include "Views/Documents/TabContent/SQLEditor/AICommandPrompt.h"
#include "Views/Documents/TabContent/SQLEditor/SQLEditorView.h"
#include "Views/Documents/TabContent/TableListView/TableListViewController.h"

#include "CodeEditor/CodeView.h"
#include "Shared/Palette.h"
#include "Shared/TextStyles.h"

#include "Models/ConnectionInstance.h"
#include "Models/DatabaseTab.h"
#include "Services/TableDataController.h"

#include <QLabel>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace vorn {

namespace {

// The widget is returned without a parent; the layout in setContentView() takes it over. Its
// object name carries the text, so one placeholder can be told from another.
QWidget *placeholder(const QString &text)
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("placeholder:") + text);
    auto *layout = new QVBoxLayout(view);
    QLabel *label = makeLabel(text, TextStyles::systemFont(18, QFont::Medium), NamedColor::secondaryLabel);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label, 0, Qt::AlignCenter);
    return view;
}

} // namespace

bool TabContentView::isTableLike(DatabaseTab::TabType type)
{
    using T = DatabaseTab::TabType;
    return type == T::browse || type == T::aggregate || type == T::schema || type == T::indexes;
}

TabContentView::TabContentView(std::shared_ptr<DatabaseTab> tab, DatabaseType databaseType, EnvironmentInjector environmentInjector,
                               std::weak_ptr<ConnectionInstance> instance, QWidget *parent)
    : QWidget(parent), tab_(std::move(tab)), databaseType_(databaseType), environmentInjector_(std::move(environmentInjector)),
      instance_(std::move(instance))
{
}

TabContentView::~TabContentView() = default;

void TabContentView::setupView()
{
    // Tested before the engine, so a canvas tab shows the diagram on MongoDB too instead of the
    // document list.
    if (tab_->type() == DatabaseTab::TabType::canvas) {
        setupCanvasView();
        return;
    }
    switch (databaseType_) {
    case DatabaseType::convex:
    case DatabaseType::postgres:
    case DatabaseType::sqlite:
    case DatabaseType::mysql:
    // Supabase is PostgreSQL behind its own sign-in: the same editors and grids serve it.
    case DatabaseType::supabase:
        setupTableView();
        return;
    case DatabaseType::mongodb:
        setupMongoDBView();
        return;
    }
}

// Hands back the pointer it was given, so a call can wrap the argument of setContentView() and the
// injector runs before mounting. With an empty injector the view passes through unchanged.
QWidget *TabContentView::applyEnvironments(QWidget *view) const
{
    if (environmentInjector_)
        environmentInjector_(view);
    return view;
}

void TabContentView::setupCanvasView()
{
    const auto instance = instance_.lock();
    if (!instance) {
        setupDefaultView();
        return;
    }
    // The controller belongs to its view from loadView() on and goes with the tab's content.
    auto *controller = new CanvasViewController(instance);
    // The order matters: loadView() comes before view() is read, and viewDidAppear() comes last,
    // once the view sits in the layout.
    controller->loadView();
    setContentView(applyEnvironments(controller->view()));
    controller->viewDidAppear();
}

void TabContentView::setupTableView()
{
    const auto instance = instance_.lock();
    if (!instance) {
        setupDefaultView();
        return;
    }
    switch (tab_->type()) {
    case DatabaseTab::TabType::sqlEditor: {
        auto *editor = new SQLEditorView(instance);
        setContentView(applyEnvironments(editor));
        // Only noted here, since the tab may not be on screen yet; showEvent() uses it up.
        focusOnFirstShow_ = editor->editor();
        return;
    }
    case DatabaseTab::TabType::functionEditor:
        setContentView(applyEnvironments(new FunctionEditorView(instance)));
        return;
    default:
        if (isTableLike(tab_->type()))
            setupGridView(instance);
        else
            setupDefaultView();
        return;
    }
}

void TabContentView::setupGridView(const std::shared_ptr<ConnectionInstance> &instance)
{
    // A table's grid over the tab's data controller, which the instance keeps for the tab.
    const std::shared_ptr<TableDataController> controller = instance->tableDataController(tab_);
    // Reads the controller anew on each call, so every update carries its current schema and rows.
    // The copies held by the connections below keep the tab and the controller alive while those
    // connections last, and with them the tracker that is passed as a plain pointer. Callbacks not
    // named here stay empty.
    const auto values = [tab = tab_, controller, type = instance->databaseType()] {
        return TableListViewController::Values{.selectedTab = tab.get(),
                                               .schema = controller->cachedSchema(),
                                               .queryResult = controller->currentQueryResult(),
                                               .tableName = tab->name(),
                                               .modificationTracker = &controller->modificationTracker(),
                                               .databaseType = type};
    };
    grid_ = std::make_unique<TableListViewController>(values());
    setContentView(applyEnvironments(grid_->makeView()));
    connect(controller.get(), &TableDataController::viewStateChanged, this, [this, values] { grid_->updateView(values()); });
    connect(controller.get(), &TableDataController::cachedSchemaChanged, this, [this, values] { grid_->updateView(values()); });
    // Comes after grid_ is set and both signals are connected, so that changes signalled by the
    // load reach the grid.
    controller->scheduleLoadDocumentsIfNeeded();
}

void TabContentView::setupMongoDBView()
{
    const auto instance = instance_.lock();
    if (!instance) {
        setupDefaultView();
        return;
    }
    setContentView(applyEnvironments(new DocumentList(tab_, instance)));
}

void TabContentView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored, and do not use up the pending focus.
    if (event->spontaneous() || !focusOnFirstShow_)
        return;
    // After the turn that showed the tab, when the window's own focus handling is done.
    const QPointer<QWidget> editor = std::exchange(focusOnFirstShow_, nullptr);
    // With the editor as context, the call is dropped if the editor is destroyed first. Visibility
    // is checked again because the user may have switched tabs before the timer fires.
    QTimer::singleShot(0, editor.data(), [editor] {
        if (editor && editor->isVisible())
            editor->setFocus(Qt::OtherFocusReason);
    });
}

void TabContentView::setupDefaultView(const QString &text)
{
    setContentView(placeholder(text));
}

// Replaces the content; `view` must not be the widget already mounted, because the old one is
// scheduled for deletion. Unparenting takes the old widget out of the layout at once, while
// deleteLater() leaves it alive until control returns to the event loop, so a swap may start from
// one of its own handlers. A content widget destroyed elsewhere reads as null here and is skipped.
void TabContentView::setContentView(QWidget *view)
{
    if (contentView_) {
        contentView_->hide();
        contentView_->setParent(nullptr);
        contentView_->deleteLater();
    }
    contentView_ = view;
    // The layout is made on the first call and reused for later content.
    if (!layout()) {
        auto *pinned = new QVBoxLayout(this);
        pinned->setContentsMargins(0, 0, 0, 0);
        pinned->setSpacing(0);
    }
    layout()->addWidget(view);
}

} // namespace vorn
