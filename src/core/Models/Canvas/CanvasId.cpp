#include "Models/Canvas/CanvasId.h"

#include <QRandomGenerator>

namespace vorn {

QUuid newCanvasId()
{
    quint32 words[4];
    QRandomGenerator::global()->fillRange(words);
    // Version 4 (random) in the top of the third group, the RFC 4122 variant in the top of the eighth byte.
    const auto byte = [&](int index) { return uchar(words[2 + index / 4] >> (8 * (index % 4))); };
    return QUuid(words[0], ushort(words[1]), ushort(((words[1] >> 16) & 0x0fff) | 0x4000), uchar((byte(0) & 0x3f) | 0x80),
                 byte(1), byte(2), byte(3), byte(4), byte(5), byte(6), byte(7));
}

} // namespace vorn
