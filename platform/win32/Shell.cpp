#include "platform/win32/Windows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>

#include <map>

#include <sys/stat.h>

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
    if (!target.exists())
        return SE_ERR_FNF;

    bool started;
    if (IsProgram(target)) {
        QString folder = Text(directory);
        if (folder.isEmpty())
            folder = QDir::currentPath();
        started = QProcess::startDetached(target.absoluteFilePath(),
                                          QProcess::splitCommand(Text(parameters)), folder);
    } else {
        started = QProcess::startDetached(QStringLiteral("xdg-open"),
                                          {target.absoluteFilePath()});
    }
    return started ? ShellStarted : ShellNoAssociation;
}

} // namespace win32
