#include "player/PlayerLink.h"

#include "player/bsp.h"

namespace player {

win32::HWND PlayerWindow = nullptr;

namespace {

win32::LRESULT SendCommand(uint32_t command)
{
    return win32::SendMessageA(PlayerWindow, bsp::WM_BSP_CMD, command, 0);
}

} // namespace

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
