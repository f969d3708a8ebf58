#pragma once

#include "Views/Sidebar/SidebarViewModel.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

namespace vorn {

class Symbol;

// One icon segment of the toggle: a 12-point symbol in a 14-point frame on a soft rounded fill
// when selected or hovered.
class SegmentIconButton final : public QAbstractButton {
    Q_OBJECT
public:
    SegmentIconButton(Symbol icon, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return isSelected_; }
    QColor backgroundFill() const;
    QSize sizeHint() const override { return {7 + 14 + 7, 5 + 14 + 5}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString icon_;
    bool isSelected_ = false;
    bool isHovering_ = false;
};

// The tables / history switch of the controls row, bound to the view model's mode; the history
// segment's context menu holds "Advanced View...".
class SidebarViewModeToggle final : public QWidget {
    Q_OBJECT
public:
    explicit SidebarViewModeToggle(SidebarViewModel *viewModel, QWidget *parent = nullptr);

    SegmentIconButton *tablesSegment() const { return tables_; }
    SegmentIconButton *historySegment() const { return history_; }
    QAction *advancedViewAction() const { return advancedView_; }

private:
    void refresh();

    QPointer<SidebarViewModel> viewModel_;
    SegmentIconButton *tables_ = nullptr;
    SegmentIconButton *history_ = nullptr;
    QAction *advancedView_ = nullptr;
};

} // namespace vorn
