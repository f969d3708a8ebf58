#pragma once

#include <QPushButton>
#include <QWidget>

#include <functional>

namespace vorn {

// A content-free click target with a hover pill; its owner places symbols or a spinner on it.
// Acts on a release inside it: a press dragged off before release sends nothing.
class ToolbarClickView final : public QWidget {
    Q_OBJECT
public:
    explicit ToolbarClickView(std::function<void()> action, QWidget *parent = nullptr);
    bool isHovering() const { return isHovering_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> action_;
    bool isHovering_ = false;
};

// The flat toolbar button: a rounded rectangle with a faint resting fill, acting on press.
// `primary` paints the accent fill instead (the flat primary toolbar button).
class ToolbarButtonView : public QWidget {
    Q_OBJECT
public:
    explicit ToolbarButtonView(std::function<void()> action, QWidget *parent = nullptr, bool primary = false);
    bool isHovering() const { return isHovering_; }
    bool isPrimary() const { return primary_; }
    // The resting fill the toolbar paints (4% black or white); none for a primary button.
    void setRestingFill(const QColor &color);
    QColor currentFill() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::function<void()> action_;
    bool primary_;
    bool isHovering_ = false;
    QColor restingFill_;
};

// The accent-coloured button of the toolbar's preview face.
class PrimaryToolbarButtonView final : public ToolbarButtonView {
    Q_OBJECT
public:
    explicit PrimaryToolbarButtonView(std::function<void()> action, QWidget *parent = nullptr)
        : ToolbarButtonView(std::move(action), parent, true)
    {
    }
};

// The accent push button of popovers: #E57E52 in the dark appearance, #B95531 in the light
// one, 85% while hovered, white title; clicks as an ordinary button (release inside).
class PrimaryActionButton final : public QPushButton {
    Q_OBJECT
public:
    explicit PrimaryActionButton(const QString &title, QWidget *parent = nullptr);
    static QColor darkColor() { return QColor(0xE5, 0x7E, 0x52); }
    static QColor lightColor() { return QColor(0xB9, 0x55, 0x31); }
    QColor currentFill() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool isHovering_ = false;
};

// The backdrop behind the scrolled toolbar. No backdrop blur exists here, so it stays empty
// and transparent, as the view does where the blur classes are missing.
class ToolbarBlurView final : public QWidget {
    Q_OBJECT
public:
    explicit ToolbarBlurView(QWidget *parent = nullptr);
    void updateAppearance() { update(); }
    // Its opacity as faded by the toolbar.
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    // What it paints for an appearance, at full opacity: nothing beneath is blurred here, so the
    // tint lies over the notebook pane's own colour and the content scrolled under it stays hidden.
    static QColor fillColor(bool dark);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double alpha_ = 1.0;
};

} // namespace vorn
