#pragma once

#include <QComboBox>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace vorn {

class TableModificationTracker;

// The pop-up of an enum cell, laid over the cell while the user chooses. "(NULL)" comes first in
// nullable columns; a choice goes to the tracker at once.
class EnumCellView final : public QWidget {
    Q_OBJECT
public:
    struct Configuration {
        QString value;
        QStringList enumValues;
        qint64 rowIndex = -1;
        QString columnName;
        QString dataType;
        TableModificationTracker *modificationTracker = nullptr;
        QString tableName;
        bool isReadOnly = false;
        bool isNullable = true;
        bool isMarkedForDeletion = false;
    };

    static QString nullTitle() { return QStringLiteral("(NULL)"); }

    explicit EnumCellView(QWidget *parent);

    void configure(const Configuration &configuration);
    // Selects the item of that title; a value outside the list is added and selected, and an
    // empty value without a "(NULL)" item leaves nothing selected.
    void selectValue(const QString &value);
    void popupValueChanged();

    QComboBox *popupButton() const { return popupButton_; }
    bool isModified() const { return isModified_; }
    bool isMarkedForDeletion() const { return isMarkedForDeletion_; }
    const QString &originalValue() const { return originalValue_; }

Q_SIGNALS:
    // The pop-up closed, with or without a choice.
    void finished();

private:
    QComboBox *popupButton_ = nullptr;
    qint64 rowIndex_ = -1;
    QString columnName_;
    QString tableName_;
    QPointer<TableModificationTracker> modificationTracker_;
    QString originalValue_;
    QStringList enumValues_;
    QString dataType_;
    bool isNullable_ = true;
    bool isModified_ = false;
    bool isFieldEditable_ = true;
    bool isMarkedForDeletion_ = false;
};

} // namespace vorn
