#pragma once

// The gun collection's places in the link slots of the home and sort screens; the launch
// installs them once.
namespace CollectionSetup {
// Fills the home screen's gun collection slot and the sort screen's wall.
void install();
} // namespace CollectionSetup
