// The names a language goes by in film tracks, subtitle file names, recognition data and a
// rendering's tracks (its two-letter code, the two three-letter codes of film containers, "cze"
// and "ces", and its English name), and the desktop's language from its locale. The voice list's
// names of languages in the desktop's own language are the voice engines' (sapi::LanguageName).
#pragma once

#include <string>
#include <string_view>

namespace languages {

// True when the tag (any case) names the language given as a desktop language tag ("cs",
// "cs-cz"). An empty language is named by no tag.
bool TagNamesLanguage(std::string_view tag, std::string_view language);

// The three-letter terminology code ("ces") of the language a tag names in any of its forms
// ("cs", "CZE", "czech", "cs_CZ.UTF-8", "pt-BR"); empty for an empty or unknown tag.
std::string LanguageCode(std::string_view tag);

// The English name ("Czech") of the language a tag names in any of its forms; empty for an
// empty or unknown tag.
std::string EnglishName(std::string_view tag);

// The desktop's language from the locale, as "cs-cz" or "cs": the first of LC_ALL, LC_MESSAGES
// and LANG that is set and not empty; empty for the "C" and "POSIX" locales.
std::string DesktopLanguage();

// The desktop's language as its primary two-letter code ("cs" for cs_CZ.UTF-8), or empty.
std::string DesktopPrimaryLanguage();

// A voice's language as film containers name it (ISO 639-2), e.g. "cze" for "cs"; "und" when
// it has none.
std::string TrackLanguage(const std::string& voiceLanguage);

} // namespace languages
