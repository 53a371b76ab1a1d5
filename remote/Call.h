// A call to the running Kavenor's interface, as a client of it makes it.
#pragma once

namespace remote {

// Calls one method of the running program's interface and waits for its answer; 0 when it did
// as asked, else 1 with the reason, in Czech, on the standard error stream.
int CallRunning(const char* method);

} // namespace remote
