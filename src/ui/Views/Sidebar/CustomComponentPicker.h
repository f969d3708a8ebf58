#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>

#include <functional>

namespace vorn {

// The Convex schema pop-up: the items as titles, the bound value selected, as wide as its
// selected text needs (text + 36, at least 60). A bound value missing from the items is shown
// as the selection itself, never another item, so the pop-up names the schema in use.
class CustomComponentPicker final : public QComboBox {
    Q_OBJECT
public:
    CustomComponentPicker(std::function<void(const QString &)> onSelectionChange, QWidget *parent = nullptr);

    // The items and the bound value; called after creation and on every change of either.
    void update(const QStringList &items, const QString &selectedItem);
    const QString &selectedItem() const { return selectedItem_; }
    static int buttonWidth(const QFontMetrics &metrics, const QString &selectedText);

private:
    void selectionChanged(int index);

    std::function<void(const QString &)> onSelectionChange_;
    QString selectedItem_;
    bool updating_ = false;
};

} // namespace vorn
