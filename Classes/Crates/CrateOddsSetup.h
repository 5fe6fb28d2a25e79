#pragma once

// The odds popup's places in the store's, the event item popup's and the season pass's link
// slots; the launch installs them once.
namespace CrateOddsSetup {
void install();
}  // namespace CrateOddsSetup
