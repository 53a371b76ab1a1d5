#include "platform/sapi/SpeakableText.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace sapi {

namespace {

struct Range {
    char32_t first, last;
};

// espeak-ng's own division of Unicode into scripts; everything outside is its Latin.
constexpr Range kScripts[] = {
    {0x0380, 0x03FF}, {0x0400, 0x052F}, {0x0530, 0x058F}, {0x0590, 0x05FF}, {0x0600, 0x06FF},
    {0x0700, 0x074F}, {0x0900, 0x097F}, {0x0980, 0x09FF}, {0x0A00, 0x0A7F}, {0x0A80, 0x0AFF},
    {0x0B00, 0x0B7F}, {0x0B80, 0x0BFF}, {0x0C00, 0x0C7F}, {0x0C80, 0x0CFF}, {0x0D00, 0x0D7F},
    {0x0D80, 0x0DFF}, {0x0E00, 0x0E7F}, {0x0E80, 0x0EFF}, {0x0F00, 0x0FFF}, {0x1000, 0x109F},
    {0x10A0, 0x10FF}, {0x1100, 0x11FF}, {0x1200, 0x139F}, {0x2800, 0x28FF}, {0x3040, 0x30FF},
    {0x3100, 0x9FFF}, {0xA700, 0xD7FF},
};

// The characters that trip espeak-ng when a voice of another script meets them, and the
// languages whose voices speak them.
struct ForeignScript {
    Range range;
    std::string_view languages; // primary language tags, space-separated
};
constexpr ForeignScript kTripping[] = {
    {{0x0370, 0x0385}, "el grc"}, {{0x0387, 0x0387}, "el grc"}, {{0x038B, 0x038B}, "el grc"},
    {{0x038D, 0x038D}, "el grc"}, {{0x03A2, 0x03A2}, "el grc"}, {{0x03CF, 0x03FF}, "el grc"},
    {{0x0530, 0x058F}, "hy hyw"},
    {{0x0900, 0x097F}, "hi ne mr kok"},
    {{0x0980, 0x09FF}, "bn as bpy"},
    {{0x0A00, 0x0A7F}, "pa"},
    {{0x0A80, 0x0AFF}, "gu"},
    {{0x0B80, 0x0BFF}, "ta"},
    {{0x0C80, 0x0CFF}, "kn"},
    {{0x0D00, 0x0D7F}, "ml"},
    {{0x0D80, 0x0DFF}, "si"},
    {{0x10A0, 0x10FF}, "ka"}, {{0x1C90, 0x1CBF}, "ka"},
    {{0x1100, 0x11FF}, "ko"}, {{0x3130, 0x318F}, "ko"}, {{0xA960, 0xA97F}, "ko"},
    {{0xAC00, 0xD7FF}, "ko"},
};

// Not a script: no letter yet in the word.
constexpr int kNoLetter = -2;

bool In(const Range& range, char32_t c)
{
    return c >= range.first && c <= range.last;
}

// The script of a character: an index into kScripts, or -1 for espeak-ng's Latin.
int ScriptOf(char32_t c)
{
    const auto script = std::find_if(std::begin(kScripts), std::end(kScripts),
                                     [&](const Range& r) { return In(r, c); });
    return script == std::end(kScripts) ? -1 : static_cast<int>(script - std::begin(kScripts));
}

bool Speaks(std::string_view languages, std::string_view language)
{
    for (size_t at = 0; at < languages.size();) {
        const size_t end = std::min(languages.find(' ', at), languages.size());
        if (languages.substr(at, end - at) == language)
            return true;
        at = end + 1;
    }
    return false;
}

bool Tripping(char32_t c, std::string_view language)
{
    return std::any_of(std::begin(kTripping), std::end(kTripping), [&](const ForeignScript& s) {
        return In(s.range, c) && !Speaks(s.languages, language);
    });
}

bool IsLetter(char32_t c)
{
    return QChar::isLetter(c) || QChar::isMark(c);
}

} // namespace

std::string SpeakableText(const std::string& utf8, const std::string& voiceLanguage)
{
    const std::string_view language = std::string_view(voiceLanguage).substr(0, voiceLanguage.find('-'));
    const QString text = QString::fromUtf8(utf8).normalized(QString::NormalizationForm_KC);
    QString out;
    out.reserve(text.size());
    // The script of the last letter since the last space: espeak-ng keeps an apostrophe, and a
    // "?" between letters, inside a word.
    int wordScript = kNoLetter;
    for (const char32_t c : text.toUcs4()) {
        if (QChar::category(c) == QChar::Other_Control || QChar::isSpace(c)) {
            out += QChar::category(c) == QChar::Other_Control ? QString(u' ') : QString::fromUcs4(&c, 1);
            wordScript = kNoLetter;
            continue;
        }
        if (Tripping(c, language))
            continue;
        if (IsLetter(c)) {
            if (wordScript != kNoLetter && wordScript != ScriptOf(c))
                out += u' ';
            wordScript = ScriptOf(c);
        }
        out += QString::fromUcs4(&c, 1);
    }
    out += u' ';
    return out.toStdString();
}

size_t PieceEnd(const std::string& utf8, size_t from)
{
    constexpr size_t kMostBytes = 64 * 1024;
    if (utf8.size() - from <= kMostBytes)
        return utf8.size();
    const size_t space = utf8.rfind(' ', from + kMostBytes);
    if (space != std::string::npos && space > from)
        return space + 1;
    size_t end = from + kMostBytes;
    while (end > from + 1 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
        --end; // not inside a character's bytes
    return end;
}

} // namespace sapi
