/*
 * Runs the popup for one store item: a top cell with name, preview cards and expiry, then one cell
 * per pack with stock, crate, price and guaranteed rewards. showScreenForItem stores the item and
 * its position before showing; the collection viewer then asks for the sections and hands over the
 * nodes to fill. Buttons carry their pack index as activity data, which handleNodeActivity turns
 * into a purchase or the odds popup. A purchase can raise the local sold count before the server
 * answers, and its callbacks reload the cells or correct that count.
 */
#include "Store/CollectableStoreItemScreen.h"

#include <cmath>
#include <cstdlib>

#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Cards/CardGroupAndSetDetailsScreen.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Cards/KaloCollectableCardRewardDefinition.h"
#include "Common/KaloStyleHelper.h"
#include "Crates/KaloRewardDefinition.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPTutorialManager.h"
#include "Store/CollectableStoreScreen.h"
#include "Store/KaloCollectableStoreManager.h"
#include "Store/StoreCells.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace store_item_popup_detail {

// The server's reply when the stock ran out for everyone; only this exact text counts.
const char* const kSoldOutReply = "Error occurred during BuyCollectableCardPack Error: All of these packs have been sold";
const char* const kSoldOutText = "This Pack is Sold Out";
// Above this a dated card changes weekly.
constexpr double kWeeklySeparationMs = 259200000.0;
// Moves a node out of view.
constexpr float kHiddenBoxOffset = 3000.0f;
constexpr float kHiddenButtonOffset = 10000.0f;
// The node counts a top cell and a pack cell must have. The populate methods leave a cell of
// another size alone, which keeps their fixed indexes in range.
constexpr std::size_t kTopNodes = 8;
constexpr std::size_t kPackNodes = 24;
// Reward nodes run from 8 to 23: eight boxes, each followed by its partner, up to the end of a
// pack cell's 24 nodes.
constexpr std::size_t kFirstRewardNode = 8;
// The sold counts of the set row cover this many pack positions, the stock check one fewer.
constexpr int kStockLabelPacks = 7;
constexpr int kStockCheckPacks = 6;

// Frame time summed for the expiry text; one for the process.
float expiryAccumulator = 0.0f;

void report(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

using StoreCells::nodeAt;
using StoreCells::setLabel;
using StoreCells::typedAt;

std::string upperCase(std::string text)
{
    ZPString::toUppercase(text);
    return text;
}

// A column read as a whole number; empty or not a number reads 0.
int wholeNumber(const ZPRow& row, const std::string& column)
{
    const std::string& text = row[column];
    char* end = nullptr;
    // strtol leaves end at the start when it finds no number. Text after a number is ignored, so
    // "12 left" reads 12.
    const long value = std::strtol(text.c_str(), &end, 10);
    return end == text.c_str() ? 0 : static_cast<int>(value);
}

ZPRow setRow(const std::string& setKey)
{
    return ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloCollectableSets", setKey);
}

std::string boughtColumn(int packIndex)
{
    // Columns count from 1 while packs count from 0: pack 0 uses "bought1".
    return "bought" + std::to_string(packIndex + 1);
}

void setHorizontalOffset(const std::shared_ptr<NodeBase>& node, float x)
{
    // The node must not be null here, unlike in setVerticalOffset; populateBuyButton checks both
    // buttons before it calls this.
    node->getTransformation().offset.x = x;
    node->updatePositionForSubTree();
}

void setVerticalOffset(const std::shared_ptr<NodeBase>& node, float y)
{
    if (!node)
        return;
    node->getTransformation().offset.y = y;
    node->updatePositionForSubTree();
}

// The box and its partner of a guaranteed entry type; (0, 0) for a type without a box.
std::pair<std::size_t, std::size_t> rewardBoxNodes(int type)
{
    // Types 0 to 5 lie in order, two nodes each: type 2 gives 8 + 4 = 12 for the box and 13 for
    // its partner.
    if (type >= 0 && type <= 5)
        return {kFirstRewardNode + 2 * static_cast<std::size_t>(type), kFirstRewardNode + 1 + 2 * static_cast<std::size_t>(type)};
    if (type == 7)
        return {20, 21};
    if (type == 8)
        return {22, 23};
    // Index 0 can stand for "no box" because the reward nodes start at 8. Type 6 ends here, as
    // does any type outside 0 to 8.
    return {0, 0};
}

}  // namespace store_item_popup_detail

