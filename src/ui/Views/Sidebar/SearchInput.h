#pragma once

#include "Views/Sidebar/SidebarViewModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLineEdit;

namespace vorn {

// The sidebar's table-name filter: an island with a magnifier, the field bound to the view
// model's searchText and a clear button while there is text. Escape clears a text, and hides
// the search when there is none. Up and Down move through the matches and Return opens one,
// while the field keeps the focus. The field takes focus 100 ms after it shows.
class SearchInput final : public QWidget {
    Q_OBJECT
public:
    explicit SearchInput(SidebarViewModel *viewModel, QWidget *parent = nullptr);

    // Up (-1) and Down (+1) in the field.
    std::function<void(int delta)> onMoveSelection;
    // Return or Enter in the field.
    std::function<void()> onSubmit;

    QLineEdit *field() const { return field_; }
    QAbstractButton *clearButton() const { return clearButton_; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void focusSoon();
    void refresh();

    QPointer<SidebarViewModel> viewModel_;
    QLineEdit *field_ = nullptr;
    QAbstractButton *clearButton_ = nullptr;
};

} // namespace vorn
