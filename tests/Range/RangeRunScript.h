#pragma once

// The range's whole-program runs: a script of layout taps on a 1334 x 750 headless run
// against a loopback game server, and the screens its journal shows.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "LayoutPoints.h"
#include "LoopbackGameServer.h"
#include "TestFiles.h"

namespace range_run_script {

inline constexpr int kWidth = 1334;
inline constexpr int kHeight = 750;

// The fixture script with its taps placed from the shipped layouts (a tap on a node that is
// not there fails the test), played against the server.
inline zptest::ProgramRun runScript(const std::string& name, zptest::InProcessGameServer& server, const std::string& script,
                                    int frames)
{
    const std::string folder = zptest::freshFolder(name + "-files");
    const std::string scriptPath = folder + "/" + script;
    std::vector<std::string> missing;
    zptest::writeFile(scriptPath, zptest::expandLayoutTaps(zptest::readFile(zptest::fixturesDir() + "/scripts/" + script),
                                                          kWidth, kHeight, &missing));
    for (const std::string& line : missing)
        ADD_FAILURE() << "no such node: " << line;
    return zptest::runKalovex(name, "--headless --size 1334x750 --frames " + std::to_string(frames) + " --game-server '" +
                                        server.descriptorPath() + "' --script '" + scriptPath + "' --out '" + folder + "'");
}

// How often each screen was shown.
inline std::map<std::string, int> shownScreens(const zptest::ProgramRun& run)
{
    std::map<std::string, int> shown;
    for (const nlohmann::json& line : zptest::journalEvents(run, "screen.shown"))
        ++shown[line.value("screen", "")];
    return shown;
}

}  // namespace range_run_script
