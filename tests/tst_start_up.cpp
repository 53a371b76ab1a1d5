// The program's start-up and end around its message loop, on a scripted speech engine and
// player: what the window shows when it opens, what a failing engine costs, and what the end
// leaves behind.
#include "player/PlayerLink.h"
#include "speech/TTSVar.h"
#include "support/MessageBoxWatcher.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"
#include "ui/Program.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

class StartUpTest : public WindowTest {
    Q_OBJECT

private slots:
    void init() override
    {
        WindowTest::init();
        engine_->modes.clear(); // each test installs its own voices
        vcl::Application->OnException = nullptr; // the start-up's error box is what is tested
    }

    void opensTheWindow_data()
    {
        QTest::addColumn<QStringList>("voices");
        QTest::addColumn<bool>("engineMissing");
        QTest::addColumn<QString>("error"); // shown in the error box before the window opens

        QTest::newRow("voices and a player") << QStringList{"Anna", "Jan", "Eva"} << false << "";
        QTest::newRow("no voice installed") << QStringList{} << false << "";
        QTest::newRow("speech engine missing") << QStringList{"Anna"} << true << "Class not registered.";
    }
    void opensTheWindow()
    {
        QFETCH(QStringList, voices);
        QFETCH(bool, engineMissing);
        QFETCH(QString, error);
        for (int i = 0; i < voices.size(); ++i)
            engine_->modes.push_back(TestMode(i, voices[i].toUtf8()));
        if (engineMissing)
            engine_->FailAt("CreateAudio", 1, com::REGDB_E_CLASSNOTREG);
        MessageBoxWatcher boxes;

        QVERIFY(StartProgram());

        QStringList shown;
        for (const MessageBoxWatcher::Seen& box : boxes.Boxes()) {
            QCOMPARE(box.caption, QString::fromStdString(vcl::Application->Title()));
            QVERIFY(box.alert); // read out by a screen reader, the message with it
            QVERIFY(box.read.contains(box.text));
            shown << box.text;
        }
        QCOMPARE(shown, error.isEmpty() ? QStringList() : QStringList{error});

        vcl::TListBox* list = ui::Form1->hlaslist;
        const QStringList listed = engineMissing ? QStringList() : voices;
        QCOMPARE(list->Count(), listed.size());
        for (int i = 0; i < listed.size(); ++i)
            QCOMPARE(QString::fromStdString(list->Item(i)), listed[i]);
        QCOMPARE(list->ItemIndex(), listed.isEmpty() ? -1 : 0);
        QCOMPARE(speech::SelectedModeInfo != nullptr, !listed.isEmpty());

        // A failed engine skips the search for the player; otherwise the player is found.
        QCOMPARE(playerClass_->Looks() > 0, !engineMissing);
        QCOMPARE(player::PlayerWindow != nullptr, !engineMissing);

        QVERIFY(ui::AboutBox);
        QVERIFY(!ui::AboutBox->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(ui::Form1));
        QTRY_COMPARE(QApplication::focusWidget(), list);
        QVERIFY(ui::Form1->vyberhlasbtn->isEnabled());
    }

    void endDestroysTheWindowsAndLetsGoOfEverything()
    {
        engine_->modes.push_back(TestMode(0, "Anna"));
        QVERIFY(StartProgram());
        QVERIFY(speech::AudioDest && speech::VoiceEnum);
        ui::SubtitleFileName = "film.txt";
        ui::PendingCue.Text = "Ahoj";
        ui::Form1->Timer->SetEnabled(true);

        ui::End();

        QVERIFY(!ui::Form1);
        QVERIFY(!ui::AboutBox);
        for (QWidget* window : QApplication::topLevelWidgets())
            QVERIFY2(!dynamic_cast<vcl::TForm*>(window), qPrintable(window->windowTitle()));
        QVERIFY(ui::SubtitleFileName.empty());
        QVERIFY(ui::PendingCue.Text.empty());
        QVERIFY(!speech::AudioDest && !speech::VoiceEnum && !speech::TTSCentral && !speech::TTSAttributes);
    }
};

KAVENOR_TEST_MAIN(StartUpTest)
#include "tst_start_up.moc"
