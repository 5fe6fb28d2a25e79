/*
 * Builds gun cards out of scene nodes and refills existing ones for another gun. Both routes first
 * work out the gun's state from the store: released, only announced, or unknown, and whether it is
 * owned. createGunCardForKey makes the background first, because the other parts are its children,
 * and colours everything last. updateGunCardForKey works on a cell's node list, where the fixed
 * parts sit at their Cell positions and the preview comes last and is replaced on each refill. An
 * unknown key is reported, yet the card is still built or refilled.
 */
#include "Collection/GunCardNodes.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Product/KaloOwnedItemsManager.h"
#include "Collection/GunCardPreviews.h"
#include "Collection/KaloOwnedCardRarity.h"
#include "Common/KaloConstants.h"
#include "Common/KaloRowNumbers.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Skinning/ZPPreviewManager.h"
#include "Widgets/NodeTextLabel.h"

namespace gun_card_nodes_detail {

using nlohmann::json;

void report(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

ZPZephrinObjectManager* cardNodeStore()
{
    return ZPZephrinObjectManager::sharedManager();
}

// The fixed parts of the label and tray descriptions, parsed once; the text goes in per call.
const json& nameLabelData()
{
    // Handed out by const reference and shared by all cards; createNameLabel copies it before
    // writing the text, so the shared object keeps its empty "Text".
    static const json data = json::parse(R"({"FontSize": "10.000000%PSH", "Font": "Bold", "TextAlignment": 1,
        "LayerField": 2, "MaxLength": "50.000000%PSW", "Transformation": {"Position": {"Y": "9.000000%PT"}},
        "Text": ""})");
    return data;
}

const json& trayData()
{
    // Used as it stands, since nothing in it varies per card. The grey is only a starting colour
    // that setGunCardColors replaces with the one for the gun's state.
    static const json data = json::parse(R"({"SpriteMapBaseResourceID": "KaloMenu+GunCardSmall",
        "Sprite": "cardSubBox", "LayerField": 1, "Color": [0.5, 0.5, 0.5, 1],
        "Transformation": {"Position": {"Y": "-1%PB"}, "Scale": {"X": "74%PSW", "Y": "74%PSW", "Z": 1}}})");
    return data;
}

const json& infoLabelData()
{
    static const json data = json::parse(R"({"Text": "", "FontSize": "37%PSH", "Font": "Bold",
        "Color": [1, 1, 1, 1], "TextAlignment": 1, "MaxLength": "80%PSW",
        "Transformation": {"Position": {"Y": "51%PT"}}})");
    return data;
}

// "medal" as the standard conversion reads it; no gold stars (logged) when it holds no number.
int readMedal(const std::string& gunKey, const std::string& text)
{
    int32_t medal = 0;
    if (!readLeadingInt(text, medal))
        ZPLogMessage("createMedalStars: " + gunKey + " has no number in medal (\"" + text + "\"); no gold stars");
    return medal;
}

// One RGBA set per gun state, with a colour for each part that setGunCardColors paints.
struct CardColors {
    zcore::Vec4 background, frame, tray, preview;
};

const CardColors& colorsFor(bool isReleased, bool isOwned)
{
    // The tray a little darker than the frame: the white name on it needs 3:1.
    static const CardColors owned{{1.0f, 1.0f, 1.0f, 1.0f}, {0.6f, 0.6f, 0.6f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f},
                                  {1.0f, 1.0f, 1.0f, 1.0f}};
    static const CardColors notOwned{{0.19f, 0.19f, 0.19f, 0.0f}, {0.2f, 0.2f, 0.2f, 1.0f}, {0.2f, 0.2f, 0.2f, 1.0f},
                                     {1.0f, 1.0f, 1.0f, 0.5f}};
    static const CardColors notReleased{{0.19f, 0.19f, 0.19f, 0.0f}, {0.63f, 0.1f, 0.1f, 1.0f},
                                        {0.63f, 0.1f, 0.1f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.5f}};
    // Release is tested first, so ownership makes no difference for an unreleased gun: (false,
    // true) still gives the red set. Both unowned sets have a background alpha of 0 and a half
    // transparent preview.
    if (!isReleased)
        return notReleased;
    return isOwned ? owned : notOwned;
}

