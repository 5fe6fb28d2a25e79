#pragma once

// The profile's places in the screens that name a player (trading, clans, contests, home);
// the launch installs them once.
namespace ProfileSetup {
void install();
}  // namespace ProfileSetup
