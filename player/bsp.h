// The player's message and its command numbers.
#pragma once

#include <cstdint>

namespace bsp {

constexpr uint32_t WM_BSP_CMD = 1026; // WM_USER + 2; command in wParam, lParam 0

constexpr uint32_t BSP_GetMovPos = 0x10101; // reply: position in ms, signed 32-bit
constexpr uint32_t BSP_GetStatus = 0x10102; // reply: low byte 2 while playing
constexpr uint32_t BSP_Play = 20;

constexpr uint8_t BSP_StatusPlaying = 2;

} // namespace bsp
