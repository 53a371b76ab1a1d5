#include "platform/sapi/espeak/VoiceProcess.h"

#include "common/Languages.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sapi/VoiceOrder.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sapi {

namespace {

using Clock = std::chrono::steady_clock;

// The descriptor on which the process finds its socket.
constexpr int kProcessSocket = 3;
// What the process may send before the engine takes it, about a third of a second of sound: it
// keeps synthesis close to the speaker, and what a stop has to read and drop small.
constexpr int kSocketBuffer = 16 * 1024;
// A process that says nothing for this long while it starts or lists its voices has hung.
// espeak-ng answers in milliseconds; the bound only has to stay clear of a heavily loaded machine.
constexpr int kAnswerMs = 10000;
// A process that sends nothing for this long while it owes samples has hung, and every later
// line would wait for it. espeak-ng hands over a block every few milliseconds of its work.
constexpr auto kProgress = std::chrono::milliseconds(1000);
// After a stop the process owes only the end of the text, which it sends between two blocks. One
// that takes longer is killed: that costs the next text the start of a new process, a fraction
// of this.
constexpr auto kCancel = std::chrono::milliseconds(200);
// At the program's end the process is given this long to end by itself, a sanitizer build's leak
// check at its exit included, before it is killed.
constexpr int kEndMs = 2000;

// Takes the wakes counted so far, so that the next wait sleeps until a new one.
void TakeWakes(int wake)
{
    uint64_t count;
    [[maybe_unused]] const ssize_t n = read(wake, &count, sizeof count);
}

} // namespace

std::string FindVoiceProgram()
{
    const std::string folder = rtl::ProgramFolder();
    if (folder.empty())
        return {};
    for (const std::string& candidate :
         {folder, folder + KAVENOR_VOICE_FROM_BIN + "/", folder + "../"}) {
        const std::string program = candidate + kVoiceProgram;
        if (access(program.c_str(), X_OK) == 0)
            return program;
    }
    return {};
}

VoiceProcess& VoiceProcess::Instance()
{
    static VoiceProcess process;
    return process;
}

VoiceProcess::VoiceProcess() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), thread_([this] { Loop(); }) {}

VoiceProcess::~VoiceProcess()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    Wake();
    thread_.join();
    close(wake_);
}

void VoiceProcess::Loop()
{
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard lock(mutex_);
            if (jobs_.empty() && stopping_)
                break;
            if (!jobs_.empty()) {
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
        }
        if (job)
            job();
        else
            Idle();
    }
    End();
}

void VoiceProcess::Idle()
{
    // A negative descriptor is passed over: with no process, only a wake is waited for.
    pollfd p[2] = {{wake_, POLLIN, 0}, {socket_, POLLIN, 0}};
    if (poll(p, 2, -1) <= 0)
        return;
    if (p[0].revents != 0)
        TakeWakes(wake_);
    // An idle process sends nothing: what can be read is the end of its socket. It is collected
    // now, not left a zombie until the next text, which may be long in coming.
    if (p[1].revents != 0)
        Stop();
}

void VoiceProcess::Wake()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wake_, &one, sizeof one);
}

void VoiceProcess::Post(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    Wake();
}

void VoiceProcess::Interrupt()
{
    Wake();
}

void VoiceProcess::Call(const std::function<void()>& job)
{
    std::promise<void> done;
    Post([&] {
        job();
        done.set_value();
    });
    done.get_future().wait();
}

com::HRESULT VoiceProcess::Start()
{
    {
        std::lock_guard lock(mutex_);
        if (started_)
            return com::S_OK;
    }
    com::HRESULT hr = com::S_OK;
    Call([&] {
        if (socket_ < 0)
            hr = Launch();
        if (com::Succeeded(hr))
            hr = ListVoices();
        if (com::Failed(hr))
            return;
        std::lock_guard lock(mutex_);
        started_ = true;
    });
    return hr;
}

com::HRESULT VoiceProcess::ListVoices()
{
    pipe::Message answer;
    if (pipe::Send(socket_, pipe::Kind::ListVoices, {}) != pipe::Status::Ok ||
        pipe::Receive(socket_, answer, kAnswerMs) != pipe::Status::Ok ||
        answer.kind != pipe::Kind::Voices) {
        Stop();
        return SAPI_E_NOVOICEPROCESS;
    }
    pipe::Reader reader(answer.body);
    voices_ = InDesktopOrder(pipe::ReadVoices(reader), languages::DesktopLanguage());
    return com::S_OK;
}

