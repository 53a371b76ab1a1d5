// SIGTERM and SIGINT (a desktop's logout, `kill`, Ctrl+C in the terminal the program was started
// from) end the program as they would have, once the film's sound is back where the user set it.
#pragma once

namespace ui {

// From the program's start to its end. A handler that another part puts in front of these (a
// rendering's temporary file) runs first and passes the signal on to them.
void EndOnSignals();

} // namespace ui
