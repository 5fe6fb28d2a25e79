#pragma once

// The card collection's places in the home screen's link slots; the launch installs them once.
namespace CardCollectionSetup {
// Fills the home screen's card collection, set details and claimable set reward slots.
void install();
} // namespace CardCollectionSetup
