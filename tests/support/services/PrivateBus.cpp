/*
 * Forks a dbus-daemon on an abstract socket, reads the address it prints through a pipe and puts
 * that address in this process's environment. The constructor returns only once the daemon
 * listens; a failed start ends the process with code 1. A pointer at file level hands the live bus
 * to Current(), and the destructor clears it before ending and reaping the daemon.
 */
#include "support/services/PrivateBus.h"

#include "support/services/ChildProcesses.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <unistd.h>
#include <sys/wait.h>

namespace {

const PrivateBus* current = nullptr;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "PrivateBus: %s\n", what);
    std::exit(1);
}

// An abstract socket: nothing on disk to clean up, even when the test dies.
std::string ListenAddress()
{
    std::random_device random;
    char name[64];
    std::snprintf(name, sizeof name, "unix:abstract=kavenor-bus-%d-%08x%08x", static_cast<int>(getpid()),
                  random(), random());
    return name;
}

} // namespace

PrivateBus::PrivateBus()
{
    int addressPipe[2];
    if (pipe(addressPipe) != 0)
        Fail("no pipe");
    const std::string listen = "--address=" + ListenAddress();
    const pid_t test = getpid();
    daemon_ = fork();
    if (daemon_ < 0)
        Fail("cannot fork");
    if (daemon_ == 0) {
        testsupport::EndWithParent(test);
        close(addressPipe[0]);
        // When the pipe already landed on descriptor 3, dup2 would change nothing and the close
        // would shut the daemon's only way to print.
        if (addressPipe[1] != 3) {
            dup2(addressPipe[1], 3);
            close(addressPipe[1]);
        }
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", listen.c_str(),
               "--print-address=3", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With this end open here, read() would never see end of file if the daemon died before
    // printing.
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
    current = this;
}

PrivateBus::~PrivateBus()
{
    current = nullptr;
    kill(daemon_, SIGTERM);
    waitpid(daemon_, nullptr, 0);
}

const PrivateBus* PrivateBus::Current()
{
    return current;
}
