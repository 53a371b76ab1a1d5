// The child processes of a test: the services it starts end with it, so a test process that
// crashes or is killed leaves no bus daemon, sound server, player or X server running behind it;
// and the processes the code under test started can be found by name, to stop one.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class QProcess;

namespace testsupport {

// Called in a child between fork and exec: the kernel kills the child once `parent` is gone, and
// a parent that died before this call ends the child at once.
void EndWithParent(pid_t parent);

// The same for a process started through QProcess; call before it starts.
void EndWithTest(QProcess& process);

// The same, and the process keeps none of the test's descriptors but its standard ones, as a
// service the user starts elsewhere: one it held could keep the code under test waiting
// (libspeechd waits for the end of the pipe to a Speech Dispatcher it starts).
void EndWithTestInheritingNothing(QProcess& process);

// The live child processes of this process with this program name.
std::vector<pid_t> ChildProcessesNamed(const std::string& name);

} // namespace testsupport
