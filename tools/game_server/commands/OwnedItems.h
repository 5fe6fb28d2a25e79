#pragma once

// The owned items (banners, titles, patterns) the event store keeps (eventstore_owned), for the
// other areas that grant items.
#include <string>

#include <nlohmann/json.hpp>

#include "CommandTable.h"

namespace zpgameserver::owned_items {

// The player owns "<type>+<key>": a content row for everyone, or one granted to them.
bool ownsItem(CommandContext& context, const std::string& id);
// The player owns the gun: granted as an item, or through a card of it the player holds.
bool ownsGun(CommandContext& context, const std::string& gunKey);
// Records "<type>+<key>" as owned and returns the client's "KaloOwnedItems" row; the type's
// content row must exist ("Error: Bad content").
nlohmann::json grantItem(CommandContext& context, const std::string& id);
// The player owns the range reticle: as an item, or bought for rubies (storepopups.cpp).
bool ownsReticle(CommandContext& context, const std::string& key);

}  // namespace zpgameserver::owned_items
