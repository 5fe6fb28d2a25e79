#pragma once

// Hands the season pass manager to the screens and managers that reach it through links and
// hooks (home, settings, card screens, rewards, the start-up popups), with the gold pass offer
// and the crate info (details and odds) of the pass rewards. Called once at launch.
namespace SeasonPassSetup {
void install();
}
