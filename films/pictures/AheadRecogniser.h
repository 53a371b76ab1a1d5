// A picture subtitle track recognised ahead of the film on a thread of its own, so a line's
// text is ready before the line falls due and the window never waits for recognition.
#pragma once

#include "films/pictures/PictureTrack.h"
#include "films/pictures/TextRecogniser.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace films::pictures {

struct RecognisedCue {
    int32_t DueTime = 0; // ms from the start of the film
    std::string Text;
};

class AheadRecogniser {
public:
    // How many lines are kept recognised ahead of the one the program takes next.
    static constexpr size_t kAhead = 8;

    enum class TState { Ready, NotYet, Finished };

    // Takes the opened track and recogniser and starts reading from the film's start.
    AheadRecogniser(std::unique_ptr<PictureTrack> track, std::unique_ptr<TextRecogniser> recogniser);
    ~AheadRecogniser();
    AheadRecogniser(const AheadRecogniser&) = delete;
    AheadRecogniser& operator=(const AheadRecogniser&) = delete;

    // Never waits: Ready with the next line in 'cue' when it has been recognised, NotYet while
    // the thread is still at it, Finished after the track's last line. Lines that recognise as
    // nothing never come.
    TState Next(RecognisedCue& cue);
    // Drops what was recognised and goes on from the lines still shown at 'ms'; lines that
    // were over by then are not recognised at all.
    void Restart(int32_t ms);

private:
    void Run();

    std::unique_ptr<PictureTrack> track_;
    std::unique_ptr<TextRecogniser> recogniser_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<RecognisedCue> ready_;
    bool finished_ = false;
    bool stopping_ = false;
    // Counted up by each restart, so a line recognised for the old position is not kept.
    uint64_t generation_ = 0;
    int32_t restartAt_ = 0;
    bool restartPending_ = false;
    std::thread thread_;
};

} // namespace films::pictures
