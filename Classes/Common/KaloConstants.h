#pragma once

#include <string>
#include <vector>

#include "Foundation/Core/Vec4.h"

// The words every game file shares: object-store types, setting keys, file names, the pieces of
// a delegate call, the rarity tables and the name of the stored text-setting action. The engine's
// own words (ZPString, ZPProduct, the node and action keys) come from the engine's headers.

// Object-store types (their SQL tables); each member holds its own name.
namespace KaloTables {
inline const std::string ZPFileTable = "ZPFileTable";
inline const std::string ZPMaterial = "ZPMaterial";
inline const std::string KaloUsers = "KaloUsers";
inline const std::string KaloMenu = "KaloMenu";
inline const std::string KaloBadge = "KaloBadge";
inline const std::string KaloTileTexture = "KaloTileTexture";
inline const std::string KaloGun = "KaloGun";
inline const std::string KaloAttachment = "KaloAttachment";
inline const std::string KaloShell = "KaloShell";
inline const std::string ZPDefault = "ZPDefault";
inline const std::string KaloMuzzleFlash = "KaloMuzzleFlash";
inline const std::string ZPFont = "ZPFont";
inline const std::string KaloPattern = "KaloPattern";
inline const std::string KaloOwnedCards = "KaloOwnedCards";
inline const std::string KaloOwnedItems = "KaloOwnedItems";
inline const std::string KaloConfig = "KaloConfig";
inline const std::string KaloProductToEarning = "KaloProductToEarning";
inline const std::string KaloLoadouts = "KaloLoadouts";
inline const std::string KaloFavorites = "KaloFavorites";
inline const std::string KaloUpvotes = "KaloUpvotes";
inline const std::string KaloContestTopics = "KaloContestTopics";
inline const std::string KaloActiveContests = "KaloActiveContests";
inline const std::string KaloEntries = "KaloEntries";
inline const std::string KaloFeatured = "KaloFeatured";
inline const std::string KaloAbbreviation = "KaloAbbreviation";
inline const std::string KaloUnreleasedGun = "KaloUnreleasedGun";
inline const std::string KaloTeamStats = "KaloTeamStats";
inline const std::string KaloSticker = "KaloSticker";
inline const std::string KaloStickerSheet = "KaloStickerSheet";
inline const std::string KaloCrate = "KaloCrate";
inline const std::string KaloPopupAd = "KaloPopupAd";
inline const std::string KaloSeasonTask = "KaloSeasonTask";
inline const std::string KaloSeasons = "KaloSeasons";
inline const std::string KaloUserSeasonStatus = "KaloUserSeasonStatus";
inline const std::string KaloCollectableCards = "KaloCollectableCards";
inline const std::string KaloOwnedCollectableCards = "KaloOwnedCollectableCards";
inline const std::string KaloUserCardCombine = "KaloUserCardCombine";
inline const std::string KaloMerge = "KaloMerge";
inline const std::string KaloMergeGroup = "KaloMergeGroup";
inline const std::string KaloCollectableActiveMissions = "KaloCollectableActiveMissions";
inline const std::string KaloReticle = "KaloReticle";
inline const std::string KaloRange = "KaloRange";
inline const std::string KaloCollectableSets = "KaloCollectableSets";
inline const std::string KaloCollectableSetVariant = "KaloCollectableSetVariant";
inline const std::string KaloCollectableCardStore = "KaloCollectableCardStore";
inline const std::string KaloUserRewardComplete = "KaloUserRewardComplete";
inline const std::string KaloFollows = "KaloFollows";
inline const std::string KaloUserBlocking = "KaloUserBlocking";
inline const std::string KaloNews = "KaloNews";
inline const std::string KaloMarketOrders = "KaloMarketOrders";
inline const std::string KaloSpecialOffer = "KaloSpecialOffer";
inline const std::string KaloPersonalPurchases = "KaloPersonalPurchases";
inline const std::string KaloEvent = "KaloEvent";
inline const std::string KaloEventStoreItem = "KaloEventStoreItem";
inline const std::string KaloProfileBanner = "KaloProfileBanner";
inline const std::string KaloProfileTitle = "KaloProfileTitle";
inline const std::string KaloCollectableAvatars = "KaloCollectableAvatars";
inline const std::string ZPRowDelete = "ZPRowDelete";
inline const std::string KaloBadLuckTracking = "KaloBadLuckTracking";
inline const std::string KaloEmblemLayer = "KaloEmblemLayer";
inline const std::string KaloClanSpecialties = "KaloClanSpecialties";
inline const std::string KaloClanLevel = "KaloClanLevel";
inline const std::string KaloClanRewardStore = "KaloClanRewardStore";
inline const std::string KaloClanEmblemLayerStore = "KaloClanEmblemLayerStore";
} // namespace KaloTables