GunCardState stateOrReport(const std::string& gunKey)
{
    GunCardState state = getGunStateForCardKey(gunKey);
    // The state is returned even when invalid, so the callers carry on after the alert.
    if (!state.isValid)
        report(GunCardNodeConstants::InvalidKeyPrefix + gunKey);
    return state;
}

} // namespace gun_card_nodes_detail

GunCardState getGunStateForCardKey(const std::string& gunKey)
{
    GunCardState state;
    ZPRow gun = gun_card_nodes_detail::cardNodeStore()->getPackageForType(KaloTables::KaloGun, gunKey);
    // A usable catalogue row wins. A row that exists but is not usable falls through to the
    // announced guns, so such a gun can still count as valid without being released. Ownership is
    // looked up only for released guns.
    if (gun.exists && gun.isUsable()) {
        state.isValid = true;
        state.isReleased = true;
        state.isOwned = KaloOwnedItemsManager::sharedManager()->isItemOwned(KaloTables::KaloGun, gunKey);
        state.gunRow = std::move(gun);
        return state;
    }
    ZPRow announced = gun_card_nodes_detail::cardNodeStore()->getPackageForType("KaloUnreleasedGun", gunKey);
    if (announced.exists) {
        state.isValid = true;
        state.announcedRow = std::move(announced);
    }
    // With neither row found, the state goes back as it was constructed, and stateOrReport reports
    // the key.
    return state;
}

std::shared_ptr<NodeBase> createGunCardForKey(std::string gunKey, std::string previewType, int showActiveLoadout,
                                              bool showStars, std::string nameText, std::string infoText,
                                              const nlohmann::json& position, std::weak_ptr<NodeBase> parent)
{
    const GunCardState state = gun_card_nodes_detail::stateOrReport(gunKey);
    std::shared_ptr<NodeBase> card = createCardBack(previewType, position, std::move(parent));
    // Without a background the other parts would have nothing to hang on.
    if (!card)
        return nullptr;
    std::shared_ptr<NodeBase> frame = createCardFrame(card);
    // The badge is created switched off and this function leaves it that way; setRarityBadgeForGun
    // is what turns it on.
    createRarityBadge(card);
    std::shared_ptr<NodeBase> preview =
        createPreviewForCard(gunKey, previewType, showActiveLoadout, state.isReleased, state.announcedRow, card,
                             &state.gunRow);
    createNameLabel(std::move(nameText), card);
    if (showStars)
        createMedalStars(gunKey, card);
    std::shared_ptr<NodeBase> tray;
    // An empty info text means no tray at all. The tray pointer then stays null, which
    // setGunCardColors accepts.
    if (!infoText.empty())
        tray = createBottomTray(std::move(infoText), card);
    setGunCardColors(state.isReleased, state.isOwned, card, frame, tray, preview);
    return card;
}

void updateGunCardForKey(std::string gunKey, std::string previewType, int showActiveLoadout, bool showRarityBadge,
                         std::string nameText, std::string infoText, std::vector<std::shared_ptr<NodeBase>>& cellNodes)
{
    using namespace GunCardNodeConstants;
    // This exact size means an earlier refill left its preview at the end. It is detached from its
    // parent before it leaves the list; just dropping the pointer would leave it to the scene, and
    // previews would pile up under the background. On a first fill the list is one shorter and the
    // step is skipped.
    if (cellNodes.size() == CellPreview + 1) {
        if (const std::shared_ptr<NodeBase>& old = cellNodes[CellPreview])
            old->setParent(std::weak_ptr<NodeBase>());
        cellNodes.pop_back();
    }
    const GunCardState state = gun_card_nodes_detail::stateOrReport(gunKey);
    // Gives null for a position the list does not have, so each part below is updated only if it
    // is present.
    auto entry = [&cellNodes](std::size_t index) {
        return index < cellNodes.size() ? cellNodes[index] : std::shared_ptr<NodeBase>();
    };
    if (const std::shared_ptr<NodeBase> badge = entry(CellBadge)) {
        if (showRarityBadge)
            setRarityBadgeForGun(badge, gunKey);
        else
            badge->setRenderEnabled(false);
    }
    // The cast gives null for a missing entry as well as for a node that is not a text label, and
    // either way the text is skipped.
    if (auto info = std::dynamic_pointer_cast<NodeTextLabel>(entry(CellInfoLabel)))
        info->setText(std::move(infoText));
    if (auto name = std::dynamic_pointer_cast<NodeTextLabel>(entry(CellNameLabel)))
        name->setText(std::move(nameText));
    const std::shared_ptr<NodeBase> background = entry(CellBackground);
    std::shared_ptr<NodeBase> preview;
    // The preview is a child of the background, so without one there is none to make, and a null
    // goes into the list instead.
    if (background)
        preview = createPreviewForCard(gunKey, std::move(previewType), showActiveLoadout, state.isReleased,
                                       state.announcedRow, background, &state.gunRow);
    setGunCardColors(state.isReleased, state.isOwned, background, entry(CellFrame), entry(CellTray), preview);
    // The list is short of the earlier entries only when the caller built it wrongly; the
    // preview still lands last.
    cellNodes.resize(std::max<std::size_t>(cellNodes.size(), CellPreview));
    // Pushed even when null, so that the list has the length the next refill looks for; its null
    // test then skips the detaching.
    cellNodes.push_back(std::move(preview));
}

