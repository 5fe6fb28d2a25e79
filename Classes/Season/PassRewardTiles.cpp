// The pictures of the season pass reward tiles.
#include "Actions/ZPActionController.h"
#include "Cards/KaloCollectableCardRewardDefinition.h"
#include "Crates/KaloRewardDefinition.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "Season/PassRewardsScreen.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

namespace pass_reward_tiles_detail {

using json = nlohmann::json;

// Case-sensitive substring test. An empty text matches none of the class names looked for here, so
// the result of firstItem can be passed in unchecked.
bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// Returns an empty string when the reward lists no items, which keeps front() from being called on
// an empty vector.
std::string firstItem(const KaloRewardDefinition& reward)
{
    return reward.itemList.empty() ? std::string() : reward.itemList.front();
}

// The cards pointer is tested before use because a reward may have no card part. Two or more cards
// do not count, so such a reward goes on to the later rules of getRewardDisplayType.
bool singleCard(const KaloRewardDefinition& reward)
{
    return reward.cards && reward.cards->cardList.size() == 1;
}

// Searches the tile's descendants by name and sets the text if the node found is a NodeTextLabel.
// A null tile, a missing node or one of another type is skipped without any sign to the caller.
void setLabel(const std::shared_ptr<NodeBase>& tile, const std::string& name, const std::string& text)
{
    if (!tile)
        return;
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(tile->getFirstDescendantMatching("", "", "", name, "", "")))
        label->setText(text);
}

} // namespace pass_reward_tiles_detail

// Returns at the first match, so the order decides for rewards that fit several rules: 500 coins
// with 10 rubies is Coins. The order is not that of the enum's numbers, since Card and Avatar are
// tested before Crate. Moving a rule changes what mixed rewards show.
PassRewardDisplayType PassRewardsScreen::getRewardDisplayType(const KaloRewardDefinition& reward)
{
    using namespace pass_reward_tiles_detail;
    const std::string first = firstItem(reward);
    if (reward.goldCoins >= 1)
        return PassRewardDisplayType::Coins;
    if (reward.rubies >= 1)
        return PassRewardDisplayType::Rubies;
    if (singleCard(reward))
        return PassRewardDisplayType::Card;
    if (reward.itemList.size() == 1 && contains(reward.itemList.front(), "KaloCollectableAvatars"))
        return PassRewardDisplayType::Avatar;
    // Stands before the gun, attachment and pattern rules, so a reward with a preview key is drawn
    // as a crate even if its first item names a gun.
    if (!reward.previewImageKey.empty())
        return PassRewardDisplayType::Crate;
    // The named item is tested before the count: a first item containing KaloGun shows that gun,
    // while gunCount 1 without such an item gives MysteryGun. Attachments and patterns are paired
    // the same way.
    if (contains(first, "KaloGun"))
        return PassRewardDisplayType::Gun;
    if (reward.gunCount >= 1)
        return PassRewardDisplayType::MysteryGun;
    if (contains(first, "KaloAttachment"))
        return PassRewardDisplayType::Attachment;
    if (reward.attachmentCount >= 1)
        return PassRewardDisplayType::MysteryAttachment;
    if (contains(first, "KaloPattern"))
        return PassRewardDisplayType::Pattern;
    if (reward.patternCount >= 1)
        return PassRewardDisplayType::MysteryPattern;
    if (contains(first, "KaloSticker"))
        return PassRewardDisplayType::Sticker;
    return PassRewardDisplayType::None;
}

std::string PassRewardsScreen::crateLabelText(const std::string& previewImageKey)
{
    static const std::pair<const char*, const char*> kLabels[] = {
        {"StoreCrate3", "PREMIUM PLUS PACK"},
        {"StoreCrateB", "PREMIUM PACK"},
        {"StickerPackUncommon", "UNCOMMON STICKER PACK"},
        {"StickerPackRare", "RARE STICKER PACK"},
        {"StickerPackEpic", "EPIC STICKER PACK"},
        {"StickerPackLegendary", "LEGENDARY STICKER PACK"},
    };
    // Whole keys are compared, so a key that merely starts like a listed one still gets the
    // fallback text.
    for (const auto& [key, text] : kLabels)
        if (previewImageKey == key)
            return text;
    return "CARD CRATE";
}

