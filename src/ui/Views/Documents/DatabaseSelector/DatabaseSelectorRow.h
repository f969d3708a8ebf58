#pragma once

#include "Protocols/DatabaseWrapper.h"

#include <QAbstractButton>

namespace vorn {

// One database of the selector: the name's coloured icon tile, the name, its size and table
// count when the driver reports them, and a chevron.
class DatabaseSelectorRow final : public QAbstractButton {
    Q_OBJECT
public:
    DatabaseSelectorRow(DatabaseHandle database, QWidget *parent = nullptr);

    const DatabaseHandle &database() const { return database_; }
    // The details line as shown: the size text and "%lld tables", each only when present.
    QStringList detailTexts() const;

    QSize sizeHint() const override { return {400, 46}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    DatabaseHandle database_;
    bool hovering_ = false;
};

} // namespace vorn
