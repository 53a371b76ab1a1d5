#include "platform/sapi/CatchUp.h"

#include "platform/rtl/CodePage.h"

#include <algorithm>
#include <atomic>

namespace sapi {

namespace {

// How much one text's measure counts less with each text after it.
constexpr double kFading = 0.9;
// The most characters one text counts for, two full subtitle lines: its pace is learnt, but a
// song's lyrics or a narrator's paragraph do not outweigh the dozens of lines after it.
constexpr double kMostCharacters = 84;

double Seconds(CatchUp::Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

std::atomic<double>& FilmRate()
{
    static std::atomic<double> rate{1.0};
    return rate;
}

} // namespace

void SetFilmRate(double rate)
{
    FilmRate().store(rate);
}

double FilmRateFactor()
{
    const double rate = FilmRate().load();
    if (!(rate > 0))
        return 1.0;
    return std::clamp(rate, 1.0 / CatchUp::kLimit, CatchUp::kLimit);
}

double CatchUp::Factor(Clock::time_point soundFree, const std::vector<Waiting>& waiting) const
{
    double factor = 1.0;
    double needed = 0;
    for (const Waiting& text : waiting) {
        const Clock::duration length = Length(text.characters, text.wordsPerMinute);
        needed += Seconds(length);
        // At the set speed this text would end `needed` after the sound is free; it should end
        // within the allowance of where it would have ended, had it started when it fell due.
        const double available = Seconds(text.due + length + kAllowance - soundFree);
        factor = std::max(factor, available > 0 ? needed / available : kLimit);
    }
    return std::min(factor, kLimit);
}

int CatchUp::WordsPerMinute(int setWordsPerMinute, double factor, int fastestWordsPerMinute)
{
    const int fastest = std::max(setWordsPerMinute, fastestWordsPerMinute);
    // Rounded down, so the factor is never exceeded.
    return std::min(static_cast<int>(setWordsPerMinute * factor), fastest);
}

void CatchUp::Spoken(size_t characters, int wordsPerMinute, Clock::duration length)
{
    if (characters == 0 || length <= Clock::duration::zero())
        return;
    const double weight = std::min(1.0, kMostCharacters / static_cast<double>(characters));
    characters_ = kFading * characters_ + weight * static_cast<double>(characters);
    secondsAtRate_ = kFading * secondsAtRate_ + weight * Seconds(length) * wordsPerMinute;
}

CatchUp::Clock::duration CatchUp::Length(size_t characters, int wordsPerMinute) const
{
    const double charactersPerSecond = characters_ / secondsAtRate_ * std::max(wordsPerMinute, 1);
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(characters) / charactersPerSecond));
}

size_t CharacterCount(const std::string& text)
{
    const std::string utf8 = rtl::AnsiToUtf8(text);
    // Every byte but a continuation byte starts a character.
    return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

} // namespace sapi
