#pragma once

#include "Views/Documents/RightSidebar/RowDetailViews.h"

#include "Database/DatabaseValue.h"
#include "Database/QueryRowInfo.h"
#include "Models/DatabaseTab.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vorn {

class AppViewModel;
class ConnectionInstance;
class TableDataController;

// The row-detail sidebar of a connection window: every field of the row selected in the
// selected table tab, in the grid's column order, with actions to edit and save the changed
// fields, delete the row after an inline confirmation, and copy it as one JSON object. It follows
// the tab's selection and never talks to the grid; writes go straight through the connection's
// DatabaseService to the one row the table-data commits would address (its key), and then post
// `tableRefresh` for the tab.
//
// The host's protocol: create it with the window's instance and view model when the sidebar is
// to show, pin it to the right edge at AppViewModel::rightSidebarWidth, re-apply that width
// whenever onWidthChange fires, call loadInitialContent() once it is on screen, and delete it
// on hiding. Main thread only.
class RowDetailSidebarViewController final : public QWidget {
    Q_OBJECT
public:
    static constexpr double minimumWidth = 200;
    static constexpr double maximumWidth = 500;

    RowDetailSidebarViewController(std::shared_ptr<ConnectionInstance> instance, AppViewModel *appViewModel,
                                   std::function<void(double)> onWidthChange, QWidget *parent = nullptr);
    ~RowDetailSidebarViewController() override;

    void loadInitialContent();
    void reloadContent(bool preserveScrollOffset);

    QStringList orderedKeys(const DatabaseTab::RowData &row) const;
    static QString displayValue(const QueryRowInfo &info);
    // The text an edit starts from: locale-free, reading back as the same value (shortest
    // round-trip doubles, ISO 8601 dates with fraction and offset); otherwise the shown text.
    static QString editValue(const QueryRowInfo &info);

    // An edited text as the value to store, or the message that refuses it.
    using Converted = std::variant<QVariant, QString>;
    static Converted convertToOriginalType(const QString &text, const QString &dataType, const QString &columnName);

    // Actions.
    void startEditing();
    void cancelEditing();
    void saveChanges();
    void confirmDelete();
    void cancelDelete();
    void executeDelete();
    void copyRowAsJSON();
    void toggleActions();
    void handleResizeDrag(double delta);

    // State, for the host and tests.
    bool isEditing() const { return isEditing_; }
    bool isSaving() const { return isSaving_; }
    bool isDeleting() const { return isDeleting_; }
    bool isConfirmingDelete() const { return isConfirmingDelete_; }
    bool isCopied() const { return isCopied_; }
    bool isActionsExpanded() const { return isActionsExpanded_; }
    const std::optional<QString> &saveError() const { return saveError_; }
    const std::optional<QString> &deleteError() const { return deleteError_; }
    const QHash<QString, QString> &editedValues() const { return editedValues_; }
    void setEditedValue(const QString &column, const QString &text) { editedValues_.insert(column, text); }
    bool isColumnReadOnly(const QString &column) const;

    QList<RowDetailFieldRowView *> fieldRows() const;
    QList<SidebarActionButton *> actionButtons() const;
    SidebarActionButton *actionButton(const QString &title) const;
    QWidget *emptyState() const { return emptyStateStackView_; }
    QWidget *header() const { return headerContainer_; }
    QScrollArea *scrollView() const { return scrollView_; }
    SidebarResizeHandleView *dividerView() const { return dividerView_; }
    QLabel *messageLabel() const { return messageLabel_; }

private:
    std::shared_ptr<DatabaseTab> selectedTab() const;
    std::shared_ptr<TableDataController> dataController() const;
    void observeSelectedTab();
    void scheduleSelectionReload();
    void resetTransientState();
    void updateBackgroundColor();
    void rebuildFields(const DatabaseTab::RowData &row);
    void rebuildActionsSection();
    void updateHeaderDividerVisibility();
    // Runs one write of the row; `finish` gets its failure (none on success) while the sidebar
    // lives, and a success posts `tableRefresh` for the tab.
    void startWrite(std::function<QCoro::Task<>()> write, std::function<void(const std::optional<QString> &)> finish);
    // The row's write address, or the message that refuses the write.
    std::variant<DatabaseRecordID, QString> selectedRowRecordID() const;
    // The same address, or none.
    std::optional<DatabaseRecordID> selectedRecord() const;

    std::shared_ptr<ConnectionInstance> instance_;
    QPointer<AppViewModel> appViewModel_;
    std::function<void(double)> onWidthChange_;

    SidebarResizeHandleView *dividerView_;
    QWidget *contentContainer_;
    QWidget *headerContainer_;
    QLabel *headerLabel_;
    QWidget *headerDivider_;
    QScrollArea *scrollView_;
    QWidget *fieldsStackView_;
    QVBoxLayout *fieldsLayout_;
    QWidget *actionsContainerView_;
    QWidget *emptyStateStackView_;
    QLabel *messageLabel_ = nullptr;
    QLabel *emptyIcon_ = nullptr;
    QLabel *emptyText_ = nullptr;
    QList<QPointer<SidebarActionButton>> currentButtons_;

    QPointer<DatabaseTab> observedTab_;
    // The row the fields show, by the key its writes address; none for a row without one.
    std::optional<DatabaseRecordID> shownRecord_;
    QList<QMetaObject::Connection> tabConnections_;
    bool reloadPending_ = false;
    QTimer copiedResetTimer_;

    bool isEditing_ = false;
    QHash<QString, QString> editedValues_;
    bool isSaving_ = false;
    std::optional<QString> saveError_;
    bool isActionsExpanded_ = true;
    bool isCopied_ = false;
    bool isConfirmingDelete_ = false;
    bool isDeleting_ = false;
    std::optional<QString> deleteError_;
    bool hasLoadedInitialContent_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vorn
