#pragma once

// The card selection's places in other screens' link slots; the launch installs them once.
namespace SelectCardsSetup {
// Fills the card collection's locked-card reading.
void install();
}  // namespace SelectCardsSetup
