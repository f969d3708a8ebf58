#pragma once

#include "Protocols/DatabaseWrapper.h"
#include "Views/Sidebar/ConnectionDetails/ListSection.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

class QLineEdit;
class QMenu;
class QVBoxLayout;

namespace vorn {

class ConnectionInstance;
class StyledButton;

// A list section of one connection's tables, views or collections as sidebar rows: a click opens
// the table's tab, the selected tab's table is highlighted, and a context menu opens, copies,
// renames in place or deletes. No sidebar mounts it; the outline is what the connection sidebar
// shows. Renames and deletes go through CollectionOperations, the same code as the outline's.
class CollectionsSection final : public ListSection {
    Q_OBJECT
public:
    explicit CollectionsSection(std::shared_ptr<ConnectionInstance> instance, QWidget *parent = nullptr);
    ~CollectionsSection() override;

    // The rows, in the order given; names are unique.
    const QList<CollectionHandle> &collections() const { return collections_; }
    void setCollections(QList<CollectionHandle> collections);

    const CollectionHandle &collectionToDelete() const { return objectToDelete(); }
    const std::exception_ptr &renameError() const { return renameError_; }
    bool showRenameError() const { return showRenameError_; }
    const std::optional<QString> &renamingCollection() const { return renamingCollection_; }
    const QString &renameText() const { return renameText_; }
    bool isRenaming() const { return isRenaming_; }

    // "Collection" on MongoDB, "Table" elsewhere.
    QString entityName() const;
    bool hasTextChanged() const;
    QString deleteConfirmationTitle() const override;
    QString deleteConfirmationMessage() const override;
    // The selected tab shows this table: same name and same schema (two absent schemas match).
    bool isActive(const CollectionHandle &collection) const;

    // The row's menu, built anew for each right click; the caller owns it.
    QMenu *contextMenuContent(const CollectionHandle &collection);
    void startRename(const CollectionHandle &collection);
    // Return in the field and "Save".
    void confirmRename(const CollectionHandle &collection);
    void cancelRename();

    QCoro::Task<> performRename(std::optional<QString> databaseSchema, QString from, QString to);

    // The shared naming rules, for this connection's engine.
    std::optional<QString> validateSQLTableName(const QString &name) const;
    static std::optional<QString> validateMongoDBCollectionName(const QString &name);

    QLineEdit *renameField() const { return renameField_; }
    StyledButton *renameButton() const { return renameButton_; }

protected:
    // In the collection's own schema: a name may be listed under several.
    QCoro::Task<bool> deleteObject(CollectionHandle collection) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildRows();
    QWidget *makeNormalRow(const CollectionHandle &collection);
    QWidget *makeRenameRow(const CollectionHandle &collection);
    void updateRenameButton();
    void setRenameText(const QString &text);
    void leaveRenameMode();
    void observeSelectedTab();
    void showRenameFailure(std::exception_ptr error);

    std::shared_ptr<ConnectionInstance> instance_;
    QList<CollectionHandle> collections_;
    QVBoxLayout *layout_ = nullptr;
    QPointer<QLineEdit> renameField_;
    QPointer<StyledButton> renameButton_;
    QMetaObject::Connection tabNameConnection_;
    QMetaObject::Connection tabSchemaConnection_;

    std::exception_ptr renameError_;
    bool showRenameError_ = false;
    std::optional<QString> renamingCollection_;
    QString renameText_;
    bool isRenaming_ = false;
    // Raised by every entry to and exit from rename mode: a late emptying of the text belongs
    // to the exit that scheduled it only.
    quint64 renameGeneration_ = 0;
};

} // namespace vorn
