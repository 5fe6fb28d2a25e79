#pragma once

#include <string>

namespace zptest {

// A fresh, private app home for the life of the object: KALOVEX_HOME (and the
// app-group folder) point into a new temporary folder that is removed afterwards.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& path() const { return path_; }
    // The home path with a trailing "/" and the given relative name appended.
    std::string file(const std::string& relative) const;

private:
    std::string path_;
    std::string previousHome_;
    std::string previousGroup_;
    bool hadHome_ = false;
    bool hadGroup_ = false;
};

// The home made for the current test process by the test main.
const TempHome& processHome();

}  // namespace zptest
