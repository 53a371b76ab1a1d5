// What Kavenor does when the viewer uses the player: a pause silences the voice and playing on
// says the cut line again; a jump back or far ahead reads on from the new place, the lines
// passed unspoken; the voice keeps the film's rate. While the viewer leaves the player alone,
// the reading is the cue timing's alone.
#pragma once

#include <cstdint>

namespace viewer {

// The tick's call, with the position it read: follows the player's window (one that tells its
// news; another is left to the cue timing alone) and true when the tick is to end here, the
// reading having been moved to the new position.
bool FollowTick(int32_t position);

// Another film plays: its clock starts anew, which is no jump, and nothing of the film before
// is said again.
void NewFilm();

// Marks the player's next pause as Kavenor's own, asked by the program itself: the voice goes
// on through it and nothing is said again after it.
void MarkOwnPause();

} // namespace viewer
