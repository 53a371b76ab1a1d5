#include "support/doubles/MprisDouble.h"

#include "support/services/BusQueries.h"
#include "support/services/ChildProcesses.h"

MprisDouble::MprisDouble(const QString& busName, int positionMs) : busName_(busName)
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    testsupport::EndWithTest(process_);
    process_.start(QStringLiteral(MPRIS_DOUBLE_PROGRAM), {busName, QString::number(positionMs)});
    // Partial output leads to another wait. A timeout or an early exit ends the loop with ready_
    // still false.
    while (process_.waitForReadyRead(10000)) {
        if (process_.canReadLine()) {
            ready_ = process_.readLine().trimmed() == "ready";
            return;
        }
    }
}

MprisDouble::~MprisDouble()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.kill();
    process_.waitForFinished();
    // The name can outlast the process briefly, so a following test might still meet it.
    testsupport::WaitUntilNameLeaves(busName_);
}