// Builds a JSON object whose one key is the action name and whose Nodes array holds just this
// tile's node ID. Without a controller or tile nothing runs.
void PassRewardsScreen::addClusterToTile(const std::shared_ptr<NodeBase>& tile, const std::string& actionName)
{
    if (!nodeController || !tile)
        return;
    const std::shared_ptr<ZPActionController> actions = nodeController->getActionController();
    if (!actions)
        return;
    actions->runAction(nlohmann::json{{actionName, {{"Nodes", nlohmann::json::array({tile->getNodeID()})}}}}, tile,
                       std::string(), 0.0f, false);
}

// buildTracks calls this after the tile's own cluster and touches are set up. The mystery kinds
// run just a stored action, as there is a count but no item to picture.
void PassRewardsScreen::displayReward(const std::shared_ptr<KaloRewardDefinition>& reward,
                                      const std::shared_ptr<NodeBase>& tile)
{
    if (!reward || !tile)
        return;
    switch (getRewardDisplayType(*reward)) {
    case PassRewardDisplayType::Coins: displayCoinReward(tile, *reward); break;
    case PassRewardDisplayType::Rubies: displayRubyReward(tile, *reward); break;
    case PassRewardDisplayType::Crate: displayCrateReward(tile, *reward); break;
    case PassRewardDisplayType::Card: displayCardReward(tile, *reward); break;
    case PassRewardDisplayType::Avatar: displayAvatarReward(tile, *reward); break;
    case PassRewardDisplayType::Gun: displayItemReward(tile, 0, reward); break;
    case PassRewardDisplayType::MysteryGun: addClusterToTile(tile, "AddMysteryGunReward"); break;
    case PassRewardDisplayType::Attachment: displayItemReward(tile, 1, reward); break;
    case PassRewardDisplayType::MysteryAttachment: addClusterToTile(tile, "AddMysteryAttachReward"); break;
    case PassRewardDisplayType::Pattern: displayItemReward(tile, 2, reward); break;
    case PassRewardDisplayType::MysteryPattern: addClusterToTile(tile, "AddMysteryPatternReward"); break;
    // These rewards add no picture; the tile keeps what its set-up method gave it.
    case PassRewardDisplayType::Sticker:
    case PassRewardDisplayType::None: break;
    }
}

// The cluster is added before the label is written, because setLabel searches the tile at once and
// skips a name it can't find. displayRubyReward keeps the same order.
void PassRewardsScreen::displayCoinReward(const std::shared_ptr<NodeBase>& tile, const KaloRewardDefinition& reward)
{
    addClusterToTile(tile, "AddCoinReward");
    pass_reward_tiles_detail::setLabel(tile, "CoinLabel", std::to_string(reward.goldCoins));
}

void PassRewardsScreen::displayRubyReward(const std::shared_ptr<NodeBase>& tile, const KaloRewardDefinition& reward)
{
    addClusterToTile(tile, "AddRubyReward");
    pass_reward_tiles_detail::setLabel(tile, "RubyLabel", std::to_string(reward.rubies));
}

