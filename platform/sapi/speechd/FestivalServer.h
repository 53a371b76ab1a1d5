// A Festival server for Speech Dispatcher's Festival module, on a desktop where nobody started
// one: without it the service loads no Festival module and lists none of Festival's voices.
//
// Festival's server runs whatever Scheme it is sent, `system` included, and listens on every
// address with no notion of users. So Festival itself listens on a port of the kernel's choosing
// and takes only connections that first send a password made for this run; the port the module
// connects to is served by this program on the loopback address alone, and each connection there
// is passed on to Festival, with the password, only when its socket belongs to this user.
#pragma once

namespace sapi {

// Serves Festival on the port Speech Dispatcher's Festival module is set to connect to, when the
// module and Festival are installed and nothing answers on that port. Never waits for Festival,
// which starts with the first connection and ends with this program. False, said once on the
// standard error stream, when another user's program has that port: the module would send this
// user's texts to it, so Festival's voices are not to be offered.
bool ServeFestivalForSpeechDispatcher();

// The same on a port of the caller's choice; false when it cannot be served (something answers
// on it already, or Festival is not installed).
bool ServeFestival(int port);

// Whether what is sent to the port on the loopback address reaches no other user's program:
// nothing answers there, or a program of this user's does.
bool PortIsThisUsers(int port);

} // namespace sapi
