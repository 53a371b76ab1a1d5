#include "platform/rtl/CodePage.h"

#include <QChar>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace rtl {

namespace {

// Windows-1250, bytes 0x80 to 0xFF; U+FFFD where the code page leaves a byte undefined.
const char16_t kCp1250High[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021,
    0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The character whose UTF-8 bytes start at text[i], with i moved past them; nothing when the
// bytes there are not UTF-8.
std::optional<char32_t> NextUtf8(const std::string& text, size_t& i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t extra;
    char32_t c;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        c = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (i + extra >= text.size())
        return std::nullopt;
    for (size_t k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return std::nullopt;
    i += extra + 1;
    return c;
}

bool IsValidUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        // ASCII is most of any text, and a line can be megabytes long.
        if (static_cast<unsigned char>(text[i]) < 0x80)
            ++i;
        else if (!NextUtf8(text, i))
            return false;
    }
    return true;
}

// The text as UTF-32 if it is UTF-8 throughout, else nothing.
std::optional<std::u32string> DecodeUtf8(const std::string& text)
{
    std::u32string decoded;
    for (size_t i = 0; i < text.size();) {
        const std::optional<char32_t> c = NextUtf8(text, i);
        if (!c)
            return std::nullopt;
        decoded += *c;
    }
    return decoded;
}

bool IsMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}

// The writing system of a letter or mark; Japanese and Korean mix Han with their own letters
// inside one word, so they count as one. Common and Inherited characters belong to any.
QChar::Script WritingSystem(char32_t c)
{
    const QChar::Script script = QChar::script(c);
    switch (script) {
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
        return QChar::Script_Han;
    default:
        return script;
    }
}

// Whether a base letter and the marks after it make one precomposed letter, as a decomposed
// capital does (E + caron is Ě).
bool Composes(const std::u32string& cluster)
{
    const QString composed = QString::fromUcs4(cluster.data(), qsizetype(cluster.size()))
                                 .normalized(QString::NormalizationForm_C);
    return composed.toUcs4().size() == 1;
}

// Whether a Latin, Greek or Cyrillic letter came to Unicode after version 3.0. The alphabets of
// the nations that write these scripts were all in by then (Romanian's Ș and Ț came last); the
// letters added since serve minority orthographies and phonetics.
bool IsLateLetter(char32_t c)
{
    const QChar::Script script = QChar::script(c);
    return (script == QChar::Script_Latin || script == QChar::Script_Greek
            || script == QChar::Script_Cyrillic)
        && QChar::unicodeVersion(c) > QChar::Unicode_3_0;
}

// Whether UTF-8 text holds something that real text does not: a control character of the
// C1 range, a private or unassigned code point, an Arabic number sign with no digit after it, a
// mark that sits on no letter, a mark that does not belong on the capital before it, a word in
// mixed case, a Latin, Greek or Cyrillic letter of the late kind, or a character of one writing
// system right after a letter of another.
bool HasOddities(const std::u32string& text)
{
    std::u32string cluster; // the letter the current marks sit on, and those marks
    QChar::Script word = QChar::Script_Common; // the writing system of the letters just before
    bool small = false; // a small letter in the current word
    int capitals = 0; // in the current word
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        // The Arabic number signs stand before the digits they mark.
        if (c >= 0x0600 && c <= 0x0605 && (i + 1 == text.size() || !QChar::isDigit(text[i + 1])))
            return true;
        switch (QChar::category(c)) {
        case QChar::Other_Control:
            if (c >= 0x80)
                return true;
            break;
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Other_Surrogate:
            return true;
        default:
            break;
        }
        const QChar::Script script = WritingSystem(c);
        const bool ofOneSystem = script != QChar::Script_Common && script != QChar::Script_Inherited;
        if (ofOneSystem && word != QChar::Script_Common && script != word)
            return true;
        if (IsMark(c)) {
            if (cluster.empty())
                return true;
            cluster += c;
            // Real text puts a mark on a capital only where the two make a precomposed letter.
            if (script == QChar::Script_Inherited && QChar::isUpper(cluster.front()) && !Composes(cluster))
                return true;
        } else if (QChar::isLetter(c)) {
            // Words are small, CAPITALS or Capitalised.
            if ((QChar::isUpper(c) && small) || (QChar::isLower(c) && capitals > 1))
                return true;
            if (IsLateLetter(c))
                return true;
            small = small || QChar::isLower(c);
            capitals += QChar::isUpper(c) ? 1 : 0;
            cluster = c;
            if (ofOneSystem)
                word = script;
        } else {
            cluster.clear();
            word = QChar::Script_Common;
            small = false;
            capitals = 0;
        }
    }
    return false;
}

