// A connection to Speech Dispatcher, for the engine's own units that talk to the service.
#pragma once

#include <libspeechd.h>

namespace sapi {

// On a worker thread only, as it may wait for the service: a connection of this program with this
// name, the service started when it is not running; null when none can be made.
SPDConnection* OpenSpeechDispatcher(const char* connectionName);

} // namespace sapi
