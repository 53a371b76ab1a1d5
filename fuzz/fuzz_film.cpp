// libFuzzer over the film reader: the bytes of a film, read from memory through the reader's own
// I/O glue into libavformat and libavcodec, the track chosen, every cue read, with a seek ahead
// part way as Start makes one, then the last track chosen in its place and read from the start
// as a choice in the window reads it; picture tracks are recognised. Bad films must end in the
// reader's own errors, nothing else.
//
// The first byte of an input says where the seek goes (in tenths of the film's first minute)
// and after how many cues.
#include "media/films/FilmReader.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

class MemoryInput : public films::FilmInput {
public:
    MemoryInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    int Read(uint8_t* buffer, int size) override
    {
        const size_t n = std::min(static_cast<size_t>(size), size_ - std::min(offset_, size_));
        std::memcpy(buffer, data_ + offset_, n);
        offset_ += n;
        return static_cast<int>(n);
    }
    int64_t Size() override { return static_cast<int64_t>(size_); }
    bool SeekTo(int64_t offset) override
    {
        if (offset < 0)
            return false;
        offset_ = static_cast<size_t>(offset);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t offset_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int seekAfter = data[0] & 0x0F;
    const int32_t seekTo = (data[0] >> 4) * 6000;
    films::FilmReader reader;
    try {
        reader.Open(std::make_unique<MemoryInput>(data + 1, size - 1), "cs");
    } catch (const rtl::Exception&) {
        if (reader.IsOpen())
            std::abort(); // a film that failed to open is not half open
        return 0;
    }
    const auto& tracks = reader.Tracks();
    if (tracks.empty() || reader.ChosenTrack() >= tracks.size())
        std::abort();
    // A picture track is read only when the film has no text track.
    if (tracks[reader.ChosenTrack()].Kind == films::TrackKind::Picture &&
        std::any_of(tracks.begin(), tracks.end(),
                    [](const films::FilmTrack& track) { return track.Kind == films::TrackKind::Text; }))
        std::abort();
    cues::TPendingCue cue;
    try {
        for (int read = 0; read < 2000 && reader.ReadCue(cue); ++read) {
            if (cue.Text.empty())
                std::abort(); // a subtitle that says nothing is no cue
            if (read == seekAfter)
                reader.SkipTo(seekTo);
        }
    } catch (const rtl::Exception&) {
    }
    // Another track chosen after that reading: read from the film's start.
    const size_t last = tracks.size() - 1;
    try {
        reader.ReadTrack(last);
        if (reader.TrackRead() != last)
            std::abort();
        for (int read = 0; read < 2000 && reader.ReadCue(cue); ++read)
            if (cue.Text.empty())
                std::abort();
    } catch (const rtl::Exception&) {
    }
    return 0;
}
