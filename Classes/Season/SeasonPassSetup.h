#pragma once

// Hands the season pass manager to the screens and managers that reach it through links and
// hooks (home, settings, card screens, rewards, the start-up popups). Called once at launch.
namespace SeasonPassSetup {
void install();
}
