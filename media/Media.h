// Everything that reads films or writes renderings through FFmpeg and Tesseract, reached through
// one interface: the program loads it as a module of its own on first need, so a start that
// opens no film and saves no voice-over maps none of those libraries; tests link it directly.
// What crosses it is data and the interfaces below; the module calls nothing of the program's.
#pragma once

#include "films/FilmCues.h"
#include "films/FilmInput.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace media {

// The voice-over's sound as the program makes it: 16-bit stereo frames, read from start to end.
class VoiceSound {
public:
    virtual uint32_t SampleRate() const = 0;
    // Up to `frames` frames from where the last read ended; 0 once the voice has ended.
    virtual size_t Read(int16_t* stereo, size_t frames) = 0;
    // How far the reading is, on the voice's own clock.
    virtual int64_t PositionMs() const = 0;

protected:
    ~VoiceSound() = default;
};

// FFmpeg's name for the format of a copy of a film.
inline constexpr const char* kFilmCopyContainer = "matroska";

// A rendering's file as the program has made it out.
struct VoiceOver {
    std::string output;
    std::string container; // FFmpeg's name for the output's format: "wav", "flac", "ogg", "opus", "matroska"
    std::string language;  // the voice's, as film containers tag it ("cze")
    int64_t lastDueMs = 0; // the last line's due time: where most of the work is done
    // For a copy of a film (kFilmCopyContainer): the film, opened, and the name it is told by.
    std::unique_ptr<films::FilmInput> film;
    std::string filmName;
};

// How much of the work is done, from 0 to 1.
using Progress = std::function<void(double)>;

class Media {
public:
    // The film opened, its track chosen; raises the reader's Czech errors (films::FilmReader::Open).
    virtual std::unique_ptr<films::FilmCues> OpenFilm(std::unique_ptr<films::FilmInput> input,
                                                      std::string_view desktopLanguage) const = 0;
    // A file of picture subtitles alone read as a film's track (films::FilmReader::OpenPictureFile):
    // 'pictures' names a DVD index's file of pictures (.sub), empty for a Blu-ray's .sup.
    virtual std::unique_ptr<films::FilmCues> OpenPictureFile(std::unique_ptr<films::FilmInput> input,
                                                             const std::string& pictures,
                                                             std::string_view desktopLanguage) const = 0;
    // Writes the voice into the file, or into the copy of the film; raises rtl::Exception with the
    // user's message when it fails, and rtl::EAbort once cancelled is set. Neither leaves a file
    // under the output's name.
    virtual void WriteVoiceOver(VoiceOver voiceOver, VoiceSound& voice, const Progress& progress,
                                const std::atomic<bool>& cancelled) const = 0;
    // Keeps the libraries' own log to their errors, for a terminal the user reads.
    virtual void QuietLog() const = 0;

protected:
    ~Media() = default;
};

// The media's one instance, loaded on the first call; raises rtl::Exception with the user's
// message when it cannot be had.
const Media& Loaded();

} // namespace media

// The module's one entry.
extern "C" const media::Media* kavenor_media();
