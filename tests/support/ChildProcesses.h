// The live child processes of this process, found by their program name, so that tests can stop
// a process the code under test started.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

std::vector<pid_t> ChildProcessesNamed(const std::string& name);

} // namespace testsupport
