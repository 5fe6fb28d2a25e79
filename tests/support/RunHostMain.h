#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Host/HostApplication.h"

namespace zptest {

// Runs the host program's main with "Kalovex" followed by the arguments, as the command line.
int runHostMain(std::vector<std::string> arguments, std::unique_ptr<zhost::HostAppDelegate> delegate);

}  // namespace zptest
