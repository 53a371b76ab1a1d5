// libFuzzer over the text subtitle formats: the bytes made UTF-8 in whatever encoding they seem
// to be, each format's recognition, and its reading of the whole text into cues.
//
// The first byte of an input chooses the format: the one recognised (nothing to read when none
// is), or one of them whatever the bytes look like.
#include "cues/TextEncoding.h"
#include "cues/TextFormats.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string text = cues::Utf8Text(bytes);

    const auto& formats = cues::TextFormats();
    const cues::TextFormat* format = nullptr;
    if (data[0] % (formats.size() + 1) == formats.size()) {
        for (const cues::TextFormat& known : formats)
            if (!format && known.recognises(text))
                format = &known;
    } else {
        format = &formats[data[0] % (formats.size() + 1)];
    }
    if (!format)
        return 0;
    const cues::TextCues read = format->read(text);
    int32_t last = 0;
    for (const cues::TextCue& cue : read.cues) {
        // Times are counted from the start of the film and come in order; a cue is one line of
        // trimmed text; ASS events, listed in any order, are sorted.
        if (cue.start < 0 || cue.text.find_first_of("\n\r") != std::string::npos)
            std::abort();
        if (!cue.text.empty() && (IsBlank(cue.text.front()) || IsBlank(cue.text.back())))
            std::abort();
        if (cue.line < 1 || (cue.start < last && format->name == std::string_view("ASS/SSA")))
            std::abort();
        last = cue.start;
    }
    // Every cue and every cue passed over takes bytes of its own (several may share a line in the
    // markup formats).
    if (read.cues.size() + read.skippedLines.size() > text.size())
        std::abort();
    return 0;
}
