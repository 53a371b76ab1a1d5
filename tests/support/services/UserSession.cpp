/*
 * Drives the program as a user does, with key presses through xdotool, while a film plays in mpv
 * and a recorder takes what the sound server plays. Start brings up sound, recorder, display and
 * player; Launch then starts the program and finds the main window that later key presses go to.
 * Waits for windows, sounds and playback are bounded and go through Listen, which keeps the
 * recorder running. Starting, seeking and resuming the film each add a tie between clock and film
 * time, from which moments and film positions are worked out.
 */
#include "support/services/UserSession.h"

#include "support/services/ChildProcesses.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using Clock = UserSession::Clock;
using std::chrono::milliseconds;

constexpr int kShowBoundMs = 30000;   // a program starting on a loaded machine
constexpr int kAnswerBoundMs = 20000; // a window, a sound, the player's state
constexpr int kQuietMs = 1000;        // quiet for this long: nothing more is coming

const QString MprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// The program built beside the test executables, or the one KAVENOR_PROGRAM names.
QString ProgramPath()
{
    const QString named = qEnvironmentVariable("KAVENOR_PROGRAM");
    if (!named.isEmpty())
        return named;
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {dir + "/kavenor", dir + "/../kavenor"})
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    return dir + "/../kavenor";
}

// Blocks for up to 2 seconds. A timeout or refusal comes back as an error message, not as an
// exception, so callers look at the reply's type.
QDBusMessage CallPlayer(const QString& busName, const QString& interface, const QString& method,
                        const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(busName, MprisPath, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
}

// Keeps fractions of a millisecond, which a cast to whole milliseconds would drop.
double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

UserSession::~UserSession()
{
    EndProgram();
}

// Gives a running program 3 seconds to obey SIGTERM before it is killed. The output and window id
// are dropped too, so that after another Launch, Fail does not quote the old run and keys do not
// go to a window that is gone.
void UserSession::EndProgram()
{
    if (program_.state() != QProcess::NotRunning) {
        program_.terminate();
        if (!program_.waitForFinished(3000)) {
            program_.kill();
            program_.waitForFinished(3000);
        }
    }
    program_.readAll();
    mainWindow_.clear();
}

// Leaves through the program's menu: Alt+P opens it and K picks the item, with 300 ms between the
// keys for the menu to open. The program must then end by itself with exit code 0.
bool UserSession::Quit()
{
    if (!Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow_, QStringLiteral("key"),
                  QStringLiteral("--delay"), QStringLiteral("300"), QStringLiteral("alt+p"), QStringLiteral("k")}))
        return Fail(QStringLiteral("xdotool could not press Alt+P, K"));
    const std::optional<int> exitCode = WaitForEnd();
    if (!exitCode)
        return Fail(QStringLiteral("the program did not end after Program > Konec, or crashed on its way out"));
    if (*exitCode != 0)
        return Fail(QStringLiteral("the program ended with exit code %1").arg(*exitCode));
    return true;
}

// Joins the report files in name order, each under its file name. An empty string means that no
// readable report was found.
QString UserSession::SanitizerReports() const
{
    QString reports;
    for (const QFileInfo& file : QDir(reports_.path()).entryInfoList(QDir::Files, QDir::Name)) {
        QFile report(file.filePath());
        if (report.open(QIODevice::ReadOnly))
            reports += file.fileName() + QStringLiteral(":\n") + QString::fromUtf8(report.readAll());
    }
    return reports;
}

// Gives false in each case, so that a step can end with "return Fail(...)". Reading the output
// also uses it up: a second failure quotes only what the program said since the first, and at most
// the last 2000 bytes of it.
bool UserSession::Fail(const QString& what)
{
    error_ = what;
    const QByteArray said = program_.readAll().trimmed();
    if (!said.isEmpty())
        error_ += QStringLiteral("\nthe program said: ") + QString::fromUtf8(said.right(2000));
    return false;
}

// The recorder starts after the sound server it listens to, and the player last, when both sound
// and display are there.
bool UserSession::Start(const QString& film, MpvPlayer::Sound sound)
{
    QString error;
    if (!sound_.Start(&error))
        return Fail(error);
    if (!monitor_.Start())
        return Fail(QStringLiteral("parec does not start"));
    if (!display_.Start(&error))
        return Fail(error);
    player_ = std::make_unique<MpvPlayer>(film, sound);
    if (!player_->Ready())
        return Fail(QStringLiteral("mpv did not publish the film %1 on the bus").arg(film));
    return true;
}

