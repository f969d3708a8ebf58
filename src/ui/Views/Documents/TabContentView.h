#pragma once

#include "Models/DatabaseTab.h"
#include "Models/DatabaseType.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace vorn {

class ConnectionInstance;
class TableListViewController;

// The host of one tab's content in a connection window. Right after it is made it decides,
// once, what the tab shows (the ER diagram, the query editor, the function editor, the MongoDB
// document list, a table's grid, or a placeholder) and pins it to its edges; later changes of
// the tab's type or the engine change nothing. Holds the instance weakly. Main thread only.
class TabContentView final : public QWidget {
    Q_OBJECT
public:
    // Gives a content widget the window's environment before it is mounted.
    using EnvironmentInjector = std::function<void(QWidget *)>;
    TabContentView(std::shared_ptr<DatabaseTab> tab, DatabaseType databaseType, EnvironmentInjector environmentInjector,
                   std::weak_ptr<ConnectionInstance> instance, QWidget *parent = nullptr);
    ~TabContentView() override;

    void setupView();
    void setContentView(QWidget *view);
    QWidget *contentView() const { return contentView_; }
    const std::shared_ptr<DatabaseTab> &tab() const { return tab_; }

    static QString placeholderText() { return QStringLiteral("No collection selected"); }
    // The tabs that show one table: its rows, aggregation, structure or indexes.
    static bool isTableLike(DatabaseTab::TabType type);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setupCanvasView();
    void setupTableView();
    void setupMongoDBView();
    void setupDefaultView(const QString &text = placeholderText());
    void setupGridView(const std::shared_ptr<ConnectionInstance> &instance);
    QWidget *applyEnvironments(QWidget *view) const;

    std::shared_ptr<DatabaseTab> tab_;
    DatabaseType databaseType_;
    EnvironmentInjector environmentInjector_;
    std::weak_ptr<ConnectionInstance> instance_;
    QPointer<QWidget> contentView_;
    // A new query tab's editor takes the keys the first time the tab is shown.
    QPointer<QWidget> focusOnFirstShow_;
    std::unique_ptr<TableListViewController> grid_;
};

} // namespace vorn
