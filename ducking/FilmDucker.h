// Lowers the film's own sound while the voice is heard, through the sound server: the playback
// streams of the player's process (PulseAudio's sink inputs; PipeWire's PulseAudio service the
// same), never the player's own volume. The film is never left quieter: what is lowered goes
// back at the end, and what a killed run left lowered is put back by the next.
#pragma once

#include "ducking/DuckLevel.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace ducking {

class FilmDucker {
public:
    using Clock = std::chrono::steady_clock;

    // Connects in the background to the sound server every client of this process uses (none is
    // started for it) and first puts back what records in `recordFolder` of runs that were
    // killed say they left lowered (the followed player's streams alone); keeps its own record
    // there while it lowers anything. An empty folder keeps no record, nor does another user's.
    explicit FilmDucker(std::string recordFolder, DuckShape shape = {});
    // Puts everything back, as Restore, and ends.
    ~FilmDucker();
    FilmDucker(const FilmDucker&) = delete;
    FilmDucker& operator=(const FilmDucker&) = delete;

    // The player's process; its streams and those of its helper processes are the film's. 0 for
    // none.
    void FollowPlayer(uint32_t processId);
    // Any thread: the followed player's own volume, as it says it (1.0 its full level). A player
    // whose volume shows the lowered film steps it from there: its steps are taken as the
    // viewer's steps from the level before lowering.
    void PlayerVolume(double volume);
    // Off puts the film back smoothly and leaves its streams alone from then on.
    void SetEnabled(bool enabled);
    // Any thread, returns at once: the voice is heard until then (see sapi::VoiceHeardUntil).
    void VoiceHeardUntil(Clock::time_point until);
    // Any thread: puts every lowered stream back to the user's level at once, waits at most
    // `bound` for the server to take it, and lowers nothing from then on.
    void Restore(std::chrono::milliseconds bound);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace ducking