CollectableStoreItemScreen::CollectableStoreItemScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+StorePopupCardPack");
    screenLayer = 11.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
    forgetOnReset = true;
    unloadHeavyResourcesOnly = false;
    // Changes to these two tables are handled in gotZephrinObjectUpdateForType: the user row
    // refreshes the currency labels, the purchases reload the popup.
    objectTypesWhileActive = {"KaloUser", "KaloPersonalPurchases"};
}

CollectableStoreItemScreen::~CollectableStoreItemScreen() = default;

CollectableStoreItemScreen* CollectableStoreItemScreen::screen()
{
    return sharedScreen<CollectableStoreItemScreen>("CollectableStoreItemScreen");
}

CollectableStoreItemScreen* CollectableStoreItemScreen::showScreenForItem(int sectionIndex, int itemIndex,
                                                                          std::shared_ptr<KaloCollectableStoreItem> item)
{
    CollectableStoreItemScreen* popup = screen();
    // The item and its position are set before the show call so that the cells are built from
    // them. The indexes are needed as well as the item, because buyPack identifies the purchase by
    // section, item and pack.
    popup->sectionIndex = sectionIndex;
    popup->itemIndex = itemIndex;
    popup->storeItem = std::move(item);
    popup->showWithTransition(ZPTransitionType::LayDown);
    return popup;
}

void CollectableStoreItemScreen::start()
{
    ZPScreen::start();
    ZPTutorialManager::sharedManager()->reachedTrigger("PackBuyOpened");
}

void CollectableStoreItemScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    background = nodeNamed(backgroundNodeName, true, nullptr);
    coinsLabel = std::dynamic_pointer_cast<NodeTextLabel>(nodeNamed("CoinsValue", true, nullptr));
    rubiesLabel = std::dynamic_pointer_cast<NodeTextLabel>(nodeNamed("RubiesValue", true, nullptr));
    collectionViewer = std::dynamic_pointer_cast<NodeCollectionViewer>(nodeNamed("CollectionViewer", true, nullptr));
    updateCurrencyLabels();
    // The aliasing constructor shares ownership with the screen while pointing at its delegate
    // interface, so no second owner is created for the same object.
    if (collectionViewer)
        collectionViewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
}

void CollectableStoreItemScreen::unloadAll()
{
    ZPScreen::unloadAll();
    // Releases the nodes of the unloaded layout. With expiresLabel empty, updateExpiryLabel
    // returns early until a top cell is filled again.
    coinsLabel.reset();
    rubiesLabel.reset();
    collectionViewer.reset();
    expiresLabel.reset();
}

void CollectableStoreItemScreen::advanceByTime(float seconds)
{
    ZPScreen::advanceByTime(seconds);
    // Frame time is summed so that the expiry text is rebuilt about once a second instead of every
    // frame. The sum restarts at 0, so a small excess is dropped.
    store_item_popup_detail::expiryAccumulator += seconds;
    if (store_item_popup_detail::expiryAccumulator > 1.0f) {
        store_item_popup_detail::expiryAccumulator = 0.0f;
        updateExpiryLabel(false);
    }
}

void CollectableStoreItemScreen::updateCurrencyLabels()
{
    StoreCells::showCurrencies(coinsLabel, rubiesLabel);
}

void CollectableStoreItemScreen::updateExpiryLabel(bool checkExpiring)
{
    // There is no label until populateTopCell has found it, so early calls do nothing.
    if (!expiresLabel || !storeItem)
        return;
    // Only a cell fill passes true and can hide the label here; the calls from advanceByTime just
    // rewrite the text, and a hidden label stays hidden. endDate is in milliseconds and the
    // helpers take seconds: 90000 becomes 90.
    if (checkExpiring && !KaloCollectableStoreManager::sharedManager()->isExpiringSoon(storeItem->endDate / 1000.0)) {
        expiresLabel->setRenderEnabled(false);
        return;
    }
    expiresLabel->setText("EXPIRES IN: " +
                          ZPSynchedTimeManager::getDeltaDaysAndTimeStringForServerTime(storeItem->endDate / 1000.0));
}

