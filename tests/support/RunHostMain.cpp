/*
 * Lays a C-style argument vector over strings that live until the host's main returns.
 */
#include "RunHostMain.h"

namespace zptest {

int runHostMain(std::vector<std::string> arguments, std::unique_ptr<zhost::HostAppDelegate> delegate)
{
    std::vector<std::string> storage = {"Kalovex"};
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : storage)
        argv.push_back(argument.data());
    // Not counted in argc: one argument gives argc 2 and three pointers.
    argv.push_back(nullptr);
    return zhost::HostApplication::main(static_cast<int>(storage.size()), argv.data(), std::move(delegate));
}

}  // namespace zptest
