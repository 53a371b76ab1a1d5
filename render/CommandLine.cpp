/*
 * Turns program arguments into the usage text, a voice listing or one rendering. RunCommandLine
 * has Parse fill an Arguments, then answers from it or passes it to Render, which finds the voice,
 * reads the subtitles and hands a request to the media. Failures travel up as exceptions and
 * become the exit code there: BadArguments gives 2, rtl and standard exceptions 1. Standard output
 * carries just the text that was asked for; progress, warnings and errors go to standard error.
 */
#include "render/CommandLine.h"

#include "films/TrackChoice.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sapi/espeak/TtsEngine.h"
#include "platform/sapi/espeak/VoiceProcess.h"
#include "media/Media.h"
#include "render/OutputName.h"
#include "render/Render.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace render {

namespace {

// The number ranges are written out here, while Parse takes its limits from the sapi constants, so
// a changed limit has to be changed in both places.
constexpr const char* kUsage =
    "Použití:\n"
    "  kavenor --render TITULKY [--track STOPA] [--voice HLAS] [--speed N] [--pitch N] [--volume N] [--film FILM]\n"
    "                 -o VÝSTUP\n"
    "  kavenor --list-voices\n"
    "  kavenor --help\n"
    "  kavenor --silence | --repeat | --pause | --resume\n"
    "\n"
    "Přečte všechny titulky hlasem eSpeak NG, každý řádek v jeho čase, a uloží je do souboru\n"
    "VÝSTUP podle jeho přípony: .opus nebo .ogg (Opus), .flac, .wav; .mkv uloží kopii filmu FILM\n"
    "se dvěma stopami navíc: „Předčítání“ a „Film s předčítáním“ (zvuk filmu ztlumený o 12 dB).\n"
    "\n"
    "  --track STOPA  stopa titulků, jsou-li TITULKY film: její pořadí od 1 (textové stopy napřed,\n"
    "                 pak obrázkové, v pořadí filmu) nebo jazyk (cs, de, eng...); jinak ta, kterou\n"
    "                 vybere jazyk prostředí\n"
    "  --voice HLAS   jméno, soubor nebo jazyk hlasu z --list-voices (jinak první z nich)\n"
    "  --speed N      rychlost 0 až 16 (8 je běžná; každý krok asi o 9 % rychleji)\n"
    "  --pitch N      výška 0 až 9 (4 je běžná)\n"
    "  --volume N     hlasitost 240 až 255 (255 je plná; každý krok o 2 dB tišeji)\n"
    "  --film FILM    film, jehož kopie se uloží (pro výstup .mkv)\n"
    "  -o VÝSTUP      kam uložit\n"
    "\n"
    "Běžící Kavenor ovládají odkudkoli (třeba z klávesové zkratky):\n"
    "  --silence      umlčí hlas jako Ctrl v okně\n"
    "  --repeat       přečte znovu poslední řádek\n"
    "  --pause        pozastaví čtení\n"
    "  --resume       čtení pokračuje od místa, kde je film\n"
    "\n"
    "Návratová hodnota: 0 hotovo, 1 selhání (u --silence a dalších: Kavenor neběží), 2 chybné argumenty.\n";

// Not derived from std::exception: RunCommandLine catches it just around Parse, and one thrown
// from the work after that would pass both handlers there.
struct BadArguments {
    std::string message;
};

struct Arguments {
    bool help = false;
    bool listVoices = false;
    std::string subtitles;
    std::string track;
    std::string voice;
    std::string film;
    OutputName output;
    std::optional<int64_t> speed, pitch, volume;
};

int64_t Number(const std::string& option, const std::string& value, int64_t low, int64_t high)
{
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(value.c_str(), &end, 10);
    // An empty value needs its own test, as strtoll then stops at the terminating zero just as
    // after a full number. For "5x" it stops at the x, and on overflow it sets errno, which it
    // does not clear itself, hence the reset above.
    if (value.empty() || *end != '\0' || errno != 0 || n < low || n > high)
        throw BadArguments{option + " chce celé číslo od " + std::to_string(low) + " do " + std::to_string(high) +
                           ", ne „" + value + "“"};
    return n;
}

Arguments Parse(int argc, char** argv)
{
    Arguments a;
    bool render = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read it as an option.
        // It is taken whatever it looks like: after --voice, --speed is a voice name.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw BadArguments{arg + " chce hodnotu"};
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h")
            a.help = true;
        else if (arg == "--list-voices")
            a.listVoices = true;
        else if (arg == "--render") {
            render = true;
            a.subtitles = value();
        } else if (arg == "--track") {
            a.track = value();
            if (!films::NamesTrack(a.track))
                throw BadArguments{"--track chce pořadí stopy titulků od 1 nebo jazyk (cs, de, eng...), ne „" +
                                   a.track + "“"};
        } else if (arg == "--voice")
            a.voice = value();
        else if (arg == "--film")
            a.film = value();
        else if (arg == "-o" || arg == "--output")
            a.output = value();
        else if (arg == "--speed")
            a.speed = Number(arg, value(), sapi::kMinSpeed, sapi::kMaxSpeed);
        else if (arg == "--pitch")
            a.pitch = Number(arg, value(), sapi::kMinPitch, sapi::kMaxPitch);
        else if (arg == "--volume")
            a.volume = Number(arg, value(), sapi::kMinVolumeLevel >> 8, 0xFF);
        else
            throw BadArguments{"Neznámý argument „" + arg + "“"};
    }
    // These two need none of the options required below, but the loop has already run to its end,
    // so an unknown argument beside --help is still an error.
    if (a.help || a.listVoices)
        return a;
    if (!render)
        throw BadArguments{"Chybí --render TITULKY"};
    if (a.output.FileName().empty())
        throw BadArguments{"Chybí -o VÝSTUP"};
    if (a.output.Container().empty())
        throw BadArguments{UnknownKindMessage(a.output.FileName())};
    if (a.output.IsFilm() && a.film.empty())
        throw BadArguments{"Pro výstup " + a.output.FileName() + " chybí --film FILM"};
    return a;
}