bool CollectableStoreItemScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>,
                                                    const NodeActivityData& data)
{
    // Reads the pack index from the activity data. Missing data, a missing "Pack" or a value that
    // isn't an integer gives -1, which the buy branch and probabilitiesInfoTapped both refuse.
    const auto packOf = [&data]() {
        const json* value = data.getJSON();
        if (!value || !value->is_object() || !value->contains("Pack") || !(*value)["Pack"].is_number_integer())
            return -1;
        return (*value)["Pack"].get<int>();
    };
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        ZPTutorialManager::sharedManager()->reachedTrigger("FinishedLookingAtStoreItem");
        return true;
    }
    if (activity == "progressButtonTapped") {
        if (storeItem)
            CardGroupAndSetDetailsScreen::showScreenForKeys(storeItem->setKey, "", "", nullptr);
        return true;
    }
    if (activity == "probabilitiesInfoTapped") {
        probabilitiesInfoTapped(packOf());
        return true;
    }
    if (activity == "buyButtonTapped" || activity == "buy5XButtonTapped") {
        const int pack = packOf();
        // The two buy buttons share one path and differ only in the count, 1 or 5.
        if (pack >= 0)
            buyButtonTapped(pack, activity == "buyButtonTapped" ? 1 : 5);
        return true;
    }
    return false;
}

void CollectableStoreItemScreen::gotZephrinObjectUpdateForType(const std::string& type, json&)
{
    // A change of balance needs only the two labels. A change in personal purchases affects the
    // remaining stock shown in the pack cells, so the popup reloads.
    if (type == "KaloUser")
        updateCurrencyLabels();
    else if (type == "KaloPersonalPurchases")
        reload();
}

// A tap on a cell does nothing by itself; the buttons inside the cells send their own activities.
void CollectableStoreItemScreen::itemWasTapped(int, int, int, NodeCollectionViewer*) {}

void CollectableStoreItemScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections,
                                                      NodeNameLists& cellNodeNames, NodeNameLists&,
                                                      NodeCollectionViewer*)
{
    sections.clear();
    // The first section is the single top cell, the second has one cell per pack. With fewer packs
    // than threeOptionThreshold the two-option cell is used, otherwise the three-option one.
    if (storeItem) {
        sections.push_back({topCellType, store_item_popup_detail::upperCase(storeItem->name), 1});
        sections.push_back({static_cast<int>(storeItem->packs.size()) < threeOptionThreshold ? twoOptionsCellType
                                                                                          : threeOptionsCellType,
                            "", static_cast<int>(storeItem->packs.size())});
    } else {
        // Without an item there are still two sections, each with no cells.
        sections.push_back({"", "", 0});
        sections.push_back({"", "", 0});
    }
    // Both pack cell types list the same node names, so populatePackCell can use the same indexes
    // for either.
    cellNodeNames[topCellType] = topCellNodeNames;
    cellNodeNames[twoOptionsCellType] = packCellNodeNames;
    cellNodeNames[threeOptionsCellType] = packCellNodeNames;
}

void CollectableStoreItemScreen::populateCellWithItem(int, int, int indexInSection, std::string cellType,
                                                      NodeVector& nodes, NodeCollectionViewer* viewer)
{
    if (cellType == topCellType)
        populateTopCell(nodes);
    else if (cellType == twoOptionsCellType || cellType == threeOptionsCellType)
        populatePackCell(indexInSection, nodes, viewer);
}

