#pragma once

#include <string>
#include <sys/types.h>

namespace zptest {

// A private X server for a window test: starts `Xvfb -displayfd <fd> -screen 0 WxHx24
// -nolisten tcp -noreset` as a child, points DISPLAY at it for the life of the object, and at the
// end stops and reaps the child and puts DISPLAY back.
class XvfbServer {
public:
    // The screen is 1280 x 1024 unless a larger window needs more.
    explicit XvfbServer(int width = 1280, int height = 1024);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool ok() const { return pid_ > 0 && !display_.empty(); }
    // ":N" while running.
    const std::string& display() const { return display_; }
    // Why the server did not start (with the tail of its output), empty when it did.
    const std::string& error() const { return error_; }

private:
    void stop();

    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
    std::string logPath_;
    std::string previousDisplay_;
    bool hadDisplay_ = false;
};

}  // namespace zptest
