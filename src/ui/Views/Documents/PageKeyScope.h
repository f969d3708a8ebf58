#pragma once

class QObject;
class QWidget;

namespace vorn {

// Whether a key press addressed to `target` belongs to the page (a window in this app's sense) that holds
// `view`, while that page is shown in the active top-level window. Screens' key monitors act
// only then.
bool isKeyEventForPage(const QWidget *view, QObject *target);

} // namespace vorn
