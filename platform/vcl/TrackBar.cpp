/*
 * Tells the program's changes to a slider from the user's and runs OnChange for both. The bound
 * and position setters go through Apply, which blocks the slider's signals and calls OnChange
 * itself if the position moved. User scrolling arrives through Qt's signals and the key and mouse
 * overrides, and meets in ScrolledByUser.
 */
#include "platform/vcl/TrackBar.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/ScreenReaders.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace vcl {

namespace {

// The keys a track bar scrolls with; releasing one ends the scroll.
bool IsScrollKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

} // namespace

TTrackBar::TTrackBar(QWidget* parent, int left, int top, int width, int height)
    : TControl<QSlider>(Qt::Horizontal, ClientOf(parent))
{
    setGeometry(left, top, width, height);
    setRange(0, 10);
    setValue(0);
    setSingleStep(1);
    setPageStep(2);
    setTickPosition(QSlider::TicksBelow);
    setTickInterval(frequency_);
    setFocusPolicy(Qt::StrongFocus);

    // Programmatic changes are made with signals blocked, so these come from the user alone.
    connect(this, &QSlider::valueChanged, this, [this] { ScrolledByUser(); });
    // With the range 0 to 10 and the position at 10, the Right arrow leaves target and value both
    // at 10: no valueChanged comes, so OnChange is run from here.
    connect(this, &QSlider::actionTriggered, this, [this] {
        // The slider's target is set by now; when it equals the value, no change follows.
        if (sliderPosition() == value())
            ScrolledByUser();
        else
            BeginQuietValueChange(this); // ends once the slider has taken the value
    });
}

template <class Change>
void TTrackBar::Apply(Change change)
{
    const int32_t before = Position();
    {
        const QSignalBlocker quiet(this);
        BeginQuietValueChange(this);
        change();
        // A change that leaves the value as it was never reaches the call in sliderChange, so the
        // quiet span is ended here.
        EndQuietValueChange();
    }
    // The blocker's scope has closed, so signals work again inside the handler. At position 8,
    // SetMax(5) moves it to 5 and runs OnChange; SetMax(9) does not.
    if (Position() != before && OnChange)
        OnChange();
}

void TTrackBar::SetMin(int32_t min)
{
    // Qt would push the maximum up along with it. Equal bounds are let through.
    if (min > Max())
        return;
    Apply([&] { setMinimum(min); });
}

void TTrackBar::SetMax(int32_t max)
{
    if (max < Min())
        return;
    Apply([&] { setMaximum(max); });
}

void TTrackBar::SetPosition(int32_t position)
{
    Apply([&] { setValue(position); });
}

void TTrackBar::SetFrequency(int32_t frequency)
{
    frequency_ = frequency;
    setTickInterval(frequency);
}

void TTrackBar::sliderChange(SliderChange change)
{
    if (change == SliderValueChange)
        EndQuietValueChange();
    QSlider::sliderChange(change);
}

void TTrackBar::ScrolledByUser()
{
    Fire(OnChange);
}

void TTrackBar::keyReleaseEvent(QKeyEvent* event)
{
    QSlider::keyReleaseEvent(event);
    // A held key can send repeated releases; only the real one ends the scroll.
    if (IsScrollKey(event->key()) && !event->isAutoRepeat())
        ScrolledByUser();
}

void TTrackBar::mousePressEvent(QMouseEvent* event)
{
    QSlider::mousePressEvent(event);
    // Read after the base call, since QSlider ignores a press when its bounds are equal.
    mouseScrolling_ = event->button() == Qt::LeftButton && event->isAccepted();
}

void TTrackBar::mouseReleaseEvent(QMouseEvent* event)
{
    QSlider::mouseReleaseEvent(event);
    if (mouseScrolling_ && event->button() == Qt::LeftButton) {
        mouseScrolling_ = false;
        ScrolledByUser();
    }
}

} // namespace vcl
