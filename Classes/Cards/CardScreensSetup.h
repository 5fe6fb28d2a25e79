#pragma once

// The card screens' places in the start-up popup chooser; the launch installs them once.
namespace CardScreensSetup {
// Fills the chooser's new card set step.
void install();
} // namespace CardScreensSetup
