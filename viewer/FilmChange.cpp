#include "viewer/FilmChange.h"

#include "common/FilmFormat.h"
#include "cues/PendingCue.h"
#include "films/BesideFilm.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/StaticControls.h"
#include "player/PlayerLink.h"
#include "speech/SpeechLink.h"
#include "speech/TTSVar.h"
#include "ui/Unit1.h"

#include <QObject>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace viewer {

namespace {

// How often a stopped reading looks whether the player has gone on to another film.
constexpr int WatchIntervalMs = 500;

// The window's child that follows its film is found by this name.
const QString FollowerName = QStringLiteral("kavenor-film-follower");

// Where the window says what became of the reading.
constexpr int StatusLeft = 16, StatusTop = 314, StatusWidth = 512;

const QString FoundNotice = QStringLiteral("Další film");
const QString NoneNotice = QStringLiteral("Film bez titulků");

// Whether the file's first bytes or its name make it a film, whose own track the reader opens.
bool IsFilmFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string head(4096, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(file.gcount()));
    return films::LooksLikeFilm(head) || films::NamedLikeFilm(path);
}

// The follower of one main window: the film its reading belongs to, the line that tells the
// viewer what became of the reading, and the watch while the reading is stopped.
class FilmFollower : public QObject {
public:
    explicit FilmFollower(ui::TForm1& form)
        : QObject(&form), form_(form), watch_(new vcl::TTimer(this, WatchIntervalMs))
    {
        setObjectName(FollowerName);
        watch_->OnTimer = [this] { Watch(); };
        watch_->SetEnabled(true);
    }

    bool Follow()
    {
        const win32::PlayedFilm now = win32::LastPlayedFilm();
        // The first film seen is the one whose subtitles the viewer opened.
        if (followed_.player.empty()) {
            followed_ = now;
            return false;
        }
        switch (CompareFilm(followed_, now)) {
        case FilmReport::Same: Merge(now); return false;
        case FilmReport::Between: return true;
        case FilmReport::Another: break;
        }
        followed_ = now;
        ReadFilm();
        return true;
    }

private:
    // Names the film's report leaves out are kept from the reports before.
    void Merge(const win32::PlayedFilm& now)
    {
        if (!now.trackId.empty())
            followed_.trackId = now.trackId;
        if (!now.url.empty())
            followed_.url = now.url;
    }

    // While the tick is off, its step is taken here, after a position question of its own.
    void Watch()
    {
        if (form_.Timer->Enabled() || asking_ || followed_.player.empty())
            return;
        asking_ = true;
        try {
            player::PlayerPosition();
        } catch (const player::EPlayerNoAnswer&) {
            asking_ = false;
            return;
        }
        asking_ = false;
        // Start may have been pressed while the player was being asked.
        if (!form_.Timer->Enabled())
            Follow();
    }

    void ReadFilm()
    {
        // Not one more line of the film before: its reading stops first, whatever comes after.
        form_.Timer->SetEnabled(false);
        if (speech::TTSCentral)
            speech::StopSpeech();
        const std::string film = win32::LocalPathOf(followed_.url);
        const std::optional<std::string> subtitles = film.empty() ? std::nullopt : Open(film);
        if (!subtitles) {
            const std::string name = std::filesystem::path(film.empty() ? followed_.url : film).filename().string();
            // Start would read the film before's lines: it waits for a file the viewer opens.
            form_.Button1->SetEnabled(false);
            Tell(name.empty()
                     ? QStringLiteral("K tomuto filmu nejsou titulky, čtení zastaveno.")
                     : QStringLiteral("K filmu %1 nejsou titulky, čtení zastaveno.").arg(QString::fromStdString(name)),
                 NoneNotice);
            return;
        }
        ui::SubtitleFileName = *subtitles;
        form_.Button1->SetEnabled(true);
        form_.Ulozitpredcitani1->SetEnabled(true);
        cues::SkipPassedCues();
        form_.Timer->SetEnabled(true);
        // Told once the reading runs: a voice that refuses the notice leaves it running.
        Tell(QStringLiteral("Další film, čtu titulky %1.")
                 .arg(QString::fromStdString(std::filesystem::path(*subtitles).filename().string())),
             FoundNotice);
        ui::SubtitleReader.RaiseSkippedCues();
    }

    // The film's subtitles opened, their first cue pending; none when there are none.
    std::optional<std::string> Open(const std::string& film)
    {
        if (const auto beside = films::SubtitlesBesideFilmAt(film)) {
            // Named before it opens: a file that fails is still the one the window reads.
            ui::SubtitleFileName = *beside;
            ui::SubtitleReader.Open(*beside);
            if (!ui::SubtitleReader.ReadCueInHand())
                return std::nullopt;
            ui::SubtitleReader.ParseCue();
            return beside;
        }
        if (!IsFilmFile(film))
            return std::nullopt;
        try {
            ui::SubtitleReader.Open(film);
            if (!ui::SubtitleReader.ReadCueInHand())
                return std::nullopt;
        } catch (const rtl::Exception&) {
            return std::nullopt; // a film without subtitles, or none that can be read
        }
        ui::SubtitleReader.ParseCue();
        return film;
    }

    void Tell(const QString& shown, const QString& spoken)
    {
        if (!status_) {
            status_ = new vcl::TLabel(&form_, QString(), StatusLeft, StatusTop);
            // Below the buttons, across the window: a film's long name takes a second line.
            status_->SetWordWrap(StatusWidth);
        }
        status_->SetCaption(shown);
        status_->show();
        if (speech::TTSCentral)
            speech::SpeakText(spoken.toStdString());
    }

    ui::TForm1& form_;
    vcl::TTimer* watch_;
    vcl::TLabel* status_ = nullptr;
    win32::PlayedFilm followed_;
    bool asking_ = false;
};

} // namespace

FilmReport CompareFilm(const win32::PlayedFilm& followed, const win32::PlayedFilm& now)
{
    if (followed.player.empty() || now.player.empty())
        return FilmReport::Same;
    const bool namesFilm = !now.trackId.empty() || !now.url.empty();
    if (!namesFilm) {
        const bool followedNamed = !followed.trackId.empty() || !followed.url.empty();
        return now.player != followed.player || followedNamed ? FilmReport::Between : FilmReport::Same;
    }
    if (now.player != followed.player)
        return FilmReport::Another;
    const auto differs = [](const std::string& before, const std::string& after) {
        return !before.empty() && !after.empty() && before != after;
    };
    return differs(followed.trackId, now.trackId) || differs(followed.url, now.url) ? FilmReport::Another
                                                                                    : FilmReport::Same;
}

bool FollowPlayedFilm(ui::TForm1& form)
{
    QObject* found = form.findChild<QObject*>(FollowerName, Qt::FindDirectChildrenOnly);
    auto* follower = found ? static_cast<FilmFollower*>(found) : new FilmFollower(form);
    return follower->Follow();
}

} // namespace viewer
