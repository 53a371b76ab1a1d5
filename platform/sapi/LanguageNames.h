// The voices' languages as a desktop names them: in the desktop's own language.
#pragma once

#include <string>

namespace sapi {

// A language given by its English name ("Czech", "Afrikaans") as the program's messages' locale
// names it ("Čeština", "Afrikánština"), from the ISO 639 translations that desktops use (Debian's
// iso-codes); the English name where there is none.
std::string LanguageName(const std::string& english);

// A country given by its English name ("Czechia") as the same locale names it ("Česko").
std::string TerritoryName(const std::string& english);

// An espeak-ng voice's name ("English (Great Britain)") with its language so named; what follows
// the language is espeak-ng's own and stays as it is.
std::string EspeakVoiceName(const std::string& name);

} // namespace sapi
