// The messages between the speech engine and its synthesis process, kavenor-voice, over one
// stream socket: settings and text in, samples out. Both ends are built together, so numbers
// travel in the machine's own byte order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sapi {

// An installed espeak-ng voice, as espeak-ng lists it.
struct EspeakVoice {
    std::string name;       // UTF-8, as espeak-ng names the voice
    std::string identifier; // the voice file, e.g. "zlw/cs"
    std::string language;   // the voice's first language, e.g. "cs"
    int gender = 0;         // 0 none, 1 male, 2 female
    int age = 0;
};

namespace pipe {

enum class Kind : uint32_t {
    Ready = 1,  // process → engine: u32 sample rate, 0 when espeak-ng's data is missing
    ListVoices, // engine → process: nothing
    Voices,     // process → engine: u32 count, then per voice: name, identifier, language, gender, age
    Speak,      // engine → process: u32 text id, voice identifier, i32 words per minute, i32 pitch, text
    Cancel,     // engine → process: u32 text id
    Samples,    // process → engine: u32 text id, then 16-bit mono samples
    Done,       // process → engine: u32 text id; nothing more comes for it
};

struct Message {
    Kind kind{};
    std::vector<char> body;
};

// Builds a message body.
class Writer {
public:
    Writer& U32(uint32_t value);
    Writer& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
    Writer& Text(const std::string& text);
    Writer& Bytes(const void* data, size_t size);
    const std::vector<char>& Body() const { return body_; }

private:
    std::vector<char> body_;
};

// Reads a message body; a read past the end gives zero values and marks the body as bad.
class Reader {
public:
    explicit Reader(const std::vector<char>& body) : body_(body) {}
    uint32_t U32();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    std::string Text();
    const char* Rest(size_t* size);
    bool Good() const { return good_; }

private:
    const std::vector<char>& body_;
    size_t at_ = 0;
    bool good_ = true;
};

void WriteVoices(Writer& writer, const std::vector<EspeakVoice>& voices);
std::vector<EspeakVoice> ReadVoices(Reader& reader);

enum class Status { Ok, Closed, TimedOut };

// Sends one whole message; Closed when the other end has gone. Never raises SIGPIPE.
Status Send(int fd, Kind kind, const std::vector<char>& body);
// Waits up to timeoutMs (negative: without limit) for the next message and reads all of it. After
// anything but Ok the stream is out of step and only good for closing.
Status Receive(int fd, Message& message, int timeoutMs);

} // namespace pipe
} // namespace sapi
