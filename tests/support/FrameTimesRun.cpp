/*
 * Runs a scripted game with its frame times switched on and leaves the log, the journal and the
 * per-screen report in the folder. The environment picks headless or a window on a private X
 * server, and the report is built after the run from the times file and the journal together.
 */
#include "FrameTimesRun.h"

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "FrameTimes.h"
#include "TestFiles.h"
#include "XvfbServer.h"

namespace zptest {

bool frameTimesInWindow()
{
    const char* inWindow = std::getenv("KALOVEX_GALLERY_WINDOW");
    // Unset, empty and "0" all mean headless; other text, even "false", asks for the window.
    return inWindow && *inWindow && std::string(inWindow) != "0";
}

ProgramRun runForFrameTimes(const std::string& name, int width, int height, int frames,
                            const std::string& serverDescriptor, const std::string& scriptPath,
                            const std::string& folder, int limitSeconds)
{
    // Declared at function level so that the X server outlives the run that draws on it.
    std::unique_ptr<XvfbServer> display;
    std::string runOptions = "--headless";
    if (frameTimesInWindow()) {
        // Room around the window for its frame.
        display = std::make_unique<XvfbServer>(1920, 1080);
        if (!display->ok()) {
            ADD_FAILURE() << display->error();
            return ProgramRun();
        }
        runOptions = "--no-dialogs";
    }
    const std::string frameTimes = folder + "/frame-times.log";
    const ProgramRun run = runGameScript(name, width, height, frames, serverDescriptor, scriptPath, folder, limitSeconds,
                                         runOptions + " --frame-times '" + frameTimes + "'");
    writeFile(folder + "/run.log", run.log);
    std::string journal;
    for (const nlohmann::json& line : run.journal)
        journal += line.dump() + "\n";
    writeFile(folder + "/journal.jsonl", journal);
    writeFile(folder + "/frame-times.txt", frameTimesReport(frameTimesByScreen(readFile(frameTimes), run.journal)));
    return run;
}

}  // namespace zptest
