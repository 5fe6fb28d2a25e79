/*
 * Shows the matched players as a collection and runs a highlight over them that stops on a player
 * who voted for the rolled range. didLoadAll takes the player order from the data stored by
 * setMatchData, so that call has to come before loading; the same index then serves the cells and
 * the roulette. advanceByTime drives the roulette and the countdown label, and each roulette step
 * has the viewer reload the two affected cells, which populateCellWithItem fills. unloadAll
 * releases the connection, so a later showing needs setConnection again.
 */
#include "Range/MultiplayerMatchFoundScreen.h"

#include <cstdlib>

#include "Actions/ZPActionController.h"
#include "Audio/ZPAudioManager.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Foundation/HostRandom.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Range/KaloRangeManager.h"
#include "Range/RealtimeGameConnection.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

namespace match_found_detail {

const char* const kScreenName = "MultiplayerMatchFoundScreen";
const char* const kPlayerCell = "Player";
const char* const kPlayerKeys[] = {"name", "avatar", "points", "skill", "stars", "card", "range"};

// Positions in the nodes of a cell. They run one ahead of kCellNodeNames: "PlayerAvatar" has index
// 0 there and kAvatar is 1. Both lists have to keep the same order.
enum CellNode {
    kAvatar = 1, kName, kPoints, kSkill, kLoadout, kRarity, kGun, kStars, kLevel, kLeftArrow, kRightArrow, kVotedFor
};

void setText(const std::shared_ptr<NodeBase>& node, const std::string& text)
{
    // A missing node or one that is not a label casts to null and is skipped, so a layout may
    // leave labels out.
    if (const auto label = std::dynamic_pointer_cast<NodeTextLabel>(node))
        label->setText(text);
}

std::shared_ptr<NodeWebImage> webImage(const std::shared_ptr<NodeBase>& node)
{
    return std::dynamic_pointer_cast<NodeWebImage>(node);
}

// The user data is the server's: a value of another type reads as empty or 0.
std::string textOf(const nlohmann::json& value)
{
    return value.is_string() ? value.get<std::string>() : std::string();
}

std::int32_t intOf(const nlohmann::json& value)
{
    // Whole numbers go through int64 and fractions are cut, so 12.9 reads 12. A number sent as
    // text, such as "12", reads 0.
    if (value.is_number_integer())
        return static_cast<std::int32_t>(value.get<std::int64_t>());
    if (value.is_number())
        return static_cast<std::int32_t>(value.get<double>());
    return 0;
}

}  // namespace match_found_detail

const std::vector<std::string> MultiplayerMatchFoundScreen::kCellNodeNames = {
    "PlayerAvatar", "PlayerName", "CPAmount", "PlayerSkill", "PlayerLoadout", "PlayerRarity",
    "GunLabel", "StarAmount", "LevelImage", "LeftArrow", "RightArrow", "VotedForLabel"};

float MultiplayerMatchFoundScreen::countdownRefreshTime = 0.0f;

MultiplayerMatchFoundScreen::MultiplayerMatchFoundScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    screenLayer = 99.5f;
    unloadOnStop = true;
    passesTouchesThrough = false;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
}

MultiplayerMatchFoundScreen::~MultiplayerMatchFoundScreen() = default;

MultiplayerMatchFoundScreen* MultiplayerMatchFoundScreen::screen()
{
    return sharedScreen<MultiplayerMatchFoundScreen>(match_found_detail::kScreenName);
}

void MultiplayerMatchFoundScreen::setMatchData(const nlohmann::json& userData, std::string rolledRangeKey)
{
    MultiplayerMatchFoundScreen* lobby = screen();
    // Anything but an object becomes an empty object, which gives a lobby without players.
    lobby->matchUserData = userData.is_object() ? userData : nlohmann::json::object();
    lobby->rolledRangeKey = std::move(rolledRangeKey);
}

void MultiplayerMatchFoundScreen::setConnection(std::shared_ptr<RealtimeGameConnection> shared)
{
    connection = std::move(shared);
}

void MultiplayerMatchFoundScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    const float r = static_cast<float>(zhost::HostRandom::next() >> 1) / 2147483648.0f;
    // This is the number of steps before the roulette may stop. With r at 0.5 it is 22, about 1.5
    // seconds at 0.07 seconds a step.
    ticksLeft = static_cast<std::int32_t>(20.0f + 4.0f * r);
    tickTime = 0.0f;
    rouletteStopped = false;
    highlightedIndex = 0;
    ZPAudioManager* audio = ZPAudioManager::sharedManager();
    audio->loadEffectWithResourceID(kTing);
    audio->loadEffectWithResourceID(kTick);
    // The JSON object iterates in key order, so the players are listed by key and not by the order
    // in which the server sent them.
    playerKeys.clear();
    for (const auto& [key, value] : matchUserData.items())
        playerKeys.push_back(key);
    collectionViewer = std::dynamic_pointer_cast<NodeCollectionViewer>(nodeNamed("CollectionController", true, nullptr));
    // The aliasing constructor points at the delegate base but shares the screen's own reference
    // count, so no second owner would delete the screen.
    if (collectionViewer)
        collectionViewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
    loadingLabel = nodeNamed("LoadingLabel", true, nullptr);
}

void MultiplayerMatchFoundScreen::unloadAll()
{
    ZPScreen::unloadAll();
    ZPAudioManager* audio = ZPAudioManager::sharedManager();
    audio->removeEffectWithResourceID(kTing);
    audio->removeEffectWithResourceID(kTick);
    collectionViewer.reset();
    connection.reset();
    loadingLabel.reset();
    // Zero makes the next load measure the layout's font size afresh.
    votedForTemplateSize = 0.0f;
}

void MultiplayerMatchFoundScreen::advanceByTime(float dt)
{
    ZPScreen::advanceByTime(dt);
    advanceRoulette(dt);
    countdownRefreshTime += dt;
    // Without a connection or label the time keeps adding up, so the text is refreshed on the
    // first frame that has both. After that it is refreshed about twice a second.
    if (countdownRefreshTime > 0.5f && connection && loadingLabel) {
        countdownRefreshTime = 0.0f;
        const auto n = static_cast<std::int32_t>(connection->getSecondsUntilStart());
        // From 20 seconds up the label keeps the text it already has.
        if (n <= 19)
            match_found_detail::setText(loadingLabel, "MATCH STARTS IN: " + std::to_string(n));
    }
}

void MultiplayerMatchFoundScreen::advanceRoulette(float dt)
{
    // With no players there is nobody to highlight: no step and no tick.
    if (rouletteStopped || playerKeys.empty())
        return;
    tickTime += dt;
    if (!(tickTime > tickInterval))
        return;
    // The excess is carried over to keep the pace even: a frame of 0.1 seconds makes one step and
    // leaves 0.03. A long frame still makes only one step.
    tickTime -= tickInterval;
    const std::int32_t previous = highlightedIndex;
    const auto count = static_cast<std::int32_t>(playerKeys.size());
    // Wraps to the first player: with three players, 2 is followed by 0.
    highlightedIndex = (previous + 1) % count;
    ticksLeft -= 1;
    ZPAudioManager* audio = ZPAudioManager::sharedManager();
    // Running out of ticks only permits a stop. The highlight moves on until it reaches a player
    // whose vote equals rolledRangeKey, so the result always agrees with the rolled level.
    if (ticksLeft <= 0) {
        const nlohmann::json& player = matchUserData[playerKeys[static_cast<std::size_t>(highlightedIndex)]];
        const auto vote = player.is_object() ? player.find("range") : player.end();
        if (player.is_object() && vote != player.end() && vote->is_string() && vote->get<std::string>() == rolledRangeKey) {
            audio->playEffectWithResourceID(kTing, false);
            rouletteStopped = true;
        }
    }
    audio->playEffectWithResourceID(kTick, false);
    // The old cell loses its arrows and the new one gains them. The index and rouletteStopped have
    // to be set before this, since populateCellWithItem reads both.
    if (collectionViewer) {
        collectionViewer->reloadItem(previous);
        collectionViewer->reloadItem(highlightedIndex);
    }
}

void MultiplayerMatchFoundScreen::itemWasTapped(int, int, int, NodeCollectionViewer*) {}

