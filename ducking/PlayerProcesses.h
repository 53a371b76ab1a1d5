// Which processes play for the followed player, and which machine a stream's process runs on.
#pragma once

#include <string>

#include <sys/types.h>

namespace ducking {

// The player itself, or a process it started to play for it.
bool PlaysFor(pid_t process, pid_t player);
// This machine's name, as a stream's properties name the host its process runs on.
std::string HostName();

} // namespace ducking
