#pragma once

#include <QProxyStyle>

namespace vorn {

// The application's style: Qt's own, but for what the kit draws its own way. Scroll bars: a rounded
// knob on a clear track, no arrow buttons, the whole bar's length for the knob to travel; the bar
// keeps the base style's thickness, so layouts and viewports are the same size as before. Menus:
// an edge that shows against the window in either appearance, flat disabled items, check boxes
// whose edge and mark show in either appearance, and a check mark for a checkable item with an icon.
// All are light on a dark palette and dark on a light one, so they follow every change of
// appearance with the widget's palette. A menu taller than its screen scrolls, and typing in a
// menu picks the first entry whose title starts with the letters typed.
class KitStyle final : public QProxyStyle {
public:
    // Makes this the application's style, over the style Qt chose.
    static void install();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget) const override;
    // The corner between two bars is the clear track's too; a menu's panel gets the kit's edge, its
    // check boxes the kit's edge and a mark in the text colour.
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;
    // A checkable menu item with an icon: the base style puts the icon where the check mark goes,
    // which leaves a checked item only a faint frame; here the check mark comes first and the icon
    // and title follow it, one column further on.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option, const QPoint &point,
                                     const QWidget *widget) const override;
    // Disabled text is never etched: the etch is a copy in the palette's light colour, white, which
    // on a dark panel shows brighter than the enabled items.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override;
    // A menu gets the kit's type-to-select.
    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
};

} // namespace vorn
