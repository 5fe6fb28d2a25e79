#pragma once

#include <string>
#include <vector>

namespace zptest {

// While alive, this process can open no new file (its soft limit of open files is 0), so a
// write that needs a new file fails as in a folder that takes none. Open files stay usable.
class NoNewFiles {
public:
    NoNewFiles();
    ~NoNewFiles();
    NoNewFiles(const NoNewFiles&) = delete;
    NoNewFiles& operator=(const NoNewFiles&) = delete;

private:
    unsigned long previous_ = 0;
};

// The files beside path whose names start with its name and ".tmp": temporary files of a
// replacing write that were left behind.
std::vector<std::string> temporaryFilesBeside(const std::string& path);

}  // namespace zptest
