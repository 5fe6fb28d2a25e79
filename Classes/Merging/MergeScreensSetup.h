#pragma once

// Fills the slots other areas keep for the merge screens and the shared card filter popup:
// the card collection's filter popup, and the merge group that the merge card screen opens.
// Called once by
// KaloLifecycleSetup::registerWith.
namespace MergeScreensSetup {
void install();
}
