// The reveal steps of the reward reveal screen: one part of the reward each, its cluster,
// texts, preview, sound, reveal series and the leave series a tap runs afterwards.
#include <charconv>

#include "Actions/ActionGenerateActivity.h"
#include "Actions/ZPActionController.h"
#include "Product/ZPProductUserManager.h"
#include "Common/KaloRarityHelpers.h"
#include "Crates/KaloReward.h"
#include "Cards/KaloRewardSeams.h"
#include "Crates/RewardsReceivedScreen.h"
#include "Crates/RewardsReceivedConstants.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/NodeParticleEmitter.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Screens/ZPTutorialManager.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;
// The same alias in each source of the screen (a unity batch may join them).
namespace reveal_names = RewardsReceivedConstants;

namespace reward_steps_detail {

// Alerts are silent on this host; the log keeps them.
void alert(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

json signal(const char* activity)
{
    // The payload is an empty object, so the name of the activity is all the receiver gets.
    return ActionGenerateActivity::constructActionTemplate(activity, json::object());
}

// Ends the reveal series of the steps here, while nextSignal ends the leave series stored in
// pendingAction. A step that drops either one leaves the reveal with nothing to move it on.
json finishedSignal() { return signal(RewardsReceivedScreen::kRewardAnimationFinished); }
json nextSignal() { return signal(RewardsReceivedScreen::kProcessNextReward); }

// A text action: the stored action on the node named, with the value.
json textAction(const char* action, const std::string& node, const json& value)
{
    // The nested braces become JSON objects because each inner pair starts with a string. The node
    // list needs json::array to stay an array. For the node "CardNameText" the target is written
    // as "@CardNameText".
    return json{{action, {{reveal_names::kNodes, json::array({"@" + node})}, {reveal_names::kPropertyValue, value}}}};
}

json colorValue(int rarity)
{
    const zcore::Vec4 color = getRarityColor(rarity);
    return json{{"R", color.x}, {"G", color.y}, {"B", color.z}, {"A", 0}};
}

// The balance a header label shows at present, used as the start of a count-up. A missing label,
// or text that does not begin with a number, gives 0, since from_chars reports failure without
// throwing and leaves the value as it was.
int labelValue(const std::shared_ptr<NodeTextLabel>& label)
{
    int value = 0;
    if (label) {
        const std::string& text = label->getText();
        std::from_chars(text.data(), text.data() + text.size(), value);
    }
    return value;
}

// Reads the rarity column as a number, so "3" gives 3 and an empty or non-numeric column gives 0.
// The steps use this number for sounds, colours and comparisons, and the name from getRarityName
// for texts and cluster names.
int rarityOf(const ZPRow& row)
{
    int value = 0;
    const std::string& text = row["rarity"];
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// An unknown key shows up as a row whose exists is false, and the callers here test that before
// they read a column.
ZPRow rowOf(const std::string& type, const std::string& key)
{
    return ZPZephrinObjectManager::sharedManager()->getPackageForType(type, key);
}

// The stored action's name, with "Pack" before the part given for a sticker-pack crate.
std::string packName(const std::string& head, const std::string& tail, bool pack)
{
    // With "AnimateCoin" and "Reward" this gives "AnimateCoinReward", or "AnimateCoinPackReward"
    // for a pack. The results are names of stored actions, so a changed head or tail must match a
    // stored action in both forms.
    return head + (pack ? "Pack" : "") + tail;
}

}  // namespace reward_steps_detail

std::string RewardsReceivedScreen::spawnPointName() const
{
    // A sticker pack has a spawn point of its own; the parts of other crates appear at the crate's
    // base.
    return isStickerPack() ? reveal_names::kStickerSpawnPoint : reveal_names::kCrateBase;
}

json RewardsReceivedScreen::spawnOverride() const
{
    // Handed as the parameters of a stored "Add...Cluster" action, this names the node the cluster
    // is added to, so one stored action serves both kinds of crate.
    return json{{reveal_names::kNodes, json::array({"@" + spawnPointName()})}};
}

void RewardsReceivedScreen::runOnBackground(const json& action, const std::string& specifier)
{
    // Without a controller the action is dropped silently, and with it any signal it carries, so
    // no finished or next activity follows from such a call.
    if (!nodeController)
        return;
    if (const std::shared_ptr<ZPActionController> actions = nodeController->getActionController())
        actions->runAction(action, backgroundBox, specifier, 0.0f, false);
}

// The common end of the steps: it stores what a tap runs later, plays the sound and starts the
// reveal. Pass null as the sound when the step has played its own or wants none. Anything the
// reveal's end depends on, such as leaveWhenAnimationEnds, must be set before this call.
void RewardsReceivedScreen::runReveal(const json& sound, const json& reveal, json leave)
{
    // Stored first: a reveal that ends at once may run it from inside runAction.
    pendingAction = std::move(leave);
    if (!sound.is_null())
        runOnBackground(sound);
    runOnBackground(reveal);
}

void RewardsReceivedScreen::runSignalsOnly(const std::string& why)
{
    using namespace reward_steps_detail;
    reward_steps_detail::alert(why);
    // Stored before the finished signal goes out, for the same reason as in runReveal: handling
    // that signal may already run the pending action. There is no cluster to take away, so the
    // leave series is just the next signal.
    pendingAction = json::array({nextSignal()});
    runOnBackground(json::array({finishedSignal()}));
}

// Finds the backing node by the resource ID of its cluster, so "ItemReward" is looked up as
// "KaloMenu+RewardsReceivedScreen+ItemReward". The action that adds the cluster has to run first.
// On null the callers leave out the preview and still run their reveal.
std::shared_ptr<NodeBase> RewardsReceivedScreen::itemBackingInCluster(const std::string& cluster) const
{
    if (!backgroundBox)
        return nullptr;
    return backgroundBox->getFirstDescendantMatching("", "", "KaloMenu+RewardsReceivedScreen+" + cluster, kItemBacking,
                                                     "", "");
}

// ---- currencies ----

// The coin and ruby steps: the header pulls down while its balance counts up.
void RewardsReceivedScreen::revealBalance(const Balance& balance, int amount, bool pack)
{
    using namespace reward_steps_detail;
    // Resolves the pointer to member on this screen, which is why the Balance tables can be static
    // and shared: they say which label to use and hold no node.
    const std::shared_ptr<NodeTextLabel>& label = this->*balance.label;
    // The strings in the array are names of stored actions, and the objects are actions with
    // parameters. The cluster comes before the text action because the text is written to nodes
    // inside that cluster.
    json reveal = json::array({json{{balance.addCluster, spawnOverride()}}, balance.text(amount),
                               packName(balance.animate, "Reward", pack), reveal_names::kHeaderPullDown});
    // Without its label the count-up has no target: it is left out, the signals stay.
    if (label)
        reveal.push_back(KaloReward::constructCountUpAction(labelValue(label), amount, label));
    // Placed last so that the animation counts as finished after the other parts of the series,
    // the count-up included.
    reveal.push_back(finishedSignal());
    runReveal(json(balance.sound), reveal,
              json::array({reveal_names::kHeaderPullUp, packName(balance.leave, "RewardLeave", pack), nextSignal()}));
}

void RewardsReceivedScreen::revealCoins(int amount, bool pack)
{
    static const Balance coins{
        &RewardsReceivedScreen::coinsValue, reveal_names::kAddCoinRewardCluster, "AnimateCoin", "Coin",
        reveal_names::kPlayCoinsSound,      &KaloReward::constructCoinTextAction};
    revealBalance(coins, amount, pack);
}

void RewardsReceivedScreen::revealClanCoins(int amount, bool pack)
{
    using namespace reward_steps_detail;
    // Clan coins have no balance label in the header, so this step has neither the header
    // pull-down and pull-up nor a count-up.
    runReveal(json(reveal_names::kPlayCoinsSound),
              json::array({json{{"AddClanCoinRewardCluster", spawnOverride()}},
                           KaloReward::constructClanCoinTextAction(amount), packName("AnimateClanCoin", "Reward", pack),
                           finishedSignal()}),
              json::array({packName("ClanCoin", "RewardLeave", pack), nextSignal()}));
}

void RewardsReceivedScreen::revealRubies(int amount, bool pack)
{
    static const Balance rubies{&RewardsReceivedScreen::rubiesValue, "AddRubyRewardCluster", "AnimateRuby", "Ruby",
                                "PlayRubiesSound", &KaloReward::constructRubyTextAction};
    revealBalance(rubies, amount, pack);
}

// Shows event currency with the ruby step's sound, animation and leave actions. No stored action
// adds its cluster: the nodes are built in code, because their text and icon depend on the event
// that is running. The header stays where it is, as the ruby balance does not change.
void RewardsReceivedScreen::revealEventCurrency(int amount, bool pack)
{
    using namespace reward_steps_detail;
    // If the spawn node is not found, no cluster is built, but the reveal below still runs and
    // sends its signals.
    if (const std::shared_ptr<NodeBase> spawn = nodeNamed(spawnPointName(), false, nullptr))
        buildEventCurrencyCluster(spawn, amount);
    runReveal(json("PlayRubiesSound"), json::array({packName("AnimateRuby", "Reward", pack), finishedSignal()}),
              json::array({packName("Ruby", "RewardLeave", pack), nextSignal()}));
}

void RewardsReceivedScreen::buildEventCurrencyCluster(const std::shared_ptr<NodeBase>& spawnNode, int amount)
{
    // A missing template turns into an empty object, so the fields set below can be added without
    // a further check.
    const auto fromTemplate = [this](const char* name) {
        json description = templateNamed(name);
        return description.is_object() ? description : json::object();
    };
    // The text, icon and glow are created as children of this backing, so without it there is
    // nothing to attach them to and the cluster is given up.
    const std::shared_ptr<NodeBase> backing =
        ZPNodeFactory::createAndLoad<NodeBase>(kItemBacking, spawnNode, fromTemplate("ItemBacking"));
    if (!backing)
        return;
    json text = fromTemplate(reveal_names::kItemText);
    // An amount of 50 is shown as "+50 " followed by the name of the current event's currency.
    text["Text"] = "+" + std::to_string(amount) + " " + KaloRewardSeams::getCurrentEventCurrencyName();
    ZPNodeFactory::createAndLoad<NodeTextLabel>("RubyText", backing, text);
    json icon = fromTemplate("CurrencyIcon");
    // Replaces the template's sprite map with that of the current event.
    icon["SpriteMapBaseResourceID"] = "KaloEvent+" + KaloRewardSeams::getCurrentEventKey();
    ZPNodeFactory::createAndLoad<NodeBase>("RubyIcon", backing, icon);
    ZPNodeFactory::createAndLoad<NodeParticleEmitter>("RewardGlowEmitterRuby", backing,
                                                      fromTemplate("RewardGlowEmitterRuby"));
}

// ---- items ----

json RewardsReceivedScreen::constructItemTextActionSpawn(RewardAwardType type, const std::string& key, int value)
{
    using namespace reward_steps_detail;
    // The award type's name doubles as the row type for the lookup. If there is no row the name is
    // empty and the text keeps just its fixed part, for example " Banner".
    const ZPRow row = rowOf(KaloReward::getAwardTypeName(static_cast<int>(type)), key);
    std::string text = row.exists ? row["name"] : std::string();
    if (type == RewardAwardType::Title)
        text = "New Title: \"" + text + "\"";
    else if (type == RewardAwardType::Banner)
        text += " Banner";
    else if (type == RewardAwardType::Pattern)
        text += " Pattern";
    // Both texts are set whether or not the item is a duplicate; a new item with value 0 gets "+0"
    // as its count.
    return json{
        {reveal_names::kSpawn, json::array({textAction(reveal_names::kBasicSetText, reveal_names::kItemText, text),
                                            textAction(reveal_names::kBasicSetText, reveal_names::kDuplicateCount,
                                                       "+" + std::to_string(value))})}};
}

// Builds the description of the preview image. Its result has three forms: a filled object, null
// for a title, which has no image of its own, and an empty object after an unknown type. The
// caller skips the node on null but still creates one from an empty object.
json RewardsReceivedScreen::constructItemPreviewNode(RewardAwardType type, const std::string& key)
{
    json node = {{"Tags", json::array({kItemPreviewTag})},
                 {"LayerField", 150},
                 {"Transformation", {{"Scale", {{"X", "100BY100%RPS"}, {"Y", "100BY100%RPS"}}}}},
                 {"Color", {{"A", 1}}}};
    const std::string typeName = KaloReward::getAwardTypeName(static_cast<int>(type));
    switch (type) {
    case RewardAwardType::Gun:
        // Guns and attachments come from the factory preview with a fixed image size, 128 by 64
        // and 64 by 32. The other types with an image use the item's own size.
        node["Shader"] = "Standard";
        node["FactoryPreview"] = "KaloGun+" + key;
        node["ImageSize"] = json::array({128, 64});
        return node;
    case RewardAwardType::Attachment:
        node["Shader"] = "Standard";
        node["FactoryPreview"] = "KaloAttachment+" + key;
        node["ImageSize"] = json::array({64, 32});
        return node;
    case RewardAwardType::Pattern:
        node["ItemPreview"] = "KaloPattern+" + key;
        node["UseItemSize"] = true;
        return node;
    case RewardAwardType::Avatar:
    case RewardAwardType::Reticle:
    case RewardAwardType::Banner: {
        const ZPRow row = reward_steps_detail::rowOf(typeName, key);
        // The row supplies nothing but the shader here, so a missing row still leaves a preview
        // with its placeholder.
        if (row.exists)
            node["Shader"] = row["shader"];
        node["ItemPreview"] = typeName + "+" + key;
        node["UseItemSize"] = true;
        node["PlaceHolderShader"] = "Basic";
        node["PlaceHolderBaseResource"] = type == RewardAwardType::Banner ? "BannerBack.png" : "AvatarBack.png";
        return node;
    }
    case RewardAwardType::Title:
        return nullptr;
    }
    reward_steps_detail::alert("Illegal award type");
    return json::object();
}

void RewardsReceivedScreen::revealItem(RewardAwardType type, const std::pair<std::string, int>& item, bool pack)
{
    using namespace reward_steps_detail;
    // Has to run before itemBackingInCluster, which searches for the cluster this action adds.
    runOnBackground(json::array({json{{reveal_names::kAddItemRewardCluster, spawnOverride()}},
                                 constructItemTextActionSpawn(type, item.first, item.second)}));
    if (const std::shared_ptr<NodeBase> backing = itemBackingInCluster("ItemReward")) {
        if (type == RewardAwardType::Title) {
            ZPNodeFactory::createAndLoad<NodeBase>(
                reveal_names::kItemRewardPreview, backing,
                json{{"Transformation", {{"Scale", {{"X", "100%PSH"}, {"Y", "100%PSH"}}}}},
                     {"LayerField", 150},
                     {"Sprite", "newBadge"},
                     {"Tags", json::array({kItemPreviewTag})}});
        } else {
            const json preview = constructItemPreviewNode(type, item.first);
            if (!preview.is_null())
                ZPNodeFactory::createAndLoad<NodeWebImage>(reveal_names::kItemRewardPreview, backing, preview);
        }
    }
    // The pair's number is the coins paid for an item already owned. With 0 the item is new and
    // gets the plain reveal; with 250 the duplicate reveal runs, the header comes down and the
    // coin balance counts up by the payout.
    if (item.second < 1) {
        runReveal(json("PlayLevel3Sound"), json::array({packName("AnimateItem", "Reward", pack), finishedSignal()}),
                  json::array({packName("Item", "RewardLeave", pack), nextSignal()}));
        return;
    }
    // A duplicate was paid out in coins.
    json reveal = json::array({packName("AnimateItem", "RewardDuplicate", pack), reveal_names::kHeaderPullDown,
                               reveal_names::kPlayCoinsSound});
    if (coinsValue)
        reveal.push_back(KaloReward::constructCountUpAction(labelValue(coinsValue), item.second, coinsValue));
    reveal.push_back(finishedSignal());
    runReveal(json("PlayLevel2Sound"), reveal,
              json::array({reveal_names::kHeaderPullUp, packName("Item", "RewardDuplicateLeave", pack), nextSignal()}));
}

// ---- stickers ----

json RewardsReceivedScreen::constructStickerSetTextActionSpawn(const std::string& stickerKey)
{
    using namespace reward_steps_detail;
    const ZPRow sticker = rowOf(reveal_names::kStickerType, stickerKey);
    if (!sticker.exists) {
        reward_steps_detail::alert("RewardsReceivedScreen constructStickerSetTextActionSpawn: Sticker named " + stickerKey +
                       " not found.");
        // An empty spawn is still a valid action, so the caller can put it into its series without
        // checking.
        return json{{reveal_names::kSpawn, json::array()}};
    }
    // The sheet's key is the leading part of the sticker's key. A missing sheet is reported but
    // does not stop the step: its name stays blank and the sticker's own texts are still set.
    const std::string sheetKey = getKeyBeforeDash(stickerKey);
    const ZPRow sheet = rowOf(reveal_names::kStickerSheetType, sheetKey);
    if (!sheet.exists)
        reward_steps_detail::alert("RewardsReceivedScreen constructStickerSetTextActionSpawn: Sticker sheet named " + sheetKey +
                       " not found.");
    const int rarity = rarityOf(sticker);
    const std::string rarityName = getRarityName(getRarityFromString(sticker["rarity"]));
    return json{
        {reveal_names::kSpawn,
         json::array(
             {textAction(reveal_names::kBasicSetText, reveal_names::kStickerPackText,
                         sheet.exists ? sheet["name"] : ""),
              textAction(reveal_names::kBasicSetText, reveal_names::kStickerNameText, sticker["name"]),
              textAction(reveal_names::kBasicSetText, reveal_names::kStickerRarityText, rarityName + " Sticker"),
              textAction(reveal_names::kBasicSetColor, reveal_names::kStickerRarityText, colorValue(rarity))})}};
}

json RewardsReceivedScreen::constructStickerPreviewNode(const std::string& stickerKey)
{
    // Starts with alpha 0, like the card preview and unlike the item preview, which starts at 1;
    // the sticker's animation has to fade it in.
    return json{{"Tags", json::array({kItemPreviewTag})},
                {"LayerField", 150},
                {"Sprite", reveal_names::kFullMap},
                {"SpriteMapBaseResourceID", "KaloSticker+" + stickerKey},
                {"Transformation", {{"Scale", {{"X", "100BY100%RPS"}, {"Y", "100BY100%RPS"}}}}},
                {"Color", {{"A", 0}}}};
}

void RewardsReceivedScreen::revealSticker(const std::string& stickerKey, bool pack)
{
    using namespace reward_steps_detail;
    const ZPRow row = rowOf(reveal_names::kStickerType, stickerKey);
    // Checked before any sound or cluster, so a step that cannot be shown leaves nothing half
    // built on the background.
    if (!row.exists || !reward || !backgroundBox) {
        // Without its row the step has nothing to show; the signals still move the reveal on.
        runSignalsOnly("RewardsReceivedScreen revealSticker: Sticker named " + stickerKey + " not found.");
        return;
    }
    const int rarity = rarityOf(row);
    const std::string rarityName = getRarityName(getRarityFromString(row["rarity"]));
    // The rarity number picks the sound, so 3 plays "PlayLevel3Sound". It runs here, ahead of the
    // cluster, which is why runReveal gets null as its sound below.
    runOnBackground(json("PlayLevel" + std::to_string(rarity) + "Sound"));
    // Each rarity has its own cluster. The lookup below must use the same rarity name as this
    // action, or the backing is not found and the sticker appears without its image.
    runOnBackground(json::array({json{{reveal_names::kAddStickerRewardCluster + rarityName, spawnOverride()}},
                                 constructStickerSetTextActionSpawn(stickerKey)}));
    if (const std::shared_ptr<NodeBase> backing = itemBackingInCluster("StickerReward" + rarityName))
        ZPNodeFactory::createAndLoad<NodeBase>(reveal_names::kItemRewardPreview, backing,
                                               constructStickerPreviewNode(stickerKey));
    runReveal(nullptr, json::array({packName("AnimateSticker", "Reward", pack), finishedSignal()}),
              json::array({packName("Sticker", "RewardLeave", pack), nextSignal()}));
}

// ---- collectable cards ----

json RewardsReceivedScreen::constructCollectableCardTextActionSpawn(const std::string& cardKey)
{
    using namespace reward_steps_detail;
    // The joined row is needed because the texts take the names of the card, its set and its
    // variant from one place.
    const ZPRow row = KaloCollectableCardManager::getCardSetVariantJoinRow(cardKey);
    if (!row.exists) {
        reward_steps_detail::alert("RewardsReceivedScreen constructCollectableCardTextActionSpawn: Card named " + cardKey +
                       " not found.");
        return json{{reveal_names::kSpawn, json::array()}};
    }
    const int rarity = rarityOf(row);
    const std::string rarityName = getRarityName(getRarityFromString(row["rarity"]));
    return json{{reveal_names::kSpawn,
                 json::array({textAction(reveal_names::kBasicSetText, "CardNameText", row["cardName"]),
                              textAction(reveal_names::kBasicSetText, "CardSetText", row["setName"]),
                              textAction(reveal_names::kBasicSetText, "CardVariantText", row["variantName"]),
                              textAction(reveal_names::kBasicSetText, "CardRarityText", rarityName),
                              textAction(reveal_names::kBasicSetColor, "CardRarityText", colorValue(rarity))})}};
}

json RewardsReceivedScreen::constructCardPreviewNode(const std::string& cardKey)
{
    return json{{"Tags", json::array({kItemPreviewTag})},
                {"LayerField", 150},
                {"ItemPreview", "KaloCollectableCards+" + cardKey},
                {"PlaceHolderBaseResource", "CardBack.png"},
                {"UseItemSize", true},
                {"Transformation", {{"Scale", {{"X", "30%SW"}, {"Y", "30%SW"}}}}},
                // Hidden until the layout's reveal animation fades it in.
                {"Color", {{"A", 0}}}};
}

// Reveals one card and decides whether the screen stops for a tap. A new card waits, a repeated or
// already owned one passes by itself. The decision is kept in waitForTapAfterReveal and also
// selects the "New" variant of the animations, so it must be final before the suffix is made.
void RewardsReceivedScreen::revealCollectableCard(const std::string& cardKey, int receivedCount, bool pack)
{
    using namespace reward_steps_detail;
    const ZPRow row = rowOf("KaloCollectableCards", cardKey);
    // A reward can hold several copies of a card. The first copy of a new card is recorded in
    // cardsShownAsNew, and further copies then pass without waiting and without being presented as
    // new again.
    const bool shownBefore = cardsShownAsNew.count(cardKey) != 0;
    if (shownBefore) {
        waitForTapAfterReveal = false;
    } else {
        waitForTapAfterReveal = KaloCollectableCardManager::sharedManager()->isNewOwnedCard(cardKey, receivedCount);
        if (waitForTapAfterReveal)
            cardsShownAsNew.insert(cardKey);
    }
    const std::shared_ptr<ZPActionController> actions =
        nodeController ? nodeController->getActionController() : nullptr;
    if (!actions || !reward || !row.exists) {
        runSignalsOnly("RewardsReceivedScreen revealCollectableCard: Card named " + cardKey + " not found.");
        return;
    }
    const int rarity = rarityOf(row);
    const std::string rarityName = getRarityName(getRarityFromString(row["rarity"]));
    // Below this points limit no card waits, so even a new one uses the plain animation, and the
    // skip button is not offered in this branch. The default of -1 leaves the rule off for points
    // of 0 or more.
    if (ZPProductUserManager::sharedManager()->points < hideRewardDetailsBelowCP) {
        waitForTapAfterReveal = false;
    } else if (!skipDuplicatesShown && !waitForTapAfterReveal && !shownBefore &&
               (rarity < 2 || reward->collectableCards.size() + 1 > 60)) {  // this card included
        // Set so that the button comes in at most once while the flag stands. It takes a duplicate
        // that is either of rarity below 2 or part of a large reward: with 60 cards left in the
        // list plus this one the count is 61 and the button appears, while 59 plus this one is 60
        // and does not.
        skipDuplicatesShown = true;
        runOnBackground(json("AnimateSkipDuplicatesIn"));
    }
    ZPTutorialManager* tutorial = ZPTutorialManager::sharedManager();
    if (row["itemType"] == "KaloPattern")
        tutorial->reachedTrigger("GotPatternCard");
    static const char* const kFoundTriggers[] = {"FoundRareCard", "FoundEpicCard", "FoundLegendaryCard",
                                                 "FoundMythicalCard"};
    // The range check keeps the index inside the table: rarity 2 reads entry 0, "FoundRareCard",
    // and rarity 5 reads entry 3, "FoundMythicalCard". A new rarity needs both the table and this
    // range extended.
    if (rarity >= 2 && rarity <= 5)
        tutorial->reachedTrigger(kFoundTriggers[rarity - 2]);
    // The level 0 sound lies under the card's own. For rarity 0 the next call plays that same
    // sound, so this check prevents playing it twice.
    if (rarity >= 1)
        runOnBackground(json("PlayLevel0Sound"));
    runOnBackground(json("PlayLevel" + std::to_string(rarity) + "Sound"));
    runOnBackground(json::array({json{{"AddCollectibleCardRewardCluster" + rarityName, spawnOverride()}},
                                 constructCollectableCardTextActionSpawn(cardKey)}));
    if (const std::shared_ptr<NodeBase> backing = itemBackingInCluster("CollectibleCardReward" + rarityName))
        ZPNodeFactory::createAndLoad<NodeWebImage>("CollectableCardReward", backing, constructCardPreviewNode(cardKey));
    // The reveal and the leave must carry the same suffix, since they are a pair. A new card in a
    // pack uses "AnimateCollectibleCardPackRewardNew" and "CollectibleCardPackRewardLeaveNew".
    const std::string suffix = waitForTapAfterReveal ? "New" : "";
    runReveal(nullptr, json::array({packName("AnimateCollectibleCard", "Reward", pack) + suffix, finishedSignal()}),
              json::array({packName("CollectibleCard", "RewardLeave", pack) + suffix, nextSignal()}));
}

void RewardsReceivedScreen::revealSkippedDuplicateCards(bool pack, int count)
{
    using namespace reward_steps_detail;
    if (count < 1) {
        // With nothing skipped there is no cluster to show. The flag is set before runReveal
        // because the finished signal may be handled during that call.
        leaveWhenAnimationEnds = true;
        runReveal(nullptr, json::array({finishedSignal()}), json::array({nextSignal()}));
        return;
    }
    runReveal(nullptr,
              json::array({json{{"AddDuplicateCardsRewardCluster", spawnOverride()}},
                           KaloReward::constructDuplicateCardsTextAction(count),
                           packName("AnimateDuplicateCards", "Reward", pack), finishedSignal()}),
              json::array({packName("DuplicateCards", "RewardLeave", pack), nextSignal()}));
}