// Keys of the environment store and of a few data columns; each member holds its own text.
namespace KaloKeys {
inline const std::string screenHeight = "screenHeight";
inline const std::string isStickerPack = "isStickerPack";
inline const std::string Debug_Screen_Layer = "Debug_Screen_Layer";
inline const std::string Show_Mount_Segments = "Show_Mount_Segments";
inline const std::string HasShownDeviceFlashWarning = "HasShownDeviceFlashWarning";
inline const std::string GunHelpOnGunLoad = "GunHelpOnGunLoad";
inline const std::string UnlimitedAmmo = "UnlimitedAmmo";
inline const std::string ForceFullAuto = "ForceFullAuto";
inline const std::string GunHorizontalRecoil = "GunHorizontalRecoil";
inline const std::string GunRotationalRecoil = "GunRotationalRecoil";
inline const std::string ShakeToShoot = "ShakeToShoot";
inline const std::string PointToReload = "PointToReload";
inline const std::string AccelerometerSensitivity = "AccelerometerSensitivity";
inline const std::string GunSlowMotion = "GunSlowMotion";
inline const std::string HasFinishedFirstTutorial = "HasFinishedFirstTutorial";
inline const std::string IsNewUser = "IsNewUser";
inline const std::string CurrentType = "CurrentType";
inline const std::string CurrentItem = "CurrentItem";
} // namespace KaloKeys

namespace KaloFiles {
inline const std::string PackageDataFile = "Data.yaml";
inline const std::string CardBackImage = "CardBack.png";
} // namespace KaloFiles

// The game's web site, in front of the invitation and referral links; a level-3 setting under
// kGameWebsiteBaseKey replaces it (tests point it elsewhere).
namespace KaloWebsite {
inline const std::string kGameWebsiteBase = "https://www.kalovex.com/";
inline const std::string kGameWebsiteBaseKey = "GameWebsiteBase";
} // namespace KaloWebsite

// A delegate call is Begin + name + End, or Begin + name + ArgumentSeparator + argument + ")".
namespace KaloDelegateCall {
inline const std::string Begin = "Delegate('";
inline const std::string End = "')";
inline const std::string ArgumentSeparator = ":', ";
} // namespace KaloDelegateCall

// Tables indexed by rarity, 0 (common) to 5 (mythical).
namespace KaloRarity {
inline const std::vector<zcore::Vec4> RarityColors = {
    zcore::Vec4(0.67059f, 0.68627f, 0.67843f, 1.0f), zcore::Vec4(0.46667f, 0.69020f, 0.18039f, 1.0f),
    zcore::Vec4(0.21176f, 0.48235f, 0.71765f, 1.0f), zcore::Vec4(0.58431f, 0.11765f, 0.71765f, 1.0f),
    zcore::Vec4(0.89412f, 0.55686f, 0.01961f, 1.0f), zcore::Vec4(0.21568f, 0.98431f, 0.83137f, 1.0f)};
inline const std::vector<std::string> RarityNames = {"Common", "Uncommon", "Rare", "Epic", "Legendary", "Mythical"};
inline const std::vector<std::string> RarityCardSprites = {"common_card",    "uncommon_card",  "rare_card",
                                                           "epic_card",      "legendary_card", "mythical_card"};
// A sticker's collectable-card key is this prefix and the sticker's key.
inline const std::string StickerCardPrefix = "Sticker_";
} // namespace KaloRarity

namespace KaloActions {
// The stored action that sets a text label's text.
inline const std::string BasicSetText = "BasicSetText";
} // namespace KaloActions
