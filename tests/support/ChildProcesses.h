// The services a test starts end with the test: a test process that crashes or is killed leaves
// no bus daemon, sound server, player or X server running behind it.
#pragma once

#include <sys/types.h>

class QProcess;

namespace testsupport {

// Called in a child between fork and exec: the kernel kills the child once `parent` is gone, and
// a parent that died before this call ends the child at once.
void EndWithParent(pid_t parent);

// The same for a process started through QProcess; call before it starts.
void EndWithTest(QProcess& process);

} // namespace testsupport
