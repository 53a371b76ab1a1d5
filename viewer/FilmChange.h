// Following the viewer from one film to the next: when the player goes on to another film (the
// next of its playlist, or another player started with a film), that film's subtitles are found
// and read from where the film is, and never the film before's.
#pragma once

#include "platform/win32/MprisWindow.h"

namespace ui {
class TForm1;
}

namespace viewer {

// What the player's latest report says of the film followed: the same film; another one
// (another player, or another "mpris:trackid" or "xesam:url"); or none yet (a player between
// two films, or a new player that has not named its film), when nothing is to be read. A name
// that one of the two reports leaves out says nothing; a player that never names its film
// plays the same one throughout, and before a film is followed every report is of the same.
enum class FilmReport { Same, Another, Between };
FilmReport CompareFilm(const win32::PlayedFilm& followed, const win32::PlayedFilm& now);

// The tick's step right after it has read the player's position. When the player has gone on to
// another film, opens that film's subtitles (the file beside it, by the open dialog's rule, else
// the film's own track) and reads on from the film's position, the lines already passed skipped
// unspoken; with none, stops the reading. Says which in the window and with a short notice in the
// voice. True when the film changed, or the player names none yet: the tick has nothing more to
// do. While the reading is
// stopped (the file's end, or a film without subtitles), the form is watched for the next film
// all the same.
bool FollowPlayedFilm(ui::TForm1& form);

} // namespace viewer
