#include "platform/sapi/VoiceProcess.h"

#include "platform/sapi/VoiceOrder.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sapi {

namespace {

// The descriptor on which the process finds its socket.
constexpr int kProcessSocket = 3;
// What the process may send before the engine takes it, about a third of a second of sound: it
// keeps synthesis close to the speaker, and what a stop has to read and drop small.
constexpr int kSocketBuffer = 16 * 1024;
// A process that says nothing for this long while it owes an answer has hung. espeak-ng answers
// in milliseconds; the bound only has to stay clear of a heavily loaded machine.
constexpr int kAnswerMs = 10000;
// At the program's end the process is given this long to end by itself, a sanitizer build's leak
// check at its exit included, before it is killed.
constexpr int kEndMs = 2000;

} // namespace

std::string FindVoiceProgram()
{
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    const std::string path(self, static_cast<size_t>(n));
    const std::string folder = path.substr(0, path.rfind('/') + 1);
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

VoiceProcess::VoiceProcess() : thread_([this] { Loop(); }) {}

VoiceProcess::~VoiceProcess()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void VoiceProcess::Loop()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty())
                break;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
    End();
}

void VoiceProcess::Post(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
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
    voices_ = InDesktopOrder(pipe::ReadVoices(reader), DesktopLanguage());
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
    // Descriptors other threads opened without close-on-exec stay with the program: a pipe
    // libspeechd opened to a Speech Dispatcher it starts would otherwise stay open here, and
    // libspeechd would wait for its end until this process ends.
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

void VoiceProcess::Synthesize(const std::string& voiceIdentifier, const EspeakSettings& settings,
                              const std::string& utf8Text, const SampleHandler& onSamples)
{
    const uint32_t id = ++nextText_;
    pipe::Writer request;
    request.U32(id).Text(voiceIdentifier).I32(settings.wordsPerMinute).I32(settings.pitch).Text(utf8Text);
    pipe::Status status = socket_ < 0 ? pipe::Status::Closed : pipe::Send(socket_, pipe::Kind::Speak, request.Body());
    if (status != pipe::Status::Ok) {
        // Not running, or gone while it had nothing to do: a new process takes the text.
        Stop();
        if (com::Failed(Launch()))
            return;
        status = pipe::Send(socket_, pipe::Kind::Speak, request.Body());
    }
    bool wanted = true;
    std::vector<int16_t> block;
    pipe::Message answer;
    while (status == pipe::Status::Ok &&
           (status = pipe::Receive(socket_, answer, kAnswerMs)) == pipe::Status::Ok) {
        pipe::Reader reader(answer.body);
        if (reader.U32() != id)
            continue;
        if (answer.kind == pipe::Kind::Done)
            return;
        // After a stop, what is still on its way is read and dropped, so the next text starts clean.
        if (answer.kind != pipe::Kind::Samples || !wanted)
            continue;
        size_t bytes = 0;
        const char* samples = reader.Rest(&bytes);
        block.resize(bytes / sizeof(int16_t));
        std::memcpy(block.data(), samples, block.size() * sizeof(int16_t));
        if (!onSamples(block.data(), static_cast<int>(block.size()))) {
            wanted = false;
            status = pipe::Send(socket_, pipe::Kind::Cancel, pipe::Writer().U32(id).Body());
        }
    }
    // Dead or hung: this text is lost; the next one gets a new process at once.
    Stop();
    Launch();
}

} // namespace sapi
