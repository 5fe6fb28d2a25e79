#pragma once

// The gun collection's place in the link slot of the sort screen; the launch installs it once.
namespace CollectionSetup {
// Fills the sort screen's wall.
void install();
} // namespace CollectionSetup
