#pragma once

#include <string>

#include "KalovexRun.h"

namespace zptest {

// The X server of DISPLAY as a person at it would use it: finds the program's top-level
// window, moves and presses the pointer through the XTEST extension (the events reach the
// program exactly as a mouse's do) and reads the window's pixels back.
class XTestPointer {
public:
    XTestPointer();
    ~XTestPointer();
    XTestPointer(const XTestPointer&) = delete;
    XTestPointer& operator=(const XTestPointer&) = delete;

    // Why the display or its XTEST extension is not usable; empty when it is.
    const std::string& error() const { return error_; }

    // Waits up to `seconds` for a mapped top-level window of this size; false when none came
    // (error() then lists the windows there are).
    bool findWindow(int width, int height, double seconds);
    // Waits up to `seconds` for a mapped top-level window with this title (another program's,
    // such as a dialog); the pointer's window stays as it was.
    bool hasWindowNamed(const std::string& title, double seconds);

    // The pointer to a point of the window (from its top left), then the left button.
    void moveTo(int x, int y);
    void press();
    void release();
    void click(int x, int y);

    // The window's pixels now, 8-bit RGBA, opaque; empty when it cannot be read.
    PngImage grab();

private:
    void* display_ = nullptr;  // Display*: Xlib's macros stay in the source file
    unsigned long window_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::string error_;
};

}  // namespace zptest