void PassRewardsScreen::displayCrateReward(const std::shared_ptr<NodeBase>& tile, const KaloRewardDefinition& reward)
{
    using json = nlohmann::json;
    // Writing a string key into JSON that is neither an object nor null throws, so a template of
    // another type is replaced by an empty object first.
    const auto fromTemplate = [this](const char* name) {
        json data = templateNamed(name);
        return data.is_object() ? data : json::object();
    };
    json preview = fromTemplate("CrateRewardTemplate");
    preview["ItemPreview"] = "KaloCrate+" + reward.previewImageKey;
    ZPNodeFactory::createAndLoad<NodeWebImage>("crate_preview", tile, preview);
    json label = fromTemplate("CrateLabelTemplate");
    label["Text"] = crateLabelText(reward.previewImageKey);
    ZPNodeFactory::createAndLoad<NodeTextLabel>("crate_text", tile, label);
    const auto icon = ZPNodeFactory::createAndLoad<NodeBase>("crate_info_icon", tile, fromTemplate("CrateInfoTemplate"));
    // The touch carries the reward's whole definition. handleNodeActivity receives it as
    // CrateInfoTouched and showCrateDetails rebuilds the reward from it, so this tap needs no tile
    // index.
    ZPNodeFactory::createAndLoad<NodeTouch>(
        "Info_Touch", icon,
        json{{"GenerateActivity", {{"CrateInfoTouched", reward.definition}}}, {"Width", "150%PSW"}, {"Height", "150%PSH"}});
}

void PassRewardsScreen::runExclusiveLook(const std::shared_ptr<NodeBase>& tile)
{
    if (!nodeController)
        return;
    if (const std::shared_ptr<ZPActionController> actions = nodeController->getActionController())
        actions->runAction(nlohmann::json::array({"ExclusiveLabelEnabled", "Pulse"}), tile, std::string(), 0.0f, false);
}

void PassRewardsScreen::displayCardReward(const std::shared_ptr<NodeBase>& tile, const KaloRewardDefinition& reward)
{
    nlohmann::json preview = templateNamed("CardRewardTemplate");
    if (!preview.is_object())
        preview = nlohmann::json::object();
    // displayReward comes here just for single-card rewards, but the method is public, so the list
    // is checked again before front() is used.
    if (pass_reward_tiles_detail::singleCard(reward)) {
        preview["ItemPreview"] = "KaloCollectableCards+" + reward.cards->cardList.front();
        ZPNodeFactory::createAndLoad<NodeWebImage>("card_preview", tile, preview);
    }
    pass_reward_tiles_detail::setLabel(tile, "ExclusiveLabel", "EXCLUSIVE CARD");
    runExclusiveLook(tile);
}

void PassRewardsScreen::displayAvatarReward(const std::shared_ptr<NodeBase>& tile, const KaloRewardDefinition& reward)
{
    nlohmann::json preview = templateNamed("AvatarRewardTemplate");
    if (!preview.is_object())
        preview = nlohmann::json::object();
    if (reward.itemList.size() == 1) {
        preview["ItemPreview"] = reward.itemList.front();
        ZPNodeFactory::createAndLoad<NodeWebImage>("avatar_preview", tile, preview);
    }
    pass_reward_tiles_detail::setLabel(tile, "ExclusiveLabel", "EXCLUSIVE AVATAR");
    runExclusiveLook(tile);
}

// Guns and attachments differ in template but both put the item under FactoryPreview, while
// patterns use ItemPreview. layoutPackage must be set by then, which didLoadAll does before
// building the tracks.
void PassRewardsScreen::displayItemReward(const std::shared_ptr<NodeBase>& tile, int kind,
                                          const std::shared_ptr<KaloRewardDefinition>& reward)
{
    using json = nlohmann::json;
    if (!reward)
        return;
    const std::string item = pass_reward_tiles_detail::firstItem(*reward);
    if (!layoutPackage)
        return;
    json preview = json::object();
    if (kind == 0 || kind == 1) {
        preview = layoutPackage->getNodeTemplateData(kind == 0 ? "GunRewardTemplate" : "AttachRewardTemplate");
        if (!preview.is_object())
            preview = json::object();
        preview["FactoryPreview"] = item;
    } else if (kind == 2) {
        preview = layoutPackage->getNodeTemplateData("PatternRewardTemplate");
        if (!preview.is_object())
            preview = json::object();
        preview["ItemPreview"] = item;
    } else {
        ZPLogMessage("PassRewardsScreen displayItemReward: Illegal reward type.");
    }
    ZPNodeFactory::createAndLoad<NodeWebImage>(item + "_Preview", tile, preview);
    runExclusiveLook(tile);
}
