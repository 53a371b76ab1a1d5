// The player's window on Linux: a media player that speaks MPRIS on the session bus.
#pragma once

namespace win32 {

// Serves the window class "BSPlayer": the MPRIS player on the session bus that most likely plays
// the film. Film players come first, in the order VLC, mpv, Celluloid, SMPlayer, Totem (GNOME
// Videos), Haruna, Dragon Player, Parole, Kodi; then any other player; web browsers and players
// of music only come last. Among players of one rank the first bus name in sorted order wins.
// A window stands for the player's own connection to the bus, so a player that quits is gone for
// good and one started again is another window.
void RegisterMprisPlayerWindows();

} // namespace win32
