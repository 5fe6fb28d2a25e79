#pragma once

// The crate screens' places in other areas' seams; the launch installs them once.
namespace CrateScreensSetup {
// Registers the crate confirmation of the store's purchases and the crate details of the
// season pass rewards (their odds stay with the crate info registered before).
void install();
}  // namespace CrateScreensSetup
