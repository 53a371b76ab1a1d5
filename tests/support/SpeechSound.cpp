/*
 * MeasureSpeech finds one stretch of sound by its loudness, then cuts it into overlapping frames
 * to judge the pitch. Quiet frames and those without a clear period are left out, and the median
 * of the rest is the pitch, so a few wrong frames hardly move it.
 */
#include "support/SpeechSound.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

double Rms(const int16_t* samples, size_t count)
{
    double sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += double(samples[i]) * samples[i];
    return count ? std::sqrt(sum / double(count)) : 0;
}

// The period of a voiced frame by normalised autocorrelation over 45 to 400 Hz; 0 when the
// frame has no clear period.
double FrameFrequency(const int16_t* frame, size_t count, int rate)
{
    // At 16000 samples a second the lags run from 40 to 355. Half the frame is the upper limit, so
    // that at least half of it is always compared.
    const size_t shortest = size_t(rate / 400);
    const size_t longest = std::min(count / 2, size_t(rate / 45));
    double best = 0;
    size_t bestLag = 0;
    for (size_t lag = shortest; lag <= longest; ++lag) {
        double product = 0, early = 0, late = 0;
        for (size_t i = 0; i + lag < count; ++i) {
            product += double(frame[i]) * frame[i + lag];
            early += double(frame[i]) * frame[i];
            late += double(frame[i + lag]) * frame[i + lag];
        }
        // Dividing by the energy of both parts takes loudness out of the result; a silent part
        // gives 0.
        const double correlation = early > 0 && late > 0 ? product / std::sqrt(early * late) : 0;
        // Multiples of the period can match as well as the period itself, so on a tie the shorter
        // lag stays.
        if (correlation > best) {
            best = correlation;
            bestLag = lag;
        }
    }
    // A best lag of 160 at 16000 samples a second gives 100 Hz.
    return best > 0.6 && bestLag ? double(rate) / double(bestLag) : 0;
}

} // namespace

std::optional<SpeechSound> MeasureSpeech(const std::vector<int16_t>& samples, size_t from,
                                         int sampleRate, int threshold, int gapMs)
{
    auto loud = [&](size_t i) { return std::abs(int(samples[i])) > threshold; };
    size_t start = from;
    while (start < samples.size() && !loud(start))
        ++start;
    if (start == samples.size())
        return std::nullopt;
    const size_t gap = size_t(gapMs) * size_t(sampleRate) / 1000;
    size_t end = start + 1; // one past the last loud sample
    // Each loud sample moves the limit on, so pauses shorter than the gap stay inside the stretch.
    for (size_t i = start; i < samples.size() && i < end + gap; ++i)
        if (loud(i))
            end = i + 1;
    if (end + gap > samples.size())
        return std::nullopt; // the quiet after it has not lasted long enough yet

    SpeechSound sound{double(end - start) / sampleRate, Rms(&samples[start], end - start), 0};
    const size_t frame = size_t(sampleRate) * 50 / 1000;
    std::vector<double> frequencies;
    // Frames of 50 ms advance by half their length. A stretch shorter than one frame yields none,
    // and its pitch stays 0.
    for (size_t at = start; at + frame <= end; at += frame / 2) {
        if (Rms(&samples[at], frame) < sound.rms * 0.5)
            continue; // too quiet to be a vowel
        if (const double f = FrameFrequency(&samples[at], frame, sampleRate); f > 0)
            frequencies.push_back(f);
    }
    if (!frequencies.empty()) {
        std::nth_element(frequencies.begin(), frequencies.begin() + frequencies.size() / 2,
                         frequencies.end());
        // With an even count this is the upper of the two middle values: of 100, 110, 120 and 130
        // it takes 120.
        sound.pitchHz = frequencies[frequencies.size() / 2];
    }
    return sound;
}
