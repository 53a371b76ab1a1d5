// What every control of the program's windows answers to, and the events they raise. Each event
// a control raises runs its handler through the application's guard.
#pragma once

#include "platform/vcl/Application.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

namespace vcl {

using TNotifyEvent = std::function<void()>;

// The modifier keys held with a key: a set of these flags.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssAlt = 2;
constexpr TShiftState ssCtrl = 4;

// A key going down, by its virtual-key code (17 for either Ctrl key). A handler that sets the key
// to 0 keeps it from going further.
using TKeyEvent = std::function<void(uint16_t& key, TShiftState shift)>;
constexpr uint16_t VK_CONTROL = 17;
constexpr uint16_t VK_ESCAPE = 27;
// A character typed (13 for Enter, 8 for Backspace), as a byte of the program's code page. A
// handler that sets it to 0 keeps it from the control.
using TKeyPressEvent = std::function<void(char& key)>;

// What every control answers to, in the platform's names.
template <class Widget>
class TControl : public Widget {
public:
    using Widget::Widget;
    bool Enabled() const { return this->isEnabled(); }
    void SetEnabled(bool enabled) { this->setEnabled(enabled); }
    void SetFocus() { this->setFocus(Qt::OtherFocusReason); }
};

// Runs an event's handler, if one is set, through the application's guard.
inline void Fire(const TNotifyEvent& handler,
                 TApplication::ErrorBox when = TApplication::ErrorBox::AtOnce)
{
    if (handler)
        Application->Guard(handler, when);
}

// What closed a modal form: none yet, an OK button, or a cancel (Esc, the close button).
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

// Where a control placed on `parent` lives: a form's client area, or the parent itself.
QWidget* ClientOf(QWidget* parent);

} // namespace vcl
