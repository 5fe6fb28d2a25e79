#pragma once

#include <functional>
#include <vector>

#include "Platform/GLView.h"

namespace zptest {

// A GL view without a drawable: counts what the Director asks of it.
class FakeGLView : public zcore::GLView {
public:
    // Autoreleased, as the engine's view factories hand them out.
    static FakeGLView* create(float width = 64.0f, float height = 32.0f);

    // Gives back the Director's reference, as the real view's end() does.
    void end() override;
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override;
    void setIMEKeyboardState(bool open) override { keyboardStates.push_back(open); }
    void pollEvents() override { ++polls; }

    int swaps = 0;
    int polls = 0;
    int ends = 0;
    // Every keyboard request, in order (true: show).
    std::vector<bool> keyboardStates;
    // Runs inside every swap (a frame capture, a pixel check ...).
    std::function<void()> onSwap;
    // Runs inside end(), before the reference is given back (the real view ends the
    // display-link driver there).
    std::function<void()> onEnd;
};

}  // namespace zptest
