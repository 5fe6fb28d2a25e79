#pragma once

// Hands the season pass screens to the screens that open them through links (home, the
// collectable card screen, the debug test cases). Called once at launch.
namespace SeasonScreensSetup {
void install();
}
