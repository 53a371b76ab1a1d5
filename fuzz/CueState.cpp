// The program-wide cue state that the main window's unit holds in the program, for targets that
// read cues without the window.
#include "ui/Unit1.h"

namespace ui {
cues::SubtitleFile Subtitles;
cues::TPendingCue PendingCue;
} // namespace ui
