#pragma once

// A gun card as a small tree of nodes built in code: "CardBack" (the root, sized for a preview
// type) with "PreviewFrame", the rarity badge "Triangle", the preview, "NameLabel", optionally
// "Star1" to "Star4" and "BottomTray" with "InfoLabel". The card is tinted by the gun's state
// (owned, not owned, not released). The sprites come from "KaloMenu+GunCardSmall"; children
// without a map of their own take their parent's. The collection screen builds its cell
// templates with createGunCardForKey and fills cloned cells with updateGunCardForKey; the gun
// card screen shows one large card. Main thread only (the reused JSON parts are process-wide).

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ObjectStore/ZPRow.h"

class NodeBase;
class NodeTextLabel;

namespace GunCardNodeConstants {
inline const std::string SpriteMap = "KaloMenu+GunCardSmall";
inline const std::string InvalidKeyPrefix = "Invalid key passed for card creation: ";
// Entries of a cell's node list (the collection screen builds it when it clones a card).
enum CellNode : std::size_t {
    CellViewer = 0,
    CellBackground = 1,
    CellFrame = 2,
    CellTray = 3,
    CellInfoLabel = 4,
    CellNameLabel = 5,
    CellBadge = 6,
    CellPreview = 7,
};
} // namespace GunCardNodeConstants

// What a card shows for a gun key: a usable "KaloGun" row is a released gun (owned as the
// owned-items rule says); else a "KaloUnreleasedGun" row is an announced gun, whose row the
// preview reads; else the key is invalid (shown as not released, without a row).
struct GunCardState {
    bool isValid = false;
    bool isReleased = false;
    bool isOwned = false;
    ZPRow announcedRow;
    // The released gun's catalogue row, read once for the state and the picture.
    ZPRow gunRow;
};
GunCardState getGunStateForCardKey(const std::string& gunKey);

// The new card background under parent at position ("Position" JSON within the parent); empty
// when the parent is gone or has no node controller. An invalid key is reported and still built.
std::shared_ptr<NodeBase> createGunCardForKey(std::string gunKey, std::string previewType, int showActiveLoadout,
                                              bool showStars, std::string nameText, std::string infoText,
                                              const nlohmann::json& position, std::weak_ptr<NodeBase> parent);

// Refreshes a cloned card in place: labels, badge, colours and a new preview, left at
// [CellPreview] of cellNodes (the old one there is detached first). Entries may be null.
void updateGunCardForKey(std::string gunKey, std::string previewType, int showActiveLoadout, bool showRarityBadge,
                         std::string nameText, std::string infoText, std::vector<std::shared_ptr<NodeBase>>& cellNodes);

// The builders; each returns its new node, or null when it made none.
// Nothing without a live parent that has a node controller (camera).
std::shared_ptr<NodeBase> createCardBack(std::string previewType, const nlohmann::json& position,
                                         std::weak_ptr<NodeBase> parent);
// Nothing (reported) without a live parent.
std::shared_ptr<NodeBase> createCardFrame(std::weak_ptr<NodeBase> parent);
// Hidden until a refresh shows it; nothing (reported) without a live parent.
std::shared_ptr<NodeBase> createRarityBadge(std::weak_ptr<NodeBase> parent);
std::shared_ptr<NodeTextLabel> createNameLabel(std::string text, std::weak_ptr<NodeBase> parent);
// "Star1" to "Star4" from the gun's owned-card "medal"; none without an owned-card row.
void createMedalStars(std::string gunKey, std::weak_ptr<NodeBase> parent);
// The tray, with "InfoLabel" holding text under it.
std::shared_ptr<NodeBase> createBottomTray(std::string text, std::weak_ptr<NodeBase> parent);

// Shows the badge with the sprite of the gun's highest owned collectable card rarity
// ("common_card" for a gun whose owned cards are all common), hides it without a card.
void setRarityBadgeForGun(const std::shared_ptr<NodeBase>& badge, const std::string& gunKey);
// The state's colours; null nodes are skipped.
void setGunCardColors(bool isReleased, bool isOwned, const std::shared_ptr<NodeBase>& background,
                      const std::shared_ptr<NodeBase>& frame, const std::shared_ptr<NodeBase>& tray,
                      const std::shared_ptr<NodeBase>& preview);
