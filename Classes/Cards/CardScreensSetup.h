#pragma once

// The card screens' places in the start-up popup chooser and the collection and gun card
// screens; the launch installs them once.
namespace CardScreensSetup {
// Fills the chooser's new card set step, the cards to collect of the collection, the gun card
// and the card screen, and the card screen's charm details.
void install();
} // namespace CardScreensSetup
