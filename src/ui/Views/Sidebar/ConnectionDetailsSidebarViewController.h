#pragma once

#include "Concurrency/CancellationToken.h"
#include "Protocols/DatabaseWrapper.h"
#include "Views/Sidebar/SidebarViewModel.h"
#include "Views/Sidebar/SearchInput.h"

#include <QDialog>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>


class QVBoxLayout;

namespace vorn {

class AppViewModel;
class ConnectionInstance;
class ConnectionNameHeaderView;
class DatabaseHeader;
class ModelContainer;
class SearchInput;
class SidebarCollectionLoadCoordinator;
class SidebarViewModeToggle;
class SoftSeparator;
class TabManager;

// The left column of a connection window: the name header, the controls row (database and
// schema header beside the tables / history toggle), the search field while searching the
// tables, a separator that shows while the list is scrolled, and the list the mode asks for.
// It connects the instance the first time it shows, and presents the database selector while
// the connection is up without a database, unless the user closed it. Main thread only.
class ConnectionDetailsSidebarViewController final : public QWidget {
    Q_OBJECT
public:
    // The lists of the content area, by mode: the query history, and until the outline exists
    // a labelled placeholder for the tables. `onScrolledFromTopChanged` drives the separator.
    struct ContentFactory {
        std::function<QWidget *(ConnectionDetailsSidebarViewController &, SidebarViewMode,
                                std::function<void(bool)> onScrolledFromTopChanged)>
            make;
        static ContentFactory &shared();
    };

    ConnectionDetailsSidebarViewController(std::shared_ptr<ConnectionInstance> instance, SidebarViewModel *viewModel,
                                           std::shared_ptr<TabManager> tabManager, AppViewModel *appViewModel,
                                           ModelContainer *modelContainer, QWidget *parent = nullptr);
    ~ConnectionDetailsSidebarViewController() override;

    const std::shared_ptr<ConnectionInstance> &instance() const { return instance_; }
    SidebarViewModel *viewModel() const { return viewModel_; }
    SidebarCollectionLoadCoordinator *collectionLoader() const { return collectionLoader_; }
    ConnectionNameHeaderView *nameHeaderView() const { return nameHeaderView_; }
    DatabaseHeader *databaseHeader() const { return databaseHeader_; }
    SidebarViewModeToggle *viewModeToggle() const { return viewModeToggle_; }
    SearchInput *searchInput() const { return searchInput_; }
    QWidget *searchInputHost() const { return searchInputHost_; }
    QWidget *currentContent() const { return currentContent_; }
    SoftSeparator *softSeparator() const { return softSeparator_; }
    double separatorOpacity() const;
    QDialog *databaseSelector() const { return databaseSelector_; }

    bool userDismissedDatabaseSelector() const { return userDismissedDatabaseSelector_; }
    bool isPresentingDatabaseSelector() const { return isPresentingDatabaseSelector_; }
    bool connectTaskStarted() const { return connectTaskStarted_; }
    bool isSidebarHovered() const { return isSidebarHovered_; }

    void handleReadinessChange();
    void presentDatabaseSelector();
    QCoro::Task<> selectDatabase(DatabaseHandle database, CancellationToken token);
    void setSeparatorVisible(bool visible);
    void setSidebarHovered(bool hovered);

protected:
    void showEvent(QShowEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void refreshContent();
    void refreshSearchInput();
    void startObserving();
    void observeReadinessInputs();
    void dismissDatabaseSelector();
    void startConnectIfNeeded();

    std::shared_ptr<ConnectionInstance> instance_;
    QPointer<SidebarViewModel> viewModel_;
    std::shared_ptr<TabManager> tabManager_;
    AppViewModel *appViewModel_;
    ModelContainer *modelContainer_;
    SidebarCollectionLoadCoordinator *collectionLoader_;
    ConnectionNameHeaderView *nameHeaderView_ = nullptr;
    DatabaseHeader *databaseHeader_ = nullptr;
    SidebarViewModeToggle *viewModeToggle_ = nullptr;
    QWidget *searchInputHost_ = nullptr;
    QPointer<SearchInput> searchInput_;
    SoftSeparator *softSeparator_ = nullptr;
    QWidget *contentContainer_ = nullptr;
    QPointer<QWidget> currentContent_;
    QPointer<QDialog> databaseSelector_;
    QList<QMetaObject::Connection> serviceConnections_;
    bool userDismissedDatabaseSelector_ = false;
    bool isPresentingDatabaseSelector_ = false;
    bool connectTaskStarted_ = false;
    bool isSidebarHovered_ = false;
    bool readinessPending_ = false;
};

} // namespace vorn
