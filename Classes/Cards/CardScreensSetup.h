#pragma once

// The card screens' places in the start-up popup chooser, the collection and gun card screens
// and the home screen's challenges slot; the launch installs them once.
namespace CardScreensSetup {
// Fills the chooser's new card set step, the cards to collect of the collection, the gun card
// and the card screen, the card screen's charm details and the home screen's challenges popup.
void install();
} // namespace CardScreensSetup
