#pragma once

// The names through which the reward reveal drives its downloaded layout package: nodes,
// stored actions, activities, action keys, object-store types and columns. The package's
// content is the designers'; the program relies on these names only.
namespace RewardsReceivedConstants {

// The layout package; followed by a cluster suffix it names the clusters the reveal adds.
inline constexpr const char* kLayout = "KaloMenu+RewardsReceivedScreen";
inline constexpr const char* kItemRewardCluster = "+ItemReward";
inline constexpr const char* kStickerRewardCluster = "+StickerReward";
inline constexpr const char* kCardRewardCluster = "+CollectibleCardReward";

// Nodes.
inline constexpr const char* kBackgroundBox = "BackgroundBox";
inline constexpr const char* kCoinsValue = "CoinsValue";
inline constexpr const char* kItemRewardPreview = "ItemRewardPreview";
inline constexpr const char* kStickerSpawnPoint = "StickerSpawnPoint";
inline constexpr const char* kCrateBase = "CrateBase";
inline constexpr const char* kItemText = "ItemText";
inline constexpr const char* kDuplicateCount = "DuplicateCount";
inline constexpr const char* kStickerPackText = "StickerPackText";
inline constexpr const char* kStickerNameText = "StickerNameText";
inline constexpr const char* kStickerRarityText = "StickerRarityText";

// Node activities.
inline constexpr const char* kBackgroundTapped = "backgroundTapped";
inline constexpr const char* kStickerPackOpened = "stickerPackOpened";

// Stored actions (an "AddStickerRewardCluster" name is followed by the rarity name).
inline constexpr const char* kAddCrateCluster = "AddCrateCluster";
inline constexpr const char* kAddCoinRewardCluster = "AddCoinRewardCluster";
inline constexpr const char* kHeaderPullDown = "HeaderPullDown";
inline constexpr const char* kHeaderPullUp = "HeaderPullUp";
inline constexpr const char* kPlayCoinsSound = "PlayCoinsSound";
inline constexpr const char* kAddItemRewardCluster = "AddItemRewardCluster";
inline constexpr const char* kAddStickerRewardCluster = "AddStickerRewardCluster";
inline constexpr const char* kBasicSetText = "BasicSetText";
inline constexpr const char* kBasicSetColor = "BasicSetColor";

// Action keys and types.
inline constexpr const char* kNodes = "Nodes";
inline constexpr const char* kSpawn = "Spawn";
inline constexpr const char* kPropertyValue = "PropertyValue";
inline constexpr const char* kPause = "Pause";

// The crate's value that marks a sticker pack (exactly "1").
inline constexpr const char* kIsStickerPack = "isStickerPack";

// Object-store types, columns and the sticker's sprite.
inline constexpr const char* kStickerType = "KaloSticker";
inline constexpr const char* kStickerSheetType = "KaloStickerSheet";
inline constexpr const char* kNameColumn = "name";
inline constexpr const char* kRarityColumn = "rarity";
inline constexpr const char* kFullMap = "FullMap";

}  // namespace RewardsReceivedConstants
