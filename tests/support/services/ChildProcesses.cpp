#include "support/services/ChildProcesses.h"

#include <QDir>
#include <QProcess>

#include <csignal>
#include <cstdio>
#include <fstream>

#include <sys/prctl.h>
#include <unistd.h>

namespace testsupport {

void EndWithParent(pid_t parent)
{
    // SIGKILL, not SIGTERM: a player the test has frozen with SIGSTOP ends too.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(1);
}

void EndWithTest(QProcess& process)
{
    const pid_t test = getpid();
    process.setChildProcessModifier([test] { EndWithParent(test); });
}

void EndWithTestInheritingNothing(QProcess& process)
{
    const pid_t test = getpid();
    process.setChildProcessModifier([test] {
        EndWithParent(test);
        // Closed at exec rather than now: QProcess reports a failed exec on a descriptor of its own.
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    });
}

std::vector<pid_t> ChildProcessesNamed(const std::string& name)
{
    std::vector<pid_t> pids;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        std::ifstream stat(("/proc/" + entry + "/stat").toStdString());
        std::string line;
        if (!number || !std::getline(stat, line))
            continue;
        // "pid (name) state parent ...": the name may hold spaces and parentheses.
        const size_t open = line.find('('), close = line.rfind(')');
        char state = 0;
        int parent = 0;
        if (open != std::string::npos && close != std::string::npos &&
            line.substr(open + 1, close - open - 1) == name &&
            std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
            parent == getpid() && state != 'Z')
            pids.push_back(pid);
    }
    return pids;
}

} // namespace testsupport