void CollectableStoreItemScreen::populateTopCell(NodeVector& nodes)
{
    using namespace store_item_popup_detail;
    if (!storeItem || nodes.size() != kTopNodes)
        return;
    const ZPRow set = setRow(storeItem->setKey);
    // The default text; a dated card in force overwrites it further down.
    setLabel(nodes, 7, "Once expired these cards will never be available again.");
    if (set.exists)
        setLabel(nodes, 1, upperCase(storeItem->name));
    if (auto description = typedAt<NodeTextMultiLine>(nodes, 5))
        description->setText(storeItem->description);
    if (auto progress = typedAt<NodeButton>(nodes, 6))
        progress->setGenerateActivity(json("progressButtonTapped"));

    // The preview rows: the dated card in force, else the item's variants to show, else the
    // set's variants by rarity.
    for (std::size_t j = 2; j <= 4; ++j)
        if (auto preview = nodeAt(nodes, j))
            preview->setRenderEnabled(false);
    std::vector<std::string> cardKeys;
    // Brought to milliseconds, the unit the card dates are compared in.
    const double now = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0;
    // Only the first pack's reward decides whether the item counts as one with dated cards. Each
    // pointer on the way is tested, and a gap gives null, which leads to the other sources.
    const std::shared_ptr<KaloCollectableCardRewardDefinition> cards =
        !storeItem->packs.empty() && storeItem->packs.front() && storeItem->packs.front()->reward
            ? storeItem->packs.front()->reward->cards
            : nullptr;
    const std::shared_ptr<KaloCollectableStoreSection> section =
        KaloCollectableStoreManager::sharedManager()->getSection(sectionIndex);
    if (cards && !cards->dateCardList.empty()) {
        const std::vector<ZPRow> rows = cards->getCollectableCardsForTime(now);
        for (const ZPRow& row : rows)
            cardKeys.push_back(row["key"]);
        // A separation above 259200000 ms, three days, reads as weekly: 604800000 ms gives "This
        // Week's Card: " and 86400000 ms gives "Today's Card: ". The name comes from the first row
        // in force.
        if (!rows.empty() && nodeAt(nodes, 7))
            setLabel(nodes, 7,
                     (cards->dateSeparation > kWeeklySeparationMs ? "This Week's Card: " : "Today's Card: ") +
                         rows.front()["name"]);
    } else if (section && itemIndex >= 0 && static_cast<std::size_t>(itemIndex) < section->items.size() &&
               section->items[static_cast<std::size_t>(itemIndex)]) {
        // The variants are read from the manager's section by position, not from storeItem, which
        // is why itemIndex is checked against the section's size first.
        for (const std::string& variant : section->items[static_cast<std::size_t>(itemIndex)]->variantsToShow) {
            const ZPRow row =
                ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloCollectableSetVariant", variant);
            // One missing variant is reported and skipped; the rest still supply their cards.
            if (!row.exists) {
                report("Failed to find variant row");
                continue;
            }
            cardKeys.push_back(row["imageCardKey"]);
        }
    } else {
        for (const ZPRow& row : KaloCollectableCardManager::getNonAwardsVariantsForSetOrderedByRarity(storeItem->setKey))
            cardKeys.push_back(row["imageCardKey"]);
    }
    // There are three preview nodes, 2 to 4. Further keys are dropped, and with fewer keys the
    // remaining nodes stay hidden as set above: two keys fill nodes 2 and 3.
    for (std::size_t j = 0; j < cardKeys.size() && j < 3; ++j) {
        if (auto preview = typedAt<NodeWebImage>(nodes, 2 + j)) {
            preview->setRenderEnabled(true);
            preview->swapToImage("KaloCollectableCards", cardKeys[j]);
        }
    }

    // Looked up by name in the screen, not taken from the cell's nodes, and kept so that
    // advanceByTime can refresh its text.
    expiresLabel = std::dynamic_pointer_cast<NodeTextLabel>(nodeNamed("ExpiresIn", true, nullptr));
    if (!expiresLabel)
        return;
    // updateExpiryLabel can hide the label but doesn't show it, so a label hidden by an earlier
    // fill has to be switched on here.
    if (KaloCollectableStoreManager::sharedManager()->isExpiringSoon(storeItem->endDate / 1000.0))
        expiresLabel->setRenderEnabled(true);
    updateExpiryLabel(true);
}

