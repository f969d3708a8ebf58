#pragma once

#include <QPointer>
#include <QSplitter>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;

namespace vorn {

// A borderless 11-point symbol button that lights up under the pointer and acts on press.
// The action runs only while its receiver lives; hiding the button drops its highlight.
class HoverIconButton final : public QWidget {
    Q_OBJECT
public:
    HoverIconButton(QString symbolName, QObject *receiver, std::function<void(HoverIconButton *)> action, QWidget *parent = nullptr);

    const QString &symbolName() const { return symbolName_; }
    bool isHovering() const { return isHovering_; }
    void setVisible(bool visible) override;
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void setHovering(bool hovering);

    QString symbolName_;
    QPointer<QObject> receiver_;
    std::function<void(HoverIconButton *)> action_;
    bool isHovering_ = false;
};

// One row of the column list: the type symbol, the column name and its lower-cased data type.
// The type gives way first when the row is narrow and is never wider than 60.
class FieldRowCell final : public QWidget {
    Q_OBJECT
public:
    explicit FieldRowCell(QWidget *parent = nullptr);

    void configure(const QString &name, const QString &iconName, const QString &dataType);
    QString name() const;
    QString dataType() const;
    const QString &iconName() const { return iconName_; }
    bool isHovering() const { return isHovering_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setHovering(bool hovering);
    void elide();

    QString iconName_;
    QString fullName_;
    QString fullType_;
    QLabel *nameLabel_;
    QLabel *typeLabel_;
    bool isHovering_ = false;
};

// The outer split of the chart panel. While the divider is hidden the handle takes no room and
// draws nothing; pane 0 (the column panel) is the only one that may collapse.
class CollapsibleSplitView final : public QSplitter {
    Q_OBJECT
public:
    explicit CollapsibleSplitView(QWidget *parent = nullptr);

    bool hideDivider() const { return hideDivider_; }
    void setHideDivider(bool hide);
    // The handle's width: 0 while hidden, else the thin divider's.
    int dividerThickness() const { return handleWidth(); }

private:
    bool hideDivider_ = false;
};

// A column chosen in a multi-column slot: its name and a chevron; a press opens a menu of the
// slot's columns (the current one checked). Picking another column reports it; the chip keeps
// its title until the slot is rebuilt.
class FieldColumnChipView final : public QWidget {
    Q_OBJECT
public:
    FieldColumnChipView(QString title, QStringList availableItems, std::function<void(const QString &)> onChange,
                        QWidget *parent = nullptr);

    const QString &currentTitle() const { return currentTitle_; }
    const QStringList &availableItems() const { return availableItems_; }
    // What picking `title` in the menu does.
    void menuItemSelected(const QString &title);
    QSize sizeHint() const override { return {120, 28}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString currentTitle_;
    QStringList availableItems_;
    std::function<void(const QString &)> onChange_;
    bool isHovering_ = false;
};

} // namespace vorn
