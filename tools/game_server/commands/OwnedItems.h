#pragma once

// The owned items (banners, titles, patterns) the event store keeps (eventstore_owned), for the
// other areas that grant items; and, in OwnedItems.cpp, the catalogue items a player may use as
// the game decides it on the device.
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

// A content row the game uses: "isActive" "1" and aimed at the game's devices (bit 7 of its
// "productTarget").
bool isUsableRow(const nlohmann::json& row);
// The player holds a copy of an active content card of the item (the card's "itemType" and
// "itemKey").
bool holdsCardOf(CommandContext& context, const std::string& itemType, const std::string& itemKey);
// The highest "rarity" of the active cards of the gun the player holds; 0 without one.
int heldGunRarity(CommandContext& context, const std::string& gunKey);
// The player owns the pattern or attachment ("KaloPattern", "KaloAttachment"): its row is
// usable, not "Default", and free to all ("IsFreeSubscribe" "1"), or a card of the pattern is in
// hand, or it is an owned item, or a "Discord" row with the player's discord link, or covered
// by the player's subscription.
bool ownsCatalogueItem(CommandContext& context, const std::string& type, const std::string& key);

}  // namespace zpgameserver::owned_items
