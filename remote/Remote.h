// Kavenor's own interface on the session bus: the running program silences its voice, says the
// last line again, pauses and resumes its reading and comes to the front when asked, from a
// desktop shortcut, a second start or `kavenor --silence` in another terminal.
#pragma once

#include <optional>
#include <string>

namespace remote {

// The program's id, as its menu entry and software-centre metadata name it.
inline constexpr const char* kServiceName = "example.kavenor.Kavenor";
inline constexpr const char* kObjectPath = "/example/kavenor/Kavenor";
inline constexpr const char* kInterfaceName = "example.kavenor.Kavenor";

// Takes the program's name on the session bus and serves the interface under it. When another
// Kavenor of this session holds the name, asks it to come to the front instead: the exit code
// this start is to end with. Nothing when there is no session bus: the program runs unreached.
std::optional<int> ServeOrRaiseRunning();

// The subtitle line the tick has just handed to the voice: the one said again on request.
void LineSpoken(const std::string& text);

// Whether the arguments name one of the running program's commands (--silence, --repeat,
// --pause, --resume).
bool WantsCommand(int argc, char** argv);
// Calls the running Kavenor: 0 when it did as asked, 1 when none runs or it refused (the reason
// on the standard error stream), 2 for bad arguments.
int RunCommand(int argc, char** argv);

} // namespace remote
