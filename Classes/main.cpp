// The program: the game's application object exists before main runs; main hands the
// process to the host's application loop with the application controller as its delegate.
#include <memory>

#include "AppShell/AppController.h"
#include "AppShell/AppDelegate.h"
#include "Platform/Host/HostApplication.h"

namespace {
AppDelegate s_sharedApplication;
}

int main(int argc, char** argv)
{
    return zhost::HostApplication::main(argc, argv, std::make_unique<AppController>());
}
