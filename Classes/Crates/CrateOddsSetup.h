#pragma once

// The odds popup's places in the store's and the event item popup's link slots; the launch
// installs them once (the season pass's crate info is the crate screens').
namespace CrateOddsSetup {
void install();
}  // namespace CrateOddsSetup
