#include "ui/EndingSignals.h"

#include "ducking/Ducking.h"

#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace ui {

namespace {

// A handler may do next to nothing: it writes the signal's number into a pipe whose other end a
// thread of the program's waits on, which puts the film back.
int handlerEnd = -1;

void Tell(int signal)
{
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(handlerEnd, &number, 1);
    errno = savedErrno;
}

void EndWhenTold(int threadEnd)
{
    unsigned char number = 0;
    ssize_t got = 0;
    while ((got = read(threadEnd, &number, 1)) < 0 && errno == EINTR) {
    }
    if (got != 1)
        return;
    ducking::PutBack();
    // Ended by the signal as it would have been without the handler.
    std::signal(number, SIG_DFL);
    std::raise(number);
}

} // namespace

void EndOnSignals()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return;
    handlerEnd = ends[1];
    std::thread(EndWhenTold, ends[0]).detach();
    struct sigaction handler = {};
    handler.sa_handler = Tell;
    handler.sa_flags = SA_RESTART;
    sigemptyset(&handler.sa_mask);
    for (int signal : {SIGTERM, SIGINT})
        sigaction(signal, &handler, nullptr);
}

} // namespace ui
