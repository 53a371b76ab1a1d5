// A port for a server a test starts.
#pragma once

namespace testsupport {

// A TCP port on the loopback address that no one listens on now: the kernel's pick for a socket
// bound to port 0; 0 when there was none.
int FreePort();

} // namespace testsupport
