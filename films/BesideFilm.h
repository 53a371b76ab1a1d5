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

// The path of the subtitle file lying beside the film at that path, by the rule above with the
// desktop's language; none when the folder holds no such file.
std::optional<std::string> SubtitlesBesideFilmAt(const std::string& filmPath);

// The file types the dialog offers (subtitle files and films, then every file), and the name
// it offers: the file beside the film the player plays, whatever was chosen last (the episodes
// of a series lie in one folder). With no film, a stream or no file beside it, the name chosen
// last.
void PrepareOpenDialog(vcl::TOpenDialog& dialog);

} // namespace films
