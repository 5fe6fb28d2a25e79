#pragma once

// The crate screens' places in other areas' seams; the launch installs them once.
namespace CrateScreensSetup {
// Registers the crate confirmation of the store's purchases and the crate info (details and
// odds) of the season pass rewards.
void install();
}  // namespace CrateScreensSetup
