#pragma once

#include "Database/QueryRowInfo.h"
#include "Shared/Symbol.h"

#include <QAbstractButton>
#include <QTextEdit>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace vorn {

// The fills of a field's value box: read-only and editing, per appearance.
QColor sidebarReadOnlyFieldFill(bool dark);
QColor sidebarEditingFieldFill(bool dark);

// The value text of a field: plain text that wraps at any character and grows with its text,
// never lower than 36; reports every edit with the whole text.
class SidebarValueTextView final : public QTextEdit {
    Q_OBJECT
public:
    explicit SidebarValueTextView(QWidget *parent = nullptr);

    std::function<void(QString)> onTextChange;
    // The height the text needs at the view's width.
    int fittingHeight() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    // The box shows all its text and never scrolls: the wheel goes on to the sidebar.
    void wheelEvent(QWheelEvent *event) override;

private:
    void refit();
};

// One field of the sidebar: column name, data type and the value in a rounded box, editable
// or not; made anew on every reload.
class RowDetailFieldRowView final : public QWidget {
    Q_OBJECT
public:
    RowDetailFieldRowView(const QString &columnName, const QueryRowInfo &rowInfo, const QString &value, bool isEditing,
                          std::function<void(QString)> onValueChange, QWidget *parent = nullptr);

    bool isEditing() const { return isEditing_; }
    SidebarValueTextView *valueView() const { return valueView_; }
    QWidget *valueContainer() const { return valueContainer_; }
    QColor valueTextColor() const { return valueTextColor_; }
    void updateAppearance();

private:
    QWidget *valueContainer_;
    SidebarValueTextView *valueView_;
    bool isEditing_;
    bool isNull_;
    QColor valueTextColor_;
};

// A full-width button of the action section.
class SidebarActionButton final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Style { normal, primary, destructive, destructivePrimary };

    SidebarActionButton(const QString &title, std::optional<Symbol> systemImage, Style style, bool isEnabled,
                        std::function<void()> handler, QWidget *parent = nullptr);

    Style style() const { return style_; }
    bool isHovering() const { return isHovering_; }
    QColor foregroundColor() const;
    QColor backgroundColor() const;
    std::optional<Symbol> systemImage() const { return systemImage_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Style style_;
    std::optional<Symbol> systemImage_;
    std::function<void()> handler_;
    bool isHovering_ = false;
};

// The caption that folds the action section open and shut.
class SidebarDisclosureButton final : public QAbstractButton {
    Q_OBJECT
public:
    SidebarDisclosureButton(const QString &title, bool isExpanded, std::function<void()> handler, QWidget *parent = nullptr);
    bool isExpanded() const { return isExpanded_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool isExpanded_;
    std::function<void()> handler_;
};

// The strip along the sidebar's leading edge: reports each drag step's horizontal movement.
class SidebarResizeHandleView final : public QWidget {
    Q_OBJECT
public:
    explicit SidebarResizeHandleView(QWidget *parent = nullptr);
    std::function<void(double)> onDrag;
    bool isDragging() const { return isDragging_; }
    bool isHovering() const { return isHovering_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool isDragging_ = false;
    bool isHovering_ = false;
    double lastX_ = 0;
};

} // namespace vorn
