#pragma once

#include <memory>
#include <string>

class CarouselItem;

// The player's marks on contest entries: favourites ("KaloFavorites") and up/down votes
// ("KaloUpvotes"), one row per entry keyed by its entry key (author "++" contest start date in
// whole seconds). The toggles write the rows at once so the carousel reacts, flagged
// "needsSynced"; the periodic row sync sends them later (Product/ZPProductRowSync). Each
// toggle also updates the item's "Favorite" or "Vote" block. Main thread only.

std::string makeEntryKey(const std::string& userID, const std::string& contestStartDate);

// A row exists and its "needsDeleted" is exactly "0".
bool isEntryFavorited(const std::string& userID, const std::string& contestStartDate);
// The row's "vote" (its leading whole number); 0 without a row.
int getEntryVote(const std::string& userID, const std::string& contestStartDate);

// The vote a tap produces: the active arrow again goes back to 0, the other arrow moves to
// its side. A current vote outside -1..1 gives 0 (alert "Illegal previous vote value").
int nextVoteValue(bool up, int currentVote);

// A null item only alerts ("Attempted to toggle missing item").
void toggleFavoriteEntry(const std::shared_ptr<CarouselItem>& item);
void toggleEntryVote(const std::shared_ptr<CarouselItem>& item, bool up);
