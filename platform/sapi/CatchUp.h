// How fast the engine speaks a queue that grows faster than it can be said. Each text falls due
// when the program hands it over; a text that will end later than it would have, had it started
// when it fell due, is behind. While texts are behind, the next one is spoken just fast enough
// for every waiting text to end no more than an allowance after that, never slower than the set
// speed and never faster than a limit that stays easy to follow; once caught up, the set speed
// comes back by itself.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace sapi {

class CatchUp {
public:
    using Clock = std::chrono::steady_clock;

    // The most the set speed is raised. Czech from espeak-ng at 1.5 times the normal speed says
    // 8.5 syllables a second while it sounds, as fast speakers do and well below the 10.4 of the
    // fastest set speed; it says 23 characters a second, enough for dialogue written at 22.
    static constexpr double kLimit = 1.5;
    // How much later than its own time a text may end before the speed goes up: less than this
    // is not heard as lagging, and the set speed is kept.
    static constexpr Clock::duration kAllowance = std::chrono::milliseconds(400);

    // A text waiting to be spoken, as the rule sees it.
    struct Waiting {
        Clock::time_point due;  // when it was queued
        size_t characters;      // in the text as espeak-ng is given it
        int wordsPerMinute;     // its set speed
    };

    // The factor on the set speed for waiting.front(), the text about to be spoken; the texts
    // queued after it follow it in order. soundFree is when the sound already written will have
    // been heard.
    double Factor(Clock::time_point soundFree, const std::vector<Waiting>& waiting) const;

    // The rate for a text: its set speed times the factor, in whole words per minute, but no
    // faster than the fastest speed that can be set, unless the set speed is faster still.
    static int WordsPerMinute(int setWordsPerMinute, double factor, int fastestWordsPerMinute);

    // Learns from a text spoken whole: this many characters at this rate took this long. A long
    // text counts no more than a full subtitle of two lines.
    void Spoken(size_t characters, int wordsPerMinute, Clock::duration length);

    // How long this many characters take at this rate, as learnt from the texts spoken so far.
    Clock::duration Length(size_t characters, int wordsPerMinute) const;

private:
    // Characters spoken, and seconds times words per minute they took, each older text counting
    // less than the one after it. Seeded with the Czech voice's 15 characters a second at 175
    // words per minute, weighted as half a minute of speech; another voice's pace is learnt
    // within a few texts.
    double characters_ = 15.0 * 30.0;
    double secondsAtRate_ = 30.0 * 175.0;
};

// The playback rate of the film being read, as the player reports it; 1 until set. From any thread.
void SetFilmRate(double rate);
// The factor the film's rate puts on the live voice's set speed, so that the voice keeps the
// film's pace: the rate within the catch-up's bounds, never more than kLimit times faster, nor
// slower than the set speed divided by kLimit. 1 for a rate that is no number or not above 0.
double FilmRateFactor();

// The number of characters in a text as the program gives it, UTF-8 or Windows-1250.
size_t CharacterCount(const std::string& text);

} // namespace sapi
