/*
 * Holds the table of text formats with their recognisers and readers, and the splitter that cuts a
 * text into lines.
 */
#include "cues/TextFormats.h"

#include "cues/CueSource.h"

namespace cues {

const std::vector<TextFormat>& TextFormats()
{
    // Built on the first call and shared by later ones, so the reference handed out stays valid.
    static const std::vector<TextFormat> formats = {{kWebVtt, RecognisesWebVtt, ReadWebVtt},
                                                    {"ASS/SSA", RecognisesAss, ReadAss},
                                                    {"MicroDVD", RecognisesMicroDvd, ReadMicroDvd},
                                                    {"MPL2", RecognisesMpl2, ReadMpl2},
                                                    {"SubViewer", RecognisesSubViewer, ReadSubViewer},
                                                    {"SAMI", RecognisesSami, ReadSami},
                                                    {"TTML", RecognisesTtml, ReadTtml},
                                                    {kSubRip, RecognisesSubRip, ReadSubRip}};
    return formats;
}

// The lines are views into the text, which must outlive them. A line end at the very end adds no
// empty line after it.
std::vector<std::string_view> TextLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find_first_of("\r\n");
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        // CR LF is taken as one end, so "a\r\n\r\nb" gives "a", "" and "b", and line numbers
        // counted from the list stay right.
        const size_t next = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
        text.remove_prefix(next);
    }
    return lines;
}

} // namespace cues
