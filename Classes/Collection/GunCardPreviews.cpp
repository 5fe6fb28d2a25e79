/*
 * Chooses and builds the picture node of a gun card. createPreviewForCard splits released guns
 * from announced ones; released guns, and announced guns linked to a catalogue gun, go through
 * createWebOrGunPreviewForCard, which picks the saved design or the factory picture. The web
 * pictures take their size and density from webImageData, which reads the parent's sprite width,
 * so the parent needs its sprite size before a preview is made. A null result means that no
 * picture was added.
 */
#include "Collection/GunCardPreviews.h"

#include <nlohmann/json.hpp>

#include "Collection/KaloCard.h"
#include "Collection/KaloCardManager.h"
#include "Common/KaloConstants.h"
#include "Common/KaloRowNumbers.h"
#include "Foundation/ZPMessages.h"
#include "Items/NodePreview.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Skinning/ZPPreviewManager.h"
#include "Widgets/NodeWebImage.h"

namespace gun_card_previews_detail {

using nlohmann::json;

void report(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// The web image's description: the picture takes `fraction` of the parent's sprite width.
json webImageData(const NodeBase& parent, double fraction, const std::string& url, const char* shader)
{
    // The fixed part parsed once; a cell refill copies it.
    static const json fixed = json::parse(R"({"Transformation": {"Position": [0, "48%PB", "6.5%PW"]}})");
    // The width in double, kept as float; the density is worked out in float from it.
    const float width = static_cast<float>(fraction * static_cast<double>(parent.getSpriteSize().width));
    // Width times density is the same for each size, since 333.33334 * 0.096 is 32. A parent 1000
    // wide with fraction 0.245 gives width 245, a density of about 0.1306 and dimensions of 245 by
    // 122.5. The width must not be 0, as it is the divisor.
    const float ppm = 333.33334f / width * 0.096f;
    json data = fixed;
    data["URL"] = url;
    data["Shader"] = shader;
    data["PPM"] = ppm;
    data["Dimensions"] = json::array({width, width * 0.5f});
    return data;
}

} // namespace gun_card_previews_detail

std::shared_ptr<NodeBase> createPreviewForCard(std::string key, std::string previewType, int showActiveLoadout,
                                               bool isReleased, const ZPRow& announcedRow,
                                               std::weak_ptr<NodeBase> parent, const ZPRow* releasedRow)
{
    // A released gun leaves announcedRow unread, so the caller may pass an empty row for it.
    if (isReleased)
        return createWebOrGunPreviewForCard(std::move(key), showActiveLoadout, std::move(previewType),
                                            std::move(parent), releasedRow);
    // Only the exact text "1" counts; with any other value the link decides.
    if (announcedRow["hasPreview"] == "1")
        return createCardPreviewWebImageForKey(std::move(key), std::move(parent));
    const std::string& linked = announcedRow["linkToGun"];
    // A "." means no link, just like empty text. The linked gun is built with showActiveLoadout 0,
    // so the player's own design for it is not considered, and its row is read again because none
    // is passed on.
    if (!linked.empty() && linked != ".") {
        // A catalogue row, usable or not, means the linked gun's own picture; a gun whose row is
        // not usable has no card and so gets none.
        if (ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloGun, linked).exists)
            return createWebOrGunPreviewForCard(linked, 0, std::move(previewType), std::move(parent));
        // The linked key has no catalogue row, so it names a card picture instead: a link to "ABC"
        // asks for "ABC-CardPreview.png".
        return createCardPreviewWebImageForKey(linked, std::move(parent));
    }
    return createCardPreviewWebImageForKey(GunCardPreviewConstants::MissingKey, std::move(parent));
}