// The result points into voices, so the list has to outlive it; null when the list is empty or
// nothing matches.
const sapi::EspeakVoice* FindVoice(const std::vector<sapi::EspeakVoice>& voices, const std::string& wanted)
{
    if (voices.empty())
        return nullptr;
    if (wanted.empty())
        return &voices.front();
    // One field is tried on the whole list before the next, so for "cs" a voice named cs wins over
    // an earlier one whose language is cs. Just full matches count, ignoring case.
    for (std::string sapi::EspeakVoice::*field : {&sapi::EspeakVoice::name, &sapi::EspeakVoice::identifier, &sapi::EspeakVoice::language})
        for (const sapi::EspeakVoice& v : voices)
            if (strcasecmp((v.*field).c_str(), wanted.c_str()) == 0)
                return &v;
    return nullptr;
}

// The voices as the synthesis process lists them; raises when it cannot be started.
std::vector<sapi::EspeakVoice> ListVoices()
{
    sapi::VoiceProcess process;
    if (com::Failed(process.Start()))
        throw rtl::Exception("Hlasy eSpeak NG nelze načíst (chybí program kavenor-voice nebo data hlasů)");
    return process.Voices();
}

// Minutes are not folded into hours: 3725 seconds give 62:05.
std::string Clock(int64_t seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

// Progress on the standard error stream: one line rewritten on a terminal, a line per tenth
// elsewhere.
class ProgressLine {
public:
    ProgressLine() : terminal_(isatty(STDERR_FILENO) == 1), begun_(std::chrono::steady_clock::now()) {}

    void operator()(double done)
    {
        const int percent = static_cast<int>(done * 100);
        // shown_ starts at -1, and -1 / 10 is 0 in C++, so away from a terminal nothing is written
        // before 10 %; a terminal gets 0 % too.
        if (percent == shown_ || (!terminal_ && percent / 10 == shown_ / 10))
            return;
        shown_ = percent;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun_).count();
        // Assumes the pace so far goes on: 30 s spent at 0.25 leave 30 * 0.75 / 0.25 = 90 s, shown
        // as 1:30. Up to 0.01 there is no estimate, which also keeps zero out of the division.
        const std::string left = done > 0.01 ? ", zbývá " + Clock(static_cast<int64_t>(elapsed * (1 - done) / done)) : "";
        // A carriage return erases nothing, so the three spaces cover what a longer line before
        // may have left.
        std::fprintf(stderr, "%sUkládání předčítání: %d %%%s%s", terminal_ ? "\r" : "", percent, left.c_str(),
                     terminal_ ? "   " : "\n");
    }

    // Leaves the rewritten line so that the next message starts on its own; there is nothing to
    // leave if no progress was shown.
    void End()
    {
        if (terminal_ && shown_ >= 0)
            std::fputc('\n', stderr);
    }

private:
    bool terminal_;
    std::chrono::steady_clock::time_point begun_;
    int shown_ = -1;
};