void MultiplayerMatchFoundScreen::populateCellWithItem(int flatIndex, int, int, std::string, NodeVector& nodes,
                                                       NodeCollectionViewer*)
{
    using namespace match_found_detail;
    if (flatIndex < 0 || static_cast<std::size_t>(flatIndex) >= playerKeys.size() || nodes.size() <= 1)
        return;
    const nlohmann::json s = matchUserData[playerKeys[static_cast<std::size_t>(flatIndex)]];
    bool complete = s.is_object();
    // All keys are checked up front because s is const, and indexing a const JSON object with a
    // missing key is undefined. Wrong value types are allowed here; textOf and intOf turn them
    // into defaults.
    for (const char* key : kPlayerKeys)
        complete = complete && s.contains(key);
    if (!complete) {
        ZPAlertMessage("Missing data in user structure");
        return;
    }
    // A cell with fewer nodes than names yields null for the rest, which each use below checks
    // for.
    const auto node = [&](std::size_t i) { return i < nodes.size() ? nodes[i] : nullptr; };
    const bool highlighted = flatIndex == highlightedIndex;
    for (std::size_t arrow : {std::size_t(kLeftArrow), std::size_t(kRightArrow)})
        if (const auto n = node(arrow))
            n->setRenderEnabled(highlighted);
    const std::string vote = textOf(s["range"]);
    // The picture follows proxyTo through resolveRangeKey, while the name further down comes from
    // the voted row itself. A range that borrows another's package therefore still shows its own
    // name.
    if (const auto level = webImage(node(kLevel)))
        level->swapToImage("KaloRange", KaloRangeManager::sharedManager()->resolveRangeKey(vote));
    if (const auto avatar = webImage(node(kAvatar)))
        avatar->swapToImage("KaloCollectableAvatars", textOf(s["avatar"]));
    setText(node(kName), textOf(s["name"]));
    setText(node(kPoints), ZPMath::numberTo5Digits(intOf(s["points"])));
    setText(node(kSkill), std::to_string(intOf(s["skill"])));
    setText(node(kStars), std::to_string(intOf(s["stars"])));

    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    const std::string card = textOf(s["card"]);
    const ZPRow cardRow = store->getPackageForType("KaloCollectableCards", card);
    // A card leads to its gun through itemKey. The preview needs just that key, while the label
    // needs the gun's row as well.
    if (cardRow.exists) {
        const std::string gunKey = cardRow["itemKey"];
        if (const auto loadout = webImage(node(kLoadout)))
            loadout->swapToFactoryPreview("KaloGun", gunKey);
        const ZPRow gun = store->getPackageForType("KaloGun", gunKey);
        if (gun.exists)
            setText(node(kGun), gun["name"]);
        if (const auto rarity = node(kRarity))
            rarity->setSprite(KaloCollectableCardManager::getRaritySpriteForCard(card));
    }

    const ZPRow range = store->getPackageForType("KaloRange", vote);
    if (!range.exists)
        return;
    const auto votedFor = std::dynamic_pointer_cast<NodeTextLabel>(node(kVotedFor));
    if (!votedFor)
        return;
    // Measured once, before the first setFontSize. A layout size of 20 gives 34 for "SELECTED";
    // measuring again later would start from 34.
    if (votedForTemplateSize <= 0.0f)
        votedForTemplateSize = votedFor->getFontSize();
    if (rouletteStopped && highlighted) {
        votedFor->setText("SELECTED");
        votedFor->setFontSize(votedForTemplateSize * 1.7f);
        if (nodeController)
            if (const auto actions = nodeController->getActionController())
                actions->runAction(nlohmann::json("ArrowsCelebrate"), collectionViewer, "", 0.0f, false);
    } else {
        std::string name = range["name"];
        // toUppercase changes its argument in place, so it works on a copy of the row's text.
        ZPString::toUppercase(name);
        votedFor->setText("VOTED FOR: " + name);
        // A recycled cell that once read "SELECTED" goes back to the layout's size.
        votedFor->setFontSize(votedForTemplateSize);
    }
}

void MultiplayerMatchFoundScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections,
                                                       NodeNameLists& cellNodeNames, NodeNameLists&,
                                                       NodeCollectionViewer*)
{
    NodeCollectionSection section;
    section.cellType = match_found_detail::kPlayerCell;
    section.title = "";
    // With a single section, the viewer's flat index is also the index into playerKeys.
    section.itemCount = static_cast<int>(playerKeys.size());
    sections.push_back(section);
    // The names are filed under the same cell type as the section, which ties them to its cells.
    cellNodeNames[match_found_detail::kPlayerCell] = kCellNodeNames;
}
