// A connection to Speech Dispatcher, for the engine's own units that talk to the service.
#pragma once

#include <libspeechd.h>

namespace sapi {

// On a worker thread only, as it may wait for the service: a connection of this program with this
// name, the service started when it is not running; null when none can be made. SIGPIPE stays
// blocked on the calling thread, which is to make every call on the connection. Once a call has
// failed the connection is only closed: the library has closed its socket then.
SPDConnection* OpenSpeechDispatcher(const char* connectionName);

} // namespace sapi