int Render(const Arguments& a)
{
    const media::Media& media = media::Loaded();
    // FFmpeg's own warnings on a film's odd timestamps say nothing the user can act on.
    media.QuietLog();
    const std::vector<sapi::EspeakVoice> voices = ListVoices();
    const sapi::EspeakVoice* voice = FindVoice(voices, a.voice);
    if (!voice)
        throw rtl::Exception(voices.empty() ? "Není nainstalován žádný hlas eSpeak NG"
                                            : "Neznámý hlas „" + a.voice + "“ (viz kavenor --list-voices)");
    Request request;
    request.voice.identifier = voice->identifier;
    request.voice.language = voice->language;
    if (a.speed)
        request.voice.settings.SetSpeed(*a.speed);
    if (a.pitch)
        request.voice.settings.SetPitch(*a.pitch);
    // The volume holds a 16-bit level for each side, left in the low half, and the option gives
    // the high byte of both: 255 becomes 0xFF00FF00. The shifts are done in 64 bits, before the
    // cast.
    if (a.volume)
        request.voice.settings.SetVolume(static_cast<uint32_t>((*a.volume << 8) | (*a.volume << 24)));
    // Set when the reader asks for a choice among a film's tracks; if still false after reading, a
    // given --track had nothing to choose from.
    bool trackChosen = false;
    try {
        // In force until the end of the try block, thus while ReadCues runs. Without --track it
        // returns the index it was handed; what it throws for a missing track is caught below and
        // gets the file's name in front.
        const films::ScopedTrackChoice named([&](const std::vector<films::SubtitleTrack>& tracks, size_t ruled) {
            trackChosen = true;
            if (a.track.empty())
                return ruled;
            if (const std::optional<size_t> track = films::NamedTrack(tracks, a.track))
                return *track;
            throw rtl::Exception("film nemá stopu titulků „" + a.track + "“ (má jich " + std::to_string(tracks.size()) +
                                 ")");
        });
        request.cues = ReadCues(a.subtitles, [](const std::string& warning) {
            std::fprintf(stderr, "kavenor: %s\n", warning.c_str());
        });
    } catch (const rtl::Exception& e) {
        throw rtl::Exception("Titulky " + a.subtitles + " nelze přečíst: " + e.Message());
    }
    if (!a.track.empty() && !trackChosen)
        throw rtl::Exception("Titulky " + a.subtitles + " nejsou film: --track vybírá stopu titulků filmu");
    if (request.cues.empty())
        throw rtl::Exception("V souboru " + a.subtitles + " nejsou žádné titulky");
    request.film = a.film;
    request.output = a.output;
    const std::atomic<bool> never{false};
    ProgressLine progress;
    // The progress line is closed before the exception goes on, or the error would be printed at
    // its end.
    try {
        render::Render(request, [&](double done) { progress(done); }, never);
    } catch (...) {
        progress.End();
        throw;
    }
    progress(1.0);
    progress.End();
    std::fprintf(stderr, "Předčítání uloženo do %s\n", a.output.FileName().c_str());
    return 0;
}

} // namespace

// The list repeats the options Parse knows. For one added there and not here, given alone, this
// would answer false.
bool WantsCommandLine(int argc, char** argv)
{
    // Any of the rendering's options, so that one given without --render is answered with the
    // usage; the window's own arguments are Qt's (-platform, -style...).
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"--render", "--list-voices", "--help", "-h", "-o", "--output", "--voice", "--speed",
                                   "--pitch", "--volume", "--film", "--track"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    return false;
}

int RunCommandLine(int argc, char** argv)
{
    Arguments a;
    try {
        a = Parse(argc, argv);
    } catch (const BadArguments& e) {
        std::fprintf(stderr, "kavenor: %s\n\n%s", e.message.c_str(), kUsage);
        return 2;
    }
    if (a.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    try {
        // Tab-separated name, identifier and language, the three fields that FindVoice matches
        // --voice against.
        if (a.listVoices) {
            for (const sapi::EspeakVoice& v : ListVoices())
                std::printf("%s\t%s\t%s\n", v.name.c_str(), v.identifier.c_str(), v.language.c_str());
            return 0;
        }
        return Render(a);
    } catch (const rtl::Exception& e) {
        std::fprintf(stderr, "kavenor: %s\n", e.Message().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kavenor: %s\n", e.what());
    }
    return 1;
}

} // namespace render
