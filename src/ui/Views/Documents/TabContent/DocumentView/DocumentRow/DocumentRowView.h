#pragma once

#include "Views/Documents/TabContent/DocumentView/DocumentRow/DocumentAction.h"

#include "Concurrency/TaskHandle.h"
#include "Database/QueryResult.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QMessageBox;
class QVBoxLayout;

namespace vorn {

class ConnectionInstance;
class DocumentEditView;
class DocumentKeyValueList;
class HoverActionButtons;

// One document of the document list as a card: its key-value tree, or its JSON editor while
// edited; copied, edited and saved, or marked and deleted through the connection's database
// service. Save and delete address the document by the identity of the row the card was given.
class DocumentRowView final : public QWidget {
    Q_OBJECT
public:
    DocumentRowView(QueryRow document, int index, std::function<QCoro::Task<>()> onRefresh,
                    std::shared_ptr<ConnectionInstance> instance, QWidget *parent = nullptr);
    ~DocumentRowView() override;

    // The events of the action strip.
    void togglePendingAction(DocumentAction action);
    void copyDocumentJSON();
    QCoro::Task<> handleSave();
    QCoro::Task<> handleDelete();
    void handleCancel();

    // Told of every successful save, with the card's position and the row as saved.
    void setOnSaved(std::function<void(int index, const QueryRow &row)> onSaved) { onSaved_ = std::move(onSaved); }

    QString getDocumentJSON() const;
    const QueryRow &displayedRow() const { return localDocument_ ? *localDocument_ : document_; }
    std::optional<DocumentAction> pendingAction() const { return pendingAction_; }
    const QString &editingJSON() const { return editingJSON_; }
    void setEditingJSON(const QString &text);
    // Whether the card is open for editing with text other than what it opened with.
    bool hasUnsavedEdit() const;
    bool showCopyFeedback() const { return showCopyFeedback_; }
    bool showActionButton() const { return showActionButton_; }
    const std::optional<QString> &errorMessage() const { return errorMessage_; }
    QMessageBox *errorAlert() const;
    HoverActionButtons *actionButtons() const { return buttons_; }
    DocumentKeyValueList *keyValueList() const { return list_; }
    DocumentEditView *editView() const { return editor_; }
    int index() const { return index_; }
    const std::shared_ptr<ConnectionInstance> &instance() const { return instance_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void rebuildContent();
    void refreshButtons();
    void placeButtons();
    void showError(const QString &message);
    // The identity of the given row, or MongoError::invalidData.
    DatabaseRecordID identity() const;
    QString collectionName() const;

    QueryRow document_;
    int index_;
    std::function<QCoro::Task<>()> onRefresh_;
    std::function<void(int, const QueryRow &)> onSaved_;
    std::shared_ptr<ConnectionInstance> instance_;
    bool isCardHovered_ = false;
    bool showActionButton_ = false;
    std::optional<DocumentAction> pendingAction_;
    bool showCopyFeedback_ = false;
    TaskHandle copyFeedbackTask_;
    QString editingJSON_;
    std::optional<QString> errorMessage_;
    std::optional<QueryRow> localDocument_;

    QVBoxLayout *content_ = nullptr;
    DocumentKeyValueList *list_ = nullptr;
    DocumentEditView *editor_ = nullptr;
    HoverActionButtons *buttons_ = nullptr;
    QPointer<QMessageBox> errorAlert_;
};

} // namespace vorn