void CollectableStoreItemScreen::populatePackCell(int packIndex, NodeVector& nodes, NodeCollectionViewer* viewer)
{
    using namespace store_item_popup_detail;
    if (!storeItem || packIndex < 0 || static_cast<std::size_t>(packIndex) >= storeItem->packs.size() ||
        nodes.size() != kPackNodes)
        return;
    const std::shared_ptr<KaloCollectableStorePack> pack = storeItem->packs[static_cast<std::size_t>(packIndex)];
    if (!pack)
        return;
    const auto buy = typedAt<NodeButton>(nodes, 3);
    // The plain style is set before showStockLabel, which may change it to the sold-out style; the
    // other way round, the sold-out look would be lost.
    if (buy)
        setButtonStyle(buy, 0);
    showStockLabel(packIndex, *pack, nodes);
    if (packIndex == 0 && buy)
        buy->setName("CoinsBuyButton");
    setLabel(nodes, 1, upperCase(pack->name));
    // The key names the activity, and the object under it is the data that packOf reads.
    if (auto info = typedAt<NodeTouch>(nodes, 2))
        info->setGenerateActivity(json{{"probabilitiesInfoTapped", {{"Pack", packIndex}}}});
    setLabel(nodes, 6, pack->reward ? pack->reward->getMightContainText() : "");
    showCrate(packIndex, nodes);
    populateBuyButton(packIndex, buy, typedAt<NodeButton>(nodes, 4), *pack);
    // Must follow the same rule as getCollectionDetails, because placeRewardBoxes uses this name
    // to look up the size of the cell being filled.
    const std::string cellType = static_cast<int>(storeItem->packs.size()) < threeOptionThreshold
                                     ? twoOptionsCellType
                                     : threeOptionsCellType;
    placeRewardBoxes(*pack, nodes, viewer, cellType);
}

int CollectableStoreItemScreen::personalCount(const KaloCollectableStorePack& pack) const
{
    // The key joins set, group and pack name, such as "cardpack_a_b_Big", so a pack with another
    // name has a count of its own. No row means nothing bought yet. Callers must have checked
    // storeItem.
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(
        "KaloPersonalPurchases", "cardpack_" + storeItem->setKey + "_" + storeItem->groupKey + "_" + pack.name);
    return row.exists ? store_item_popup_detail::wholeNumber(row, "quantity") : 0;
}

void CollectableStoreItemScreen::showStockLabel(int packIndex, const KaloCollectableStorePack& pack, NodeVector& nodes)
{
    using namespace store_item_popup_detail;
    const auto label = typedAt<NodeTextLabel>(nodes, 7);
    if (!label)
        return;
    // A limit of 0 means none; with neither limit set there is no stock to show.
    if (pack.quantity == 0 && pack.personalQuantity == 0) {
        label->setRenderEnabled(false);
        return;
    }
    const ZPRow set = setRow(storeItem->setKey);
    if (packIndex >= kStockLabelPacks || !set.exists) {
        label->setRenderEnabled(false);
        return;
    }
    label->setRenderEnabled(true);
    // A personal limit takes precedence over the shared one, and the count comes from the matching
    // source: the player's own purchases, or the set row's sold column.
    const int limit = pack.personalQuantity != 0 ? pack.personalQuantity : pack.quantity;
    const int count = pack.personalQuantity != 0 ? personalCount(pack) : wholeNumber(set, boughtColumn(packIndex));
    // With a limit of 5 and 2 bought, the label reads "ONLY 3 OF 5 LEFT". A count at or above the
    // limit is sold out, so no negative number appears.
    if (limit - count > 0) {
        label->setText("ONLY " + std::to_string(limit - count) + " OF " + std::to_string(limit) + " LEFT");
    } else {
        if (auto buy = typedAt<NodeButton>(nodes, 3))
            setButtonStyle(buy, 4);
        label->setText("SOLD OUT");
    }
}

