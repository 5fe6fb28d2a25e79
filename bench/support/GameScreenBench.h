#pragma once
// The start of the benches of the game's own screens: the kit's surface and store after the
// game's product set-up, then the game configuration, as the launch loads them.
#include <string>

#include "App/AppDelegate.h"
#include "GameConfiguration.h"
#include "ObjectStore/ZPRow.h"
#include "ScreenBenchKit.h"

namespace zpbench {

// "" or what went wrong.
inline std::string startGameScreens(ScreenBenchKit& kit, int width, int height)
{
    std::string error = kit.start(width, height, [] { setupProductManager(); });
    if (!error.empty())
        return error;
    if (!zptest::loadGameConfiguration(zptest::gameConfigurationDocument()))
        return "the configuration did not load";
    ZPRow::resetProductTargetIndexForTesting();
    return {};
}

}  // namespace zpbench