// Starts the program in the given folder and waits for a visible window titled Kavenor that
// belongs to its process. That window's id becomes mainWindow_, which the key presses need, so
// this comes before the steps that press keys.
bool UserSession::Launch(const QString& folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A Czech desktop: Czech voices first, Qt's dialogs in Czech.
    for (const char* name : {"LANG", "LC_ALL"})
        environment.insert(QString::fromLatin1(name), QStringLiteral("cs_CZ.UTF-8"));
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("cs"));
    // A sanitizer build's reports go to files, so that those of the synthesis process, whose
    // end nobody else sees, are found too.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        // Options already set are kept and the new one is joined with a colon: "detect_leaks=1"
        // becomes "detect_leaks=1:log_path=/tmp/x/report". The sanitizer adds the process id to
        // that name, so the processes do not share a file.
        const QString variable = QString::fromLatin1(name);
        const QString options = environment.value(variable);
        environment.insert(variable, (options.isEmpty() ? QString() : options + ':') + QStringLiteral("log_path=") +
                                         reports_.filePath(QStringLiteral("report")));
    }
    program_.setProcessEnvironment(environment);
    program_.setWorkingDirectory(folder);
    program_.setProcessChannelMode(QProcess::MergedChannels);
    testsupport::EndWithTest(program_);
    // Taken before the start, so that the time to the window includes creating the process.
    launchedAt_ = Clock::now();
    program_.start(ProgramPath(), {});
    if (!program_.waitForStarted(10000))
        return Fail(QStringLiteral("%1 does not start: %2").arg(ProgramPath(), program_.errorString()));
    const Clock::time_point end = Clock::now() + milliseconds(kShowBoundMs);
    // A program that ends early ends the wait too: Listen runs the event loop, through which
    // QProcess learns of the end.
    while (Clock::now() < end && program_.state() == QProcess::Running) {
        const QStringList found = VisibleWindows(QStringLiteral("Kavenor"), program_.processId());
        if (!found.isEmpty()) {
            windowShownAt_ = Clock::now();
            mainWindow_ = found.first();
            return true;
        }
        // A short pause, so that windowShownAt_ stays close to the moment the window showed.
        Listen(2);
    }
    if (program_.state() == QProcess::NotRunning)
        return Fail(program_.exitStatus() == QProcess::CrashExit
                        ? QStringLiteral("the program crashed before its window showed")
                        : QStringLiteral("the program ended with exit code %1 before its window showed")
                              .arg(program_.exitCode()));
    return Fail(QStringLiteral("the program's window did not show"));
}

// Types into whatever has the focus in the main window, presses Return and waits until an answer
// is heard and has ended.
bool UserSession::SelectVoice(const QString& typed)
{
    const Clock::time_point pressed = Clock::now();
    // Only sound recorded from here on counts, so an earlier one cannot pass for the answer.
    const size_t heardBefore = monitor_.Size();
    // xdotool types a letter the keyboard map lacks through a key it remaps for the moment,
    // which under load can come out as another letter: the Czech ones get keys of their own.
    if (QProcess::execute(QStringLiteral("xmodmap"), {QStringLiteral("-e"), QStringLiteral("keycode 200 = ccaron Ccaron"),
                                                     QStringLiteral("-e"), QStringLiteral("keycode 201 = scaron Scaron"),
                                                     QStringLiteral("-e"), QStringLiteral("keycode 202 = iacute Iacute")}) != 0)
        return Fail(QStringLiteral("xmodmap could not map the Czech letters"));
    if (!Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow_,
                  QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                  typed}) ||
        !Keys(mainWindow_, {QStringLiteral("Return")}))
        return Fail(QStringLiteral("xdotool could not type into the voice list"));
    // One bound, counted from before the typing, covers both the wait for sound and the wait for
    // quiet.
    const Clock::time_point end = pressed + milliseconds(kAnswerBoundMs);
    while (Clock::now() < end && !monitor_.FirstLoud(heardBefore, kLoud))
        Listen(50);
    if (!monitor_.FirstLoud(heardBefore, kLoud))
        return Fail(QStringLiteral("nothing was heard after Enter in the voice list"));
    // The confirmation, then quiet.
    const size_t quiet = size_t(testsupport::MonitorRecorder::kRate) * kQuietMs / 1000;
    // Quiet is counted in recorded samples, not clock time: with kQuietMs at 1000, a full kRate of
    // samples must follow the last loud one. If the time runs out here the step still succeeds,
    // since the voice was heard.
    while (Clock::now() < end && monitor_.Size() - monitor_.EndOfLoud(kLoud) < quiet)
        Listen(50);
    return true;
}

