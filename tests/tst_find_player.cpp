// Finding or starting the player at start-up, with scripted player windows and a player program
// of the test's own put where the program looks for one.
#include "support/MessageBoxWatcher.h"
#include "support/TempFiles.h"
#include "support/doubles/ScriptedPlayer.h"
#include "support/TestMain.h"

#include "platform/rtl/SysUtils.h"
#include "platform/win32/Windows.h"
#include "player/PlayerLink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include <unistd.h>

using namespace player;

namespace {

enum class Program { Missing, Folder, Present, Unstartable };

// What the process writes to its standard error stream while this lives.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(const QString& path) : file_(path)
    {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        if (file_.open(QIODevice::ReadWrite | QIODevice::Truncate))
            dup2(file_.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture() { Restore(); }

    QString Text()
    {
        Restore();
        file_.seek(0);
        return QString::fromUtf8(file_.readAll());
    }

private:
    void Restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }

    QFile file_;
    int saved_ = -1;
};

} // namespace

Q_DECLARE_METATYPE(Program)

class FindPlayerTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;

    QString Marker() const { return folder_.filePath(QStringLiteral("started")); }

    // What lies at the player program's path for this case.
    QString PutProgram(Program program)
    {
        switch (program) {
        case Program::Missing:
            return folder_.filePath(QStringLiteral("absent"));
        case Program::Folder:
            return folder_.path();
        case Program::Present:
        case Program::Unstartable:
            break;
        }
        // The player leaves a mark with its arguments when it runs; an unstartable one names an
        // interpreter that does not exist.
        const QString path = folder_.filePath(QStringLiteral("player"));
        const QString interpreter = program == Program::Present ? QStringLiteral("/bin/sh")
                                                                : folder_.filePath(QStringLiteral("no-shell"));
        if (!testsupport::WriteFile(path, QStringLiteral("#!%1\necho \"$*\" > '%2'\n").arg(interpreter, Marker()).toUtf8(),
                                    true))
            return {};
        return path;
    }

private slots:
    void init()
    {
        PlayerWindow = nullptr;
        QFile::remove(Marker());
    }

    void cleanup()
    {
        win32::MapPath(PlayerProgramPath, "");
    }

    void findsOrStartsThePlayer_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<Program>("program");
        QTest::addColumn<int>("appearsAfterLooks"); // once started; -1: never
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("why"); // told on the standard error stream when not found

        const QString missing = QStringLiteral("and no player program at /usr/bin/vlc");
        QTest::newRow("running, no player program") << true << Program::Missing << 0 << true << false << QString();
        QTest::newRow("running, player program present") << true << Program::Present << 0 << true << false << QString();
        QTest::newRow("not running, no player program") << false << Program::Missing << 0 << false << false << missing;
        QTest::newRow("not running, a folder at the program's path") << false << Program::Folder << 0 << false << false << missing;
        QTest::newRow("started, window after a few looks") << false << Program::Present << 3 << true << true << QString();
        QTest::newRow("started, window never comes") << false << Program::Present << -1 << false << true
            << QStringLiteral("and the player program /usr/bin/vlc did not appear there within 10 s");
        QTest::newRow("the program cannot be started") << false << Program::Unstartable << -1 << false << false
            << QStringLiteral("and the player program /usr/bin/vlc could not be started");
    }
    void findsOrStartsThePlayer()
    {
        QFETCH(bool, running);
        QFETCH(Program, program);
        QFETCH(int, appearsAfterLooks);
        QFETCH(bool, found);
        QFETCH(bool, started);
        QFETCH(QString, why);

        QVERIFY(folder_.isValid());
        const QString target = PutProgram(program);
        QVERIFY(!target.isEmpty());
        win32::MapPath(PlayerProgramPath, target.toStdString());

        ScriptedPlayerClass players(PlayerClassName);
        players.Window()->position = 4321;
        if (running)
            players.AppearAfter(0);
        else if (appearsAfterLooks < 0)
            players.NeverAppear();
        else
            players.AppearAfter(appearsAfterLooks, [this] { return QFile::exists(Marker()); });

        // Counts events handled while FindPlayer runs; the boxes it shows run their own loop.
        int eventsHandled = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++eventsHandled; });
        ticker.start(10);
        MessageBoxWatcher boxes;

        bool ended = false;
        StandardErrorCapture standardError(folder_.filePath(QStringLiteral("stderr")));
        try {
            FindPlayer();
        } catch (const rtl::EAbort&) {
            ended = true;
        }
        ticker.stop();
        const QString told = standardError.Text();

        if (found) {
            QVERIFY(!ended);
            QVERIFY2(!told.contains(QStringLiteral("Kavenor")), qPrintable(told));
            QVERIFY(boxes.Boxes().isEmpty());
            QCOMPARE(PlayerPosition(), 4321);
            QCOMPARE(eventsHandled, 0);
        } else {
            QVERIFY(ended);
            QCOMPARE(PlayerWindow, nullptr);
            QCOMPARE(boxes.Boxes().size(), 1);
            QCOMPARE(boxes.Boxes()[0].text, QString::fromUtf8(NoPlayerMessage));
            QCOMPARE(boxes.Boxes()[0].caption, QString::fromStdString(vcl::Application->Title()));
            // A screen reader reads it out as an alert.
            QVERIFY(boxes.Boxes()[0].alert);
            QVERIFY(boxes.Boxes()[0].read.contains(QString::fromUtf8(NoPlayerMessage)));
            QVERIFY(vcl::Application->Terminated());
            QCOMPARE(told, QStringLiteral("Kavenor: no MPRIS media player on the session bus, ") + why +
                               QLatin1Char('\n'));
        }

        if (running)
            QCOMPARE(players.Looks(), 1);
        if (started) {
            QTRY_VERIFY(QFile::exists(Marker()));
            QFile mark(Marker());
            QVERIFY(mark.open(QIODevice::ReadOnly));
            // VLC's first start would ask about network access over the program's window.
            QCOMPARE(mark.readAll().trimmed(), QByteArray("--no-qt-privacy-ask"));
        } else {
            QTest::qWait(300);
            QVERIFY(!QFile::exists(Marker()));
        }
        if (started && found)
            QVERIFY(players.Looks() > appearsAfterLooks);
        // A program at the path is set off, whether or not it runs, and its window waited for.
        const bool setOff = !running && (program == Program::Present || program == Program::Unstartable);
        const auto bound = PlayerStartBound.count();
        if (!setOff && !found) // told at once, without waiting for a player
            QVERIFY(boxes.Boxes()[0].afterMs < bound);
        if (setOff && !found) {
            QVERIFY2(boxes.Boxes()[0].afterMs >= bound,
                     qPrintable(QStringLiteral("message after %1 ms").arg(boxes.Boxes()[0].afterMs)));
            // One look a pause, neither a busy loop nor a single late look.
            const int expectedLooks = int(bound / PlayerLookPause.count());
            QVERIFY2(players.Looks() >= expectedLooks / 2 && players.Looks() <= expectedLooks + 2,
                     qPrintable(QStringLiteral("%1 looks").arg(players.Looks())));
        }
    }
};

KAVENOR_TEST_MAIN(FindPlayerTest)
#include "tst_find_player.moc"
