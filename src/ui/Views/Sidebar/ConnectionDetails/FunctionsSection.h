#pragma once

#include "Protocols/DatabaseWrapper.h"
#include "Views/Sidebar/ConnectionDetails/ListSection.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QVBoxLayout;

namespace vorn {

class ConnectionInstance;

// A collapsible list section of one connection's functions and procedures: a click opens the
// definition in a function editor tab, the context menu opens, copies the name or drops the
// routine after a confirmation. Opening and dropping act on PostgreSQL routines only (they carry
// an oid); the drop goes through CollectionOperations, the same code as the outline's. No
// sidebar mounts it.
class FunctionsSection final : public ListSection {
    Q_OBJECT
    // The header chevron's turn in degrees: 0 collapsed (pointing right), 90 expanded (down).
    Q_PROPERTY(double chevronAngle READ chevronAngle WRITE setChevronAngle)
public:
    explicit FunctionsSection(std::shared_ptr<ConnectionInstance> instance, QWidget *parent = nullptr);
    ~FunctionsSection() override;

    const QList<CollectionHandle> &functions() const { return functions_; }
    void setFunctions(QList<CollectionHandle> functions);

    bool isExpanded() const { return isExpanded_; }
    void setExpanded(bool expanded);
    bool isHeaderHovered() const { return isHeaderHovered_; }
    const std::optional<QString> &loadingOid() const { return loadingOid_; }
    const std::exception_ptr &loadError() const { return loadError_; }
    bool showLoadError() const { return showLoadError_; }
    const CollectionHandle &functionToDelete() const { return objectToDelete(); }

    // "Delete " and the stored routine's kind in title case ("Function" with none stored).
    QString deleteConfirmationTitle() const override;
    QString deleteConfirmationMessage() const override;
    bool isLoading(const CollectionHandle &function) const;

    QMenu *contextMenuContent(const CollectionHandle &function);
    QCoro::Task<> openFunction(CollectionHandle function);

    double chevronAngle() const { return chevronAngle_; }
    void setChevronAngle(double angle);
    QWidget *header() const { return header_; }
    QLabel *countLabel() const { return count_; }

protected:
    // PostgreSQL routines only, by their oid.
    QCoro::Task<bool> deleteObject(CollectionHandle function) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildRows();
    void updateHeader();
    void setHeaderHovered(bool hovered);
    void setLoadingOid(std::optional<QString> oid);
    void paintChevron();

    std::shared_ptr<ConnectionInstance> instance_;
    QList<CollectionHandle> functions_;
    QVBoxLayout *layout_ = nullptr;
    QWidget *header_ = nullptr;
    QLabel *chevron_ = nullptr;
    QLabel *count_ = nullptr;

    bool isExpanded_ = true;
    double chevronAngle_ = 90;
    bool isHeaderHovered_ = false;
    std::optional<QString> loadingOid_;
    std::exception_ptr loadError_;
    bool showLoadError_ = false;
};

} // namespace vorn
