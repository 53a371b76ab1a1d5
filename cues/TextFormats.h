// The subtitle formats that are text, each read whole from its UTF-8 text (TextEncoding.h) into
// its cues: SubRip, WebVTT, ASS/SSA, MicroDVD, MPL2, SubViewer, SAMI and TTML.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cues {

struct TextCue {
    int32_t start = 0; // ms
    std::string text;  // as spoken: no markup, the lines joined by a space
    std::string name;  // who speaks it, where the format says (ASS's Name field)
    int line = 0;      // where it starts in the file, from 1
};

struct TextCues {
    std::vector<TextCue> cues; // in the order they fall due
    // The lines of cues passed over for a time that does not parse.
    std::vector<int> skippedLines;
    // A word for the user on how the times were made out, when the file does not say
    // (MicroDVD's frame rate).
    std::string note;
};

struct TextFormat {
    std::string_view name;
    // Whether text of this start is one of the format's files.
    bool (*recognises)(std::string_view head);
    TextCues (*read)(std::string_view text);
};

// Each format the program reads as text, the first that recognises a file being its format.
const std::vector<TextFormat>& TextFormats();

// The text's lines, whatever ends them (CR LF, LF or CR alone).
std::vector<std::string_view> TextLines(std::string_view text);

bool RecognisesSubRip(std::string_view head);
TextCues ReadSubRip(std::string_view text);
bool RecognisesWebVtt(std::string_view head);
TextCues ReadWebVtt(std::string_view text);
bool RecognisesAss(std::string_view head);
TextCues ReadAss(std::string_view text);
bool RecognisesMicroDvd(std::string_view head);
TextCues ReadMicroDvd(std::string_view text);
bool RecognisesMpl2(std::string_view head);
TextCues ReadMpl2(std::string_view text);
bool RecognisesSubViewer(std::string_view head);
TextCues ReadSubViewer(std::string_view text);
bool RecognisesSami(std::string_view head);
TextCues ReadSami(std::string_view text);
bool RecognisesTtml(std::string_view head);
TextCues ReadTtml(std::string_view text);

} // namespace cues
