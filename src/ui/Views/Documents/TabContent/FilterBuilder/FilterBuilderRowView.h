#pragma once

#include "Views/Documents/TabContent/FilterBuilder/FilterBuilderControls.h"

#include "Database/DatabaseSchemaInfo.h"
#include "Database/FilterCondition.h"

#include <QList>
#include <QWidget>

#include <functional>

class QMenu;

namespace vorn {

// One condition of the filter bar: delete, conjunction, field, operator and value. It shows
// what the bar hands it and reports each action; the bar owns the conditions.
class FilterBuilderRowView final : public QWidget {
    Q_OBJECT
public:
    explicit FilterBuilderRowView(QWidget *parent = nullptr);

    std::function<void()> onDelete;
    std::function<void(QString)> onFieldSelect;
    std::function<void(FilterOperator)> onOperatorSelect;
    std::function<void(QString)> onValueChange;
    std::function<void()> onSubmit;

    void update(const FilterCondition &condition, bool isFirstRow, const QList<DatabaseSchemaInfo> &columns);
    void setValueFieldWidth(double width);
    void focusValueField();

    // The menus; each is made anew when it opens.
    QMenu *presentFieldMenu();
    QMenu *presentOperatorMenu();
    void selectField(const QString &name);
    void selectOperator(FilterOperator filterOperator);

    FilterBuilderCloseButton *deleteButton() const { return deleteButton_; }
    FilterBuilderTokenView *conjunctionView() const { return conjunctionView_; }
    FilterBuilderMenuControl *fieldButton() const { return fieldButton_; }
    FilterBuilderMenuControl *operatorButton() const { return operatorButton_; }
    FilterBuilderTextField *valueField() const { return valueField_; }

private:
    FilterBuilderCloseButton *deleteButton_;
    FilterBuilderTokenView *conjunctionView_;
    FilterBuilderMenuControl *fieldButton_;
    FilterBuilderMenuControl *operatorButton_;
    FilterBuilderTextField *valueField_;
    QList<DatabaseSchemaInfo> columns_;
    FilterOperator selectedOperator_ = FilterOperator::equals;
    QString selectedField_;
};

} // namespace vorn
