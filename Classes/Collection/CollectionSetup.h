#pragma once

// The gun collection's places in the link slots of the sort, gun card and collectable card
// screens; the launch installs them once.
namespace CollectionSetup {
// Fills the sort screen's wall, the cards-to-collect
// slots of the collection and gun card screens and the card screen's charm and
// cards-to-collect slots.
void install();
} // namespace CollectionSetup
