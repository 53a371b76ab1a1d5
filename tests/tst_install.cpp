// Installing the built program into a folder of the test's own, as a desktop program: the
// program, the manual where the menu entry starts it, the entry that the desktop's own checker
// accepts, the icon where desktops look for it, the man page, and a voice-over rendered by the
// installed program through its installed synthesis process and media module.
#include "support/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

class InstallTest : public QObject {
    Q_OBJECT

    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, so a missing file fails the content checks
        // below.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void installsAsADesktopProgram()
    {
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        const QString buildDir = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), buildDir,
                                               QStringLiteral("--prefix"), prefix.path()});
        QVERIFY(install.waitForFinished(60000));
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());

        const QString program = prefix.filePath(QStringLiteral("bin/kavenor"));
        QVERIFY(QFileInfo(program).isExecutable());
        const QString manual = prefix.filePath(QStringLiteral("share/kavenor/kavenor.txt"));
        const QByteArray text = Read(manual);
        QCOMPARE(text, Read(qEnvironmentVariable("KAVENOR_SOURCE_DIR") + QStringLiteral("/kavenor.txt")));
        QStringDecoder utf8(QStringDecoder::Utf8);
        QVERIFY(QString(utf8(text)).contains(QStringLiteral("Nejdříve spusťte BSPlayer.")));
        QVERIFY(!utf8.hasError());
        QVERIFY(!Read(prefix.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/kavenor.svg"))).isEmpty());

        const QString entry = prefix.filePath(QStringLiteral("share/applications/kavenor.desktop"));
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(QStringLiteral("desktop-file-validate"), {entry});
        QVERIFY(validate.waitForFinished(10000));
        const QString verdict = QString::fromUtf8(validate.readAll());
        QVERIFY2(validate.exitCode() == 0 && !verdict.contains(QStringLiteral("error")), qPrintable(verdict));

        // The entry starts the installed program in the manual's folder, where F1 finds it.
        QMap<QString, QString> keys;
        for (const QString& line : QString::fromUtf8(Read(entry)).split('\n'))
            if (const qsizetype equals = line.indexOf('='); equals > 0)
                keys[line.left(equals)] = line.mid(equals + 1);
        QCOMPARE(keys.value(QStringLiteral("Exec")), program);
        QCOMPARE(QDir(keys.value(QStringLiteral("Path"))).filePath(QStringLiteral("kavenor.txt")), manual);
        QCOMPARE(keys.value(QStringLiteral("Icon")), QStringLiteral("kavenor"));
        QCOMPARE(keys.value(QStringLiteral("Name")), QStringLiteral("Kavenor"));
        QVERIFY(keys.value(QStringLiteral("Comment")).contains(QStringLiteral("titulky")));

        // The man page, compressed as man pages are, names the folders of this install.
        QProcess gunzip;
        gunzip.start(QStringLiteral("gzip"),
                     {QStringLiteral("-dc"), prefix.filePath(QStringLiteral("share/man/man1/kavenor.1.gz"))});
        QVERIFY(gunzip.waitForFinished(10000));
        QCOMPARE(gunzip.exitCode(), 0);
        const QString page = QString::fromUtf8(gunzip.readAllStandardOutput());
        QVERIFY(!page.contains('@'));
        QVERIFY(page.contains(QStringLiteral(".I ") + manual + '\n'));
        const QString voice = prefix.filePath(QStringLiteral("libexec/kavenor/kavenor\\-voice"));
        QVERIFY(page.contains(QStringLiteral(".I ") + voice + '\n'));
        const QString media = prefix.filePath(QStringLiteral("lib/kavenor/kavenor\\-media.so"));
        QVERIFY(page.contains(QStringLiteral(".I ") + media + '\n'));

        // The installed program finds its synthesis process and its media module where they were
        // installed, not beside the build: a voice-over is rendered.
        TempFiles files;
        const std::string subtitles = files.Write("titulky.txt", "00:00:01:Dobrý den\n");
        const QString output = QString::fromStdString(files.Path("hlas.wav"));
        QProcess render;
        render.start(program, {QStringLiteral("--render"), QString::fromStdString(subtitles), QStringLiteral("-o"), output});
        QVERIFY(render.waitForFinished(120000));
        QVERIFY2(render.exitCode() == 0, render.readAllStandardError().constData());
        QVERIFY(QFileInfo(output).size() > 0);
    }
};

QTEST_GUILESS_MAIN(InstallTest)
#include "tst_install.moc"
