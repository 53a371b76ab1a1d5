#include "ChildProcesses.h"

#include <QProcess>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace testsupport {

void EndWithParent(pid_t parent)
{
    // SIGKILL, not SIGTERM: a player the test has frozen with SIGSTOP ends too.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Checked after prctl, since the death signal covers only a parent that dies later; a child
    // orphaned before that already has another parent.
    if (getppid() != parent)
        _exit(1);
}

void EndWithTest(QProcess& process)
{
    // Taken here because inside the modifier getpid() would give the child's own id.
    const pid_t test = getpid();
    process.setChildProcessModifier([test] { EndWithParent(test); });
}

} // namespace testsupport
