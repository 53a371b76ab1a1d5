// The few window-system calls the program makes. A window is anything that answers messages:
// the platform registers one finder per window class (the player's class is served by the
// session bus), and tests register scripted windows in the same registry.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace win32 {

using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using BOOL = int;
struct HWND__;
using HWND = HWND__*;
using HINSTANCE = intptr_t;

constexpr UINT WM_USER = 0x0400;
constexpr int SW_SHOW = 5;

// A top-level window as the registry sees it.
class Window {
public:
    virtual ~Window() = default;
    // False once the window is gone for good; a gone window answers nothing.
    virtual bool Exists() const = 0;
    // The window's reply to a synchronous message.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Asks the window to come to the foreground; true when it did.
    virtual bool BringToFront() = 0;
};

// Returns the top-level window of one class, or null when none exists. The registry holds
// windows weakly: whoever serves a class keeps its windows alive while they exist.
using WindowFinder = std::function<std::shared_ptr<Window>()>;

// Registering a class again replaces its finder; an empty finder removes the class.
void RegisterWindowClass(const std::string& className, WindowFinder finder);

HWND FindWindowA(const char* className, const char* windowName);
// 0 for a null handle or a window that is gone.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetForegroundWindow(HWND window);

} // namespace win32
