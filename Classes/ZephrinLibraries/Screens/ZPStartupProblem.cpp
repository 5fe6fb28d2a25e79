/*
 * Writes the log entry before branching, so the text is recorded even when a headless run quits or
 * no dialog was requested.
 */
#include "Screens/ZPStartupProblem.h"

#include "Foundation/ZPMessages.h"
#include "Platform/Host/HostApplication.h"

void ZPReportCannotStart(const std::string& message, bool dialog)
{
    ZPLogMessage(message);
    if (zhost::HostApplication::isRunning() && zhost::HostApplication::options().headless)
        zhost::HostApplication::requestQuit(zhost::HostApplication::kExitLaunchFailed);
    else if (dialog)
        ZPShowMessage(message, "Startup Problem");
}
