// The subtitle file lying beside the film the player plays, offered in the open dialog.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {
class TOpenDialog;
}

namespace films {

// Among the names in the film's folder, the subtitle file that goes with the film: the film's
// name without its extension, then a tag, then an extension Kavenor reads (.srt, .vtt, .txt).
// Tagged with the desktop's language first ("Film.cs.srt", "Film.cze.srt", "Film.czech.srt",
// also "Film.cs.forced.srt"), then untagged ("Film.srt"), then tagged otherwise; within each,
// in name order. None when no name fits.
std::optional<std::string> SubtitlesBesideFilm(std::string_view filmName,
                                               const std::vector<std::string>& folderNames,
                                               std::string_view desktopLanguage);

// The file types the dialog offers (subtitle files and films, then every file), and the name
// it offers: the file beside the film the player plays, unless the name chosen last lies in
// the film's folder already. With no film, a stream or no file beside it, the name chosen last.
void PrepareOpenDialog(vcl::TOpenDialog& dialog);

} // namespace films
