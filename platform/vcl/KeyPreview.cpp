// The form's key preview: an application-wide event filter that hands every key going down in the
// form to the form's handler before the control with the focus receives it.
#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyleHints>
#include <QTimer>

#include <algorithm>

namespace vcl {

namespace {

// How long a key is held before it repeats: the platform's usual delay.
constexpr int kRepeatDelayMs = 500;

// The platform's virtual-key code of a key; 0 for a key without one of its own here.
uint16_t VirtualKeyOf(int key)
{
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return static_cast<uint16_t>(key); // '0'..'9' and 'A'..'Z', as the platform numbers them
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<uint16_t>(112 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Meta: return 91;
    case Qt::Key_Menu: return 93;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    default: return 0;
    }
}

TShiftState ShiftOf(Qt::KeyboardModifiers modifiers)
{
    return ((modifiers & Qt::ShiftModifier) ? ssShift : 0) |
           ((modifiers & Qt::AltModifier) ? ssAlt : 0) |
           ((modifiers & Qt::ControlModifier) ? ssCtrl : 0);
}

// X11 repeats no modifier key, where the platform the program was made for repeats a held Ctrl
// like any other key, and the program relies on that: each repeat silences speech again, so a
// held Ctrl keeps a line that falls due from being heard. The preview makes those repeats itself,
// from the usual delay at the keyboard's repeat rate, until Ctrl comes up, another key goes down
// (the platform repeats only the last key) or the form stops being the active window (the key
// may come up where the form never hears it).
class KeyPreview : public QObject {
public:
    explicit KeyPreview(TForm* form) : QObject(form), form_(form)
    {
        connect(&ctrlRepeat_, &QTimer::timeout, this, [this] { RepeatCtrl(); });
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        FollowCtrl(receiver, *event);
        if (event->type() != QEvent::KeyPress || !IsFirstReceiver(receiver))
            return false;
        const auto& keyEvent = static_cast<const QKeyEvent&>(*event);
        const uint16_t code = VirtualKeyOf(keyEvent.key());
        uint16_t key = code;
        Preview(key, ShiftOf(keyEvent.modifiers()));
        return code != 0 && key == 0; // the handler kept the key from the control
    }

private:
    void Preview(uint16_t& key, TShiftState shift)
    {
        if (form_->OnKeyDown)
            Application->Guard([&] { form_->OnKeyDown(key, shift); });
    }

    // Starts and stops the repeats of a held Ctrl.
    void FollowCtrl(QObject* receiver, const QEvent& event)
    {
        switch (event.type()) {
        case QEvent::KeyPress: {
            if (!IsFirstReceiver(receiver))
                return;
            const auto& key = static_cast<const QKeyEvent&>(event);
            // A platform that repeats Ctrl itself needs no repeats of ours.
            if (key.key() == Qt::Key_Control && !key.isAutoRepeat())
                ctrlRepeat_.start(kRepeatDelayMs);
            else
                ctrlRepeat_.stop();
            return;
        }
        case QEvent::KeyRelease:
            if (static_cast<const QKeyEvent&>(event).key() == Qt::Key_Control)
                ctrlRepeat_.stop();
            return;
        case QEvent::WindowDeactivate:
        case QEvent::Hide:
            if (receiver == form_)
                ctrlRepeat_.stop();
            return;
        default:
            return;
        }
    }

    void RepeatCtrl()
    {
        if (!form_->isActiveWindow()) {
            ctrlRepeat_.stop();
            return;
        }
        ctrlRepeat_.setInterval(1000 / std::max(1, QGuiApplication::styleHints()->keyboardAutoRepeatRate()));
        uint16_t key = VK_CONTROL;
        Preview(key, ssCtrl);
    }

    // A key goes first to the window's focused control, or to the window when none has the
    // focus, and then on to their parents; the preview is for the first delivery alone.
    bool IsFirstReceiver(QObject* receiver) const
    {
        if (!receiver->isWidgetType() || static_cast<QWidget*>(receiver)->window() != form_)
            return false;
        QWidget* focused = QApplication::focusWidget();
        return receiver == (focused ? focused : form_);
    }

    TForm* form_;
    QTimer ctrlRepeat_;
};

} // namespace

void TForm::SetKeyPreview(bool on)
{
    delete keyPreview_;
    keyPreview_ = on ? new KeyPreview(this) : nullptr;
}

} // namespace vcl
