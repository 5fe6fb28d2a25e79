#pragma once

// The card screens' places in the start-up popup chooser and the home screen's challenges
// slot; the launch installs them once.
namespace CardScreensSetup {
// Fills the chooser's new card set step and the home screen's challenges popup.
void install();
} // namespace CardScreensSetup
