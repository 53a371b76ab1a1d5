// A player window the test scripts: it answers the player's commands from fields the test sets
// and counts what it was asked to do.
#pragma once

#include "player/bsp.h"
#include "platform/win32/Windows.h"

#include <memory>

class ScriptedPlayer : public win32::Window {
public:
    int32_t position = 0;
    uint32_t status = 0;
    bool exists = true;
    int playCount = 0;
    int frontCount = 0;
    int positionQueries = 0;

    bool Exists() const override { return exists; }
    win32::LRESULT HandleMessage(win32::UINT message, win32::WPARAM command, win32::LPARAM) override
    {
        if (message != bsp::WM_BSP_CMD)
            return 0;
        switch (command) {
        case bsp::BSP_GetMovPos:
            ++positionQueries;
            return static_cast<win32::LRESULT>(static_cast<uint32_t>(position));
        case bsp::BSP_GetStatus: return status;
        case bsp::BSP_Play: ++playCount; return 1;
        default: return 0;
        }
    }
    bool BringToFront() override
    {
        ++frontCount;
        return true;
    }

    // Registers this window as the player's window class and hands its handle to the program.
    static std::shared_ptr<ScriptedPlayer> Install();
};
