/*
 * Starts a dbus-daemon in a temporary folder, waits for its address and puts that into this
 * process's environment, where later children inherit it. The destructor stops the daemon before
 * it removes the folder with the socket.
 */
#include "PrivateBus.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <sys/wait.h>

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "PrivateBus: %s\n", what);
    std::exit(1);
}

} // namespace

PrivateBus::PrivateBus()
{
    char folder[] = "/tmp/kavenor-bus-XXXXXX";
    if (!mkdtemp(folder))
        Fail("no temporary folder");
    folder_ = folder;

    int addressPipe[2];
    if (pipe(addressPipe) != 0)
        Fail("no pipe");
    daemon_ = fork();
    if (daemon_ < 0)
        Fail("cannot fork");
    if (daemon_ == 0) {
        close(addressPipe[0]);
        // The daemon is told to print to descriptor 3. If the pipe already has that number it must
        // stay open, so the close is skipped.
        if (addressPipe[1] != 3) {
            dup2(addressPipe[1], 3);
            close(addressPipe[1]);
        }
        const std::string listen = "--address=unix:path=" + folder_ + "/bus";
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", listen.c_str(),
               "--print-address=3", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's writing end closed, a daemon that dies ends the read loop instead of
    // leaving it waiting.
    close(addressPipe[1]);
    // The daemon prints its address once it listens.
    char buffer[512];
    std::string line;
    ssize_t n;
    while (line.find('\n') == std::string::npos &&
           (n = read(addressPipe[0], buffer, sizeof buffer)) > 0)
        line.append(buffer, static_cast<size_t>(n));
    close(addressPipe[0]);
    if (line.find('\n') == std::string::npos)
        Fail("dbus-daemon did not start (is the dbus package installed?)");
    address_ = line.substr(0, line.find('\n'));
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateBus::~PrivateBus()
{
    if (daemon_ > 0) {
        kill(daemon_, SIGTERM);
        waitpid(daemon_, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}
