#pragma once

#include "Shared/Symbol.h"

#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace vorn {

// True in a dark appearance.
bool filterBuilderIsDark();

// A plain container whose children are laid out from the top-left.
class FilterBuilderFlippedView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// The base of the bar's clickable controls: hover and pressed looks, the pointing hand, and an
// action that runs on a release inside the control, never on the press. Dragging out of the
// control drops the pressed look; dragging back in before the release restores it.
class FilterBuilderInteractiveControl : public QWidget {
    Q_OBJECT
public:
    explicit FilterBuilderInteractiveControl(QWidget *parent = nullptr);

    std::function<void()> onActivate;
    bool isControlEnabled() const { return isControlEnabled_; }
    void setControlEnabled(bool enabled);
    bool isHovering() const { return isHovering_; }
    bool isPressed() const { return isPressed_; }

    // The look of the current state; the subclasses read it in paintEvent.
    virtual QColor backgroundColor() const { return Qt::transparent; }
    virtual double alphaValue() const { return 1; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Paints the content over the background, at alphaValue().
    virtual void paintContent(QPainter &painter) = 0;
    bool hasBorder = false;

private:
    bool isControlEnabled_ = true;
    bool isHovering_ = false;
    bool isPressed_ = false;
};

class FilterBuilderCloseButton final : public FilterBuilderInteractiveControl {
    Q_OBJECT
public:
    explicit FilterBuilderCloseButton(QWidget *parent = nullptr);
    QColor backgroundColor() const override;
    double alphaValue() const override { return isPressed() ? 0.85 : 1; }

protected:
    void paintContent(QPainter &painter) override;
};

// The field and operator pickers: a title and a chevron.
class FilterBuilderMenuControl final : public FilterBuilderInteractiveControl {
    Q_OBJECT
public:
    explicit FilterBuilderMenuControl(int width, QWidget *parent = nullptr);
    void update(const QString &title);
    const QString &title() const { return title_; }
    QColor backgroundColor() const override;
    double alphaValue() const override { return isPressed() ? 0.9 : 1; }

protected:
    void paintContent(QPainter &painter) override;

private:
    QString title_;
};

class FilterBuilderPrimaryButton final : public FilterBuilderInteractiveControl {
    Q_OBJECT
public:
    explicit FilterBuilderPrimaryButton(QString title, QWidget *parent = nullptr);
    const QString &title() const { return title_; }
    QColor backgroundColor() const override;
    double alphaValue() const override { return isPressed() || isHovering() ? 0.8 : 1; }
    QColor titleColor() const;

protected:
    void paintContent(QPainter &painter) override;

private:
    QString title_;
};

// "Add Filter" (with a plus) and "Clear filters": text buttons that fill on hover.
class FilterBuilderTextButton : public FilterBuilderInteractiveControl {
    Q_OBJECT
public:
    FilterBuilderTextButton(QString title, std::optional<Symbol> symbol, QWidget *parent = nullptr);
    const QString &title() const { return title_; }
    QColor backgroundColor() const override;
    double alphaValue() const override;

protected:
    void paintContent(QPainter &painter) override;

private:
    QString title_;
    std::optional<Symbol> symbol_;
};

class FilterBuilderAddButton final : public FilterBuilderTextButton {
    Q_OBJECT
public:
    explicit FilterBuilderAddButton(QWidget *parent = nullptr);
};

class FilterBuilderClearButton final : public FilterBuilderTextButton {
    Q_OBJECT
public:
    explicit FilterBuilderClearButton(QWidget *parent = nullptr);
};

// The rounded token of a row's conjunction.
class FilterBuilderTokenView final : public FilterBuilderFlippedView {
    Q_OBJECT
public:
    explicit FilterBuilderTokenView(int width, QWidget *parent = nullptr);
    void update(const QString &title);
    const QString &title() const { return title_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString title_;
};

// The value field: a bordered box whose margin, when clicked, also focuses the text.
class FilterBuilderTextField final : public QWidget {
    Q_OBJECT
public:
    explicit FilterBuilderTextField(QWidget *parent = nullptr);
    QLineEdit *textField() const { return textField_; }
    QString stringValue() const { return textField_->text(); }
    void setStringValue(const QString &text) { textField_->setText(text); }
    void focus();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyAppearance();

    QLineEdit *textField_;
};

// The thin line that resizes every row's value field; reports each step's distance.
class FilterBuilderDragDivider final : public QWidget {
    Q_OBJECT
public:
    explicit FilterBuilderDragDivider(QWidget *parent = nullptr);
    std::function<void(double)> onDrag;
    std::function<void()> onDragEnd;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::optional<double> lastX_;
};

} // namespace vorn
