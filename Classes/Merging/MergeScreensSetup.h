#pragma once

// Fills the slots other areas keep for the merge screens and the shared card filter popup:
// the card collection's filter popup and the test-case runner's merge group. Called once by
// KaloLifecycleSetup::registerWith.
namespace MergeScreensSetup {
void install();
}
