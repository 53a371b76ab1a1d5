#include "platform/win32/Windows.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace win32 {

namespace {

// What ShellExecuteA returns, as the shell reports it.
constexpr HINSTANCE ShellStarted = 42;
constexpr HINSTANCE ShellNoAssociation = 31;

std::map<std::string, std::string>& PathMap()
{
    static std::map<std::string, std::string> map;
    return map;
}

std::string Resolve(const std::string& path)
{
    auto it = PathMap().find(path);
    return it == PathMap().end() ? path : it->second;
}

// Whether the shell starts the file as a program rather than opening it as a document. The
// platform the program was made for tells the two apart by the file's type, which its name
// gives, and never by attributes: every file on a FAT, NTFS or CIFS mount and many from archives
// carry the execute bit, so that bit alone would run a manual that holds a "#!" line. A program
// here has a name no file type claims (kavenor.txt is plain text whatever it holds) and starts
// as one, an ELF image or a "#!" line; only then does the execute bit decide.
bool IsProgram(const QFileInfo& file)
{
    if (!file.isFile() || !QMimeDatabase().mimeTypesForFileName(file.fileName()).isEmpty())
        return false;
    QFile content(file.absoluteFilePath());
    if (!content.open(QIODevice::ReadOnly))
        return false;
    const QByteArray start = content.read(4);
    return (start == "\x7f" "ELF" || start.startsWith("#!")) && file.isExecutable();
}

QString Text(const char* text)
{
    return text ? QString::fromLocal8Bit(text) : QString();
}

// The shell's own word on a file it cannot find, titled with the file's name.
void ShowNotFound(const QFileInfo& file)
{
    QMessageBox box(QMessageBox::Critical, file.fileName(),
                    QStringLiteral("Soubor „%1“ ve složce „%2“ nelze najít. Zkontrolujte, zda je "
                                   "název zadán správně, a zkuste to znovu.")
                        .arg(file.fileName(), file.absolutePath()),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

// Starts the program in its own session, no child of this process, in `folder` (the current one
// when empty). It keeps this process's standard input, output and error and nothing else:
// descriptors the program's libraries left open without close-on-exec are none of its business,
// and some are waited on (libspeechd waits for the end of the pipe to a Speech Dispatcher it
// starts, which a player that held it would keep open as long as it runs).
bool StartDetached(const QString& program, const QStringList& arguments, const QString& folder)
{
    const std::string path = QFile::encodeName(program.contains(QLatin1Char('/'))
                                                   ? program
                                                   : QStandardPaths::findExecutable(program))
                                 .toStdString();
    const std::string directory = QFile::encodeName(folder).toStdString();
    if (path.empty())
        return false;
    // Everything the child needs is made before the fork: after it, only calls that are safe
    // in a child of a process with threads.
    std::vector<std::string> words{path};
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit().toStdString());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // Closed at a successful exec; the grandchild writes its errno there when exec fails.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    const auto fail = [&report] {
        const int error = errno;
        [[maybe_unused]] const ssize_t written = write(report[1], &error, sizeof error);
        _exit(127);
    };
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        const pid_t grandchild = fork();
        if (grandchild < 0)
            fail();
        if (grandchild > 0)
            _exit(0);
        if (!directory.empty() && chdir(directory.c_str()) != 0)
            fail();
        close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
        sigset_t none;
        sigemptyset(&none);
        pthread_sigmask(SIG_SETMASK, &none, nullptr);
        execv(argv[0], argv.data());
        fail();
    }
    close(report[1]);
    bool started = false;
    if (child > 0) {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        // The pipe's end with nothing before it: the program was started.
        int error = 0;
        ssize_t got;
        while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        started = got == 0;
    }
    close(report[0]);
    return started;
}

} // namespace

void MapPath(const std::string& path, const std::string& target)
{
    if (target.empty())
        PathMap().erase(path);
    else
        PathMap()[path] = target;
}

bool FileExists(const std::string& path)
{
    struct stat info;
    return stat(Resolve(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

HINSTANCE ShellExecuteA(HWND, const char* verb, const char* file, const char* parameters,
                        const char* directory, int)
{
    if (verb && *verb && QString::fromLatin1(verb).compare(QLatin1String("open"), Qt::CaseInsensitive) != 0)
        return ShellNoAssociation;
    if (!file || !*file)
        return SE_ERR_FNF;
    const QFileInfo target(QDir::current().absoluteFilePath(QString::fromStdString(Resolve(file))));
    if (!target.exists()) {
        ShowNotFound(target);
        return SE_ERR_FNF;
    }

    bool started;
    if (IsProgram(target)) {
        QString folder = Text(directory);
        if (folder.isEmpty())
            folder = QDir::currentPath();
        started = StartDetached(target.absoluteFilePath(), QProcess::splitCommand(Text(parameters)), folder);
    } else {
        started = StartDetached(QStringLiteral("xdg-open"), {target.absoluteFilePath()}, QString());
    }
    return started ? ShellStarted : ShellNoAssociation;
}

} // namespace win32
