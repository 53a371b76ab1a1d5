// The player's window on Linux: a media player that speaks MPRIS on the session bus.
#pragma once

namespace win32 {

// Serves the window class "BSPlayer": the first MPRIS player on the session bus, in the order of
// the players' bus names. A window stands for the player's own connection to the bus, so a
// player that quits is gone for good and one started again is another window.
void RegisterMprisPlayerWindows();

} // namespace win32
