// kavenor-voice: the speech engine's synthesis process. espeak-ng runs here, away from the
// program, so that text it cannot cope with costs this process and one text, never the program.
// It reads requests from the socket the engine hands it as descriptor 3 and answers there.
#include "platform/sapi/espeak/VoicePipe.h"
#include "platform/sapi/espeak/voice/Synthesizer.h"

#include <csignal>
#include <poll.h>
#include <sys/prctl.h>

using namespace sapi;

namespace {

constexpr int kEngine = 3;

// Between blocks of one text: true when the engine has asked to stop it or has gone.
bool Stopped(uint32_t id)
{
    pollfd p{kEngine, POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
        pipe::Message message;
        if (pipe::Receive(kEngine, message, -1) != pipe::Status::Ok)
            return true;
        pipe::Reader reader(message.body);
        if (message.kind == pipe::Kind::Cancel && reader.U32() == id)
            return true;
    }
    return false;
}

void Speak(voice::Synthesizer& synthesizer, const pipe::Message& request)
{
    pipe::Reader reader(request.body);
    const uint32_t id = reader.U32();
    const std::string voice = reader.Text();
    const int32_t wordsPerMinute = reader.I32();
    const int32_t pitch = reader.I32();
    const std::string text = reader.Text();
    if (reader.Good()) {
        synthesizer.Speak(voice, wordsPerMinute, pitch, text, [&](const int16_t* samples, int count) {
            if (Stopped(id))
                return false;
            pipe::Writer block;
            block.U32(id).Bytes(samples, sizeof(int16_t) * static_cast<size_t>(count));
            return pipe::Send(kEngine, pipe::Kind::Samples, block.Body()) == pipe::Status::Ok;
        });
    }
    pipe::Send(kEngine, pipe::Kind::Done, pipe::Writer().U32(id).Body());
}

} // namespace

int main()
{
    // Ends with the program even when the program could not say goodbye; a program gone before
    // this line closes the socket, which ends the loop below.
    prctl(PR_SET_PDEATHSIG, SIGKILL);

    voice::Synthesizer synthesizer;
    const uint32_t rate = synthesizer.Start();
    if (pipe::Send(kEngine, pipe::Kind::Ready, pipe::Writer().U32(rate).Body()) != pipe::Status::Ok ||
        rate == 0)
        return 1;

    pipe::Message request;
    while (pipe::Receive(kEngine, request, -1) == pipe::Status::Ok) {
        if (request.kind == pipe::Kind::ListVoices) {
            pipe::Writer voices;
            pipe::WriteVoices(voices, synthesizer.ListVoices());
            pipe::Send(kEngine, pipe::Kind::Voices, voices.Body());
        } else if (request.kind == pipe::Kind::Speak) {
            Speak(synthesizer, request);
        }
        // A Cancel for a text already done needs nothing.
    }
    return 0;
}
