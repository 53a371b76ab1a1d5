/*
 * Runs OnTimer through Fire at each timeout of a Qt timer that stays stopped until SetEnabled
 * starts it.
 */
#include "platform/vcl/ExtCtrls.h"

namespace vcl {

TTimer::TTimer(QObject* parent, int intervalMs) : QObject(parent)
{
    timer_.setInterval(intervalMs);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this,
            [this] { Fire(OnTimer, TApplication::ErrorBox::AfterHandler); });
}

void TTimer::SetEnabled(bool enabled)
{
    // Starting a running QTimer again would begin its interval anew.
    if (enabled == timer_.isActive())
        return;
    if (enabled)
        timer_.start();
    else
        timer_.stop();
}

} // namespace vcl
