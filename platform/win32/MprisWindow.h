// The player's window on Linux: a media player that speaks MPRIS on the session bus.
#pragma once

#include <optional>
#include <string>

namespace win32 {

// Serves the window class "BSPlayer": the MPRIS player on the session bus that most likely plays
// the film. Film players come first, in the order VLC, mpv, Celluloid, SMPlayer, Totem (GNOME
// Videos), Haruna, Dragon Player, Parole, Kodi; then any other player; web browsers and players
// of music only come last. Among players of one rank the first bus name in sorted order wins.
// A window stands for the player's own connection to the bus, so a player that quits is gone for
// good and one started again is another window.
void RegisterMprisPlayerWindows();

// The local path of the film that player plays (its MPRIS "xesam:url" as a file:// address);
// empty for a stream, when there is no such player, and when it does not answer in time.
std::string PlayingFilmPath();

// That player's own volume (its MPRIS "Volume", 1.0 the full level); nothing when there is no
// such player, it does not answer in time or names no volume.
std::optional<double> PlayerVolume();

// The film as a player names it: the player's connection to the bus, its MPRIS
// "mpris:trackid" and its "xesam:url". Another connection is another player, so a player
// started anew plays another film even on the same file.
struct PlayedFilm {
    std::string player;
    std::string trackId;
    std::string url;
    bool operator==(const PlayedFilm&) const = default;
};

// The film named in the last answer a player gave to the position question: the question asks
// for the film's names in the same round trip, so following them costs the tick nothing more.
// Empty before any answer.
PlayedFilm LastPlayedFilm();

// The local path a film's "xesam:url" names; empty for a stream.
std::string LocalPathOf(const std::string& url);

} // namespace win32
