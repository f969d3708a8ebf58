#pragma once

#include <QUuid>

namespace vorn {

// A random (version 4) identifier for a card or a link. Drawn from the application's seeded
// generator rather than the system source QUuid::createUuid reads, which costs microseconds
// each: a diagram of thousands of tables makes as many ids at once.
QUuid newCanvasId();

} // namespace vorn
