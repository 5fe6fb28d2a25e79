#pragma once

#include <string>

#include "KalovexRun.h"

namespace zptest {

// True when KALOVEX_GALLERY_WINDOW asks for the window (set and not "0").
bool frameTimesInWindow();

// A scripted game (runGameScript) with the program's --frame-times, headless on the virtual
// clock, or in the window under a private X server on the real clock when frameTimesInWindow().
// Leaves run.log, journal.jsonl, frame-times.log and the per-screen report frame-times.txt in
// the folder. A measurement only: machines differ, so the times fail nothing.
ProgramRun runForFrameTimes(const std::string& name, int width, int height, int frames,
                            const std::string& serverDescriptor, const std::string& scriptPath,
                            const std::string& folder, int limitSeconds);

}  // namespace zptest
