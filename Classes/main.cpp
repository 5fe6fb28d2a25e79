// The application shell is not built yet: the program reads its options, takes up a local
// game server when one is named, and ends cleanly.
#include <string>

#include "Foundation/ZPMessages.h"
#include "Networking/ZPLocalGameServer.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostOptions.h"

int main(int argc, char** argv)
{
    zhost::HostOptions options;
    std::string error;
    if (!zhost::HostOptions::parse(argc, argv, options, error)) {
        ZPLogMessage(error);
        ZPLogMessage(zhost::HostOptions::usage());
        return zhost::HostApplication::kExitBadArguments;
    }
    if (options.has("game-server") && !ZPLocalGameServer::useDescriptorFile(options.value("game-server"), error)) {
        ZPLogMessage("Kalovex: " + error);
        return zhost::HostApplication::kExitLaunchFailed;
    }
    return zhost::HostApplication::kExitOk;
}
