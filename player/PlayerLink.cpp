#include "player/PlayerLink.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Application.h"
#include "player/bsp.h"

#include <cstdio>
#include <string>
#include <thread>

namespace player {

win32::HWND PlayerWindow = nullptr;

namespace {

win32::HWND LookForPlayer()
{
    return win32::FindWindowA(PlayerClassName, nullptr);
}

// A player closed during the film, and started again by the user, is followed: the commands go
// to the new one, where the old window would answer nothing ever again.
void FollowRestartedPlayer()
{
    if (win32::IsWindow(PlayerWindow))
        return;
    if (win32::HWND found = LookForPlayer())
        PlayerWindow = found;
}

win32::LRESULT SendCommand(uint32_t command)
{
    FollowRestartedPlayer();
    win32::DWORD_PTR reply = 0;
    if (win32::SendMessageTimeoutA(PlayerWindow, bsp::WM_BSP_CMD, command, 0, win32::SMTO_NORMAL,
                                   static_cast<win32::UINT>(PlayerAnswerBound.count()), &reply))
        return static_cast<win32::LRESULT>(reply);
    // A window that has gone answers nothing ever again: it reads as 0, as it always has.
    if (!win32::IsWindow(PlayerWindow))
        return 0;
    throw EPlayerNoAnswer();
}

// The message box cannot say why; a user who started the program from a terminal learns it there.
[[noreturn]] void GiveUp(const std::string& why)
{
    std::fprintf(stderr, "Kavenor: no MPRIS media player on the session bus, %s\n", why.c_str());
    vcl::Application->MessageBox(NoPlayerMessage);
    vcl::Application->Terminate();
    throw rtl::EAbort();
}

} // namespace

void FindPlayer()
{
    PlayerWindow = LookForPlayer();
    if (PlayerWindow)
        return;
    const std::string program = PlayerProgramPath;
    if (!win32::FileExists(program))
        GiveUp("and no player program at " + program);
    // Our main window is no window of the shell's, and the shell shows nothing for a program
    // that is there.
    // Whether the shell started the player only changes what the user is told: a player's window
    // that comes in time is used whatever the shell said.
    const bool started = win32::ShellExecuteA(nullptr, "open", PlayerProgramPath,
                                              PlayerProgramParameters, "", win32::SW_SHOW) > 32;

    // A plain sleep: while the player starts, the program shows nothing and takes no input.
    const auto deadline = std::chrono::steady_clock::now() + PlayerStartBound;
    while (!(PlayerWindow = LookForPlayer())) {
        if (std::chrono::steady_clock::now() >= deadline) {
            const auto bound = std::chrono::duration_cast<std::chrono::seconds>(PlayerStartBound);
            GiveUp("and the player program " + program +
                   (started ? " did not appear there within " + std::to_string(bound.count()) + " s"
                            : " could not be started"));
        }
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
    FollowRestartedPlayer();
    win32::SetForegroundWindow(PlayerWindow);
}

} // namespace player