com::HRESULT VoiceProcess::Launch()
{
    const std::string program = FindVoiceProgram();
    if (program.empty())
        return SAPI_E_NOVOICEPROCESS;
    int ends[2];
    // Close-on-exec: no other program the user starts from here inherits the socket.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) < 0)
        return SAPI_E_NOVOICEPROCESS;
    setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &kSocketBuffer, sizeof kSocketBuffer);
    int theirs = ends[1];
    if (theirs == kProcessSocket) {
        // dup2 onto itself would keep close-on-exec set.
        theirs = fcntl(ends[1], F_DUPFD_CLOEXEC, kProcessSocket + 1);
        close(ends[1]);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs, kProcessSocket);
    // Only its socket: descriptors the program's libraries left open without close-on-exec are
    // none of its business, and some are waited on: libspeechd waits for the end of the pipe to
    // a Speech Dispatcher it starts, which would otherwise stay open until this process ends.
    posix_spawn_file_actions_addclosefrom_np(&actions, kProcessSocket + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const int failed = theirs < 0 ? EBADF
                                  : posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (theirs >= 0)
        close(theirs);
    socket_ = ends[0];
    if (failed) {
        pid_ = -1;
        Stop();
        return SAPI_E_NOVOICEPROCESS;
    }

    pipe::Message ready;
    if (pipe::Receive(socket_, ready, kAnswerMs) != pipe::Status::Ok || ready.kind != pipe::Kind::Ready) {
        Stop();
        return SAPI_E_NOVOICEPROCESS;
    }
    pipe::Reader reader(ready.body);
    const uint32_t rate = reader.U32();
    if (rate == 0) {
        Stop();
        return SAPI_E_NOVOICEDATA;
    }
    // Set by the first start only, while Start waits for it; a restart finds the same rate.
    if (sampleRate_ == 0)
        sampleRate_ = rate;
    return com::S_OK;
}

void VoiceProcess::Stop()
{
    if (socket_ >= 0)
        close(socket_);
    socket_ = -1;
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

void VoiceProcess::End()
{
    // The process ends when it reads the end of its socket, between two blocks of a text at most,
    // and so leaves the way a program should rather than killed.
    if (socket_ >= 0)
        close(socket_);
    socket_ = -1;
    for (int waited = 0; pid_ > 0 && waited < kEndMs; waited += 10) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_)
            pid_ = -1;
        else
            usleep(10000);
    }
    Stop();
}

VoiceProcess::Wait VoiceProcess::WaitForAnswer(Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p[2] = {{socket_, POLLIN, 0}, {wake_, POLLIN, 0}};
        const int ready = poll(p, 2, static_cast<int>(std::max<int64_t>(left.count(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return Wait::TimedOut;
        if (p[1].revents != 0) {
            TakeWakes(wake_);
            return Wait::Woken;
        }
        return Wait::Answer;
    }
}

bool VoiceProcess::Synthesize(const std::string& voiceIdentifier, const EspeakSettings& settings,
                              const std::string& utf8Text, const SampleHandler& onSamples,
                              const std::function<bool()>& wanted)
{
    const uint32_t id = ++nextText_;
    pipe::Writer request;
    request.U32(id).Text(voiceIdentifier).I32(settings.wordsPerMinute).I32(settings.pitch).Text(utf8Text);
    pipe::Status status = socket_ < 0 ? pipe::Status::Closed : pipe::Send(socket_, pipe::Kind::Speak, request.Body());
    if (status != pipe::Status::Ok) {
        // Not running, or gone while it had nothing to do: a new process takes the text.
        Stop();
        if (com::Failed(Launch()))
            return false;
        status = pipe::Send(socket_, pipe::Kind::Speak, request.Body());
    }
    bool stopped = false;
    Clock::time_point deadline = Clock::now() + kProgress;
    const auto stop = [&] {
        stopped = true;
        status = pipe::Send(socket_, pipe::Kind::Cancel, pipe::Writer().U32(id).Body());
        deadline = std::min(deadline, Clock::now() + kCancel);
    };
    std::vector<int16_t> block;
    pipe::Message answer;
    while (status == pipe::Status::Ok) {
        const Wait wait = WaitForAnswer(deadline);
        if (wait == Wait::TimedOut)
            break;
        if (wait == Wait::Woken) {
            if (!stopped && !wanted())
                stop();
            continue;
        }
        if ((status = pipe::Receive(socket_, answer, static_cast<int>(kProgress.count()))) != pipe::Status::Ok)
            break;
        if (!stopped)
            deadline = Clock::now() + kProgress;
        pipe::Reader reader(answer.body);
        if (reader.U32() != id)
            continue;
        if (answer.kind == pipe::Kind::Done)
            return !stopped;
        // After a stop, what is still on its way is read and dropped, so the next text starts clean.
        if (answer.kind != pipe::Kind::Samples || stopped)
            continue;
        size_t bytes = 0;
        const char* samples = reader.Rest(&bytes);
        block.resize(bytes / sizeof(int16_t));
        std::memcpy(block.data(), samples, block.size() * sizeof(int16_t));
        if (!onSamples(block.data(), static_cast<int>(block.size())))
            stop();
    }
    // Dead, hung, or too slow to end a stopped text: this text is lost; the next one gets a new
    // process at once.
    Stop();
    Launch();
    return false;
}

} // namespace sapi