// Moves the focus back one control, to the button from which ChooseSubtitles goes on.
bool UserSession::OpenSubtitles(const QString& path)
{
    if (!Keys(mainWindow_, {QStringLiteral("shift+Tab")}))
        return Fail(QStringLiteral("xdotool could not press keys"));
    return ChooseSubtitles(path);
}

// Expects the focus on the button that opens the file dialog. Success means that the dialog
// closed, not that the program accepted the file.
bool UserSession::ChooseSubtitles(const QString& path)
{
    if (!Keys(mainWindow_, {QStringLiteral("space")}))
        return Fail(QStringLiteral("xdotool could not press keys"));
    const QString dialog = WaitForWindow();
    if (dialog.isEmpty())
        return Fail(QStringLiteral("no file dialog opened after Space on \"Otevřít titulky\""));
    // The name field has the focus. While the name is typed, the field's completion list opens
    // over the dialog and takes the keys; Return goes to it and so to the field.
    if (!Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog, QStringLiteral("type"),
                  QStringLiteral("--delay"), QStringLiteral("20"), path}))
        return Fail(QStringLiteral("xdotool could not type into the file dialog"));
    // The dialog and its completion list go; a window that comes after them, such as an error
    // box, is not theirs to wait for.
    QStringList dialogWindows = ProgramWindows();
    // The main window stays open, so leaving it in the list would make the wait below run to its
    // bound.
    dialogWindows.removeAll(mainWindow_);
    if (!Xdotool({QStringLiteral("key"), QStringLiteral("Return")}))
        return Fail(QStringLiteral("xdotool could not type into the file dialog"));
    for (const Clock::time_point end = Clock::now() + milliseconds(kAnswerBoundMs); Clock::now() < end; Listen(50)) {
        const QStringList windows = ProgramWindows();
        // Each noted window must be gone, while new ones do not matter. With 5 and 7 noted, a
        // reading of 3 and 9 ends the wait, and one of 3 and 7 does not.
        if (std::none_of(dialogWindows.begin(), dialogWindows.end(),
                         [&](const QString& w) { return windows.contains(w); }))
            return true;
    }
    return Fail(QStringLiteral("the file dialog stayed open after the name and Return"));
}

// Moves the focus back one control and presses Space. Whether it worked is read from the player,
// which must report Playing, and not from the program's window.
bool UserSession::PressStart()
{
    if (!Keys(mainWindow_, {QStringLiteral("shift+Tab"), QStringLiteral("space")}))
        return Fail(QStringLiteral("xdotool could not press keys"));
    if (!WaitForPlaybackStatus(QStringLiteral("Playing")))
        return Fail(QStringLiteral("the film did not start playing after Shift+Tab and Space"));
    LearnFilmClock();
    return true;
}

// The press falls after the first moment and before the second, which gives the parameters their
// names. The distance between the two is the uncertainty of a delay measured from the press. The
// second is set only on success.
bool UserSession::PressCtrl(Clock::time_point* after, Clock::time_point* before)
{
    // The focus first, so that the key itself is all the second call does.
    if (!Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow_}))
        return Fail(QStringLiteral("xdotool could not focus the window"));
    *after = Clock::now();
    if (!Xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0"), QStringLiteral("Control_L")}))
        return Fail(QStringLiteral("xdotool could not press Ctrl"));
    *before = Clock::now();
    return true;
}

// The player's Seek takes an offset in microseconds, so the present position is subtracted: at
// 12000000, a seek to 10000 ms sends 10000000 - 12000000 = -2000000. The product is made in 64
// bits, because an int would overflow after about 35 minutes of film. A playing film moves on
// between the reading and the call, so it lands slightly late.
bool UserSession::SeekTo(int filmMs)
{
    const qlonglong now = player_->PositionMicroseconds();
    if (now < 0)
        return Fail(QStringLiteral("the player does not tell its position"));
    const QDBusMessage reply = CallPlayer(player_->BusName(), PlayerInterface, QStringLiteral("Seek"),
                                          {qlonglong(filmMs) * 1000 - now});
    if (reply.type() != QDBusMessage::ReplyMessage)
        return Fail(QStringLiteral("the player refused to seek: ") + reply.errorMessage());
    LearnFilmClock();
    return true;
}

