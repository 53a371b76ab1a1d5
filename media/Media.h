// Everything that reads films or writes renderings through FFmpeg and Tesseract, reached through
// one interface: the program loads it as a module of its own on first need, so a start that
// opens no film and saves no voice-over maps none of those libraries; tests link it directly.
#pragma once

#include "films/FilmCues.h"
#include "films/FilmInput.h"
#include "render/Render.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string_view>

namespace media {

class Media {
public:
    // The film opened, its track chosen; raises the reader's Czech errors (films::FilmReader::Open).
    virtual std::unique_ptr<films::FilmCues> OpenFilm(std::unique_ptr<films::FilmInput> input,
                                                      std::string_view desktopLanguage) const = 0;
    // render::Render.
    virtual void Render(const render::Request& request, const render::Progress& progress,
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
