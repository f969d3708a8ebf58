#pragma once

#include <QRect>
#include <QString>

#include <functional>

class QWidget;

namespace vorn {

// A transient pop-up over `owner`'s window holding `content`: the window background with a
// hairline in the separator colour; it closes on a click outside and deletes itself when
// closed. Sized to its content; the caller places it (placePopup) and shows it. Content taller
// than the screen it is placed on scrolls inside it.
// It repaints when the appearance changes.
QWidget *makePopupPanel(QWidget *owner, QWidget *content, const QString &objectName);

// The side of its anchor a pop-up prefers to open on.
enum class PopupEdge { below, above, right };

struct PopupPlacement {
    PopupEdge edge = PopupEdge::below;
    // Between the anchor and the pop-up.
    int gap = 0;
    // Centred on the anchor along its edge; else leading edges (below, above) or top edges
    // (right) aligned.
    bool centred = false;
};

// The frame of a pop-up of `size` against `anchor` that lies within `available` (all on the
// screen): on the preferred edge where it has room, else on the opposite edge where that has
// room, else moved from the preferred edge as far as it takes, over the anchor; along the edge
// moved as far as it takes. A pop-up larger than `available` is cut to it.
QRect popupFrame(QSize size, const QRect &anchor, const QRect &available, PopupPlacement placement);

// Keeps the top-level `popup` against `anchorRect()` of `anchor` (in the anchor's coordinates;
// the anchor's whole rectangle when not given) within the available area of the anchor's
// screen: placed now, and again whenever the pop-up resizes or the anchor, a parent of it or
// its window moves or resizes while it is open. A pop-up panel taller than that area is cut to
// it and its content scrolls. A later call replaces the placement.
void placePopup(QWidget *popup, QWidget *anchor, PopupPlacement placement = {}, std::function<QRect()> anchorRect = {});
// The same against a rectangle on the screen, such as the pointer's position.
void placePopup(QWidget *popup, const QRect &anchorOnScreen, PopupPlacement placement = {});

} // namespace vorn
