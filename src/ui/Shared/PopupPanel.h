#pragma once

#include <QRect>
#include <QString>

#include <functional>

class QWidget;

namespace vorn {

// A transient pop-up over `owner`'s window holding `content`: the window background with a
// hairline in the separator colour; it closes on a click outside and deletes itself when
// closed. Sized to its content; the caller places and shows it.
// It repaints when the appearance changes.
QWidget *makePopupPanel(QWidget *owner, QWidget *content, const QString &objectName);

// Places `panel` as a popover at the anchor's bottom edge: below `anchor`, left edges aligned (or
// centred on it) and `gap` apart, or above it where the screen has no room below, or as far up as
// it takes where it has room on neither side; moved left or right as far as it takes to stay on
// the screen.
void placePopupPanelBelow(QWidget *panel, QWidget *anchor, int gap = 0, bool centred = false);

// Keeps `panel` under `anchorRect` of `anchor` (left edges aligned, `gap` below): placed now and
// again whenever the anchor, a parent of it or its window moves or resizes while the panel is open.
void anchorPopupPanelBelow(QWidget *panel, QWidget *anchor, std::function<QRect()> anchorRect, int gap);

} // namespace vorn
