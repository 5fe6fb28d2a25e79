#pragma once

// Wires the trade flow into the screens that start a trade without including it: the card
// detail screen's trade button and the clan member popup's. Called once by the game's
// start-up set-up.
namespace TradingSetup {
void install();
}
