#pragma once

// The player's free-reward and range-use clocks, read from the user record, the server time
// and the remote configuration alone, so every area asks them here. Main thread only.
namespace KaloPlayerTimers {
// Seconds until the sooner of the two coin rewards; 0 or less means due.
double secondsUntilFreeCoins();
double secondsUntilFreeCardPack();
// Range games left in the current period, 0 to 3.
int remainingRangeUses();
}  // namespace KaloPlayerTimers
