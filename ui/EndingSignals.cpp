#include "ui/EndingSignals.h"

#include "ducking/Ducking.h"

#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace ui {

namespace {

// A handler may do next to nothing: it tells the signal's number to a thread of the program's,
// which puts the film back.
int toldSignal = -1;

void Tell(int signal)
{
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(toldSignal, &number, 1);
    errno = savedErrno;
}

void EndWhenTold(int told)
{
    unsigned char number = 0;
    ssize_t read = 0;
    while ((read = ::read(told, &number, 1)) < 0 && errno == EINTR) {
    }
    if (read != 1)
        return;
    ducking::PutBack();
    // Ended by the signal as it would have been without the handler.
    std::signal(number, SIG_DFL);
    std::raise(number);
}

} // namespace

void EndOnSignals()
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return;
    toldSignal = pipeEnds[1];
    std::thread(EndWhenTold, pipeEnds[0]).detach();
    struct sigaction handler = {};
    handler.sa_handler = Tell;
    handler.sa_flags = SA_RESTART;
    sigemptyset(&handler.sa_mask);
    for (int signal : {SIGTERM, SIGINT})
        sigaction(signal, &handler, nullptr);
}

} // namespace ui
