// `kavenor --render ...`, `--list-voices` and `--help`: the rendering without a window, display,
// player or sound server.
#pragma once

namespace render {

// Whether the arguments ask for the command line rather than the window: any of its options.
bool WantsCommandLine(int argc, char** argv);

// Runs the command; 0 when done, 1 when it failed, 2 for bad arguments.
int RunCommandLine(int argc, char** argv);

} // namespace render
