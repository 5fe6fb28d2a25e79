#pragma once

#include <cstddef>
#include <cstdint>

namespace zcore {

// Whether the frame being made must be drawn and presented. A frame whose draws are the same
// as the last frame's (the same vertices, textures, uniforms and clears) shows the same
// pixels: the loop still ticks (scheduler, actions, screens' advance and render walk), but the
// draws to the screen and the present are skipped. What the draws cannot show (a texture's new
// contents, a touch, a window exposed again, a capture) marks the screen changed instead.
class ScreenChange {
public:
    // Any thread: the next frame is drawn and presented.
    static void mark();

    // Main thread, at the start of a frame: whether it is drawn (mustDraw: a capture is due, or
    // the caller knows it changed). Takes the marks and starts the frame's fingerprint.
    static bool beginFrame(bool mustDraw);
    // Mixes what one draw (or one uniform, or one clear) reads into the frame's fingerprint.
    static void noteDrawInput(const void* data, std::size_t bytes);
    template <typename T>
    static void noteDrawValue(const T& value)
    {
        noteDrawInput(&value, sizeof value);
    }
    // Uniforms belong to the program they are set on, and count for the draws made with it:
    // lights moved on a program that nothing on screen draws with change nothing. A uniform
    // set outside a frame (at a set-up) marks the screen changed.
    static void useProgram(unsigned program);
    static void noteUniformInput(const void* data, std::size_t bytes);
    template <typename T>
    static void noteUniformValue(const T& value)
    {
        noteUniformInput(&value, sizeof value);
    }
    // Mixes the uniforms noted this frame for the current program into the fingerprint (a draw).
    static void noteProgramUniforms();
    // At the end of the frame: a frame whose fingerprint differs from the one before it has
    // changed, so the next one is drawn too (it may go on moving).
    static void endFrame();
    // Whether the frame begun last is drawn (the swap presents only such a frame).
    static bool frameDrawn();

    // Presented frames so far, and frames skipped as unchanged (journals and tests).
    static std::uint64_t presentedFrames();
    static std::uint64_t skippedFrames();
    // Counts one present (the view's swap).
    static void countPresent();

    // Back to the state of a new process: the first frame is drawn.
    static void reset();
};

}  // namespace zcore
