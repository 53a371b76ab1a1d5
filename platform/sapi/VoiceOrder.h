// The order of the voice list: a Czech user finds the Czech voice at the top.
#pragma once

#include "platform/sapi/espeak/VoicePipe.h"

#include <string>
#include <vector>

namespace sapi {

// The desktop's language from the locale, as "cs-cz" or "cs": the first of LC_ALL, LC_MESSAGES
// and LANG that is set and not empty; empty for the "C" and "POSIX" locales.
std::string DesktopLanguage();

// The voices of the desktop's language first (those of its region before the others), then the
// rest, each group in the order given.
std::vector<EspeakVoice> InDesktopOrder(std::vector<EspeakVoice> voices, const std::string& language);

} // namespace sapi