// Returns true only when the player itself reports Paused. No tie is added here: until
// ResumePlayer adds one, film times are still worked out as if the film played on.
bool UserSession::PausePlayer()
{
    return player_->Pause() && WaitForPlaybackStatus(QStringLiteral("Paused"));
}

bool UserSession::ResumePlayer()
{
    if (!player_->Play() || !WaitForPlaybackStatus(QStringLiteral("Playing")))
        return Fail(QStringLiteral("the film did not play on"));
    // A pause moves the film's zero on the clock: after 5 seconds of pause it lies 5 seconds
    // later, so the earlier tie no longer fits.
    LearnFilmClock();
    return true;
}

// Takes whichever window shows beside the main one as the error box; its title and text are not
// looked at.
bool UserSession::CloseErrorBox()
{
    const QString box = WaitForWindow();
    if (box.isEmpty())
        return Fail(QStringLiteral("no error box showed"));
    if (!Keys(box, {QStringLiteral("Return")}))
        return Fail(QStringLiteral("xdotool could not press Return in the error box"));
    for (const Clock::time_point end = Clock::now() + milliseconds(kAnswerBoundMs); Clock::now() < end; Listen(50))
        if (!ProgramWindows().contains(box))
            return true;
    return Fail(QStringLiteral("the error box stayed open after Return"));
}

// The main window is subtracted only when it is listed, so the count stays right while that window
// is not visible.
int UserSession::OtherWindows()
{
    const QStringList windows = ProgramWindows();
    return int(windows.size()) - (windows.contains(mainWindow_) ? 1 : 0);
}

// The recorder is stopped with its server; StartSoundServerAgain brings both back, the server
// first.
void UserSession::KillSoundServer()
{
    sound_.Kill();
    monitor_.Stop();
}

bool UserSession::StartSoundServerAgain()
{
    QString error;
    if (!sound_.Start(&error))
        return Fail(error);
    return monitor_.Start() || Fail(QStringLiteral("parec does not start"));
}

// Makes at least one round, even for 0 ms. Handling events is what lets QProcess changes and other
// queued work come through during a wait, and pumping is what keeps the recording going.
void UserSession::Listen(int ms)
{
    const Clock::time_point end = Clock::now() + milliseconds(ms);
    do {
        QCoreApplication::processEvents();
        monitor_.Pump(5);
    } while (Clock::now() < end);
}

bool UserSession::Xdotool(const QStringList& arguments)
{
    QProcess xdotool;
    xdotool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    xdotool.setStandardOutputFile(QProcess::nullDevice());
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForStarted(5000))
        return false;
    // The recorder keeps listening while xdotool works.
    const Clock::time_point end = Clock::now() + milliseconds(kAnswerBoundMs);
    // A wait of 0 only looks whether xdotool has ended, so the time between looks goes to the
    // recorder.
    while (!xdotool.waitForFinished(0) && Clock::now() < end)
        monitor_.Pump(2);
    // The loop also ends at its bound, so the state is checked first. An xdotool that still runs
    // counts as failed, and the QProcess kills it when it goes out of scope.
    return xdotool.state() == QProcess::NotRunning && xdotool.exitStatus() == QProcess::NormalExit &&
           xdotool.exitCode() == 0;
}

bool UserSession::Keys(const QString& window, const QStringList& keys)
{
    // With no window manager, only an explicit focus makes the window take keys.
    return Xdotool(QStringList{QStringLiteral("windowfocus"), QStringLiteral("--sync"), window,
                               QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")} +
                   keys);
}

// The ids are sorted as text, which gives a steady order between readings but tells nothing of
// which window opened first.
QStringList UserSession::ProgramWindows(const QString& title)
{
    QStringList windows = VisibleWindows(title, program_.processId());
    windows.sort();
    return windows;
}

// An empty window means the main one. The window is given the focus before the keys;
// PressKeysWhereFocused leaves the focus where it is.
bool UserSession::PressKeys(const QStringList& keys, const QString& window)
{
    return Keys(window.isEmpty() ? mainWindow_ : window, keys) ||
           Fail(QStringLiteral("xdotool could not press %1").arg(keys.join(' ')));
}

bool UserSession::FocusMainWindow()
{
    return Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow_}) ||
           Fail(QStringLiteral("xdotool could not focus the main window"));
}

bool UserSession::PressKeysWhereFocused(const QStringList& keys)
{
    return Xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")} + keys) ||
           Fail(QStringLiteral("xdotool could not press %1").arg(keys.join(' ')));
}

