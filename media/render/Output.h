// Where a rendering goes: a file written under a name of its own in the chosen folder and put
// under the chosen name only once it is whole, and the audio tracks encoded into it as their
// frames come, through FFmpeg's libraries.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

extern "C" {
struct AVDictionary;
struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVAudioFifo;
struct AVFrame;
struct AVPacket;
struct SwrContext;
}

namespace render {

// The rate at which frames are handed to an encoder of a film copy's tracks.
inline constexpr int kFilmTrackRate = 48000;

// Raises rtl::Exception with what FFmpeg says of a failed call.
void Check(int result, const std::string& what);
// FFmpeg's options that let a name be a local file only: a name is never taken for a network
// address or one of FFmpeg's own protocols ("http:", "concat:", "pipe:"...). For the caller to free.
AVDictionary* LocalFilesOnly();
// Raises rtl::EAbort once the rendering is cancelled.
void StopIfCancelled(const std::atomic<bool>& cancelled);
// Raises rtl::Exception, before anything is written, when the subtitles' last line is due past
// the end of the film they are to go with (filmName, filmMs long), or past 12 hours when there
// is no film or its length is unknown (filmMs 0): such a file is no film's subtitles.
void RefuseLinesPastTheEnd(int64_t lastDueMs, const std::string& filmName = {}, int64_t filmMs = 0);

// A file made beside the one it is to become, under a name no other file has. Until it is put
// under that name it is removed when it goes, and also when a signal ends the program first
// (Ctrl+C, kill, the terminal closed, the file-size limit reached), so that no hidden file is
// left behind. A process renders one file at a time: a second one at once is not removed on a
// signal.
class TemporaryFile {
public:
    // With the mode the named file has, or a new file gets; raises when the folder cannot be
    // written to.
    explicit TemporaryFile(const std::string& fileName);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Path() const { return path_; }
    // Puts the file under the name; it is kept from then on. Raises when it cannot be moved.
    void RenameTo(const std::string& fileName);

private:
    std::string path_;
    bool kept_ = false;
    bool removedOnSignal_ = false;
};

class OutputFile {
public:
    // In FFmpeg's format of that name; raises when the folder cannot be written to.
    OutputFile(const std::string& fileName, const std::string& container);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    AVFormatContext* Context() { return context_; }
    // Once every track is in place.
    void Begin();
    // Writes a packet of any track, interleaved with the others by time.
    void Write(AVPacket* packet);
    // Ends the file and puts it under its name.
    void Commit();

private:
    std::string name_;
    std::optional<TemporaryFile> temporary_;
    AVFormatContext* context_ = nullptr;
    bool begun_ = false;
};

// An audio track encoded as its frames come: 16-bit stereo frames in at one rate, the codec's
// format and rate out.
class AudioEncoder {
public:
    AudioEncoder(OutputFile& file, const std::string& codecName, int inputRate, const std::string& language,
                 const std::string& title);
    ~AudioEncoder();
    AudioEncoder(const AudioEncoder&) = delete;
    AudioEncoder& operator=(const AudioEncoder&) = delete;

    void Write(const int16_t* stereo, int frames);
    // Encodes what is left; nothing may be written after it.
    void Finish();

private:
    void EncodeFrames(bool all);
    void Encode(AVFrame* frame);

    OutputFile& file_;
    AVStream* stream_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* convert_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int frameSize_ = 0;
    int64_t samples_ = 0;
};

// Turns 16-bit stereo frames from one rate to another.
class Resampler {
public:
    Resampler(int inputRate, int outputRate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;
    // Appends the converted frames to out; no frames flushes what is held back.
    void Convert(const int16_t* stereo, int frames, std::vector<int16_t>& out);

private:
    SwrContext* swr_ = nullptr;
};

} // namespace render
