#pragma once

#include "Shared/IconMap.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringView>

#include <optional>
#include <stdexcept>

class QLabel;
class QPainter;

namespace vorn {

enum class NamedColor;

// A symbol name of the platform's symbol set, drawn from the icon map. A name written in the
// code is checked against the map when it compiles: `Symbol("plus")` builds, an unmapped
// literal does not. Names that arrive at run time go through named().
class Symbol {
public:
    consteval Symbol(const char *name) : index_(checked(IconMap::indexOf(name))) {}

    // The symbol of a run-time name, or none (logged once per name) when the map lacks it.
    static std::optional<Symbol> named(QStringView name);

    QString name() const;
    // The embedded icon's resource path.
    QString resourcePath() const;

    // Draws the icon into `rect` in `tint`, at the painter's device pixel ratio.
    void draw(QPainter &painter, const QRectF &rect, const QColor &tint) const;
    QPixmap pixmap(QSize size, const QColor &tint, qreal devicePixelRatio = 1.0) const;
    // The icon in `tint`; disabled, in `tint` faded as a label fades to tertiary.
    QIcon icon(const QColor &tint) const;
    // Gives `label` the pixmap of `size` in `color` (at `opacity`), again on every change of
    // appearance while it lives; shown again, the label keeps only the latest symbol. A device
    // pixel ratio of 0 is the label's own.
    void showIn(QLabel *label, QSize size, NamedColor color, double opacity = 1.0, qreal devicePixelRatio = 0) const;

    friend bool operator==(Symbol, Symbol) = default;

private:
    struct Index {
        int value;
    };
    explicit Symbol(Index index) : index_(index.value) {}
    static consteval int checked(int index)
    {
        if (index < 0)
            throw std::logic_error("symbol name missing from IconMap::entries");
        return index;
    }

    int index_;
};

// Draws a run-time symbol name; an unmapped name draws the fallback icon and is logged.
void drawSymbol(QPainter &painter, const QRectF &rect, QStringView name, const QColor &tint);

} // namespace vorn
