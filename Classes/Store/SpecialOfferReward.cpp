/*
 * Turns one reward value into what the player sees: a caption on the given label and a picture
 * node created under the given position node. showAt chooses caption, sprite and node class by the
 * reward's type, while the helpers supply the shared icon description and carry the position's
 * clipping plane over to the new node. The reward keeps no reference to the nodes and is not
 * changed by being shown.
 */
#include "Store/SpecialOfferReward.h"

#include <nlohmann/json.hpp>

#include "Common/KaloConstants.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

namespace special_offer_reward_detail {

nlohmann::json iconDescription(const char* sprite)
{
    // Parsed anew at each call, so a caller can add keys to its own copy, as the gold pass does
    // with its sprite map.
    nlohmann::json icon = nlohmann::json::parse(
        R"({"Transformation": {"Scale": {"X": "90BY90%RPS", "Y": "90BY90%RPS"}}, "LayerField": 5})");
    icon["Sprite"] = sprite;
    return icon;
}

// Inside a scrolling list the picture is clipped with the rest of its cell.
void clipLikeParent(const std::shared_ptr<NodeBase>& node, const std::shared_ptr<NodeBase>& parent)
{
    // A null node is passed over, so callers can hand in the factory's result unchecked.
    if (node)
        node->setClippingPlane(parent->getClippingPlane());
}

}  // namespace special_offer_reward_detail

void SpecialOfferReward::showAt(const std::shared_ptr<NodeBase>& position, const std::shared_ptr<NodeTextLabel>& text) const
{
    using namespace special_offer_reward_detail;
    if (!position || !text)
        return;
    switch (type) {
    case SpecialOfferRewardType::Rubies:
        text->setText(std::to_string(amount) + " RUBIES");
        clipLikeParent(ZPNodeFactory::createAndLoad<NodeBase>("Ruby", position, iconDescription("ruby")), position);
        break;
    case SpecialOfferRewardType::GoldPass: {
        text->setText("GOLD PASS");
        nlohmann::json icon = iconDescription("GoldPassShield");
        icon["SpriteMapBaseResourceID"] = "KaloMenu+PassMenuBar";
        clipLikeParent(ZPNodeFactory::createAndLoad<NodeBase>("Ruby", position, icon), position);
        break;
    }
    case SpecialOfferRewardType::Reticle: {
        // The row is looked up before the label or the position is touched, so a reticle without a
        // row leaves the label's earlier text standing.
        const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloReticle, reticleKey);
        if (!row.exists)
            return;
        std::string name = row["name"];
        ZPString::toUppercase(name);
        text->setText(name);
        nlohmann::json image = nlohmann::json::parse(
            R"({"ResizeToAlpha": false, "UseItemSize": true, "Transformation": {"Scale": ["90BY90%RPS", "90BY90%RPS", 1]}})");
        image["ItemPreview"] = KaloTables::KaloReticle + "+" + reticleKey;
        clipLikeParent(ZPNodeFactory::createAndLoad<NodeWebImage>("reticle", position, image), position);
        break;
    }
    }
}
