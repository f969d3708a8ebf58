/*
 * Mounts a TabContentView for one tab at a time and checks which widget it builds for a tab type
 * and a database engine. Both tests make a tab, hand it to the host, call setupView() and read
 * contentView(), which shown() turns into a short name to compare with a string. One walks a table
 * of pairings while the connection is held, the other covers a canvas whose connection has expired
 * and a second mount.
 */
#include "Views/Documents/TabContent/SQLEditor/AICommandPrompt.h"
#include "Views/Documents/TabContent/SQLEditor/SQLEditorView.h"

#include "Views/Documents/TabContent/DocumentView/DocumentList.h"
#include "Views/Documents/TabContent/FunctionEditor/FunctionEditorView.h"
#include "Views/Documents/TabContentView.h"

#include "ui/Views/Documents/DocumentAreaTestSupport.h"

#include "Shared/WindowEnvironment.h"

#include <QLabel>

using namespace vorn;
using namespace vorn::test;

namespace {

using Type = DatabaseTab::TabType;

QString shown(QWidget *content)
{
    // qobject_cast gives null for a null pointer, so an empty host falls through the three casts
    // to the last line. There "grid" is the catch-all for a widget not recognised before it, which
    // is why the named kinds are tested first.
    if (qobject_cast<SQLEditorView *>(content))
        return QStringLiteral("SQLEditorView");
    if (qobject_cast<FunctionEditorView *>(content))
        return QStringLiteral("FunctionEditorView");
    if (qobject_cast<DocumentList *>(content))
        return QStringLiteral("DocumentList");
    if (content && (content->objectName().startsWith(QStringLiteral("placeholder:")) || content->objectName() == QStringLiteral("canvasTab")))
        return content->objectName();
    return content ? QStringLiteral("grid") : QStringLiteral("nothing");
}

TEST(TabContentViewTest, EachTabTypeAndEngineGetsItsContentOnce)
{
    const struct {
        Type type;
        DatabaseType engine;
        const char *content;
    } cases[] = {
        {Type::canvas, DatabaseType::postgres, "canvasTab"},
        {Type::canvas, DatabaseType::mongodb, "canvasTab"},
        {Type::sqlEditor, DatabaseType::postgres, "SQLEditorView"},
        {Type::sqlEditor, DatabaseType::convex, "SQLEditorView"},
        {Type::functionEditor, DatabaseType::postgres, "FunctionEditorView"},
        {Type::sqlEditor, DatabaseType::supabase, "SQLEditorView"},
        {Type::browse, DatabaseType::sqlite, "grid"},
        {Type::browse, DatabaseType::supabase, "grid"},
        {Type::sqlEditor, DatabaseType::mongodb, "DocumentList"},
        {Type::functionEditor, DatabaseType::mongodb, "DocumentList"},
        {Type::indexes, DatabaseType::mongodb, "DocumentList"},
    };
    for (const auto &c : cases) {
        auto instance = offlineInstance(c.engine);
        auto tab = std::make_shared<DatabaseTab>(QStringLiteral("things"), c.type, DatabaseTab::QueryState::idle());
        instance->selectTab(tab);
        int injected = 0;
        // The callback gives the new view the environment of this round's instance. The count
        // checked below fails if setupView() injects twice or not at all.
        TabContentView host(tab, c.engine, [&](QWidget *view) {
            ++injected;
            WindowEnvironment::set(view, WindowEnvironment::forInstance(instance));
        }, instance);
        host.setupView();
        EXPECT_EQ(shown(host.contentView()), QString::fromUtf8(c.content)) << int(c.type) << " " << rawValue(c.engine).toStdString();
        EXPECT_EQ(injected, 1);
        EXPECT_EQ(host.contentView()->parentWidget(), &host);
        // Later changes of the tab leave the content as it is.
        QWidget *before = host.contentView();
        tab->setViewMode(DatabaseTab::ViewMode::schema);
        settle(5);
        EXPECT_EQ(host.contentView(), before);
    }
}

TEST(TabContentViewTest, ACanvasWhoseConnectionIsGoneShowsThePlaceholderAndASecondMountReplacesTheFirst)
{
    auto tab = std::make_shared<DatabaseTab>(QStringLiteral("diagram"), Type::canvas, DatabaseTab::QueryState::idle());
    // Only this weak reference leaves the block below; the shared owner ends with it.
    std::weak_ptr<ConnectionInstance> gone;
    {
        auto instance = offlineInstance();
        gone = instance;
    }
    TabContentView host(tab, DatabaseType::postgres, {}, gone);
    host.setupView();
    ASSERT_EQ(shown(host.contentView()), u"placeholder:No collection selected");
    EXPECT_EQ(host.contentView()->findChild<QLabel *>()->text(), TabContentView::placeholderText());

    // A QPointer turns null when its widget is deleted, so the check below accepts an old view
    // that is already destroyed as well as one merely detached from the host.
    QPointer<QWidget> first = host.contentView();
    auto *second = new QWidget;
    host.setContentView(second);
    EXPECT_EQ(host.contentView(), second);
    EXPECT_TRUE(!first || first->parentWidget() != &host);
    EXPECT_EQ(second->parentWidget(), &host);
}

} // namespace
