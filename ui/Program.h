// The program's start-up before the message loop and its end after it.
#pragma once

namespace ui {

// Builds the main window and runs its creation handler (an error there is shown and ends only
// the handler), then builds the About box hidden and shows the main window, the focus in its
// first control. False when the program is to end before any window of it shows.
bool StartUp();

// Destroys the windows, empties the subtitle texts and releases the speech engine's objects.
void End();

} // namespace ui
