#pragma once

#include "Models/DatabaseType.h"
#include "Protocols/DatabaseWrapper.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace vorn {

class DatabaseSelectorRow;
class DatabaseService;

// The sheet in which the user picks the database a connection works in: the server's
// databases with size and table count, narrowed by a search field, and, where the engine can,
// an entry that opens the create-database form. It reports a pick through onSelection and
// Cancel or Escape through onCancel; switching and closing are its host's work. A window-modal
// dialog of 450 x 560 points. Main thread only.
class DatabaseSelectorModal final : public QDialog {
    Q_OBJECT
public:
    // What the content area shows.
    enum class Content {
        loading, // a load runs and nothing was loaded
        empty,   // the server has no databases (or the service no driver)
        failed,  // the load failed and nothing was loaded
        rows,    // the rows, maybe "No results found", maybe the create entry
    };

    DatabaseSelectorModal(std::shared_ptr<DatabaseService> databaseService, std::optional<DatabaseType> databaseType,
                          std::function<void(DatabaseHandle)> onSelection, std::function<void()> onCancel,
                          QWidget *parent = nullptr);
    ~DatabaseSelectorModal() override;

    // Reloads the list through getDatabaseMetadata(); a failure keeps the list as it was.
    QCoro::Task<> loadDatabases();

    static bool supportsCreateDatabase(std::optional<DatabaseType> databaseType);
    // The icon colour of a database name, from a hash seeded per process.
    static QColor iconColor(const QString &name);

    Content content() const;
    bool isLoading() const { return isLoading_; }
    const QList<DatabaseHandle> &databases() const { return databases_; }
    QList<DatabaseHandle> filteredDatabases() const;
    bool showsNoResults() const;
    bool showsCreateEntry() const;
    const std::optional<QString> &loadError() const { return loadError_; }

    QString searchText() const { return searchText_; }
    QLineEdit *searchField() const { return searchField_; }
    QAbstractButton *clearSearchButton() const { return clearButton_; }
    QList<DatabaseSelectorRow *> rows() const;
    QAbstractButton *addDatabaseButton() const { return addDatabaseButton_; }
    QAbstractButton *cancelButton() const { return cancelButton_; }
    // The create-database popover while it is open.
    QWidget *createDatabasePopover() const { return popover_; }
    // The text the content area shows outside rows ("No databases available", the failure ...).
    QStringList contentTexts() const;

public Q_SLOTS:
    // Escape and Cancel: the host decides what happens.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildView();
    void setSearchText(const QString &text);
    void render();
    // The create-database form of the connection in the sheet's environment, in a popover.
    void openCreateDatabasePopover();

    std::shared_ptr<DatabaseService> databaseService_;
    std::optional<DatabaseType> databaseType_;
    std::function<void(DatabaseHandle)> onSelection_;
    std::function<void()> onCancel_;
    QList<DatabaseHandle> databases_;
    QString searchText_;
    bool isLoading_ = true;
    bool hasShown_ = false;
    std::optional<QString> loadError_;

    QLineEdit *searchField_ = nullptr;
    QAbstractButton *clearButton_ = nullptr;
    QScrollArea *scrollArea_ = nullptr;
    QWidget *section_ = nullptr;
    QVBoxLayout *sectionLayout_ = nullptr;
    QPointer<QAbstractButton> addDatabaseButton_;
    QAbstractButton *cancelButton_ = nullptr;
    QPointer<QWidget> popover_;
};

} // namespace vorn
