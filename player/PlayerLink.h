// Commands to the player's window, whose handle is found at start-up, and found anew when that
// player has gone and another one runs.
#pragma once

#include "platform/rtl/SysUtils.h"
#include "platform/win32/Windows.h"

#include <chrono>
#include <cstdint>

namespace player {

// The player's window class, the program started when no player runs (VLC speaks MPRIS to the
// desktop by default), and what the user is told when neither comes.
inline constexpr const char* PlayerClassName = "BSPlayer";
inline constexpr const char* PlayerProgramPath = "/usr/bin/vlc";
// On its first start VLC asks about network access in a window that covers ours; this makes it
// ask nothing.
inline constexpr const char* PlayerProgramParameters = "--no-qt-privacy-ask";
inline constexpr const char* NoPlayerMessage = "Nejdříve spusťte BSPlayer.";

// How long a just-started player has to show its window, and the pause between two looks.
inline constexpr std::chrono::milliseconds PlayerStartBound{10000};
inline constexpr std::chrono::milliseconds PlayerLookPause{200};

// How long a command waits for the player's answer, the window running meanwhile; a player busy
// for a moment answers well within it, a hung one never does.
inline constexpr std::chrono::milliseconds PlayerAnswerBound{5000};
inline constexpr const char* NoAnswerMessage = "Přehrávač neodpovídá";

// Raised by a command that the player's window, still there, did not answer within the bound.
class EPlayerNoAnswer : public rtl::Exception {
public:
    EPlayerNoAnswer() : Exception(NoAnswerMessage) {}
};

// Null until the player is found; replaced only by the window of a player that runs after it.
extern win32::HWND PlayerWindow;

// Finds the player's window, starting the player first when none runs. When no player comes,
// writes what was tried to the standard error stream, tells the user, asks the application to end
// and raises the silent abort error, so the rest of the start-up is skipped and the main window
// never shows.
void FindPlayer();

// The player's answers; a player that has gone answers 0. Each raises EPlayerNoAnswer when the
// player did not answer.
int32_t PlayerPosition();
uint8_t PlayerStatus();
void PlayerPlay();
void BringPlayerToFront();

} // namespace player
