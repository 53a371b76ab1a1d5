// Which player on the session bus becomes the player's window when several are there: film
// players in their fixed order, then any other player, web browsers and music players last, the
// first name in sorted order among equals. Stand-in players on a private bus, each reporting a
// position of its own, tell which one the window addresses.
#include "support/doubles/MprisDouble.h"
#include "support/TestMain.h"

#include "platform/win32/MprisWindow.h"
#include "platform/win32/Windows.h"
#include "player/PlayerLink.h"
#include "player/bsp.h"

#include <memory>
#include <vector>

class PlayerChoiceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        win32::RegisterMprisPlayerWindows();
    }

    void theLikeliestFilmPlayerIsTheWindow_data()
    {
        QTest::addColumn<QStringList>("players"); // bus names after "org.mpris.MediaPlayer2.", in the order they come
        QTest::addColumn<QString>("chosen");

        QTest::newRow("VLC beside browsers that sort first")
            << QStringList{"chromium.instance2741", "firefox.instance_1_94", "vlc"} << "vlc";
        QTest::newRow("a film player beside music players")
            << QStringList{"amarok", "clementine", "totem"} << "totem";
        QTest::newRow("film players in their fixed order, not by name")
            << QStringList{"kodi", "haruna", "smplayer", "io.github.celluloid_player.Celluloid", "mpv.instance88"}
            << "mpv.instance88";
        QTest::newRow("VLC before mpv") << QStringList{"mpv", "vlc.instance5"} << "vlc.instance5";
        QTest::newRow("another player before browsers and music players")
            << QStringList{"chromium.instance7", "spotify", "xplayer"} << "xplayer";
        QTest::newRow("browsers and music players only: the first by name")
            << QStringList{"spotify", "firefox.instance_1_3", "chromium.instance12"} << "chromium.instance12";
        QTest::newRow("a browser alone is still the player") << QStringList{"firefox.instance_1_1"}
                                                             << "firefox.instance_1_1";
        QTest::newRow("two of one player: the first by name")
            << QStringList{"vlc.instance900", "vlc"} << "vlc";
        QTest::newRow("a name that only begins like a film player's")
            << QStringList{"mpvpaper", "smplayer"} << "smplayer";
    }
    void theLikeliestFilmPlayerIsTheWindow()
    {
        QFETCH(QStringList, players);
        QFETCH(QString, chosen);

        std::vector<std::unique_ptr<MprisDouble>> doubles;
        for (int i = 0; i < players.size(); ++i) {
            doubles.push_back(std::make_unique<MprisDouble>("org.mpris.MediaPlayer2." + players[i], 1000 * (i + 1)));
            QVERIFY2(doubles.back()->Ready(), qPrintable(players[i] + " did not come on the bus"));
        }

        const win32::HWND window = win32::FindWindowA(player::PlayerClassName, nullptr);
        QVERIFY(window != nullptr);
        win32::DWORD_PTR position = 0;
        QVERIFY(win32::SendMessageTimeoutA(window, bsp::WM_BSP_CMD, bsp::BSP_GetMovPos, 0,
                                           win32::SMTO_NORMAL, 2000, &position));
        QCOMPARE(players.value(int(position / 1000) - 1), chosen);
    }
};

KAVENOR_TEST_MAIN_ON_PRIVATE_BUS(PlayerChoiceTest)
#include "tst_player_choice.moc"
