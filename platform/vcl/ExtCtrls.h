// The timer, of the platform's extra controls (its ExtCtrls unit).
#pragma once

#include "platform/vcl/Controls.h"

#include <QObject>
#include <QTimer>

namespace vcl {

// A timer whose tick handler runs on the UI thread; ticks go on inside modal loops and a tick
// missed while one is handled is not made up.
class TTimer : public QObject {
public:
    explicit TTimer(QObject* parent, int intervalMs = 1000);
    bool Enabled() const { return timer_.isActive(); }
    void SetEnabled(bool enabled);
    int Interval() const { return timer_.interval(); }
    TNotifyEvent OnTimer;

private:
    QTimer timer_;
};

} // namespace vcl
