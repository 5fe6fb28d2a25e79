#pragma once

// The card screens' place in the start-up popup chooser; the launch installs it once.
namespace CardScreensSetup {
// Fills the chooser's new card set step.
void install();
} // namespace CardScreensSetup
