#include "platform/sapi/speechd/FestivalServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace sapi {

namespace {

constexpr const char* kModule = "/usr/lib/speech-dispatcher-modules/sd_festival";
// The port the module connects to unless its configuration names another.
constexpr int kModulePort = 1314;
// How long a connection waits for Festival to listen: it loads its Scheme library first, slowly
// on a loaded machine.
constexpr std::chrono::seconds kFestivalStartBound{15};
constexpr std::chrono::milliseconds kFestivalStartPoll{50};

// The port in the Festival module's configuration: the user's own, else the system's.
int ModulePort()
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::vector<std::string> files;
    if (configHome && *configHome)
        files.push_back(std::string(configHome) + "/speech-dispatcher/modules/festival.conf");
    else if (home)
        files.push_back(std::string(home) + "/.config/speech-dispatcher/modules/festival.conf");
    files.push_back("/etc/speech-dispatcher/modules/festival.conf");
    for (const std::string& file : files) {
        std::ifstream config(file);
        if (!config)
            continue;
        std::string line;
        while (std::getline(config, line)) {
            std::istringstream words(line);
            std::string name;
            int port = 0;
            if (words >> name && name == "FestivalServerPort" && words >> port)
                return port;
        }
        return kModulePort;
    }
    return kModulePort;
}

std::string FindFestival()
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && access((folder + "/festival").c_str(), X_OK) == 0)
            return folder + "/festival";
    return {};
}

sockaddr_in Address(in_addr_t host, int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(host);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// A connection to this port on the loopback address, or -1.
int ConnectLocal(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Address(INADDR_LOOPBACK, port);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// A port free on every address now: the kernel's pick for a socket bound to port 0.
int FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Address(INADDR_ANY, 0);
    socklen_t size = sizeof address;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

// The user owning the TCP socket with these two ends, from the kernel's table of sockets (a
// listening socket's remote end is 0.0.0.0:0).
std::optional<uid_t> SocketOwner(const sockaddr_in& local, const sockaddr_in& remote)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        // The addresses as the kernel holds them (network order), the ports as numbers.
        unsigned localHost = 0, localPort = 0, remoteHost = 0, remotePort = 0, uid = 0;
        if (std::sscanf(line.c_str(), " %*u: %8X:%4X %8X:%4X %*X %*X:%*X %*X:%*X %*X %u", &localHost,
                        &localPort, &remoteHost, &remotePort, &uid) == 5 &&
            localHost == local.sin_addr.s_addr && localPort == ntohs(local.sin_port) &&
            remoteHost == remote.sin_addr.s_addr && remotePort == ntohs(remote.sin_port))
            return uid;
    }
    return std::nullopt;
}

