// Some players (VLC) show their PulseAudio stream's level as their own volume: while the film is
// lowered, the player's volume reads the lowered level, and the player's volume steps start from
// it. What the viewer means by such a step is a step from the level before lowering.
#pragma once

#include <pulse/volume.h>

namespace ducking {

// Whether the player's own volume (1.0 its full level) shows the stream at `set`, the level it
// was lowered to from the user's `user`: the player's volume is the stream's.
bool ShowsLoweredLevel(double playerVolume, const pa_cvolume& user, const pa_cvolume& set);

// Where the viewer meant the film to be when the player, showing the lowered `set`, stepped its
// stream to `stepped`: the user's level moved by as much on each channel, never below silence
// nor above the full level (nor above the user's, when that was above it).
pa_cvolume LevelMeant(const pa_cvolume& user, const pa_cvolume& set, const pa_cvolume& stepped);

} // namespace ducking
