// Finding or starting the player at start-up, with scripted player windows and a player program
// of the test's own put where the program looks for one.
#include "support/MessageBoxWatcher.h"
#include "support/ScriptedPlayer.h"
#include "support/TestMain.h"

#include "platform/rtl/SysUtils.h"
#include "platform/win32/Windows.h"
#include "player/PlayerLink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace player;

namespace {

// What stands at the player program's path: nothing, a directory (which exists but cannot be run),
// or a script that can be started.
enum class Program { Missing, Folder, Present };

} // namespace

// Lets the enum travel through the test table, whose cells QFETCH reads back by type.
Q_DECLARE_METATYPE(Program)

class TestFindPlayer : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;

    // The file the script writes when it runs; its existence is the test's proof that the program
    // was started.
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
            break;
        }
        // The player leaves a mark with its arguments when it runs.
        const QString path = folder_.filePath(QStringLiteral("player"));
        // The file object closes on return, so the script is written out and no longer open for
        // writing when it is started.
        QFile script(path);
        if (!script.open(QIODevice::WriteOnly))
            return {};
        // The shell replaces $# with the number of arguments, so a start without arguments leaves
        // "0" in the marker.
        script.write(QStringLiteral("#!/bin/sh\necho \"$#\" > '%1'\n").arg(Marker()).toUtf8());
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        return path;
    }

private slots:
    void init()
    {
        // The window found is kept program-wide; without this reset a case could pass on the
        // window of the case before it, and an old marker would look like a fresh start.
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

        QTest::newRow("running, no player program") << true << Program::Missing << 0 << true << false;
        QTest::newRow("running, player program present") << true << Program::Present << 0 << true << false;
        QTest::newRow("not running, no player program") << false << Program::Missing << 0 << false << false;
        QTest::newRow("not running, a folder at the program's path") << false << Program::Folder << 0 << false << false;
        QTest::newRow("started, window after a few looks") << false << Program::Present << 3 << true << true;
        QTest::newRow("started, window never comes") << false << Program::Present << -1 << false << true;
    }
    void findsOrStartsThePlayer()
    {
        QFETCH(bool, running);
        QFETCH(Program, program);
        QFETCH(int, appearsAfterLooks);
        QFETCH(bool, found);
        QFETCH(bool, started);

        QVERIFY(folder_.isValid());
        const QString target = PutProgram(program);
        QVERIFY(!target.isEmpty());
        win32::MapPath(PlayerProgramPath, target.toStdString());

        ScriptedPlayerClass players(PlayerClassName);
        // A position unlike any default: reading 4321 back through PlayerPosition later shows that
        // the window FindPlayer kept is this scripted one.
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
        // The watcher has to be there before FindPlayer, which does not return while a message box
        // is open.
        MessageBoxWatcher boxes;

        bool ended = false;
        try {
            // Without a player FindPlayer leaves by EAbort, so the exception is an expected
            // outcome here and is only noted.
            FindPlayer();
        } catch (const rtl::EAbort&) {
            ended = true;
        }
        ticker.stop();

        if (found) {
            QVERIFY(!ended);
            QVERIFY(boxes.Boxes().isEmpty());
            QCOMPARE(PlayerPosition(), 4321);
            // The ticker is due every 10 ms, so a single handled event would show that FindPlayer
            // ran the event loop while it looked for the window.
            QCOMPARE(eventsHandled, 0);
        } else {
            QVERIFY(ended);
            QCOMPARE(PlayerWindow, nullptr);
            QCOMPARE(boxes.Boxes().size(), 1);
            QCOMPARE(boxes.Boxes()[0].text, QString::fromUtf8(NoPlayerMessage));
            QCOMPARE(boxes.Boxes()[0].caption, QString::fromStdString(vcl::Application->Title()));
            QVERIFY(vcl::Application->Terminated());
        }

        // A window that is already there is found at the first look, whether or not a player
        // program exists.
        if (running)
            QCOMPARE(players.Looks(), 1);
        if (started) {
            // The script is a process of its own and may leave its marker only after FindPlayer
            // has returned, hence the repeated check.
            QTRY_VERIFY(QFile::exists(Marker()));
            QFile mark(Marker());
            QVERIFY(mark.open(QIODevice::ReadOnly));
            QCOMPARE(mark.readAll().trimmed(), QByteArray("0")); // started with no arguments
        } else {
            // Gives a script started against expectation time to leave its marker before its
            // absence is checked.
            QTest::qWait(300);
            QVERIFY(!QFile::exists(Marker()));
        }
        // With 3 in the table the window stays hidden for three looks, so at least a fourth is
        // needed to find it.
        if (started && found)
            QVERIFY(players.Looks() > appearsAfterLooks);
        const auto bound = PlayerStartBound.count();
        if (!started && !found) // told at once, without waiting for a player
            QVERIFY(boxes.Boxes()[0].afterMs < bound);
        if (started && !found) {
            QVERIFY2(boxes.Boxes()[0].afterMs >= bound,
                     qPrintable(QStringLiteral("message after %1 ms").arg(boxes.Boxes()[0].afterMs)));
            // One look a pause, neither a busy loop nor a single late look.
            const int expectedLooks = int(bound / PlayerLookPause.count());
            // The range is wide because a loaded machine makes fewer looks in the same time. If
            // the bound were 100 pauses long, 50 to 102 looks would pass.
            QVERIFY2(players.Looks() >= expectedLooks / 2 && players.Looks() <= expectedLooks + 2,
                     qPrintable(QStringLiteral("%1 looks").arg(players.Looks())));
        }
    }
};

KAVENOR_TEST_MAIN(TestFindPlayer)
#include "tst_FindPlayer.moc"
