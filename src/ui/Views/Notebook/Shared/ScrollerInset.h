#pragma once

class QAbstractScrollArea;

namespace vorn {

// Starts the vertical scroll bar of `area` `inset` points below its top, so a bar floating over
// the top of the content (the notebook toolbar) does not cover it; the content itself still
// scrolls underneath.
void setTopScrollerInset(QAbstractScrollArea &area, int inset);

} // namespace vorn