void CollectableStoreItemScreen::showCrate(int packIndex, NodeVector& nodes)
{
    using namespace store_item_popup_detail;
    const std::shared_ptr<NodeBase> container = nodeAt(nodes, 5);
    if (!container)
        return;
    // The loop runs over a copy because detaching changes the container's own list. Without this
    // step, refilling a cell would stack a new crate on the old one.
    const std::vector<std::shared_ptr<NodeBase>> old = container->getChildren();
    for (const auto& child : old)
        container->detachChild(*child);
    json crate = templateNamed("CrateTemplate");
    if (crate.is_null() || crate.empty()) {
        report("Failed to find CrateTemplate to build crate");
        return;
    }
    // Written into a local copy of the template, so the next pack starts from the unchanged one.
    crate["ItemPreview"] = "KaloCrate+" + KaloCollectableStoreManager::crateForPack(*storeItem, packIndex);
    // Clipped to the list like the rest of its cell.
    if (auto image = ZPNodeFactory::createAndLoad<NodeWebImage>("CrateImage", container, crate))
        image->setClippingPlane(container->getClippingPlane());
}

void CollectableStoreItemScreen::populateBuyButton(int packIndex, const std::shared_ptr<NodeButton>& buyButton,
                                                   const std::shared_ptr<NodeButton>& buyFiveButton,
                                                   const KaloCollectableStorePack& pack)
{
    using namespace store_item_popup_detail;
    // Both buttons are needed, since the offer of five decides where each of them sits.
    if (!buyButton || !buyFiveButton)
        return;
    buyButton->setGenerateActivity(json{{"buyButtonTapped", {{"Pack", packIndex}}}});
    buyFiveButton->setGenerateActivity(json{{"buy5XButtonTapped", {{"Pack", packIndex}}}});
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    // Stays false for a platform purchase and for an unknown currency, so five at once is offered
    // only for coins and rubies.
    bool offerFive = false;
    switch (pack.currency) {
    case KaloCollectableStoreCurrency::GoldCoins:
        buyButton->swapButtonIconNode("coin");
        buyButton->setText(std::to_string(pack.cost));
        // The button for five appears only when the balance covers all five: a cost of 200 needs
        // 1000 coins. The product is made in long long because five times a large int cost can
        // overflow an int.
        offerFive = static_cast<long long>(user->goldCoins) >= 5LL * pack.cost;
        break;
    case KaloCollectableStoreCurrency::Rubies:
        buyButton->swapButtonIconNode("ruby");
        buyButton->setText(std::to_string(pack.cost));
        offerFive = static_cast<long long>(user->rubies) >= 5LL * pack.cost;
        break;
    case KaloCollectableStoreCurrency::iAP:
        // The price text comes from the platform for this product, so the coin or ruby icon is
        // hidden.
        buyButton->hideButtonIconNode();
        buyButton->setText(ZPPlatform::getCostStringForProduct(pack.iAPProduct));
        break;
    default:
        report("CollectableStoreItemScreen populateBuyButton: No currency type set for pack #" +
               std::to_string(packIndex) + ".");
        break;
    }
    if (offerFive) {
        setHorizontalOffset(buyButton, std::trunc(buyButton->getTransformation().offset.x));
        setHorizontalOffset(buyFiveButton, 0.0f);
    } else {
        setHorizontalOffset(buyButton, 0.0f);
        // The button is moved away instead of being removed; a later fill with enough balance sets
        // its offset back to 0.
        setHorizontalOffset(buyFiveButton, kHiddenButtonOffset);
    }
}