// Returns null without an alert when the parent is gone or there is no controller or camera to
// take the scale from. createGunCardForKey passes that null on.
std::shared_ptr<NodeBase> createCardBack(std::string previewType, const nlohmann::json& position,
                                         std::weak_ptr<NodeBase> parent)
{
    const std::shared_ptr<NodeBase> live = parent.lock();
    if (!live)
        return nullptr;
    const std::shared_ptr<ZPNodeController> controller = live->getController().lock();
    const std::shared_ptr<ZPOpenGLTransformation> camera = controller ? controller->getTransform() : nullptr;
    if (!camera)
        return nullptr;
    const float previewWidth = ZPPreviewManager::sharedManager()->getPreviewSizeForType(previewType).width;
    // Ties the card's size to the preview's, so the two stay in proportion for every preview type.
    // A preview width of 1006.207 with a PPM of 2 gives 1006.207 / 2 / 503.1035 = 1.0, used for
    // both X and Y.
    const float scale = previewWidth / camera->getCurrentPPM() / 503.1035f;
    nlohmann::json data = nlohmann::json::object();
    data["SpriteMapBaseResourceID"] = GunCardNodeConstants::SpriteMap;
    data["Sprite"] = "cardBG";
    data["Transformation"] = {{"Position", position}, {"Scale", nlohmann::json::array({scale, scale, 1})}};
    return ZPNodeFactory::createAndLoad<NodeBase>("CardBack", live, data);
}

std::shared_ptr<NodeBase> createCardFrame(std::weak_ptr<NodeBase> parent)
{
    const std::shared_ptr<NodeBase> live = parent.lock();
    if (!live) {
        gun_card_nodes_detail::report("Bad parent passed in for createCardFrame");
        return nullptr;
    }
    // Takes the parent's own X scale for both axes, which fits a background from createCardBack
    // because its X and Y scales are equal.
    const float scale = live->getTransformation().scale.x;
    nlohmann::json data = nlohmann::json::object();
    data["SpriteMapBaseResourceID"] = GunCardNodeConstants::SpriteMap;
    data["Sprite"] = "cardFrame";
    data["Color"] = nlohmann::json::array({0.6, 0.6, 0.6, 1});
    data["Transformation"] = {{"Scale", nlohmann::json::array({scale, scale, 1})}};
    return ZPNodeFactory::createAndLoad<NodeBase>("PreviewFrame", live, data);
}

std::shared_ptr<NodeBase> createRarityBadge(std::weak_ptr<NodeBase> parent)
{
    const std::shared_ptr<NodeBase> live = parent.lock();
    if (!live) {
        gun_card_nodes_detail::report("Bad parent passed in for createRarityBadge");
        return nullptr;
    }
    // Hidden at first, with a placeholder sprite that setRarityBadgeForGun replaces when it shows
    // the badge.
    static const nlohmann::json data = nlohmann::json::parse(R"({"Sprite": "common_card",
        "Transformation": {"Scale": ["11.5%PSW", "11.5%PSW", 1], "Position": ["7.6%PL", "5.2%PTUW", 0]},
        "RenderEnabled": false})");
    return ZPNodeFactory::createAndLoad<NodeBase>("Triangle", live, data);
}