// Gives the first window that is not the main one, or an empty string at the bound. One that was
// already open counts as well, so earlier dialogs must be closed before waiting for a new one.
QString UserSession::WaitForWindow(const QString& title)
{
    for (const Clock::time_point end = Clock::now() + milliseconds(kAnswerBoundMs); Clock::now() < end; Listen(50))
        for (const QString& window : ProgramWindows(title))
            if (window != mainWindow_)
                return window;
    return {};
}

QString UserSession::Program()
{
    return ProgramPath();
}

// Runs a second instance to its end with the environment that Launch gave the first. The output is
// filled in on failure too; no value means that the instance crashed or still ran at the bound.
std::optional<int> UserSession::RunProgramAgain(const QStringList& arguments, QString* output)
{
    QProcess again;
    again.setProcessEnvironment(program_.processEnvironment());
    again.setProcessChannelMode(QProcess::MergedChannels);
    testsupport::EndWithTest(again);
    again.start(ProgramPath(), arguments);
    for (const Clock::time_point end = Clock::now() + milliseconds(kShowBoundMs);
         again.state() != QProcess::NotRunning && Clock::now() < end;)
        Listen(5);
    *output = QString::fromUtf8(again.readAll());
    if (again.state() != QProcess::NotRunning || again.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return again.exitCode();
}

// No value stands both for a crash and for a program that still runs at the bound; callers cannot
// tell them apart by the result.
std::optional<int> UserSession::WaitForEnd()
{
    // A sanitizer build checks for leaks on the way out, which takes a while.
    for (const Clock::time_point end = Clock::now() + milliseconds(kShowBoundMs);
         program_.state() != QProcess::NotRunning && Clock::now() < end;)
        Listen(50);
    if (program_.state() != QProcess::NotRunning || program_.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return program_.exitCode();
}

bool UserSession::WaitForPlaybackStatus(const QString& status)
{
    for (const Clock::time_point end = Clock::now() + milliseconds(kAnswerBoundMs); Clock::now() < end; Listen(20)) {
        const QDBusMessage reply =
            CallPlayer(player_->BusName(), QStringLiteral("org.freedesktop.DBus.Properties"),
                       QStringLiteral("Get"), {PlayerInterface, QStringLiteral("PlaybackStatus")});
        // The Get call wraps the property in a D-Bus variant, so the text has to be taken out of
        // it. An error reply is not final: the player is asked again until the bound.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
            qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toString() == status)
            return true;
    }
    return false;
}

void UserSession::LearnFilmClock()
{
    // Position stands on the frame shown and comes back after a round trip, so each reading
    // puts the film's zero no earlier than it truly was: the earliest of many is the closest.
    ClockTie tie{Clock::now(), Clock::time_point::max()};
    for (const Clock::time_point end = tie.from + milliseconds(300); Clock::now() < end; Listen(7)) {
        // A negative position means that the player gave none, and the reading is skipped.
        // Otherwise it is rounded to the nearest millisecond: 1234567 gives 1235, so a clock at
        // 50000 ms puts the film's zero at 48765.
        const qlonglong us = player_->PositionMicroseconds();
        if (us >= 0)
            tie.zero = std::min(tie.zero, Clock::now() - milliseconds((us + 500) / 1000));
    }
    // Ties are appended in the order of time, and both WhenFilmReached and FilmMsAt depend on that
    // order.
    ties_.push_back(tie);
}

// Each tie holds from its own start to the next one's. Say the first starts at 100 s with zero at
// 100 s, and a seek adds one from 110 s with zero at 90 s. With since at 100 s, film time 5 s is
// reached at 105 s. Film time 15 s would come at 115 s, after the first tie ended; the second
// gives 105 s, raised to its start at 110 s, so a position the seek jumped over counts as reached
// at the seek.
std::optional<Clock::time_point> UserSession::WhenFilmReached(int filmMs, Clock::time_point since) const
{
    for (size_t i = 0; i < ties_.size(); ++i) {
        const bool last = i + 1 == ties_.size();
        // This tie was already replaced by the time asked about, so it has no say.
        if (!last && ties_[i + 1].from <= since)
            continue;
        const Clock::time_point reached =
            std::max({ties_[i].from, since, ties_[i].zero + milliseconds(filmMs)});
        // The last tie has no end, so its answer may lie in the future; then the film has not got
        // there yet and there is no value.
        if (last || reached < ties_[i + 1].from)
            return reached <= Clock::now() ? std::optional(reached) : std::nullopt;
    }
    return std::nullopt;
}

// Uses the latest tie that had begun by the moment: with zero at 90 s, a moment at 112 s gives
// 22000. A moment before the first tie is counted from that tie and can come out negative; with no
// ties the result is 0.
int UserSession::FilmMsAt(Clock::time_point moment) const
{
    const ClockTie* tie = ties_.empty() ? nullptr : &ties_.front();
    for (const ClockTie& t : ties_)
        if (t.from <= moment)
            tie = &t;
    return tie ? int(Ms(moment - tie->zero)) : 0;
}

Clock::time_point UserSession::TimeOfSample(size_t index) const
{
    return monitor_.PlayedAt(index);
}

// Cuts the recording into sounds: samples louder than the threshold belong together unless more
// than kPauseMs of quieter ones lie between them. Start and end are the times of the first and
// last loud sample.
std::vector<UserSession::Sound> UserSession::Sounds(int threshold) const
{
    const std::vector<int16_t>& samples = monitor_.Samples();
    const size_t pause = size_t(testsupport::MonitorRecorder::kRate) * kPauseMs / 1000;
    std::vector<Sound> sounds;
    std::optional<size_t> first, last;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) <= threshold)
            continue;
        // With a pause of 4800 samples, loud ones at 1000 and 5800 are one sound, and at 1000 and
        // 5801 they are two.
        if (last && i - *last > pause) {
            sounds.push_back({TimeOfSample(*first), TimeOfSample(*last)});
            first.reset();
        }
        if (!first)
            first = i;
        last = i;
    }
    // The last sound has no pause after it to close it, so it is added here; it may still be going
    // on.
    if (first)
        sounds.push_back({TimeOfSample(*first), TimeOfSample(*last)});
    return sounds;
}

