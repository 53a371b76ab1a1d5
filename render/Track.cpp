#include "render/Track.h"

#include "cues/CueReader.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sapi/SpeakableText.h"
#include "platform/sapi/espeak/TtsEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace render {

namespace {

using Clock = sapi::CatchUp::Clock;

// The track's time on the rule's clock.
Clock::time_point At(int64_t ms)
{
    return Clock::time_point(std::chrono::milliseconds(ms));
}

// How many lines are made ahead of the one being placed: enough to keep a second process busy,
// few enough that a catch-up, which wants them at another rate, throws little away.
constexpr size_t kAheadLines = 4;

// A line made ahead is held whole until its turn, and the line being read waits behind it on its
// process: only a text of a few minutes' speech at most is made ahead.
constexpr size_t kMostAheadBytes = 4096;
// What the line being read may hold of samples not yet taken: some 45 s of speech.
constexpr size_t kMostHeldSamples = size_t{1} << 20;

// The text without the bytes of characters it holds only part of.
std::string WholeCharacters(const std::string& utf8)
{
    std::string whole;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // A byte that starts no character (a continuation byte alone) counts as a part of one.
        const size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
        size_t n = 1;
        while (n < length && i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80)
            ++n;
        if (n == length && (lead < 0x80 || length > 1))
            whole.append(utf8, i, n);
        i += n;
    }
    return whole;
}

// A time field that does not convert is quoted as the two bytes it is, which may be half of a
// UTF-8 character: the warning is told in the line's own encoding, in whole characters.
std::string WarningOfLine(const std::string& warning, const std::string& line)
{
    return rtl::AnsiToUtf8(line) == line ? WholeCharacters(warning) : rtl::AnsiToUtf8(warning);
}

} // namespace

std::vector<Cue> ReadCues(const std::string& fileName, const std::function<void(const std::string&)>& onWarning)
{
    cues::CueReader reader;
    const cues::TPendingCue& pending = reader.Cue();
    std::vector<Cue> cues;
    const auto warnAboutSkipped = [&] {
        try {
            reader.RaiseSkippedCues();
        } catch (const rtl::Exception& e) {
            onWarning(e.Message());
        }
    };
    reader.Open(fileName);
    bool more = reader.ReadCue();
    while (more) {
        try {
            reader.ParseCue();
        } catch (const rtl::EConvertError& e) {
            onWarning(WarningOfLine(e.Message(), pending.Text));
        }
        cues.push_back({pending.DueTime, pending.Text});
        more = reader.ReadNextCue();
    }
    warnAboutSkipped();
    return cues;
}

Pacing::Placement Pacing::Place(const std::vector<Cue>& cues, size_t index, int64_t soundFreeMs) const
{
    const Cue& cue = cues[index];
    const int64_t start = std::max<int64_t>(cue.dueMs, soundFreeMs);
    // Handed over while the line before had begun and was about to end: behind nothing.
    const bool alone = soundFreeMs <= cue.dueMs + sapi::CatchUp::kAllowance / std::chrono::milliseconds(1);
    if (alone)
        return {start, set_};
    std::vector<sapi::CatchUp::Waiting> waiting;
    for (size_t i = index; i < cues.size() && cues[i].dueMs <= start; ++i)
        waiting.push_back({At(cues[i].dueMs), sapi::CharacterCount(cues[i].text), set_});
    const double factor = catchUp_.Factor(At(soundFreeMs), waiting);
    return {start, sapi::CatchUp::WordsPerMinute(set_, factor, sapi::WordsPerMinute(sapi::kMaxSpeed))};
}

void Pacing::Spoken(const Cue& cue, int wordsPerMinute, int64_t lengthMs)
{
    catchUp_.Spoken(sapi::CharacterCount(cue.text), wordsPerMinute, std::chrono::milliseconds(lengthMs));
}

bool LineSamples::Add(const int16_t* mono, size_t count)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return abandoned_ || held_.size() < mostHeld_; });
    if (abandoned_)
        return false;
    held_.insert(held_.end(), mono, mono + count);
    changed_.notify_all();
    return true;
}

void LineSamples::End(bool whole)
{
    std::lock_guard lock(mutex_);
    ended_ = true;
    whole_ = whole;
    changed_.notify_all();
}

bool LineSamples::Abandoned() const
{
    std::lock_guard lock(mutex_);
    return abandoned_;
}

size_t LineSamples::Take(int16_t* mono, size_t most)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ended_ || !held_.empty(); });
    const size_t n = std::min(most, held_.size());
    std::copy_n(held_.begin(), n, mono);
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(n));
    changed_.notify_all();
    return n;
}

bool LineSamples::Whole() const
{
    std::lock_guard lock(mutex_);
    return whole_;
}

void LineSamples::Abandon()
{
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    changed_.notify_all();
}

bool LineSamples::Ended() const
{
    std::lock_guard lock(mutex_);
    return ended_;
}

Synthesis::Synthesis(const Voice& voice, int processes, const std::atomic<bool>& cancelled)
    : voice_(voice), cancelled_(cancelled)
{
    for (int i = 0; i < processes; ++i) {
        auto synthesis = sapi::StartLineSynthesis(voice.identifier, voice.language);
        if (!synthesis)
            break;
        processes_.push_back(std::move(synthesis));
    }
    if (processes_.empty())
        throw rtl::Exception("Hlas eSpeak NG nelze spustit (chybí program kavenor-voice nebo data hlasů)");
}

