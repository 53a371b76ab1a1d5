#include "platform/win32/Windows.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <map>

#include <sys/stat.h>

namespace win32 {

namespace {

// What ShellExecuteA returns, as the shell reports it.
constexpr HINSTANCE ShellStarted = 42;
constexpr HINSTANCE ShellFileNotFound = 2;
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
        return ShellFileNotFound;
    const QFileInfo target(QDir::current().absoluteFilePath(QString::fromStdString(Resolve(file))));
    if (!target.exists())
        return ShellFileNotFound;

    bool started;
    if (target.isFile() && target.isExecutable()) {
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
