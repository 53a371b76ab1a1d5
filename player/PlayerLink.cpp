#include "player/PlayerLink.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Application.h"
#include "player/bsp.h"

#include <thread>

namespace player {

win32::HWND PlayerWindow = nullptr;

namespace {

win32::LRESULT SendCommand(uint32_t command)
{
    return win32::SendMessageA(PlayerWindow, bsp::WM_BSP_CMD, command, 0);
}

[[noreturn]] void GiveUp()
{
    vcl::Application->MessageBox(NoPlayerMessage);
    vcl::Application->Terminate();
    throw rtl::EAbort();
}

win32::HWND LookForPlayer()
{
    return win32::FindWindowA(PlayerClassName, nullptr);
}

} // namespace

void FindPlayer()
{
    PlayerWindow = LookForPlayer();
    if (PlayerWindow)
        return;
    if (!win32::FileExists(PlayerProgramPath))
        GiveUp();
    // Our main window is no window of the shell's, and the shell shows nothing here anyway.
    win32::ShellExecuteA(nullptr, "open", PlayerProgramPath, "", "", win32::SW_SHOW);

    // A plain sleep: while the player starts, the program shows nothing and takes no input.
    const auto deadline = std::chrono::steady_clock::now() + PlayerStartBound;
    while (!(PlayerWindow = LookForPlayer())) {
        if (std::chrono::steady_clock::now() >= deadline)
            GiveUp();
        std::this_thread::sleep_for(PlayerLookPause);
    }
}

int32_t PlayerPosition()
{
    return static_cast<int32_t>(static_cast<uint32_t>(SendCommand(bsp::BSP_GetMovPos)));
}

uint8_t PlayerStatus()
{
    return static_cast<uint8_t>(SendCommand(bsp::BSP_GetStatus) & 0xFF);
}

void PlayerPlay()
{
    SendCommand(bsp::BSP_Play);
}

void BringPlayerToFront()
{
    win32::SetForegroundWindow(PlayerWindow);
}

} // namespace player
