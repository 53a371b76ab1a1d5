// The file-existence test and the shell's "open": programs started detached, documents opened
// with the desktop's program for them and never run.
#include "support/TestMain.h"

#include "platform/win32/Windows.h"
#include "support/MessageBoxWatcher.h"
#include "support/TempFiles.h"
#include "support/doubles/RecordingManual.h"
#include "ui/Unit1.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using testsupport::WriteFile;

// Runs win32::FileExists and win32::ShellExecuteA against real files in one temporary folder,
// which is also the process's current folder, so relative names resolve there. initTestCase makes
// the files the later tests share. The script programs report back through a file whose path they
// inherit in KAVENOR_TEST_OUT, and WaitForLines polls for that file. A test that changes the
// current folder has to set it back, since later tests rely on it for relative names and for the
// folder named in the message box.
class ShellTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;

    QString Path(const QString& name) const { return folder_.filePath(name); }

    // The lines a started program wrote to `out`, once it has written them.
    QStringList WaitForLines(const QString& out)
    {
        QFile file(out);
        // The scripts write to a ".tmp" name and rename it when done, so a file under `out` is
        // already complete. After 5 seconds without one the result is an empty list, which the
        // callers report as a program that did not run.
        if (!QTest::qWaitFor([&] { return file.exists() && file.size() > 0; }, 5000))
            return {};
        QTest::qWait(100);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Skipping empty parts drops the piece after the final newline, so the last element is the
        // last line written. The callers that count from the end depend on this.
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        QVERIFY(QDir::setCurrent(folder_.path()));
        QVERIFY(WriteFile(Path("film.txt"), "text"));
        QVERIFY(QDir().mkdir(Path("folder")));
        // Writes its arguments, its working folder and its parent's process id, one a line.
        QVERIFY(WriteFile(Path("program"),
                          "#!/bin/sh\nout=\"$KAVENOR_TEST_OUT\"\n: > \"$out.tmp\"\n"
                          "for a in \"$@\"; do echo \"arg:$a\" >> \"$out.tmp\"; done\n"
                          "echo \"dir:$(pwd)\" >> \"$out.tmp\"\necho \"parent:$PPID\" >> \"$out.tmp\"\n"
                          "mv \"$out.tmp\" \"$out\"\n",
                          true));
    }

    void fileExists_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("exists");
        QTest::newRow("a file") << Path("film.txt") << true;
        QTest::newRow("a file by a relative name") << "film.txt" << true;
        // A folder exists on disk but does not count as a file.
        QTest::newRow("a folder") << Path("folder") << false;
        QTest::newRow("nothing") << Path("absent") << false;
        QTest::newRow("no name") << "" << false;
    }
    void fileExists()
    {
        QFETCH(QString, path);
        QFETCH(bool, exists);
        QCOMPARE(win32::FileExists(path.toStdString()), exists);
    }

    void startsAProgramDetachedWithPlainArguments_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("workingFolder");

        // With an empty directory the program is expected to run in the current folder, which is
        // folder_.
        QTest::newRow("no parameters, no folder") << Path("program") << "" << "" << QStringList{}
                                                   << folder_.path();
        QTest::newRow("a relative name, from the current folder") << "program" << "" << "" << QStringList{}
                                                                   << folder_.path();
        // Only the double quotes have a meaning here: the string gives five arguments, "two words"
        // being one of them. `$HOME;touch` stays one literal word and the backquotes arrive
        // unexpanded, which would not hold if a shell read the parameters.
        QTest::newRow("quoted words and shell characters")
            << Path("program") << R"(one "two words" $HOME;touch x `id`)" << Path("folder")
            << QStringList{"arg:one", "arg:two words", "arg:$HOME;touch", "arg:x", "arg:`id`"}
            << Path("folder");
    }
    void startsAProgramDetachedWithPlainArguments()
    {
        QFETCH(QString, file);
        QFETCH(QString, parameters);
        QFETCH(QString, directory);
        QFETCH(QStringList, arguments);
        QFETCH(QString, workingFolder);

        const QString out = Path("out");
        // The rows share this output file: one left by the row before would satisfy WaitForLines
        // at once with stale lines.
        QFile::remove(out);
        // Has to be set before the start, as the program gets a copy of the environment at that
        // moment.
        qputenv("KAVENOR_TEST_OUT", out.toUtf8());
        const win32::HINSTANCE result = win32::ShellExecuteA(
            nullptr, "open", file.toUtf8().constData(), parameters.toUtf8().constData(),
            directory.toUtf8().constData(), win32::SW_SHOW);
        // ShellExecute reports success as a value above 32; the values up to 32 are errors.
        QVERIFY(result > 32);

        const QStringList lines = WaitForLines(out);
        QVERIFY2(!lines.isEmpty(), "the program did not run");
        // The script adds two lines after the arguments, the folder and the parent. Five arguments
        // give seven lines, of which the first five are compared; no arguments give two lines and
        // an empty list.
        QCOMPARE(lines.mid(0, lines.size() - 2), arguments);
        QCOMPARE(lines.value(lines.size() - 2), "dir:" + workingFolder);
        // Detached: the program is no child of ours.
        QVERIFY(lines.last() != QStringLiteral("parent:%1").arg(getpid()));
        QVERIFY(!QFile::exists(Path("x")));
    }

    void aStartedProgramKeepsNoDescriptorOfTheProgram()
    {
        // A pipe without close-on-exec, as libraries of the program leave them.
        int leaked[2];
        // pipe() leaves close-on-exec unset, so both ends would pass into a started program unless
        // the start itself closes them.
        QVERIFY(pipe(leaked) == 0);
        // A failed QVERIFY returns from the test at once; the guard closes both ends on that path
        // too.
        const auto closeLeaked = qScopeGuard([&] {
            close(leaked[0]);
            close(leaked[1]);
        });
        struct stat pipeInfo;
        // Linux shows a pipe in /proc/<pid>/fd as "pipe:[inode]". Both ends have the same inode,
        // so one lookup by this number covers the two of them.
        QVERIFY(fstat(leaked[1], &pipeInfo) == 0);
        const QString out = Path("descriptors");
        QFile::remove(out);
        qputenv("KAVENOR_TEST_OUT", out.toUtf8());
        QVERIFY(WriteFile(Path("lister"),
                          "#!/bin/sh\nfor fd in /proc/$$/fd/*; do readlink \"$fd\"; done > \"$KAVENOR_TEST_OUT.tmp\"\n"
                          "mv \"$KAVENOR_TEST_OUT.tmp\" \"$KAVENOR_TEST_OUT\"\n",
                          true));
        QVERIFY(win32::ShellExecuteA(nullptr, "open", Path("lister").toUtf8().constData(), "", "",
                                     win32::SW_SHOW) > 32);
        const QStringList descriptors = WaitForLines(out);
        QVERIFY2(!descriptors.isEmpty(), "the program did not run");
        QVERIFY2(!descriptors.contains(QStringLiteral("pipe:[%1]").arg(pipeInfo.st_ino)),
                 qPrintable(descriptors.join(' ')));
    }

    void startsAnElfProgram()
    {
        const QString program = Path("toucher");
        const QString touched = Path("touched");
        // QFile::copy does not overwrite, so an existing target would make it fail.
        QFile::remove(program);
        QVERIFY(QFile::copy(QStringLiteral("/usr/bin/touch"), program));
        QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));

        // A binary has no "#!" line, so this covers the other kind of program. The path to touch
        // is passed unquoted and arrives as one argument only while it holds no space.
        const win32::HINSTANCE result = win32::ShellExecuteA(
            nullptr, "open", program.toUtf8().constData(), touched.toUtf8().constData(), "", win32::SW_SHOW);
        QVERIFY(result > 32);
        // touch creates an empty file, for which WaitForLines would wait in vain as it asks for a
        // size above 0; existence is checked instead.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(touched), 10000);
    }

    // The manual holds a "#!" line; with the execute bit, as files from FAT, NTFS and CIFS mounts
    // carry it, it is still a document.
    void opensADocumentWithTheDesktopsProgramNeverRunsIt_data()
    {
        QTest::addColumn<bool>("executable");
        QTest::newRow("plain") << false;
        QTest::newRow("with the execute bit") << true;
    }
    void opensADocumentWithTheDesktopsProgramNeverRunsIt()
    {
        QFETCH(bool, executable);
        RecordingManual manual(executable);
        // The manual is opened by its bare file name, which resolves only from its own folder.
        QVERIFY(QDir::setCurrent(manual.Folder()));

        const win32::HINSTANCE result =
            win32::ShellExecuteA(nullptr, "open", ui::ManualFileName, "", "", win32::SW_SHOW);
        // Set back before the result is checked: a failing check returns at once and would leave
        // the later tests in the wrong folder.
        QVERIFY(QDir::setCurrent(folder_.path()));
        QVERIFY(result > 32);
        QTRY_VERIFY2_WITH_TIMEOUT(!manual.Opened().isEmpty(), "xdg-open did not open the document", 10000);
        QCOMPARE(manual.Opened(), QStringList{manual.Path()});
        QVERIFY(!manual.Ran());
    }

    // As a desktop's shell does: a box of its own names the file and where it was looked for.
    void missingFileIsNotFoundAndSaidSo()
    {
        // Created before the call, because the box is expected to be recorded by the time
        // ShellExecuteA returns.
        MessageBoxWatcher boxes;
        QCOMPARE(win32::ShellExecuteA(nullptr, "open", "absent.txt", "", "", win32::SW_SHOW), win32::SE_ERR_FNF);
        QCOMPARE(boxes.Boxes().size(), 1);
        QCOMPARE(boxes.Boxes()[0].caption, QStringLiteral("absent.txt"));
        QCOMPARE(boxes.Boxes()[0].text,
                 QStringLiteral("Soubor „absent.txt“ ve složce „%1“ nelze najít. Zkontrolujte, zda je "
                                "název zadán správně, a zkuste to znovu.").arg(folder_.path()));
        QVERIFY(boxes.Boxes()[0].alert);
    }
};

KAVENOR_TEST_MAIN(ShellTest)
#include "tst_shell.moc"
