// The form's key preview: an application-wide event filter that hands every key going down in the
// form to the form's handler before the control with the focus receives it.
#include "platform/vcl/Application.h"
#include "platform/vcl/Controls.h"

#include <QApplication>
#include <QKeyEvent>

namespace vcl {

namespace {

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

class KeyPreview : public QObject {
public:
    explicit KeyPreview(TForm* form) : QObject(form), form_(form)
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !form_->OnKeyDown || !IsFirstReceiver(receiver))
            return false;
        const auto& keyEvent = static_cast<const QKeyEvent&>(*event);
        const uint16_t code = VirtualKeyOf(keyEvent.key());
        uint16_t key = code;
        const TShiftState shift = ShiftOf(keyEvent.modifiers());
        Application->Guard([&] { form_->OnKeyDown(key, shift); });
        return code != 0 && key == 0; // the handler kept the key from the control
    }

private:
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
};

} // namespace

void TForm::SetKeyPreview(bool on)
{
    delete keyPreview_;
    keyPreview_ = on ? new KeyPreview(this) : nullptr;
}

} // namespace vcl
