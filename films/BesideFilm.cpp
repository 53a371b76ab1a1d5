/*
 * Picks the subtitle file that goes with a film by file names alone and puts it into the open
 * dialog. PrepareOpenDialog asks for the playing film's path, SubtitlesBesideFilmAt lists that
 * film's folder, and SubtitlesBesideFilm ranks the names it is given without touching the disk. No
 * file's content is read, and nothing is kept between calls.
 */
#include "films/BesideFilm.h"

#include "common/Languages.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win32/MprisWindow.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <tuple>

namespace films {

namespace {

// A DVD's pictures (.sub) sort after their index (.idx), which is what opens them.
constexpr std::string_view SubtitleExtensions[] = {"srt", "vtt", "txt", "ass", "ssa", "sub", "mpl",
                                                   "smi", "sami", "ttml", "dfxp", "sup", "idx"};

// Labels and patterns alternate between the bars. The subtitle patterns repeat SubtitleExtensions,
// so an extension added to one belongs in the other too.
const char* const DialogFilter =
    "Titulky a filmy|*.srt;*.vtt;*.txt;*.ass;*.ssa;*.sub;*.mpl;*.smi;*.sami;*.ttml;*.dfxp;*.sup;*.idx;"
    "*.mkv;*.webm;*.mp4;*.m4v;*.mov;*.avi;*.ts;*.m2ts;*.mts"
    "|Všechny soubory|*";

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // tolower is undefined for a negative char, which a byte outside ASCII can be, hence the
    // unsigned char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool IsSubtitleExtension(std::string_view extension)
{
    const std::string lower = Lower(extension);
    return std::find(std::begin(SubtitleExtensions), std::end(SubtitleExtensions), lower) !=
           std::end(SubtitleExtensions);
}

// 0: tagged with the language, 1: untagged, 2: tagged otherwise.
int TagRank(std::string_view tag, std::string_view language)
{
    if (tag.empty())
        return 1;
    // One matching part between the dots is enough: "forced.cs" fails on "forced", then gives 0 if
    // "cs" names the language.
    while (!tag.empty()) {
        const size_t dot = tag.find('.');
        if (languages::TagNamesLanguage(tag.substr(0, dot), language))
            return 0;
        tag = dot == std::string_view::npos ? std::string_view() : tag.substr(dot + 1);
    }
    return 2;
}

} // namespace

std::optional<std::string> SubtitlesBesideFilm(std::string_view filmName,
                                               const std::vector<std::string>& folderNames,
                                               std::string_view desktopLanguage)
{
    const size_t dot = filmName.rfind('.');
    // Only the last extension goes: "Film.2020.mkv" gives "Film.2020". A name with no dot, or only
    // a leading one, stays whole.
    const std::string base(filmName.substr(0, dot == 0 ? std::string_view::npos : dot));
    std::optional<std::tuple<int, std::string>> best;
    for (const std::string& name : folderNames) {
        // The length is tested first, so the character after the base exists and something follows
        // it. The dot keeps "Film2.srt" from passing for "Film".
        if (name.size() <= base.size() + 1 || name.compare(0, base.size(), base) != 0 ||
            name[base.size()] != '.')
            continue;
        const std::string_view rest = std::string_view(name).substr(base.size() + 1);
        // "cs.srt": the tag, then the extension; "srt" alone: no tag.
        const size_t lastDot = rest.rfind('.');
        const bool tagged = lastDot != std::string_view::npos;
        if (!IsSubtitleExtension(tagged ? rest.substr(lastDot + 1) : rest))
            continue;
        const std::string_view tag = tagged ? rest.substr(0, lastDot) : std::string_view();
        // Tuples compare by rank, then by name, so the order in which the folder lists its files
        // does not matter.
        const auto candidate = std::make_tuple(TagRank(tag, desktopLanguage), name);
        if (!best || candidate < *best)
            best = candidate;
    }
    if (!best)
        return std::nullopt;
    return std::get<1>(*best);
}

std::optional<std::string> SubtitlesBesideFilmAt(const std::string& filmPath)
{
    const std::filesystem::path film(filmPath);
    const std::filesystem::path folder = film.parent_path();
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be opened yields no names, and an entry that cannot be examined is left
    // out.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file(error))
            names.push_back(entry.path().filename().string());
    const auto beside = SubtitlesBesideFilm(film.filename().string(), names, languages::DesktopPrimaryLanguage());
    if (!beside)
        return std::nullopt;
    return (folder / *beside).string();
}

void PrepareOpenDialog(vcl::TOpenDialog& dialog)
{
    dialog.SetFilter(DialogFilter);
    const std::string film = win32::PlayingFilmPath();
    if (film.empty())
        return;
    if (const auto beside = SubtitlesBesideFilmAt(film))
        dialog.SetFileName(*beside);
}

} // namespace films
