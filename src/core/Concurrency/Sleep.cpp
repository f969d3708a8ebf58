#include "Concurrency/Sleep.h"

#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace vorn {

QCoro::Task<> sleepFor(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await qCoro(&timer, &QTimer::timeout);
}

} // namespace vorn