void CollectableStoreItemScreen::placeRewardBoxes(const KaloCollectableStorePack& pack, NodeVector& nodes,
                                                  NodeCollectionViewer* viewer, const std::string& cellType)
{
    using namespace store_item_popup_detail;
    // rewardBoxNodes gives indexes up to 23, so at least 24 nodes are needed before any of them is
    // used.
    if (nodes.size() < kFirstRewardNode + 16) {
        report("Missing needed nodes for reward");
        return;
    }
    // Every box and partner is moved away first, and only those in the pack's list come back
    // below. A reused cell thus shows nothing of its former pack, and the early returns leave no
    // box in view.
    for (std::size_t i = kFirstRewardNode; i < kFirstRewardNode + 16; ++i)
        setVerticalOffset(nodes[i], kHiddenBoxOffset);
    const json positions = templateNamed("RewardPositions");
    if (positions.is_null() || positions.empty()) {
        report("Failed to find RewardPositions template to place reward nodes");
        return;
    }
    if (!pack.reward)
        return;
    const std::vector<GuaranteedRewardEntry> entries = pack.reward->makeGuaranteedList();
    const std::size_t n = entries.size();
    if (n == 0)
        return;
    // The template has one layout per reward count, at index count - 1. Three entries use
    // positions[2], which must itself hold at least three places.
    if (!positions.is_array() || positions.size() < n) {
        report("No position template for the active reward count");
        return;
    }
    const json& places = positions[n - 1];
    if (!places.is_array() || places.size() < n) {
        report("No position template for the active reward count");
        return;
    }
    // Stays 0 by 0 when there is no viewer or it doesn't know the cell type.
    zcore::Size cellSize(0.0f, 0.0f);
    if (viewer) {
        const auto type = viewer->cellTypes.find(cellType);
        if (type != viewer->cellTypes.end())
            cellSize = zcore::Size(type->second.cellWidth, type->second.cellHeight);
    }
    for (std::size_t k = 0; k < n; ++k) {
        const auto [boxIndex, partnerIndex] = rewardBoxNodes(entries[k].type);
        const std::shared_ptr<NodeBase> box = boxIndex ? nodes[boxIndex] : nullptr;
        const json& place = places[k];
        // A type without a box or a malformed place is skipped, but k still advances. If the
        // second of three entries is skipped, its place stays empty and the third keeps its own.
        if (!box || !place.is_array() || place.size() < 2 || !place[0].is_number() || !place[1].is_number())
            continue;
        // Turns a template number into a length by adding a unit suffix and letting the node
        // resolve it against its sprite size and the cell size: 0.25 is passed as "0.250000%PL". A
        // result that isn't a number counts as 0.
        const auto unit = [&](const json& value, const char* suffix) {
            const json resolved = box->getValueFromInput(json(std::to_string(value.get<double>()) + suffix),
                                                         box->getSpriteSize(), cellSize);
            return resolved.is_number() ? resolved.get<float>() : 0.0f;
        };
        box->getTransformation().position = zcore::Vec3(unit(place[0], "%PL"), unit(place[1], "%PT"), 0.0f);
        // Takes back the offset that hid the box; the position alone would leave it out of view.
        box->getTransformation().offset.y = 0.0f;
        box->updatePositionForSubTree();
        setVerticalOffset(nodes[partnerIndex], 0.0f);
        // Type 7 names one avatar, so its partner shows that picture; for the other types the
        // partner is a label with the count, such as "x3".
        if (entries[k].type == 7) {
            if (auto avatar = typedAt<NodeWebImage>(nodes, partnerIndex))
                avatar->swapToImage("KaloCollectableAvatars", entries[k].key);
        } else {
            setLabel(nodes, partnerIndex, "x" + std::to_string(entries[k].count));
        }
    }
}

void CollectableStoreItemScreen::probabilitiesInfoTapped(int packIndex)
{
    if (!storeItem || packIndex < 0 || static_cast<std::size_t>(packIndex) >= storeItem->packs.size() ||
        !storeItem->packs[static_cast<std::size_t>(packIndex)])
        return;
    const KaloCollectableStorePack& pack = *storeItem->packs[static_cast<std::size_t>(packIndex)];
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    // A ruby pack counts as large from a cost of 500, and a platform purchase does at any price.
    const bool large = (pack.currency == KaloCollectableStoreCurrency::Rubies && pack.cost >= 500) ||
                       pack.currency == KaloCollectableStoreCurrency::iAP;
    // All three conditions must hold: a 300-ruby pack is limited only for a player with userValue
    // below 0.5 and points below the configured minimum, while a 500-ruby pack is not limited for
    // anyone.
    const bool limitToLowRarities =
        user->userValue < 0.5 && !large && user->points < ZPProductConfigManager::sharedManager()->getLegendaryMinCP();
    const bool showDrawProtection = pack.currency != KaloCollectableStoreCurrency::GoldCoins;
    // The popup is reached through a link that may not be set; calling an empty std::function
    // would throw, so that case is logged instead.
    const auto& show = CollectableStoreScreen::links().showProbabilitiesPopup;
    if (!show) {
        ZPLogMessage("CollectableStoreItemScreen: no link is installed for the pack odds popup; nothing happens.");
        return;
    }
    show(pack.reward, limitToLowRarities, showDrawProtection, packIndex, "");
}

