// A horizontal track bar with tick marks below its channel.
#pragma once

#include "platform/vcl/Controls.h"

#include <QSlider>

#include <cstdint>

namespace vcl {

// Bounds and position are signed 32-bit numbers. The position stays within the bounds: a bound
// that leaves it outside moves it onto that bound. A maximum below the minimum, or a minimum
// above the maximum, is not applied.
//
// OnChange runs whenever the position moves. When the program moves it, the handler runs at once
// inside the setting and whatever it raises comes out of the setting to the program's own
// handler; setting the tick spacing never runs it. Every scroll action of the user (an arrow,
// page, Home or End key, a click in the channel, each step of a drag, and the end of a key press
// or of a mouse press) runs it too, even when the position stays. The program says the new
// value itself, so screen readers are not told of the change while one runs (ScreenReaders.h).
class TTrackBar : public TControl<QSlider> {
public:
    // Range 0 to 10, position 0, a tick at every value; arrows step 1, Page Up and Down 2.
    TTrackBar(QWidget* parent, int left, int top, int width, int height);

    int32_t Min() const { return minimum(); }
    int32_t Max() const { return maximum(); }
    int32_t Position() const { return value(); }
    int32_t Frequency() const { return frequency_; }
    void SetMin(int32_t min);
    void SetMax(int32_t max);
    void SetPosition(int32_t position);
    // The spacing of the tick marks, in values.
    void SetFrequency(int32_t frequency);

    TNotifyEvent OnChange;

protected:
    void sliderChange(SliderChange change) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Makes the program's change quietly, then runs OnChange unguarded when the position moved.
    template <class Change>
    void Apply(Change change);
    void ScrolledByUser();

    int32_t frequency_ = 1;
    bool mouseScrolling_ = false;
};

} // namespace vcl
