// The few window-system and shell calls the program makes. A window is anything that answers
// messages: the platform registers one finder per window class (the player's class is served by
// the session bus), and tests register scripted windows in the same registry.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
using DWORD_PTR = uintptr_t;
using DWORD = uint32_t;

constexpr UINT WM_USER = 0x0400;
constexpr UINT SMTO_NORMAL = 0x0000;
constexpr int SW_SHOW = 5;
// What ShellExecuteA gives when there is no file by the name.
constexpr HINSTANCE SE_ERR_FNF = 2;

// What a player's window tells of itself as it happens, unasked: it began or stopped playing, its
// rate changed, it was moved to a place (milliseconds). Each runs on the UI thread.
struct WindowNews {
    std::function<void(bool playing)> playing;
    std::function<void(double rate)> rate;
    std::function<void(int32_t positionMs)> moved;
};

// A top-level window as the registry sees it.
class Window {
public:
    virtual ~Window() = default;
    // False once the window is gone for good; a gone window answers nothing.
    virtual bool Exists() const = 0;
    // The window's reply to a synchronous message once it comes, or nothing when it has not
    // come within `bound`. The caller's own windows go on running while it waits.
    virtual std::optional<LRESULT> HandleMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                                 std::chrono::milliseconds bound) = 0;
    // Asks the window to come to the foreground; true when it did.
    virtual bool BringToFront() = 0;
    // The process that shows the window, or 0 when that is not known.
    virtual uint32_t ProcessId() { return 0; }
    // Has the window tell its news from now on, its present state first, in place of the news
    // asked for before; false for a window that tells nothing of itself.
    virtual bool Follow(WindowNews) { return false; }
};

// Returns the top-level window of one class, or null when none exists. The registry holds
// windows weakly: whoever serves a class keeps its windows alive while they exist.
using WindowFinder = std::function<std::shared_ptr<Window>()>;

// Registering a class again replaces its finder; an empty finder removes the class.
void RegisterWindowClass(const std::string& className, WindowFinder finder);

HWND FindWindowA(const char* className, const char* windowName);
// False for a null handle and for a window that is gone.
BOOL IsWindow(HWND window);
// Sends a message and waits at most `timeoutMs` for the reply, handling the calling thread's
// other messages meanwhile, so the program's own window goes on running (paints, input, timers)
// and its handlers may run and send again while one waits. Nonzero with the reply in `result`
// when the window answered in time; 0 for a null handle, a window that is gone and a window that
// did not answer in time, whose reply is then never delivered.
LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeoutMs, DWORD_PTR* result);
BOOL SetForegroundWindow(HWND window);
// As Window::Follow; false also for a null handle and a window that is gone.
BOOL FollowWindow(HWND window, WindowNews news);
// The process of the window in `processId` (0 when it is not known) and, the process having
// no threads of its own to tell, the process again as the thread; 0 for a window that is gone.
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);

// True only when something that is not a folder exists at the path.
bool FileExists(const std::string& path);

// With the verb "open" (or none): a program (an executable ELF image or "#!" script whose name
// no file type claims) is started detached, with the parameters as its arguments (split as a
// command line is, never through a shell) and the folder as its working folder; any other file
// is a document, opened with the desktop's program for it (xdg-open) whatever its mode bits. A
// relative name is taken from the current folder; the parent and the show mode change nothing
// here. Greater than 32 when the start was set off; the program never reads it. A named file
// that is not there is reported as a desktop's shell reports it: a box of the shell's own, over
// the active window, naming the file; the call returns once the user has closed it.
HINSTANCE ShellExecuteA(HWND parent, const char* verb, const char* file, const char* parameters,
                        const char* directory, int show);

// Makes the file tests and the shell find what lies at a fixed path at another place instead,
// the way a test puts a player program of its own where the program looks for one without
// touching the system's folders. An empty target removes the mapping.
void MapPath(const std::string& path, const std::string& target);

} // namespace win32
