#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ObjectStore/ZPRow.h"

class CarouselItem;
struct ContestWinner;

// Carousel entries of contest entries: each holds the entry's design, the display type
// "FullScreenCarousel", the blocks the entry overlay draws around the focused entry (titles,
// "Placement", "CopyButton", "Favorite", "Vote") and the author and contest (userID,
// contestStartDate) the favourite and vote toggles use. The callers add them in list order.
// Free functions, main thread only; each reads the player's marks from the store.

using ContestCarouselItems = std::vector<std::shared_ptr<CarouselItem>>;

// The home showcase of recent winners.
ContestCarouselItems makeCarouselItemsForWinners(const std::vector<ContestWinner>& winners);
// The player's "KaloFavorites" rows (pending removals included). A key that is not
// author "++" contest ("Invalid Favorites found") or a design that is not JSON ("Design parse
// error") leaves the row out.
ContestCarouselItems makeCarouselItemsForMyFavorites(const std::vector<ZPRow>& rows, const std::string& topTitle);
// The player's own "KaloEntries" rows; a design that is not JSON gives an empty design.
ContestCarouselItems makeCarouselItemsForMyEntries(const std::vector<ZPRow>& rows, const std::string& topTitle);
// Another player's favourites as the server lists them ({"design": JSON text, "entryKey"}).
ContestCarouselItems makeCarouselItemsForFavoritesJSON(const nlohmann::json& favorites, const std::string& topTitle);
// Entries as the server lists them ({"design", "userID", "contestStartDate", "upvotes",
// "designName", and with details "topicKey", "position", "percentile"}). Numbered, the n-th
// element (skipped ones counted) is labelled "#n".
ContestCarouselItems makeCarouselItemsForEntriesJSON(const nlohmann::json& entries, const std::string& topTitle,
                                                     bool withContestDetails, bool numbered);
