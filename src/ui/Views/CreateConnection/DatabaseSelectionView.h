#pragma once

#include "Models/DatabaseCategory.h"
#include "Models/DatabaseType.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

namespace vorn {

// One engine of the picker: logo, name, and a chevron, or the "Soon" badge for an engine that
// is coming soon (which ignores taps). The whole row takes the tap; an enabled row is also a
// Tab stop that Return or Space picks, and Up and Down move between the rows.
class DatabaseTypeRow final : public QWidget {
    Q_OBJECT
public:
    DatabaseTypeRow(DatabaseType databaseType, std::function<void()> onTap, QWidget *parent = nullptr);

    DatabaseType databaseType() const { return databaseType_; }
    bool isDisabled() const { return status(databaseType_) == DatabaseTypeStatus::comingSoon; }
    // "Soon" for a disabled row, else empty.
    QString statusBadge() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    DatabaseType databaseType_;
    std::function<void()> onTap_;
};

// The first page of the new-connection sheet: a header, the engines under their categories, and
// a floating close button (Escape). Choosing a row writes the sheet's selection; the page keeps
// no state of its own.
class DatabaseSelectionView final : public QWidget {
    Q_OBJECT
public:
    using Groups = QList<std::pair<DatabaseCategory, QList<DatabaseType>>>;

    // `select` writes the sheet's selection; `dismiss` closes the sheet.
    DatabaseSelectionView(std::function<void(DatabaseType)> select, std::function<void()> dismiss, QWidget *parent = nullptr);

    // Every engine but Supabase, by category in declaration order; no empty category.
    static Groups groupedDatabaseTypes();
    QList<DatabaseTypeRow *> rows() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::function<void(DatabaseType)> select_;
    std::function<void()> dismiss_;
    QWidget *closeButton_ = nullptr;
};

} // namespace vorn