// Whether the client at the other end of an accepted connection runs as this user.
bool FromThisUser(int connection)
{
    sockaddr_in peer{}, self{};
    socklen_t peerSize = sizeof peer, selfSize = sizeof self;
    if (getpeername(connection, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 ||
        getsockname(connection, reinterpret_cast<sockaddr*>(&self), &selfSize) != 0)
        return false;
    return SocketOwner(peer, self) == getuid();
}

// The user of the program listening on the port for connections to the loopback address, bound
// there or to every address; nothing when no such socket is in the table.
std::optional<uid_t> ListenerOwner(int port)
{
    for (const in_addr_t host : {INADDR_LOOPBACK, INADDR_ANY})
        if (const auto owner = SocketOwner(Address(host, port), Address(INADDR_ANY, 0)))
            return owner;
    return std::nullopt;
}

std::string Password()
{
    unsigned char bytes[16];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        return {};
    std::string hex;
    for (unsigned char byte : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    return hex;
}

bool SendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// Copies what each end sends to the other until either closes.
void Relay(int client, int festival)
{
    pollfd ends[] = {{client, POLLIN, 0}, {festival, POLLIN, 0}};
    std::vector<char> buffer(64 * 1024);
    for (bool open = true; open;) {
        if (poll(ends, 2, -1) < 0) {
            open = errno == EINTR;
            continue;
        }
        for (int i = 0; i < 2 && open; ++i) {
            if (!ends[i].revents)
                continue;
            const ssize_t got = recv(ends[i].fd, buffer.data(), buffer.size(), 0);
            open = got > 0 && SendAll(ends[1 - i].fd, buffer.data(), static_cast<size_t>(got));
        }
    }
    close(client);
    close(festival);
}

// The served port and the Festival behind it. Lives on its own thread for the rest of the run:
// Festival is started from that thread and the kernel ends it when the thread ends, with the
// program.
class FestivalFront {
public:
    FestivalFront(int listener, std::string program) : listener_(listener), program_(std::move(program)) {}

    void Serve()
    {
        for (;;) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                if (errno != EINTR && errno != ECONNABORTED)
                    std::this_thread::sleep_for(kFestivalStartPoll); // out of descriptors: later
                continue;
            }
            const int festival = FromThisUser(client) ? ConnectFestival() : -1;
            if (festival < 0) {
                close(client);
                continue;
            }
            std::thread(Relay, client, festival).detach();
        }
    }

private:
    bool FestivalRuns()
    {
        if (festival_ > 0 && waitpid(festival_, nullptr, WNOHANG) == 0)
            return true;
        festival_ = -1;
        return false;
    }

    // Festival on a free port, taking connections that send the password first; its
    // configuration in a folder of this user's alone until Festival has read it.
    bool StartFestival()
    {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        std::string folder = std::string(runtime && *runtime ? runtime : "/tmp") + "/kavenor-festival-XXXXXX";
        password_ = Password();
        port_ = FreePort();
        if (password_.empty() || port_ == 0 || !mkdtemp(folder.data()))
            return false;
        folder_ = folder;
        const std::string config = folder + "/server.scm";
        {
            std::ofstream file(config);
            file << "(set! server_port " << port_ << ")\n"
                 << "(set! server_passwd \"" << password_ << "\")\n"
                 << "(set! server_access_list '(\"localhost\"))\n"
                 << "(set! server_log_file nil)\n";
            if (!file.flush())
                return false;
        }
        const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
        const pid_t parent = getpid();
        const char* argv[] = {program_.c_str(), "--server", config.c_str(), nullptr};
        const pid_t pid = devNull < 0 ? -1 : fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(1);
            dup2(devNull, STDIN_FILENO);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
            close_range(3, ~0U, 0);
            sigset_t none;
            sigemptyset(&none);
            pthread_sigmask(SIG_SETMASK, &none, nullptr);
            execv(argv[0], const_cast<char* const*>(argv));
            _exit(127);
        }
        if (devNull >= 0)
            close(devNull);
        festival_ = pid;
        return pid > 0;
    }

    // A connection to Festival that has passed its password, Festival started first when it does
    // not run; -1 when it does not listen within the bound.
    int ConnectFestival()
    {
        if (!FestivalRuns() && !StartFestival())
            return -1;
        const auto deadline = std::chrono::steady_clock::now() + kFestivalStartBound;
        int fd;
        while ((fd = ConnectLocal(port_)) < 0) {
            if (!FestivalRuns() || std::chrono::steady_clock::now() > deadline)
                return -1;
            std::this_thread::sleep_for(kFestivalStartPoll);
        }
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
            folder_.clear();
        }
        // The port was free when chosen: the one listening there now must be ours, or the
        // password and the texts would go to another user's program.
        if (SocketOwner(Address(INADDR_ANY, port_), Address(INADDR_ANY, 0)) != getuid() ||
            !SendAll(fd, password_.data(), password_.size())) {
            close(fd);
            return -1;
        }
        return fd;
    }

    const int listener_;
    const std::string program_;
    pid_t festival_ = -1;
    int port_ = 0;
    std::string password_;
    std::string folder_;
};

} // namespace

bool ServeFestival(int port)
{
    std::string program = FindFestival();
    if (program.empty())
        return false;
    if (const int answered = ConnectLocal(port); answered >= 0) {
        close(answered);
        return false;
    }
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    const sockaddr_in address = Address(INADDR_LOOPBACK, port);
    if (listener < 0 || setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
        bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0) {
        if (listener >= 0)
            close(listener);
        return false;
    }
    std::thread([front = FestivalFront(listener, std::move(program))]() mutable { front.Serve(); }).detach();
    return true;
}

bool PortIsThisUsers(int port)
{
    if (const auto owner = ListenerOwner(port))
        return *owner == getuid();
    // Not in the table of IPv4 sockets, yet it may answer: an IPv6 socket takes IPv4 as well, and
    // whose it is goes unknown.
    const int answered = ConnectLocal(port);
    if (answered < 0)
        return true;
    close(answered);
    return false;
}

bool ServeFestivalForSpeechDispatcher()
{
    static std::once_flag once;
    static bool thisUsers = true;
    std::call_once(once, [] {
        if (access(kModule, X_OK) != 0)
            return;
        const int port = ModulePort();
        ServeFestival(port);
        thisUsers = PortIsThisUsers(port);
        if (!thisUsers)
            std::fprintf(stderr,
                         "Kavenor: port %d, where Speech Dispatcher's Festival module sends the texts "
                         "to speak, is another user's; Festival's voices are left out\n",
                         port);
    });
    return thisUsers;
}

} // namespace sapi
