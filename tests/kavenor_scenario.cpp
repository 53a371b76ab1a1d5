// A user's whole session with the built program, run by itself where there is no desktop: on a
// private bus, PulseAudio with a null sink, Xvfb and mpv, the voice is selected, the subtitle
// file opened and Start pressed by the keyboard, as the end-to-end test does. Prints when each
// line was heard on the film's clock and keeps the recording as a WAV file that starts at the
// film's 00:00, so that its times are the timeline's.
//
//   kavenor_scenario FILM SUBTITLES FOLDER RECORDING.wav [festival]
//
// The voice is espeak-ng's Czech voice; with "festival", a private Speech Dispatcher with
// Festival's Czech voices runs too and the first of them, "Čeština – dita (festival)", is chosen.
// Either way the scenario names the sound server's clients that played while lines were heard.
//
// The program starts in FOLDER. Exit code 0 when every line was heard.
#include "support/services/PrivateBus.h"
#include "support/services/SpeechDispatcherServer.h"
#include "support/services/UserSession.h"

#include "platform/rtl/CodePage.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

using Clock = UserSession::Clock;
using namespace std::chrono_literals;

struct Line {
    int dueMs;
    std::string text; // UTF-8
};

// The timed lines of the file, "HH:MM:SS:text"; lines that do not read so are left out.
std::vector<Line> ReadLines(const QString& path)
{
    QFile file(path);
    std::vector<Line> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (QByteArray raw : file.readAll().split('\n')) {
        raw.replace("\r", "");
        bool h = false, m = false, s = false;
        const int due = raw.mid(0, 2).toInt(&h) * 3600000 + raw.mid(3, 2).toInt(&m) * 60000 +
                        raw.mid(6, 2).toInt(&s) * 1000;
        if (raw.size() >= 9 && h && m && s)
            lines.push_back({due, rtl::AnsiToUtf8(raw.mid(9).toStdString())});
    }
    return lines;
}

QString FilmTime(int ms)
{
    return QString::asprintf("%02d:%02d:%06.3f", ms / 3600000, ms / 60000 % 60, (ms % 60000) / 1000.0);
}

// The names of the sound server's clients that are playing now.
QStringList Players()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
    pactl.waitForFinished(5000);
    QStringList names;
    const QRegularExpression name(QStringLiteral("application\\.name = \"([^\"]*)\""));
    for (const auto& match : name.globalMatch(QString::fromUtf8(pactl.readAllStandardOutput())))
        names << match.captured(1);
    return names;
}

// What the scenario says goes to the standard output, in order with the timeline; the standard
// error is left to the private services and the player, whose messages the caller may keep apart.
void Say(const QString& what)
{
    std::printf("%s\n", qPrintable(what));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    PrivateBus bus; // before anything can open the desktop's bus
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bool festival = arguments.size() == 6 && arguments[5] == QStringLiteral("festival");
    if (arguments.size() != 5 && !festival) {
        std::fprintf(stderr, "usage: kavenor_scenario FILM SUBTITLES FOLDER RECORDING.wav [festival]\n");
        return 2;
    }
    const QString film = arguments[1], subtitles = QFileInfo(arguments[2]).absoluteFilePath(),
                  folder = arguments[3], recording = arguments[4];
    const std::vector<Line> lines = ReadLines(subtitles);
    if (lines.empty()) {
        Say(subtitles + QStringLiteral(" holds no timed lines"));
        return 2;
    }

    // The desktop's own Speech Dispatcher is neither asked nor started.
    testsupport::NoSpeechDispatcher noDesktopService;
    UserSession session;
    const auto step = [&](const char* what, bool done) {
        if (!done)
            Say(QStringLiteral("%1: %2").arg(QLatin1String(what), session.Error()));
        return done;
    };
    Say(QStringLiteral("Starting a private X server, PulseAudio with a null sink and mpv on the film..."));
    if (!step("services", session.Start(film)))
        return 1;
    testsupport::SpeechDispatcherServer speechDispatcher;
    if (festival) {
        Say(QStringLiteral("Starting a private Speech Dispatcher with Festival's Czech voices..."));
        QString error;
        if (!speechDispatcher.Start(&error)) {
            Say(QStringLiteral("Speech Dispatcher: ") + error);
            return 1;
        }
    }
    Say(QStringLiteral("Starting Kavenor..."));
    if (!step("start", session.Launch(folder)))
        return 1;
    // "čeština " with its space: only Speech Dispatcher's voices, "Čeština – ...", begin so.
    const QString typed = festival ? QStringLiteral("čeština ") : QStringLiteral("čeština");
    Say(QStringLiteral("Typing \"%1\" into the voice list and pressing Enter...").arg(typed));
    if (!step("voice", session.SelectVoice(typed)))
        return 1;
    Say(QStringLiteral("Shift+Tab to \"Otevřít titulky\", Space, the file's name in the dialog, Return..."));
    if (!step("subtitles", session.OpenSubtitles(subtitles)))
        return 1;
    Say(QStringLiteral("Shift+Tab to \"Start\", Space; listening to the sink while the film plays..."));
    if (!step("Start", session.PressStart()))
        return 1;
    QStringList players;
    for (int waited = 0; !session.WhenFilmReached(lines.back().dueMs + 5000) && waited < 600000; waited += 50) {
        session.Listen(50);
        if (waited % 500 == 0)
            for (const QString& player : Players())
                if (!players.contains(player))
                    players << player;
    }

    std::printf("\n%-4s %-12s %-12s %8s  %s\n", "line", "due", "heard at", "delay", "text");
    int heard = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::optional<Clock::time_point> due = session.WhenFilmReached(lines[i].dueMs);
        std::optional<UserSession::Sound> sound;
        if (due)
            sound = session.FirstSoundFrom(*due - 60ms);
        const std::optional<Clock::time_point> next =
            i + 1 < lines.size() ? session.WhenFilmReached(lines[i + 1].dueMs) : std::nullopt;
        if (sound && next && sound->start >= *next - 60ms)
            sound.reset(); // that is the next line's
        if (sound) {
            ++heard;
            const long long delay = std::chrono::duration_cast<std::chrono::milliseconds>(sound->start - *due).count();
            std::printf("%-4zu %-12s %-12s %5lld ms  %s\n", i + 1, qPrintable(FilmTime(lines[i].dueMs)),
                        qPrintable(FilmTime(session.FilmMsAt(sound->start))), delay, lines[i].text.c_str());
        } else {
            std::printf("%-4zu %-12s %-12s %8s  %s\n", i + 1, qPrintable(FilmTime(lines[i].dueMs)), "not heard", "",
                        lines[i].text.c_str());
        }
    }
    std::printf("\n%d of %zu lines heard; times on the film's clock, delay from due time to first sound.\n",
                heard, lines.size());
    std::printf("Played by the sound server's clients: %s\n", qPrintable(players.join(", ")));
    if (session.SaveRecording(recording))
        std::printf("What the sound server played from the film's 00:00 on is in %s\n", qPrintable(recording));
    else
        std::printf("The recording could not be written to %s\n", qPrintable(recording));
    return heard == int(lines.size()) ? 0 : 1;
}
