#pragma once

// The picture in the middle of a gun card: the player's saved design rendered by the preview
// system, the gun's factory picture fetched from the web image path (one per package version),
// or for an announced gun its own card picture, its linked gun's picture or the "MISSING"
// placeholder. The nodes are children of the card background and hold no state of their own;
// pictures load later, by themselves. Main thread only.

#include <memory>
#include <string>

class NodeBase;
class NodeWebImage;
class ZPRow;

namespace GunCardPreviewConstants {
// The placeholder picture's key: "MISSING-CardPreview.png".
inline const std::string MissingKey = "MISSING";
// Shown for a card whose catalogue row is gone.
inline const std::string FallbackGunKey = "MP5";
inline const std::string PreviewImageName = "PreviewImage";
} // namespace GunCardPreviewConstants

// The preview of a released gun (design or factory picture) or of an announced gun
// (announcedRow: its "KaloUnreleasedGun" row). Empty when the chosen gun has no card.
// releasedRow: the released gun's "KaloGun" row when the caller has read it already (a cell
// refill), so it is not read twice; null to have it read.
std::shared_ptr<NodeBase> createPreviewForCard(std::string key, std::string previewType, int showActiveLoadout,
                                               bool isReleased, const ZPRow& announcedRow,
                                               std::weak_ptr<NodeBase> parent, const ZPRow* releasedRow = nullptr);

// The gun's active design as a NodePreview (gunKey + "Preview") when showActiveLoadout is set
// and the design is not the factory look, else its factory picture. Empty without a card.
// A "versionAvailable" that holds no number shows the "MISSING" picture (reported). gunRow:
// the gun's "KaloGun" row if already read, else null.
std::shared_ptr<NodeBase> createWebOrGunPreviewForCard(std::string gunKey, int showActiveLoadout,
                                                       std::string previewType, std::weak_ptr<NodeBase> parent,
                                                       const ZPRow* gunRow = nullptr);

// key + "-CardPreview.png" under the web image path; empty (silently) when the parent is gone.
std::shared_ptr<NodeWebImage> createCardPreviewWebImageForKey(std::string key, std::weak_ptr<NodeBase> parent);

// "KaloGun+<gunKey>+FactoryPreviewV<version>.png" under the web image path; empty (reported)
// when the parent is gone.
std::shared_ptr<NodeWebImage> createFactoryGunWebImageForKey(std::string gunKey, int version,
                                                             std::weak_ptr<NodeBase> parent);
