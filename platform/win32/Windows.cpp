/*
 * Turns window objects into opaque handles and routes window calls made on a handle back to the
 * object. A lookup by class name runs that class's finder and gives the window it returns a
 * number; the other calls translate the number back first and report failure when the window is
 * gone. One process-wide registry holds both directions, and holds windows only weakly, so a
 * handle never keeps its window alive.
 */
#include "platform/win32/Windows.h"

#include <map>
#include <utility>

namespace win32 {

namespace {

struct Registry {
    std::map<std::string, WindowFinder> finders;
    // Every window ever handed out keeps its handle, so a handle never names a new window.
    std::map<uintptr_t, std::weak_ptr<Window>> windows;
    // Keyed by bare address, which a later window may reuse once the first is freed; HandleFor
    // checks for that.
    std::map<const Window*, uintptr_t> handles;
    uintptr_t nextHandle = 0x10;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

// Gives a window the same handle each time while it lives. If a new window sits at a dead one's
// address, the old weak pointer no longer locks to it, so it gets a fresh number: 0x10 stays dead
// and the newcomer becomes, say, 0x14.
HWND HandleFor(const std::shared_ptr<Window>& window)
{
    Registry& r = TheRegistry();
    auto it = r.handles.find(window.get());
    if (it != r.handles.end()) {
        auto known = r.windows[it->second].lock();
        if (known == window)
            return reinterpret_cast<HWND>(it->second);
    }
    uintptr_t handle = r.nextHandle;
    r.nextHandle += 4;
    r.windows[handle] = window;
    r.handles[window.get()] = handle;
    return reinterpret_cast<HWND>(handle);
}

// Null needs no test of its own: numbering starts at 0x10, so 0 is never in the map.
std::shared_ptr<Window> WindowFor(HWND handle)
{
    Registry& r = TheRegistry();
    auto it = r.windows.find(reinterpret_cast<uintptr_t>(handle));
    if (it == r.windows.end())
        return nullptr;
    auto window = it->second.lock();
    return window && window->Exists() ? window : nullptr;
}

} // namespace

void RegisterWindowClass(const std::string& className, WindowFinder finder)
{
    if (finder)
        TheRegistry().finders[className] = std::move(finder);
    else
        TheRegistry().finders.erase(className);
}

HWND FindWindowA(const char* className, const char*)
{
    if (!className)
        return nullptr;
    auto it = TheRegistry().finders.find(className);
    if (it == TheRegistry().finders.end())
        return nullptr;
    // The finder runs at every call, so repeated looks notice a window that appears later.
    auto window = it->second();
    if (!window || !window->Exists())
        return nullptr;
    return HandleFor(window);
}

BOOL IsWindow(HWND handle)
{
    return WindowFor(handle) ? 1 : 0;
}

LRESULT SendMessageTimeoutA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, UINT,
                            UINT timeoutMs, DWORD_PTR* result)
{
    // Held for the whole wait: what runs meanwhile may drop every other hold on the window.
    auto window = WindowFor(handle);
    if (!window)
        return 0;
    const auto reply =
        window->HandleMessage(message, wParam, lParam, std::chrono::milliseconds(timeoutMs));
    // Tests whether a reply came, not its value: a reply of 0 still counts as success.
    if (!reply)
        return 0;
    if (result)
        *result = static_cast<DWORD_PTR>(*reply);
    return 1;
}

DWORD GetWindowThreadProcessId(HWND handle, DWORD* processId)
{
    auto window = WindowFor(handle);
    // A gone window also writes 0, so the caller's variable never keeps a stale process.
    const DWORD process = window ? window->ProcessId() : 0;
    if (processId)
        *processId = process;
    return process;
}

BOOL SetForegroundWindow(HWND handle)
{
    auto window = WindowFor(handle);
    return window && window->BringToFront() ? 1 : 0;
}

BOOL FollowWindow(HWND handle, WindowNews news)
{
    auto window = WindowFor(handle);
    return window && window->Follow(std::move(news)) ? 1 : 0;
}

} // namespace win32