// A sound that began before the moment is passed over, even when it lasts beyond it.
std::optional<UserSession::Sound> UserSession::FirstSoundFrom(Clock::time_point moment, int threshold) const
{
    for (const Sound& sound : Sounds(threshold))
        if (sound.start >= moment)
            return sound;
    return std::nullopt;
}

// Counts from the first sample at a constant rate. The result is negative for a moment before the
// recording and can lie past its end, so the caller has to limit it.
long long UserSession::SampleAt(Clock::time_point moment) const
{
    const Clock::time_point first = TimeOfSample(0);
    return std::llround(std::chrono::duration<double>(moment - first).count() * testsupport::MonitorRecorder::kRate);
}

// Writes a mono 16-bit WAV file whose beginning is the film's zero by the first tie, so that times
// in the file match film times until the film is paused or sought. With no tie, the recording is
// saved from its first sample.
bool UserSession::SaveRecording(const QString& path) const
{
    const std::vector<int16_t>& recorded = monitor_.Samples();
    // Silence stands for what played before the recording began.
    const long long from = ties_.empty() || recorded.empty() ? 0 : SampleAt(ties_.front().zero);
    // If the recording began 300 samples after the film's zero, from is -300 and 300 silent
    // samples go in front. If it began 500 samples before, from is 500 and those are left out
    // below; the clamp keeps the starting point inside the recording.
    std::vector<int16_t> samples(size_t(std::max(0LL, -from)), 0);
    samples.insert(samples.end(), recorded.begin() + std::clamp<long long>(from, 0, (long long)recorded.size()), recorded.end());
    // Puts the lowest byte first whatever the machine's own order, as WAV requires: 36 in 4 bytes
    // is 24 00 00 00 in hexadecimal.
    const auto le = [](QByteArray& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(char((value >> (8 * i)) & 0xFF));
    };
    const uint32_t rate = testsupport::MonitorRecorder::kRate;
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    QByteArray wav("RIFF");
    // This size counts what follows the field itself: 36 more bytes of header, then the samples.
    le(wav, 36 + dataBytes, 4);
    wav.append("WAVEfmt ");
    le(wav, 16, 4);
    le(wav, 1, 2); // PCM
    le(wav, 1, 2); // mono
    le(wav, rate, 4);
    // Bytes per second: one channel of 2 bytes for each sample.
    le(wav, rate * 2, 4);
    le(wav, 2, 2);
    le(wav, 16, 2);
    wav.append("data");
    le(wav, dataBytes, 4);
    for (int16_t sample : samples)
        le(wav, uint16_t(sample), 2);
    QFile file(path);
    // A partial write, as on a full disk, counts as failure too.
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}
