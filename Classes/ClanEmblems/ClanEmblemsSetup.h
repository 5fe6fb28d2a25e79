#pragma once

// Wires the clan emblems' screens into the clan screens and the store that reach them without
// including them: the emblem nodes and the clan store, the rewards tab and the emblem editor.
// Called once by the game's start-up set-up, after the clan area's.
namespace ClanEmblemsSetup {
void install();
}
