#pragma once

// The store screens' places in other areas' link slots; the launch installs them once.
namespace StoreScreensSetup {
// Registers the crate confirmation of the store's purchases; fills the store's odds popup and
// its guaranteed colour, the new card pack popup's way into the store, the purchase's "OPEN
// RUBIES" and the special offer popup of the store's offer cells and of the offer triggers.
void install();
} // namespace StoreScreensSetup
