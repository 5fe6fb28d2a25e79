#pragma once

// The customise hub's places in the link slots of its openers; the launch installs them once.
namespace CustomisationSetup {
// Fills the gun card's paint slots and the firing screen's developer customise slots with the
// customise hub.
void install();
} // namespace CustomisationSetup
