// The voice-over track: every cue of a subtitle file spoken at its due time with one voice, as
// the live reading speaks it, made as fast as the voice can be synthesised instead of in time
// with a film.
#pragma once

#include "platform/sapi/CatchUp.h"
#include "platform/sapi/VoiceEngine.h"
#include "platform/sapi/VoiceSettings.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace render {

struct Cue {
    int32_t dueMs = 0;
    std::string text; // as the subtitle file gives it, UTF-8 or Windows-1250
};

struct Voice {
    std::string identifier; // espeak-ng's, e.g. "zlw/cs"
    std::string language;   // e.g. "cs"
    sapi::Settings settings;
};

// The cues of a subtitle file in the order the file gives them, read by a cue reader of their
// own as the live reading reads them, which stays where it is. A cue that does not parse is reported through onWarning and kept as far as it parsed,
// as the live reading speaks it. Raises the reader's error when the file cannot be read.
std::vector<Cue> ReadCues(const std::string& fileName, const std::function<void(const std::string&)>& onWarning);

// Where a line goes on the track and how fast it is said: the live reading's rule, on the
// track's own clock. A line starts at its due time, or when the line before it has ended if
// that is later; while lines are behind, each is said faster, never above the limit.
class Pacing {
public:
    explicit Pacing(int setWordsPerMinute) : set_(setWordsPerMinute) {}

    struct Placement {
        int64_t startMs;
        int wordsPerMinute;
    };
    // Places cues[index] on a track whose sound so far ends at soundFreeMs; the cues after it
    // that are due by then wait behind it.
    Placement Place(const std::vector<Cue>& cues, size_t index, int64_t soundFreeMs) const;
    // Learns the voice's pace from a line said whole.
    void Spoken(const Cue& cue, int wordsPerMinute, int64_t lengthMs);
    int SetWordsPerMinute() const { return set_; }

private:
    int set_;
    sapi::CatchUp catchUp_;
};

// A line's mono samples from its first sound on, taken as they are made: the track waits until
// some are there, and the synthesis waits while it holds as many as it may.
class LineSamples {
public:
    explicit LineSamples(size_t mostHeld) : mostHeld_(mostHeld) {}

    // The synthesis's side. False once the samples are no longer wanted.
    bool Add(const int16_t* mono, size_t count);
    // No samples follow; whole is false when the synthesis process lost part of the line.
    void End(bool whole);
    bool Abandoned() const;

    // The track's side. Up to `most` samples; 0 once the line has ended and every sample is taken.
    size_t Take(int16_t* mono, size_t most);
    // Once Take has given 0.
    bool Whole() const;
    // No more are wanted: the synthesis stops at its next samples.
    void Abandon();
    // Whether the synthesis has given its last sample.
    bool Ended() const;

private:
    const size_t mostHeld_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<int16_t> held_;
    bool ended_ = false;
    bool whole_ = true;
    bool abandoned_ = false;
};

// espeak-ng in synthesis processes of the track's own, so a rendering never waits behind the
// live voice; lines ahead are made there, on other cores, while the track is encoded.
class Synthesis {
public:
    // Starts the processes; raises rtl::Exception when none can be started.
    Synthesis(const Voice& voice, int processes, const std::atomic<bool>& cancelled);
    ~Synthesis();
    uint32_t SampleRate() const;

    // Asks for a line to be made ahead of its turn, at this rate. A long text (minutes of speech)
    // is made only when its turn comes: made ahead, it would be held whole until then.
    void Ahead(size_t index, const std::string& text, int wordsPerMinute);
    // The line's samples at this rate, as they are made.
    std::shared_ptr<LineSamples> Line(size_t index, const std::string& text, int wordsPerMinute);

private:
    struct Made {
        int wordsPerMinute;
        std::shared_ptr<LineSamples> samples;
    };
    // Holding at most mostHeld samples that are not taken yet.
    std::shared_ptr<LineSamples> Make(size_t index, const std::string& text, int wordsPerMinute, size_t mostHeld);
    void Abandon(size_t index, LineSamples& samples);

    Voice voice_;
    const std::atomic<bool>& cancelled_;
    std::vector<std::unique_ptr<sapi::LineSynthesis>> processes_;
    std::map<size_t, Made> ahead_;
    // Every line's samples being made, so that none is left waiting for a track that has gone.
    std::vector<std::pair<size_t, std::shared_ptr<LineSamples>>> making_;
};

// The track as 16-bit stereo frames at the synthesis rate, read from start to end.
class Track {
public:
    // What a line became on the track, told once it has ended.
    struct Line {
        size_t index;
        int64_t startMs;
        int64_t lengthMs;
        int wordsPerMinute;
    };

    Track(std::vector<Cue> cues, const Voice& voice, Synthesis& synthesis);
    uint32_t SampleRate() const { return rate_; }
    // Up to `frames` frames from where the last read ended; 0 once the last line has ended.
    size_t Read(int16_t* stereo, size_t frames);
    int64_t PositionMs() const;
    // The latest cue's due time, wherever in the file it is: where most of the work is done.
    int64_t LastDueMs() const
    {
        const auto latest = std::max_element(cues_.begin(), cues_.end(),
                                             [](const Cue& a, const Cue& b) { return a.dueMs < b.dueMs; });
        return latest == cues_.end() ? 0 : latest->dueMs;
    }
    std::function<void(const Line&)> onLine;

private:
    void NextLine();
    // Once the current line's last sample is read.
    void EndLine();

    std::vector<Cue> cues_;
    Synthesis& synthesis_;
    Pacing pacing_;
    uint32_t rate_;
    double left_;
    double right_;
    size_t next_ = 0;       // the next cue to place
    size_t askedAhead_ = 0; // cues below this were asked for ahead
    int64_t position_ = 0;  // frames read so far
    int64_t lineStart_ = 0; // frame where the current line's samples begin
    int64_t lineRead_ = 0;  // the current line's samples read so far
    size_t lineIndex_ = 0;
    int lineWordsPerMinute_ = 0;
    std::shared_ptr<LineSamples> line_; // none between lines
    std::vector<int16_t> mono_;
};

} // namespace render
