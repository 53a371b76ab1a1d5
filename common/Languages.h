// The names a language goes by in film tracks, subtitle file names and recognition data: its
// two-letter code, the two three-letter codes of film containers ("cze", "ces") and its English
// name.
#pragma once

#include <string>
#include <string_view>

namespace films {

// True when the tag (any case) names the language given as a desktop language tag ("cs",
// "cs-cz"). An empty language is named by no tag.
bool TagNamesLanguage(std::string_view tag, std::string_view language);

// The three-letter terminology code ("ces") of the language a tag names in any of its forms
// ("cs", "CZE", "czech", "cs_CZ.UTF-8", "pt-BR"); empty for an empty or unknown tag.
std::string LanguageCode(std::string_view tag);

// The desktop's language as its primary two-letter code ("cs" for cs_CZ.UTF-8), or empty.
std::string DesktopPrimaryLanguage();

} // namespace films
