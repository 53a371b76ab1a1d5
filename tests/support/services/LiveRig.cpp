/*
 * Runs the program's form against a real sound server and mpv, and records what is heard. StartOn
 * brings up the parts in order and stops at the first that fails, with the reason in *error. The
 * tests then work the form, largely by mouse clicks, while Listen keeps events and the recording
 * moving. PressStart ties film time to Clock, so WhenFilmAt and FirstSoundAfter give moments that
 * can be compared.
 */
#include "support/services/LiveRig.h"

#include "platform/sapi/SpeechEngine.h"
#include "platform/vcl/Application.h"
#include "platform/win32/MprisWindow.h"
#include "speech/SpeechLink.h"
#include "support/FileDialogAnswer.h"
#include "support/TempFiles.h"

#include <QFile>
#include <QtTest>

LiveRig::~LiveRig()
{
    // The form goes first, while the speech engine it was created with still exists.
    form_.reset();
    speech::ReleaseSpeechEngine();
}

bool LiveRig::Start(int filmSeconds, QString* error)
{
    return StartOn(MpvPlayer::MakeFilm(folder_.path(), filmSeconds), error);
}

bool LiveRig::StartOn(const QString& film, QString* error)
{
    film_ = film;
    if (film_.isEmpty()) {
        *error = QStringLiteral("ffmpeg made no film");
        return false;
    }
    if (!sound_.Start(error))
        return false;
    if (!monitor_.Start()) {
        *error = QStringLiteral("parec does not start");
        return false;
    }
    player_ = std::make_unique<MpvPlayer>(film_);
    if (!player_->Ready()) {
        *error = QStringLiteral("mpv did not publish its film on the bus");
        return false;
    }
    // Both registrations precede the form, so they are in place when FormCreate runs; the voice
    // list is checked right after it.
    sapi::RegisterSpeechEngine();
    win32::RegisterMprisPlayerWindows();
    form_ = std::make_unique<ui::TForm1>();
    vcl::Application->Guard([this] { form_->FormCreate(); });
    if (form_->hlaslist->Count() == 0) {
        *error = QStringLiteral("no voices listed");
        return false;
    }
    form_->show();
    if (!QTest::qWaitForWindowActive(form_.get())) {
        *error = QStringLiteral("the window did not become active");
        return false;
    }
    return true;
}

bool LiveRig::SelectVoice(const std::string& name)
{
    vcl::TListBox& list = *form_->hlaslist;
    for (int i = 0; i < list.Count(); ++i) {
        if (list.Item(i) != name)
            continue;
        // visualItemRect is in viewport coordinates, so the item must be scrolled into view before
        // its centre can be clicked.
        list.scrollToItem(list.item(i));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualItemRect(list.item(i)).center());
        // Taken before the click, so that sound recorded earlier does not pass for this voice's
        // sample.
        const size_t from = monitor_.Size();
        QTest::mouseClick(form_->vyberhlasbtn, Qt::LeftButton);
        for (int waited = 0; waited < 5000 && !monitor_.FirstLoud(from, kLoud); waited += 50)
            Listen(50);
        // Lets the sample finish, so that its tail is not taken for later speech.
        ListenUntilQuiet(500, 5000);
        return form_->speedtb->Enabled() && monitor_.FirstLoud(from, kLoud).has_value();
    }
    return false;
}

bool LiveRig::OpenSubtitles(const std::string& bytes)
{
    const QString path = folder_.filePath(QStringLiteral("film.txt"));
    return testsupport::WriteFile(path, QByteArray::fromStdString(bytes)) && OpenFile(path);
}

bool LiveRig::OpenFile(const QString& path)
{
    // Prepared before the click that opens the dialog.
    AnswerFileDialog([path](QFileDialog& d) { TypeFileName(d, path.toStdString()); });
    QTest::mouseClick(form_->Button2, Qt::LeftButton);
    form_->activateWindow(); // as a window manager does once the dialog has gone
    return QTest::qWaitForWindowActive(form_.get()) && form_->Button1->Enabled();
}

void LiveRig::PressStart()
{
    vcl::Application->Guard([this] { form_->Button1Click(); });
    // The player's clock, read right after playback began, ties film time to this clock.
    const qlonglong us = player_->PositionMicroseconds();
    startedAt_ = Clock::now();
    // Rounds to the nearest millisecond: 1234567 us becomes 1235 ms, where plain division would
    // give 1234.
    startedAtFilmMs_ = int((us + 500) / 1000);
}

bool LiveRig::StartAnotherPlayer()
{
    // Assigning the new player directly would start it while the old one was still there.
    player_.reset();
    player_ = std::make_unique<MpvPlayer>(film_);
    return player_->Ready();
}

void LiveRig::KillSoundServer()
{
    sound_.Kill();
    monitor_.Stop();
}

bool LiveRig::StartSoundServerAgain(QString* error)
{
    if (!sound_.Start(error))
        return false;
    if (!monitor_.Start()) {
        *error = QStringLiteral("parec does not start");
        return false;
    }
    return true;
}

void LiveRig::Listen(int ms)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        // Alternates short turns of the event loop and of the recorder, so neither waits long for
        // the other.
        QTest::qWait(5);
        monitor_.Pump(5);
    }
}

LiveRig::Clock::time_point LiveRig::WhenFilmAt(int filmMs) const
{
    // Holds after PressStart, while the film plays on at normal speed. If it started at 1235 ms,
    // film time 3235 is two seconds after startedAt_.
    return startedAt_ + std::chrono::milliseconds(filmMs - startedAtFilmMs_);
}

void LiveRig::ListenUntilQuiet(int quietMs, int maxMs)
{
    const size_t quietSamples = size_t(quietMs) * testsupport::MonitorRecorder::kRate / 1000;
    for (int waited = 0; waited < maxMs; waited += 50) {
        Listen(50);
        // Quiet means that the last loud sample lies at least quietSamples before the recording's
        // end. The size test keeps a recording shorter than that from counting as quiet. After
        // maxMs the wait ends either way.
        if (monitor_.Size() >= quietSamples && monitor_.EndOfLoud(kLoud) + quietSamples <= monitor_.Size())
            return;
    }
}

std::optional<LiveRig::Clock::time_point> LiveRig::FirstSoundAfter(Clock::time_point moment) const
{
    // Skips the samples that arrived before the moment, so earlier speech is not counted.
    size_t from = 0;
    while (from < monitor_.Size() && monitor_.ArrivalOf(from) < moment)
        ++from;
    auto loud = monitor_.FirstLoud(from, kLoud);
    if (!loud)
        return std::nullopt;
    return monitor_.ArrivalOf(*loud);
}
