#pragma once

#include "Shared/Symbol.h"

#include <QAbstractButton>
#include <QColor>
#include <QObject>
#include <QPointer>

namespace vorn {

// A borderless button of the tab strip: one symbol at a point size in a tint, over a rounded
// highlight (corner radius 6) that its HoverTracker shows and hides.
class TabBarButton final : public QAbstractButton {
    Q_OBJECT
public:
    TabBarButton(Symbol symbol, double fontSize, QWidget *parent = nullptr);

    void setTint(const QColor &tint);
    QColor tint() const { return tint_; }
    bool isHighlightShown() const { return highlightShown_; }
    void setHighlightShown(bool shown);
    Symbol symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Symbol symbol_;
    double fontSize_;
    QColor tint_;
    bool highlightShown_ = false;
};

// Shows a strip button's highlight while the pointer is over it, unless active: then the
// highlight stays and pointer entry and exit are ignored.
class HoverTracker final : public QObject {
    Q_OBJECT
public:
    explicit HoverTracker(TabBarButton *owner);

    bool isActive = false;
    void showHover();
    void hideHover();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<TabBarButton> owner_;
};

} // namespace vorn