Synthesis::~Synthesis()
{
    // Jobs still queued refer to this object's voice: the processes end them before it goes,
    // and none of them is left waiting for room.
    for (auto& [index, samples] : making_)
        Abandon(index, *samples);
}

uint32_t Synthesis::SampleRate() const
{
    return processes_.front()->SampleRate();
}

void Synthesis::Abandon(size_t index, LineSamples& samples)
{
    samples.Abandon();
    // Asked at once even while the process is silent.
    processes_[index % processes_.size()]->Interrupt();
}

std::shared_ptr<LineSamples> Synthesis::Make(size_t index, const std::string& text, int wordsPerMinute,
                                             size_t mostHeld)
{
    std::erase_if(making_, [](const auto& made) { return made.second->Ended(); });
    auto line = std::make_shared<LineSamples>(mostHeld);
    making_.emplace_back(index, line);
    processes_[index % processes_.size()]->Make(
        text, voice_.settings, wordsPerMinute,
        [line](const int16_t* mono, int count) { return line->Add(mono, static_cast<size_t>(count)); },
        [this, line] { return !cancelled_.load() && !line->Abandoned(); },
        [line](bool whole) { line->End(whole); });
    return line;
}

void Synthesis::Ahead(size_t index, const std::string& text, int wordsPerMinute)
{
    if (text.size() <= kMostAheadBytes)
        ahead_.emplace(index, Made{wordsPerMinute, Make(index, text, wordsPerMinute, SIZE_MAX)});
}

std::shared_ptr<LineSamples> Synthesis::Line(size_t index, const std::string& text, int wordsPerMinute)
{
    std::shared_ptr<LineSamples> samples;
    if (auto made = ahead_.find(index); made != ahead_.end()) {
        if (made->second.wordsPerMinute == wordsPerMinute)
            samples = made->second.samples;
        else
            Abandon(index, *made->second.samples); // made at the set speed, but the line is behind
        ahead_.erase(made);
    }
    return samples ? samples : Make(index, text, wordsPerMinute, kMostHeldSamples);
}

Track::Track(std::vector<Cue> cues, const Voice& voice, Synthesis& synthesis)
    : cues_(std::move(cues)), synthesis_(synthesis), pacing_(sapi::WordsPerMinute(voice.settings.speed)),
      rate_(synthesis.SampleRate()), left_(sapi::VolumeGain(voice.settings.volume & 0xFFFF)),
      right_(sapi::VolumeGain(voice.settings.volume >> 16))
{
}

int64_t Track::PositionMs() const
{
    return position_ * 1000 / rate_;
}

void Track::NextLine()
{
    const size_t index = next_++;
    askedAhead_ = std::max(askedAhead_, index + 1);
    for (; askedAhead_ < std::min(cues_.size(), index + 1 + kAheadLines); ++askedAhead_)
        synthesis_.Ahead(askedAhead_, cues_[askedAhead_].text, pacing_.SetWordsPerMinute());
    const int64_t soundFree = lineStart_ + lineRead_;
    const Pacing::Placement place = pacing_.Place(cues_, index, soundFree * 1000 / rate_);
    line_ = synthesis_.Line(index, cues_[index].text, place.wordsPerMinute);
    lineIndex_ = index;
    lineWordsPerMinute_ = place.wordsPerMinute;
    lineStart_ = std::max<int64_t>(soundFree, (place.startMs * rate_ + 999) / 1000);
    lineRead_ = 0;
}

void Track::EndLine()
{
    const int64_t lengthMs = lineRead_ * 1000 / rate_;
    // A text cut short by a process that died or hung says nothing of the voice's pace.
    if (line_->Whole())
        pacing_.Spoken(cues_[lineIndex_], lineWordsPerMinute_, lengthMs);
    line_.reset();
    if (onLine)
        onLine({lineIndex_, lineStart_ * 1000 / rate_, lengthMs, lineWordsPerMinute_});
}

size_t Track::Read(int16_t* stereo, size_t frames)
{
    size_t done = 0;
    while (done < frames) {
        if (!line_) {
            if (next_ >= cues_.size())
                break;
            NextLine();
            continue;
        }
        if (position_ < lineStart_) {
            const size_t n = std::min<size_t>(frames - done, static_cast<size_t>(lineStart_ - position_));
            std::fill_n(stereo + 2 * done, 2 * n, int16_t{0});
            position_ += static_cast<int64_t>(n);
            done += n;
            continue;
        }
        mono_.resize(frames - done);
        const size_t n = line_->Take(mono_.data(), mono_.size());
        if (n == 0) {
            EndLine();
            continue;
        }
        for (size_t i = 0; i < n; ++i) {
            stereo[2 * (done + i)] = static_cast<int16_t>(std::lround(mono_[i] * left_));
            stereo[2 * (done + i) + 1] = static_cast<int16_t>(std::lround(mono_[i] * right_));
        }
        position_ += static_cast<int64_t>(n);
        lineRead_ += static_cast<int64_t>(n);
        done += n;
    }
    return done;
}

} // namespace render
