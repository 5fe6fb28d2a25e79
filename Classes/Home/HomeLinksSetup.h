#pragma once

// The hub stands above the areas it opens, so it fills its own link slots from their headers:
// the home screen's, the settings screen's and the test cases' links, and the hub's own answers
// to the areas below (KaloHub). Called once by the game's start-up set-up, after the areas'.
namespace HomeLinksSetup {
void install();
}  // namespace HomeLinksSetup
