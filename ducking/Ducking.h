// The few calls through which the program lowers the film under the voice.
#pragma once

namespace ducking {

// Starts following the player's window and the voice, with the user's setting: lowers the film
// while the voice is heard when the setting is on. Also puts back what a killed run left lowered.
void Start();
// Whether the film is to be lowered: the user's setting, kept between runs.
bool Wanted();
// Changes and keeps the setting; off puts the film back and leaves it alone.
void SetWanted(bool wanted);
// Puts the film back and stops; the program's end.
void End();
// Any thread: puts the film back at once and lowers it no more, waiting as long as End does; the
// program's end by a signal.
void PutBack();

} // namespace ducking