std::shared_ptr<NodeBase> createWebOrGunPreviewForCard(std::string gunKey, int showActiveLoadout,
                                                       std::string previewType, std::weak_ptr<NodeBase> parent,
                                                       const ZPRow* gunRow)
{
    using namespace gun_card_previews_detail;
    // The card is needed even for the plain factory picture, so this check comes before the row is
    // looked at.
    const std::shared_ptr<KaloCard> card = KaloCardManager::sharedManager()->getCardForKey(gunKey);
    if (!card)
        return nullptr;
    if (showActiveLoadout != 0) {
        // With no design, or with the factory look, control falls through to the factory picture
        // below.
        std::shared_ptr<ZPItem> design = card->getActiveLoadoutItem();
        if (design && !design->isFactoryLoadout()) {
            // The preview node finds the manager through its hook, which the manager sets when made.
            ZPPreviewManager::sharedManager();
            static const json previewData = json::parse(R"({"Transformation": {"Position": [0, "44%PB", "6.5%PW"]}})");
            return NodePreview::createPreviewWithName(gunKey + "Preview", std::move(parent), std::move(design),
                                                      card->getActiveLoadoutKey(), previewType, ZPPreviewDeliveryFile,
                                                      previewData, nullptr, nullptr);
        }
    }
    // A row handed in by the caller spares the catalogue look-up; it is copied, so the pointer is
    // not needed afterwards.
    const ZPRow row =
        gunRow ? *gunRow : ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloGun, gunKey);
    // The fallback uses a fixed version 1, as there is no row to read one from:
    // "KaloGun+MP5+FactoryPreviewV1.png".
    if (!row.exists) {
        report("Card package not found?");
        return createFactoryGunWebImageForKey(GunCardPreviewConstants::FallbackGunKey, 1, std::move(parent));
    }
    // The standard conversion would throw out of a cell fill on text without a number.
    int32_t version = 0;
    if (!readLeadingInt(row["versionAvailable"], version)) {
        report("createWebOrGunPreviewForCard: " + gunKey + " has no number in versionAvailable (\"" +
               row["versionAvailable"] + "\"); showing the missing-card picture");
        return createCardPreviewWebImageForKey(GunCardPreviewConstants::MissingKey, std::move(parent));
    }
    // The version is part of the file name, so a raised "versionAvailable" asks for a different
    // picture: going from 2 to 3 changes the ending from "V2.png" to "V3.png".
    return createFactoryGunWebImageForKey(std::move(gunKey), version, std::move(parent));
}

std::shared_ptr<NodeWebImage> createCardPreviewWebImageForKey(std::string key, std::weak_ptr<NodeBase> parent)
{
    // Holding the locked pointer keeps the parent alive while its width is read and the node is
    // attached.
    const std::shared_ptr<NodeBase> live = parent.lock();
    if (!live)
        return nullptr;
    const nlohmann::json data = gun_card_previews_detail::webImageData(
        *live, 0.22, ZPZephrinObjectConfig::getWebImageResourcePath() + key + "-CardPreview.png", "Basic");
    return ZPNodeFactory::createAndLoad<NodeWebImage>(GunCardPreviewConstants::PreviewImageName, live, data);
}

std::shared_ptr<NodeWebImage> createFactoryGunWebImageForKey(std::string gunKey, int version,
                                                             std::weak_ptr<NodeBase> parent)
{
    const std::shared_ptr<NodeBase> live = parent.lock();
    if (!live) {
        gun_card_previews_detail::report("Bad parent passed in for createFactoryGunWebImageForKey");
        return nullptr;
    }
    // Slightly wider than the card picture above: under a parent 1000 wide this one is 245 across,
    // the other 220.
    const nlohmann::json data = gun_card_previews_detail::webImageData(
        *live, 0.245,
        ZPZephrinObjectConfig::getWebImageResourcePath() + "KaloGun+" + gunKey + "+FactoryPreviewV" +
            std::to_string(version) + ".png",
        "Standard");
    return NodeWebImage::createWebImageWithName(GunCardPreviewConstants::PreviewImageName, live, data, nullptr, nullptr);
}
