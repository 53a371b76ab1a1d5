// Commands to the player's window, whose handle is found once at start-up.
#pragma once

#include "platform/win32/Windows.h"

#include <cstdint>

namespace player {

// Null until the player is found; never cleared afterwards.
extern win32::HWND PlayerWindow;

int32_t PlayerPosition();
uint8_t PlayerStatus();
void PlayerPlay();
void BringPlayerToFront();

} // namespace player
