#pragma once

class QWidget;

namespace vorn::AgentAnimations {

// Fades a newly inserted view in from transparent while it slides back up by `offset` points,
// ease-out, unless motion is reduced.
void fadeAndSlideIn(QWidget *view, int offset, int durationMs);
void fadeIn(QWidget *view, int durationMs);

} // namespace vorn::AgentAnimations
