#pragma once

#include "Database/DatabaseSchemaResult.h"
#include "Models/ChartFilterCondition.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace vorn {

class StyledButton;
class StyledDropdown;

// The filter editor: a column menu, an operator menu, the value (only for operators that take
// one) and Apply, 260 wide. Editing keeps the filter's id; a blank value cannot be applied
// unless the operator tests for empty.
class ChartFilterPopoverController final : public QWidget {
    Q_OBJECT
public:
    ChartFilterPopoverController(QList<DatabaseSchemaInfo> columns, std::optional<ChartFilterCondition> existingFilter,
                                 std::function<void(ChartFilterCondition)> onApply, QWidget *parent = nullptr);

    const QString &selectedField() const { return selectedField_; }
    ChartFilterOperator selectedOperator() const { return selectedOperator_; }
    QString value() const;
    void setSelectedField(const QString &field);
    void setSelectedOperator(ChartFilterOperator op);
    void setValue(const QString &value);

    bool canApply() const;
    void applyFilter();

    StyledDropdown *fieldMenu() const { return fieldMenu_; }
    StyledDropdown *operatorMenu() const { return operatorMenu_; }
    QLineEdit *valueField() const { return valueField_; }
    StyledButton *applyButton() const { return applyButton_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    QList<DatabaseSchemaInfo> columns_;
    std::optional<ChartFilterCondition> existingFilter_;
    std::function<void(ChartFilterCondition)> onApply_;
    QString selectedField_;
    ChartFilterOperator selectedOperator_ = ChartFilterOperator::equals;
    StyledDropdown *fieldMenu_;
    StyledDropdown *operatorMenu_;
    QLineEdit *valueField_;
    StyledButton *applyButton_;
};

} // namespace vorn