void CollectableStoreItemScreen::reloadCells()
{
    // There is no viewer before the layout loads or after unloadAll, so a late purchase reply can
    // call this at any time.
    if (collectionViewer)
        collectionViewer->reloadItems(false, false, true);
}

void CollectableStoreItemScreen::buyButtonTapped(int packIndex, int count)
{
    using namespace store_item_popup_detail;
    if (!storeItem || packIndex < 0 || static_cast<std::size_t>(packIndex) >= storeItem->packs.size() ||
        !storeItem->packs[static_cast<std::size_t>(packIndex)])
        return;
    const std::shared_ptr<KaloCollectableStorePack> pack = storeItem->packs[static_cast<std::size_t>(packIndex)];
    // Copied for the failure callback, which may run when the popup already shows another item.
    const std::string setKey = storeItem->setKey;
    const std::string column = boughtColumn(packIndex);
    // The count this popup wrote locally; -1 when it wrote none.
    int raisedTo = -1;
    ZPRow set = setRow(setKey);
    if (pack->quantity != 0 && packIndex < kStockCheckPacks && set.exists) {
        const int bought = wholeNumber(set, column);
        // The whole order must fit the remaining stock: with a quantity of 100 and 97 sold, an
        // order of five makes 102 and is refused, while a single one makes 98 and goes on.
        if (bought + count > pack->quantity) {
            ZPFadingTextPopup::showText(kSoldOutText);
            return;
        }
        raisedTo = bought + 1;
        set[column] = std::to_string(raisedTo);
        ZPZephrinObjectManager::sharedManager()->setRowValue(set);
    }
    // This check follows the local raise above, so refusing here also has to take that raise back.
    if (pack->personalQuantity != 0 && personalCount(*pack) >= pack->personalQuantity) {
        ZPFadingTextPopup::showText(kSoldOutText);
        if (raisedTo >= 0) {
            // Nothing was bought: the count goes back.
            set[column] = std::to_string(raisedTo - 1);
            ZPZephrinObjectManager::sharedManager()->setRowValue(set);
        }
        return;
    }
    // The request doesn't keep the popup alive. If the popup is gone when the reply comes, the
    // reload is skipped, while the sold count is still corrected.
    const std::weak_ptr<ZPScreen> weak = shared_from_this();
    const int quantity = pack->quantity;
    KaloCollectableStoreManager::sharedManager()->buyPack(
        sectionIndex, itemIndex, packIndex, count,
        [weak](const json&) {
            if (auto live = weak.lock())
                static_cast<CollectableStoreItemScreen*>(live.get())->reloadCells();
        },
        [weak, setKey, column, packIndex, quantity, raisedTo](const json&, const std::string& message) {
            // Read again instead of capturing the earlier row, because the table may have changed
            // while the request was out.
            ZPRow row = setRow(setKey);
            if (message == kSoldOutReply) {
                if (row.exists && packIndex < kStockCheckPacks) {
                    // Setting the sold count to the full quantity makes showStockLabel compute 0
                    // left, so the reload shows "SOLD OUT". It also replaces any count raised
                    // before the request.
                    row[column] = std::to_string(quantity);
                    ZPZephrinObjectManager::sharedManager()->setRowValue(row);
                }
                if (auto live = weak.lock())
                    static_cast<CollectableStoreItemScreen*>(live.get())->reloadCells();
                return;
            }
            // Not sold: the locally raised count goes back, unless a table sync has replaced it.
            if (raisedTo >= 0 && row.exists && wholeNumber(row, column) == raisedTo) {
                row[column] = std::to_string(raisedTo - 1);
                ZPZephrinObjectManager::sharedManager()->setRowValue(row);
            }
        });
}
