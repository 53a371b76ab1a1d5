// Measures of one stretch of recorded speech, to tell by ear-like means whether a voice got
// faster, higher or quieter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct SpeechSound {
    double seconds; // from its first loud sample to its last
    double rms;     // over that stretch
    double pitchHz; // the median fundamental frequency of its voiced parts; 0 when none
};

// The stretch of speech that starts at the first sample from `from` on louder than threshold and
// ends where quiet has lasted gapMs; nullopt while no such stretch has ended yet.
std::optional<SpeechSound> MeasureSpeech(const std::vector<int16_t>& samples, size_t from,
                                         int sampleRate, int threshold, int gapMs = 300);
