#pragma once

#include "Views/Sidebar/SidebarViewModel.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLineEdit;

namespace vorn {

// The sidebar's table-name filter: an island with a magnifier, the field bound to the view
// model's searchText and a clear button while there is text. Escape clears a text, and hides
// the search when there is none. The field takes focus 100 ms after it shows.
class SearchInput final : public QWidget {
    Q_OBJECT
public:
    explicit SearchInput(SidebarViewModel *viewModel, QWidget *parent = nullptr);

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
