/*
 * Frames and unframes the messages on a stream socket, and packs numbers and strings into their
 * bodies. A stream keeps no message boundaries, so Send puts a fixed header with the body's size
 * before the body, and Receive reads exactly that header and then that many bytes. Writer and
 * Reader carry no type marks, so both ends must handle the fields in the same order.
 */
#include "platform/sapi/espeak/VoicePipe.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace sapi::pipe {

namespace {

// Far above any real message (a block of samples is a few kilobytes): a larger size means the
// stream is broken.
constexpr uint32_t kMaxBody = 16u << 20;

struct Header {
    uint32_t kind;
    uint32_t size;
};

bool SendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

Status ReceiveAll(int fd, char* data, size_t size, int timeoutMs)
{
    // poll starts afresh for each piece, so the timeout limits the silence between pieces, not the
    // time for the whole read. A size of 0 returns Ok without waiting, as for a message with no
    // body.
    while (size > 0) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return Status::TimedOut;
        const ssize_t n = recv(fd, data, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Status::Closed;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return Status::Ok;
}

} // namespace

Writer& Writer::U32(uint32_t value)
{
    return Bytes(&value, sizeof value);
}

Writer& Writer::Text(const std::string& text)
{
    // The length goes first and no terminator follows: "cs" takes 6 bytes, four for the number 2
    // and two for the letters.
    U32(static_cast<uint32_t>(text.size()));
    return Bytes(text.data(), text.size());
}

Writer& Writer::Bytes(const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    body_.insert(body_.end(), bytes, bytes + size);
    return *this;
}

uint32_t Reader::U32()
{
    uint32_t value = 0;
    // at_ never passes the body's end, so this subtraction cannot wrap. With 6 bytes, the first
    // read takes 4; the second finds 2, moves to the end and returns 0.
    if (body_.size() - at_ < sizeof value) {
        good_ = false;
        at_ = body_.size();
        return 0;
    }
    std::memcpy(&value, body_.data() + at_, sizeof value);
    at_ += sizeof value;
    return value;
}

std::string Reader::Text()
{
    const uint32_t size = U32();
    if (body_.size() - at_ < size) {
        good_ = false;
        at_ = body_.size();
        return {};
    }
    std::string text(body_.data() + at_, size);
    at_ += size;
    return text;
}

// The pointer leads into the body itself, so it holds only while that body is neither changed nor
// freed.
const char* Reader::Rest(size_t* size)
{
    *size = body_.size() - at_;
    const char* rest = body_.data() + at_;
    at_ = body_.size();
    return rest;
}

void WriteVoices(Writer& writer, const std::vector<EspeakVoice>& voices)
{
    writer.U32(static_cast<uint32_t>(voices.size()));
    for (const EspeakVoice& v : voices)
        writer.Text(v.name).Text(v.identifier).Text(v.language).I32(v.gender).I32(v.age);
}

std::vector<EspeakVoice> ReadVoices(Reader& reader)
{
    std::vector<EspeakVoice> voices;
    const uint32_t count = reader.U32();
    // The count comes from the message; checking Good ends the loop at the first short read,
    // however large the count.
    for (uint32_t i = 0; i < count && reader.Good(); ++i) {
        EspeakVoice v;
        v.name = reader.Text();
        v.identifier = reader.Text();
        v.language = reader.Text();
        v.gender = reader.I32();
        v.age = reader.I32();
        if (reader.Good())
            voices.push_back(std::move(v));
    }
    return voices;
}

Status Send(int fd, Kind kind, const std::vector<char>& body)
{
    std::vector<char> message(sizeof(Header) + body.size());
    const Header header{static_cast<uint32_t>(kind), static_cast<uint32_t>(body.size())};
    std::memcpy(message.data(), &header, sizeof header);
    if (!body.empty())
        std::memcpy(message.data() + sizeof header, body.data(), body.size());
    return SendAll(fd, message.data(), message.size()) ? Status::Ok : Status::Closed;
}

Status Receive(int fd, Message& message, int timeoutMs)
{
    Header header{};
    Status status = ReceiveAll(fd, reinterpret_cast<char*>(&header), sizeof header, timeoutMs);
    if (status != Status::Ok)
        return status;
    // Checked before the resize, so a broken size never becomes a huge allocation.
    if (header.size > kMaxBody)
        return Status::Closed;
    message.kind = static_cast<Kind>(header.kind);
    message.body.resize(header.size);
    return ReceiveAll(fd, message.body.data(), header.size, timeoutMs);
}

} // namespace sapi::pipe
