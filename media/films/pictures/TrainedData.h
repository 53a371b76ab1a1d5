// Which of the installed recognition data reads a track in a given language.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace films::pictures {

// The folder holding the trained data: TESSDATA_PREFIX when set, else Debian's.
std::string TrainedDataFolder();

// The languages with trained data in the folder ("ces", "eng"...), sorted; the orientation
// and equation data read no language and are left out.
std::vector<std::string> InstalledTrainedData(const std::string& folder);

// A language tag (ISO 639-2 "cze"/"ces", 639-1 "cs", or "cs_CZ.UTF-8" from the desktop) as the
// name of its trained data; empty for an empty or unknown tag.
std::string TrainedDataName(std::string_view tag);

// The trained data to read a track tagged 'trackTag' with: its own language when installed, else
// a close one (Czech for Slovak and the other way round), else the desktop's language, else
// English, else the first installed. Empty only when nothing is installed.
std::string ClosestTrainedData(std::string_view trackTag, const std::vector<std::string>& installed,
                               std::string_view desktopLanguage);

} // namespace films::pictures
