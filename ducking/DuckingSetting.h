// The one setting Kavenor keeps: whether the film is lowered while the voice speaks. In
// kavenor/kavenor.conf of the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config).
#pragma once

#include <string>

namespace ducking {

std::string SettingPath();
// On when never set, and when the file cannot be read.
bool LoadDuckingWanted();
// False when it could not be written.
bool SaveDuckingWanted(bool wanted);

} // namespace ducking
