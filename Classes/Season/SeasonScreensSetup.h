#pragma once

class ZPScreen;

// Hands the season pass screens to the screens that open them through links (the collectable
// card screen), and the pass screens the hub brings in. Called once at launch.
namespace SeasonScreensSetup {
void install();
// Brings in the pass bar (tab 2 with the pending points when points is not 0) and takes out
// home and the caller (either may be null) in one SlideLeftReplace.
void showPassBar(int points, ZPScreen* home, ZPScreen* caller);
// The gold pass popup of a month; its callbacks do nothing.
void showGoldPassPopup(int month);
}  // namespace SeasonScreensSetup
