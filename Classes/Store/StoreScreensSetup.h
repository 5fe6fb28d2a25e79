#pragma once

// The store screens' places in other areas' link slots; the launch installs them once.
namespace StoreScreensSetup {
// Fills the emblem buy screen's and the new card pack popup's ways into the store, the
// purchase's "OPEN RUBIES" and the special offer popup of the store's offer cells and of the
// offer triggers.
void install();
} // namespace StoreScreensSetup
