#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QFontMetrics;

namespace vorn {

class MinimalDropdown;

// The Convex schema picker: the sidebar's own dropdown over the items, the bound value checked,
// as wide as its selected text needs (text + 36, at least 60), with an up-and-down chevron. A
// bound value missing from the items is shown as the selection itself, never another item, so
// the picker names the schema in use.
class CustomComponentPicker final : public QWidget {
    Q_OBJECT
public:
    CustomComponentPicker(std::function<void(const QString &)> onSelectionChange, QWidget *parent = nullptr);

    // The items and the bound value; called after creation and on every change of either.
    void update(const QStringList &items, const QString &selectedItem);
    const QString &selectedItem() const { return selectedItem_; }
    // What the picker shows as chosen.
    QString currentText() const;
    MinimalDropdown *dropdown() const { return dropdown_; }
    static int buttonWidth(const QFontMetrics &metrics, const QString &selectedText);

private:
    void selectionChanged(const QString &title);

    std::function<void(const QString &)> onSelectionChange_;
    MinimalDropdown *dropdown_;
    QString selectedItem_;
};

} // namespace vorn
