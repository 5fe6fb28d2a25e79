#pragma once

// The progress screen's place at the end of the reward reveal; the launch installs it once.
namespace RewardsReceivedProgressSetup {
// Fills the reveal screen's progress slots with RewardsReceivedProgressScreen.
void install();
} // namespace RewardsReceivedProgressSetup
