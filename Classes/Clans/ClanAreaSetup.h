#pragma once

// Wires the clan screens and the clan manager into the pieces that reach them without
// including them: the manager's screen links (the banner overlay at start-up, whether the
// chat is shown), the user update's clan chat connection and the clan screens' links to one
// another. Called once by the game's start-up set-up.
namespace ClanAreaSetup {
void install();
// The sum of the four tab bar counters the home screen's clan badge shows.
int badgeCount();
}
