#pragma once

// Wires the contests area into the pieces that reach it without including it: the home
// screen's contest button and target marks (the hub) and its showcase (recent winners, chart
// entries, the favourite and vote buttons). Called once by the game's start-up set-up.
namespace ContestsSetup {
void install();
}
