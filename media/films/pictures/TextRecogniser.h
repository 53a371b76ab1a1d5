// Tesseract reading a prepared subtitle picture in one language.
#pragma once

#include "media/films/pictures/SubtitlePicture.h"

#include <atomic>
#include <memory>
#include <string>

namespace tesseract {
class TessBaseAPI;
}

namespace films::pictures {

// One recogniser is used by one thread at a time.
class TextRecogniser {
public:
    // Loads the named trained data from the folder; raises rtl::Exception with the user's
    // message when it cannot be loaded.
    TextRecogniser(const std::string& folder, const std::string& trainedData);
    ~TextRecogniser();
    TextRecogniser(const TextRecogniser&) = delete;
    TextRecogniser& operator=(const TextRecogniser&) = delete;

    // The picture's text cleaned up for speaking; empty when nothing readable is on it, and
    // when 'stop' is set (from any thread) before or while it is read: the recognition is then
    // given up at its next word. Finding the picture's lines, before any word, runs to its end.
    std::string Recognise(const GreyPicture& picture, const std::atomic<bool>& stop);

    const std::string& Language() const { return language_; }

private:
    std::unique_ptr<tesseract::TessBaseAPI> api_;
    std::string language_;
};

// The recogniser for a track tagged 'trackTag': the closest trained data installed, chosen as
// ClosestTrainedData does; raises rtl::Exception with the user's message when none is installed.
std::unique_ptr<TextRecogniser> RecogniserForTrack(const std::string& trackTag);

} // namespace films::pictures
