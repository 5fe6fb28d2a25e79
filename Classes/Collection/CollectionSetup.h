#pragma once

// The gun collection's places in the home screen's link slots; the launch installs them once.
namespace CollectionSetup {
// Fills the home screen's gun collection slot.
void install();
} // namespace CollectionSetup