std::shared_ptr<NodeTextLabel> createNameLabel(std::string text, std::weak_ptr<NodeBase> parent)
{
    // A copy of the shared description, so one card's text can't turn up on the next.
    nlohmann::json data = gun_card_nodes_detail::nameLabelData();
    data["Text"] = std::move(text);
    return ZPNodeFactory::createAndLoad<NodeTextLabel>("NameLabel", std::move(parent), data);
}

void createMedalStars(std::string gunKey, std::weak_ptr<NodeBase> parent)
{
    const ZPRow owned = gun_card_nodes_detail::cardNodeStore()->getPackageForType(KaloTables::KaloOwnedCards, gunKey);
    // Without an owned row there are no stars at all, not even empty ones.
    if (!owned.exists)
        return;
    const int medal = gun_card_nodes_detail::readMedal(gunKey, owned["medal"]);
    static const char* const places[] = {"39.5%PL", "46.5%PL", "46.5%PR", "39.5%PR"};
    for (int i = 1; i <= 4; ++i) {
        nlohmann::json data = nlohmann::json::object();
        // Star i is gold when medal is at least i. With medal 2, stars 1 and 2 are gold and 3 and
        // 4 are inlays; 0 or less gives four inlays, and anything above 4 still gives four gold
        // ones.
        data["Sprite"] = medal > i - 1 ? "goldStar" : "goldStarInlay";
        data["Transformation"] = {{"Position", {{"X", places[i - 1]}, {"Y", "8%PB"}}},
                                  {"Scale", {{"X", "7%PSW"}, {"Y", "7%PSW"}}}};
        // The parent is passed without a move because all four stars need it.
        ZPNodeFactory::createAndLoad<NodeBase>("Star" + std::to_string(i), parent, data);
    }
}

std::shared_ptr<NodeBase> createBottomTray(std::string text, std::weak_ptr<NodeBase> parent)
{
    std::shared_ptr<NodeBase> tray =
        ZPNodeFactory::createAndLoad<NodeBase>("BottomTray", std::move(parent), gun_card_nodes_detail::trayData());
    nlohmann::json info = gun_card_nodes_detail::infoLabelData();
    info["Text"] = std::move(text);
    // The label hangs on the tray, not on the card, so it belongs to the tray and only the tray
    // has to be returned.
    ZPNodeFactory::createAndLoad<NodeTextLabel>("InfoLabel", tray, info);
    return tray;
}

void setRarityBadgeForGun(const std::shared_ptr<NodeBase>& badge, const std::string& gunKey)
{
    if (!badge)
        return;
    const int rarity = KaloOwnedCardRarity::getOwnedRarityForGun(gunKey);
    const auto& sprites = KaloRarity::RarityCardSprites;
    // Ranks from 1 up index the sprite table directly, and the size test keeps a rank beyond its
    // end from reading past it.
    if (rarity > 0 && static_cast<std::size_t>(rarity) < sprites.size()) {
        badge->setRenderEnabled(true);
        badge->setSprite(sprites[static_cast<std::size_t>(rarity)]);
    } else if (rarity == 0 && KaloOwnedCardRarity::hasOwnedCardForGun(gunKey)) {
        // Rank 0 alone does not prove that a card is held, hence the extra ownership question
        // before the first sprite is shown.
        badge->setRenderEnabled(true);
        badge->setSprite(sprites.front());
    } else {
        // Refilled cells reuse their badge, so it has to be switched off explicitly or the
        // previous gun's rarity would remain visible.
        badge->setRenderEnabled(false);
    }
}

void setGunCardColors(bool isReleased, bool isOwned, const std::shared_ptr<NodeBase>& background,
                      const std::shared_ptr<NodeBase>& frame, const std::shared_ptr<NodeBase>& tray,
                      const std::shared_ptr<NodeBase>& preview)
{
    const gun_card_nodes_detail::CardColors& colors = gun_card_nodes_detail::colorsFor(isReleased, isOwned);
    // Each part may be null, such as a tray left out for lack of info text, and is then passed
    // over while the others still get their colours.
    if (background)
        background->setColor(colors.background);
    if (frame)
        frame->setColor(colors.frame);
    if (tray)
        tray->setColor(colors.tray);
    if (preview)
        preview->setColor(colors.preview);
}
