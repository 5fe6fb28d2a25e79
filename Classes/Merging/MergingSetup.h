#pragma once

// The merging area's places in the home screen's link slots; the launch installs them once.
namespace MergingSetup {
// Fills the home screen's merge count and merge screen slots.
void install();
}  // namespace MergingSetup