// The punctuation of Central European text that Windows-1250 keeps at 0x80..0xBF, where UTF-8
// has the bytes that follow a lead: quotes, the ellipsis and dashes.
bool IsCp1250Punctuation(char32_t c)
{
    switch (c) {
    case U'„': case U'“': case U'”': case U'‚': case U'‘': case U'’':
    case U'…': case U'–': case U'—': case U'«': case U'»': case U'‹': case U'›':
        return true;
    default:
        return false;
    }
}

// Windows-1250 text read as Windows-1250 is made of words whose capitals come before their
// small letters, with punctuation between the words and no signs inside them. UTF-8 read as
// Windows-1250 seldom is, whatever its script: its lead bytes read as accented letters in the
// wrong case ("chĂ o") and its following bytes as signs ("Đ°", "ä¸­", "â€¦").
bool MakesSenseAsCp1250(const std::string& text)
{
    bool small = false; // a small letter in the current word
    bool letterBefore = false;
    bool punctuationInWord = false; // a quote, ellipsis or dash right after a letter
    for (unsigned char byte : text) {
        const char32_t c = byte < 0x80 ? char32_t{byte} : char32_t{kCp1250High[byte - 0x80]};
        if (QChar::isLetter(c) && c != U'µ') {
            if (punctuationInWord || (QChar::isUpper(c) && small))
                return false;
            small = small || QChar::isLower(c);
            letterBefore = true;
            continue;
        }
        const bool punctuation = IsCp1250Punctuation(c);
        if (c >= 0x80 && c != 0x00A0 && !punctuation)
            return false;
        punctuationInWord = punctuation && letterBefore;
        letterBefore = false;
        small = false;
    }
    return true;
}

// Windows-1250 has its accented capitals at 0xC0..0xDF and its accented small letters at
// 0xE0..0xFF, where UTF-8 has the lead bytes of 2- to 4-byte characters, and many of its letters
// and punctuation marks (Š Ť Ž š ť ž Ł ł ą ż „ “ … –) at 0x80..0xBF, where UTF-8 has the bytes
// that follow a lead. So short Central European lines can be valid UTF-8 by chance: "NÍŽE"
// (4E CD 8E 45) reads as N, a combining mark and E; "VÝŠE" holds a Syriac letter, "Víš…" a
// Hangul syllable, "TEĎ…" a Greek one. A line that is valid UTF-8 is UTF-8 text unless its
// Windows-1250 reading makes sense and its UTF-8 reading holds something real text does not.
//
// Most lines are settled by their bytes alone: ASCII reads the same both ways, and a line whose
// Windows-1250 reading makes no sense is left as soon as that shows. Only a line that reads well
// both ways is decoded and looked at closely, so a line of megabytes costs little.
bool IsUtf8Text(const std::string& text)
{
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return true;
    if (!MakesSenseAsCp1250(text))
        return IsValidUtf8(text);
    const std::optional<std::u32string> decoded = DecodeUtf8(text);
    return decoded && !HasOddities(*decoded);
}

} // namespace

std::string AnsiToUtf8(const std::string& text)
{
    if (IsUtf8Text(text))
        return text;
    std::string out;
    out.reserve(text.size() * 2);
    for (unsigned char c : text)
        AppendUtf8(out, c < 0x80 ? char32_t{c} : char32_t{kCp1250High[c - 0x80]});
    return out;
}

} // namespace rtl
