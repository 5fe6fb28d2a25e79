/*
 * Fills and runs the store list, which shows the free rewards, the special offers, the catalogue's
 * sections and the rubies, in that order. The viewer asks getCollectionDetails for its sections;
 * that call also sets the two counters which turn a viewer section into a catalogue section for
 * the cell fills. advanceByTime drives the rest: it reloads the viewer when needsReload is set,
 * refreshes the time texts of active cells about once a second, and opens the set named by
 * selectedSetKey once no transition is running. The claimable flags carry the look of the three
 * free buttons from a fill to the later refreshes.
 */
#include "Store/CollectableStoreScreen.h"

#include <cstdlib>

#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Cards/KaloCollectableCardRewardDefinition.h"
#include "Common/KaloConstants.h"
#include "Common/KaloStyleHelper.h"
#include "Crates/KaloRewardDefinition.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Product/KaloPlayerTimers.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPScreenManager.h"
#include "Store/KaloCollectableStoreManager.h"
#include "Store/SpecialOfferReward.h"
#include "Store/StoreCells.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace collectable_store_detail {

// A cell's node list is one longer than its name list, and the names start at index 1: the label
// here is node 2 and the button node 3. Reordering the names breaks the fixed indices in the fill
// and in updateVisibleCells.
const std::vector<std::string> kFreeStuffNodeNames = {"FreeStuff_ContentBounds", "FreeStuffLabel", "FreeStuffButton"};
// Index 1 is the title, 7 the reward container, 8 to 10 the reward positions, 11 to 13 their
// texts, 14 the card container and 17 the card list. populateSpecialOfferCell uses these numbers
// directly, so a new name belongs at the end.
const std::vector<std::string> kSpecialOfferNodeNames = {
    "SpecialOfferTitle", "SpecailOfferBuyButton", "SpecialOfferExpiresLabel", "CrateImage", "ValueBadge",
    "ValueBadgeLowerText", "RewardContainer", "RewardPos1", "RewardPos2", "RewardPos3", "Reward1of3Text",
    "Reward2of3Text", "Reward3of3Text", "CardContainer", "Card1", "IncludesLabel", "CardList"};
// Above this a daily card changes weekly.
constexpr double kWeeklySeparationMs = 259200000.0;
// A card date or gap below this is not a real date.
constexpr double kMinimumCardDateMs = 100000.0;

// The item and card dates compared with this are in milliseconds while the time manager counts
// seconds, so 1000.5 seconds becomes 1000500. Going back to the countdown texts, the dates are
// divided by 1000.
double serverNowMs()
{
    return ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0;
}

using StoreCells::nodeAt;
using StoreCells::setLabel;
using StoreCells::typedAt;

void setRenders(const NodeVector& nodes, std::size_t i, bool renders)
{
    if (auto node = nodeAt(nodes, i))
        node->setRenderEnabled(renders);
}

// The section sent with the tap is the catalogue's, not the viewer's, so it does not shift when
// the free or offer section comes or goes.
void setViewItemActivity(const NodeVector& nodes, std::size_t i, int storeSection, int item)
{
    if (auto button = typedAt<NodeButton>(nodes, i))
        button->setGenerateActivity(json{{"viewItem", {{"Section", storeSection}, {"Item", item}}}});
}

// The card part of an item's first pack; null when there is none.
std::shared_ptr<KaloCollectableCardRewardDefinition> firstPackCards(const KaloCollectableStoreItem& item)
{
    // Only the first pack is looked at; an item without packs, with a null first pack or with a
    // pack without a reward gives null.
    if (item.packs.empty() || !item.packs.front() || !item.packs.front()->reward)
        return nullptr;
    return item.packs.front()->reward->cards;
}

// The item of a store section; null when either is missing.
std::shared_ptr<KaloCollectableStoreItem> storeItemAt(int storeSection, int item)
{
    const std::shared_ptr<KaloCollectableStoreSection> section =
        KaloCollectableStoreManager::sharedManager()->getSection(storeSection);
    if (!section || item < 0 || static_cast<std::size_t>(item) >= section->items.size())
        return nullptr;
    // The slot itself may hold null, so callers test the result even for an index in range.
    return section->items[static_cast<std::size_t>(item)];
}

// Takes a copy, because the conversion works in place and the catalogue's own section name must
// stay as it is.
std::string upperCase(std::string text)
{
    ZPString::toUppercase(text);
    return text;
}

void report(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// Off its parent, and so out of the cell, for good: reuse does not put it back.
void detach(const std::shared_ptr<NodeBase>& node)
{
    if (node)
        node->setParent(std::weak_ptr<NodeBase>());
}

// The member pointer picks the one axis to change and leaves the other two alone. The subtree is
// then updated, so that the children follow the moved node.
void setOffset(const std::shared_ptr<NodeBase>& node, float zcore::Vec3::*axis, float value)
{
    if (!node)
        return;
    node->getTransformation().offset.*axis = value;
    node->updatePositionForSubTree();
}

// Sets the look of a free button when its claimable state changes.
void restyle(const std::shared_ptr<NodeButton>& button, bool& claimable, bool nowClaimable)
{
    // The flag is the screen's record of the style last set, so an unchanged state costs nothing.
    // This holds only while flag and button agree: code that sets the style directly must set the
    // flag too.
    if (claimable == nowClaimable)
        return;
    claimable = nowClaimable;
    setButtonStyle(button, nowClaimable ? 0 : 4);
}

// Moves a free button between claimable and waiting. With 90 seconds left and the flag true it
// takes the waiting style and shows the countdown; at 0 or below it goes back to CLAIM and the
// claimable style. A node that is null or no button is ignored and leaves the flag alone.
void updateTimedButton(const std::shared_ptr<NodeBase>& node, bool& claimable, double seconds)
{
    auto button = std::dynamic_pointer_cast<NodeButton>(node);
    if (!button)
        return;
    // CLAIM is written only on the change from waiting; a button that is already claimable got its
    // text from the cell fill.
    if (seconds <= 0 && !claimable) {
        button->setText("CLAIM");
        restyle(button, claimable, true);
    } else if (seconds > 0 && claimable) {
        restyle(button, claimable, false);
    }
    if (seconds > 0)
        button->setText(ZPSynchedTimeManager::getCountdownStringForTime(seconds));
}

// Compares key, cards and reticles position by position, so the same offers in another order count
// as different.
bool sameOffers(const std::vector<ActiveSpecialOffer>& a, const std::vector<ActiveSpecialOffer>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || a[i].cards != b[i].cards || a[i].reticles != b[i].reticles)
            return false;
    return true;
}

}  // namespace collectable_store_detail

// Static, so the count belongs to the class and carries on if the screen is created anew.
float CollectableStoreScreen::secondTimer = 0.0f;

// Sets up what the screen listens to. The two object types are the ones
// gotZephrinObjectUpdateForType handles, and the notification is the one gotScreenNotification
// handles, so a new entry in either list needs a branch there.
CollectableStoreScreen::CollectableStoreScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+V11_StoreScreen");
    screenLayer = 7.1f;
    passesTouchesThrough = false;
    forgetOnReset = true;
    unloadHeavyResourcesOnly = true;
    objectTypesWhileActive = {"KaloCollectableCardStore"};
    objectTypesWhileLoaded = {"KaloUser"};
    notificationsWhileLoaded = {KaloSpecialOfferConstants::UpdatedNotification};
}

CollectableStoreScreen::~CollectableStoreScreen() = default;

CollectableStoreScreen* CollectableStoreScreen::screen()
{
    return sharedScreen<CollectableStoreScreen>("CollectableStoreScreen");
}

// The slots are built on the first call, which avoids any dependence on the order of static
// initialisation. The reference always leads to the same object, so what one caller sets the next
// one sees.
CollectableStoreLinks& CollectableStoreScreen::links()
{
    static CollectableStoreLinks slots;
    return slots;
}

// Looks up the nodes once the base class has loaded them, then fills the labels and connects the
// list. A node that is missing or of another type leaves its pointer null, which the list code
// checks for.
void CollectableStoreScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    backgroundBox = nodeNamed(backgroundBoxName, true, nullptr);
    coinsLabel = std::dynamic_pointer_cast<NodeTextLabel>(nodeNamed("CoinsValue", true, nullptr));
    rubiesLabel = std::dynamic_pointer_cast<NodeTextLabel>(nodeNamed("RubiesValue", true, nullptr));
    collectionViewer = std::dynamic_pointer_cast<NodeCollectionViewer>(nodeNamed("CollectionViewer", true, nullptr));
    updateCurrencyLabels();
    // Comes before the delegate is set, so that any question the viewer asks the delegate follows
    // the reload call.
    KaloCollectableStoreManager::sharedManager()->reload();
    if (collectionViewer) {
        needsReload = false;
        // This form of shared_ptr points at the delegate base but shares the screen's own
        // ownership count. A pointer made from this alone would start a second count and delete
        // the screen twice. It needs the screen to be held by a shared_ptr already.
        collectionViewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
    }
}

// Dropping the pointers also switches off the list work: advanceByTime and updateVisibleCells both
// test collectionViewer first.
void CollectableStoreScreen::unloadAll()
{
    ZPScreen::unloadAll();
    backgroundBox.reset();
    coinsLabel.reset();
    rubiesLabel.reset();
    collectionViewer.reset();
}

// Runs three jobs in order: a pending reload, the one-second refresh, and the opening of a
// preselected set.
void CollectableStoreScreen::advanceByTime(float seconds)
{
    ZPScreen::advanceByTime(seconds);
    // Several causes within one frame end in a single reload. Without a viewer the flag stays set
    // and waits until there is one.
    if (needsReload && collectionViewer) {
        needsReload = false;
        collectionViewer->reloadItems(true, false, true);
    }
    secondTimer += seconds;
    if (secondTimer >= 1.0f) {
        // Starts again from zero and drops the remainder, so the interval is at least a second:
        // with frames of 0.4 seconds the refresh comes at 1.2.
        secondTimer = 0.0f;
        updateVisibleCells();
    }
    // The key is kept while a transition runs, so the search is tried again on later frames until
    // the screen has settled.
    if (selectedSetKey.empty() || ZPScreenManager::sharedManager()->getTransitionType() != ZPTransitionType::None)
        return;
    KaloCollectableStoreManager* store = KaloCollectableStoreManager::sharedManager();
    bool found = false;
    // Takes the first item whose set key matches, going through sections and items in catalogue
    // order; null sections and items are passed over.
    for (int s = 0; s < store->getSectionCount() && !found; ++s) {
        const std::shared_ptr<KaloCollectableStoreSection> section = store->getSection(s);
        if (!section)
            continue;
        for (std::size_t i = 0; i < section->items.size() && !found; ++i) {
            if (!section->items[i] || section->items[i]->setKey != selectedSetKey)
                continue;
            found = true;
            const int item = static_cast<int>(i);
            // The block holds the two positions by value, as s changes with the loop and both are
            // gone by the next frame. The section is a catalogue index, as in the viewItem
            // activity.
            runBlockNextFrame([this, s, item] { storeItemTappped(s, item); });
        }
    }
    if (!found)
        collectable_store_detail::report("Miss match. Set selected not found in store");
    // Cleared whether or not the set was found; otherwise the alert would come up again on each
    // frame.
    selectedSetKey.clear();
}

// Compares the current offers with those the list was last built from. A difference only sets the
// flag, and the next advanceByTime does the reload.
void CollectableStoreScreen::show()
{
    if (!collectable_store_detail::sameOffers(KaloSpecialOfferManager::sharedManager()->getActiveOffers(),
                                              activeOffers)) {
        ZPLogMessage("INVALIDATED");
        needsReload = true;
    }
    ZPScreen::show();
}

void CollectableStoreScreen::gotScreenNotification(const std::string& notificationName, json&)
{
    if (notificationName == KaloSpecialOfferConstants::UpdatedNotification)
        needsReload = true;
}

// A change to the user touches only the currency labels, while a change to the card store reloads
// the viewer at once instead of waiting for needsReload.
void CollectableStoreScreen::gotZephrinObjectUpdateForType(const std::string& type, json&)
{
    if (type == "KaloUser")
        updateCurrencyLabels();
    else if (type == "KaloCollectableCardStore" && collectionViewer)
        collectionViewer->reloadItems(false, false, true);
}

// Builds the viewer's sections and the two counters together, since the cell code subtracts the
// counters to find the catalogue section. A section placed ahead of the catalogue's needs a
// counter of its own, subtracted in both populateCellWithItem and updateVisibleCells.
void CollectableStoreScreen::buildSections()
{
    sections.clear();
    freeStuffSectionCount = 0;
    if (ZPProductConfigManager::sharedManager()->shouldShowFreeStuffInStore()) {
        // The three items are coins, cards and the daily spin, matching the table and the flags in
        // populateFreeStuffCell.
        sections.push_back({"FreeStuff", "", 3});
        freeStuffSectionCount = 1;
    }
    // Kept as a snapshot: cells index into this list, so offers that change later do not shift the
    // cells until the next build.
    activeOffers = KaloSpecialOfferManager::sharedManager()->getActiveOffers();
    // Either 0 or 1, because all offers share one section; the number of offers is that section's
    // item count.
    offersSectionCount = activeOffers.empty() ? 0 : 1;
    if (offersSectionCount == 1)
        sections.push_back({"SpecialOffer", "LIMITED TIME OFFERS", static_cast<int>(activeOffers.size())});
    KaloCollectableStoreManager* store = KaloCollectableStoreManager::sharedManager();
    for (int i = 0; i < store->getSectionCount(); ++i) {
        const std::shared_ptr<KaloCollectableStoreSection> section = store->getSection(i);
        if (!section)
            continue;
        sections.push_back({section->isTimed ? dailyWeeklyCellType : storeItemCellType,
                            collectable_store_detail::upperCase(section->sectionName), static_cast<int>(section->items.size())});
    }
    // Last in the list, so it does not shift the catalogue's section indices.
    sections.push_back({rubiesCellType, "RUBIES", static_cast<int>(store->rubiesProducts.size())});
}

// Rebuilds the sections whenever the viewer asks, which is how a reload picks up new offers and
// products. Node names are given for all five cell types, even when a type has no section at the
// moment.
void CollectableStoreScreen::getCollectionDetails(std::vector<NodeCollectionSection>& viewerSections,
                                                  NodeNameLists& cellNodeNames, NodeNameLists&, NodeCollectionViewer*)
{
    buildSections();
    viewerSections = sections;
    cellNodeNames["FreeStuff"] = collectable_store_detail::kFreeStuffNodeNames;
    cellNodeNames["SpecialOffer"] = collectable_store_detail::kSpecialOfferNodeNames;
    cellNodeNames[storeItemCellType] = storeItemNodeNames;
    cellNodeNames[dailyWeeklyCellType] = dailyWeeklyNodeNames;
    cellNodeNames[rubiesCellType] = rubiesNodeNames;
}

void CollectableStoreScreen::populateCellWithItem(int, int section, int indexInSection, std::string cellType,
                                                  NodeVector& nodes, NodeCollectionViewer*)
{
    // With free stuff and offers both shown, viewer section 3 is catalogue section 1; with neither
    // it is 3. The fills for rubies, free stuff and offers do not use the value.
    const int storeSection = section - offersSectionCount - freeStuffSectionCount;
    if (cellType == storeItemCellType)
        populateStoreItemCell(storeSection, indexInSection, nodes);
    else if (cellType == dailyWeeklyCellType)
        populateDailyWeeklyCell(storeSection, indexInSection, nodes);
    else if (cellType == rubiesCellType)
        populateRubiesCell(indexInSection, nodes);
    else if (cellType == "FreeStuff")
        populateFreeStuffCell(section, indexInSection, nodes);
    else if (cellType == "SpecialOffer")
        populateSpecialOfferCell(indexInSection, nodes);
}

void CollectableStoreScreen::populateStoreItemCell(int storeSection, int item, NodeVector& nodes)
{
    using namespace collectable_store_detail;
    const std::shared_ptr<KaloCollectableStoreItem> storeItem = storeItemAt(storeSection, item);
    if (!storeItem || nodes.size() != 6)
        return;
    // The fill needs nodes 1 to 5, so a cell that lacks one is left untouched rather than half
    // filled.
    for (std::size_t i = 1; i <= 5; ++i)
        if (!nodes[i])
            return;
    // One pack with a non-zero quantity is enough to mark the whole item as limited.
    bool limited = false;
    for (const auto& pack : storeItem->packs)
        limited = limited || (pack && pack->quantity != 0);

    KaloCollectableStoreManager* store = KaloCollectableStoreManager::sharedManager();
    const double now = serverNowMs();
    // The first match wins: expiry, then early access, then limited quantity. An item that is both
    // limited and about to expire thus shows its expiry. Node 5 is shown only during early access,
    // which lies strictly between startDateGoldPass and startDate. Each branch sets both nodes,
    // because a reused cell may still show the state of another item.
    if (store->isExpiringSoon(storeItem->endDate / 1000.0)) {
        setLabel(nodes, 4, "EXPIRES IN: " +
                               ZPSynchedTimeManager::getDeltaDaysAndTimeStringForServerTime(storeItem->endDate / 1000.0));
        setRenders(nodes, 4, true);
        setRenders(nodes, 5, false);
    } else if (storeItem->startDateGoldPass < now && now < storeItem->startDate) {
        setLabel(nodes, 4, "EARLY ACCESS ENDS: " + ZPSynchedTimeManager::getDeltaDaysAndTimeStringForServerTime(
                                                       storeItem->startDate / 1000.0));
        setRenders(nodes, 4, true);
        setRenders(nodes, 5, true);
    } else if (limited) {
        setLabel(nodes, 4, "LIMITED QUANTITY");
        setRenders(nodes, 4, true);
        setRenders(nodes, 5, false);
    } else {
        setRenders(nodes, 4, false);
        setRenders(nodes, 5, false);
    }
    setLabel(nodes, 1, storeItem->name);
    if (auto preview = typedAt<NodeWebImage>(nodes, 2)) {
        // Items 0, 1 and 2 get offsets of 0, 0.5 and 1, so that neighbouring previews do not
        // change pictures in step.
        preview->setNodeValue(json(0.5 * item), "TransitionTimeOffset");
        preview->swapToImages(store->getActiveVariantsForSets(storeItem->variantsToShow, storeItem->groupKey));
    }
    collectable_store_detail::setViewItemActivity(nodes, 3, storeSection, item);
}

// Fills a cell of a timed section with the card or cards due at the current server time. Node 4,
// the countdown to the next card, is not written here; updateVisibleCells does that.
void CollectableStoreScreen::populateDailyWeeklyCell(int storeSection, int item, NodeVector& nodes)
{
    using namespace collectable_store_detail;
    const std::shared_ptr<KaloCollectableStoreItem> storeItem = storeItemAt(storeSection, item);
    if (!storeItem || nodes.size() != 7)
        return;
    const std::shared_ptr<KaloCollectableCardRewardDefinition> cards = firstPackCards(*storeItem);
    if (!cards)
        return;
    std::string cardName;
    std::vector<std::string> previews;
    for (const auto& [column, cardKey] : cards->getDateCardListEntryForTime(serverNowMs())) {
        const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloCollectableCards", cardKey);
        // A card without a row is skipped. The name shown comes from the first card found with a
        // name, while all found cards join the previews.
        if (!row.exists)
            continue;
        if (cardName.empty())
            cardName = row["name"];
        previews.push_back("KaloCollectableCards+" + cardKey);
    }
    // Leaves before any label is written, so the cell keeps what it showed before.
    if (previews.empty()) {
        report("Populated a cell which is expired. This should not happen");
        return;
    }
    setLabel(nodes, 5, cardName);
    // The limit is three days in milliseconds: a gap of one day, 86400000, gives TODAY'S CARD, and
    // one of seven days, 604800000, gives THIS WEEKS CARD.
    setLabel(nodes, 6, cards->dateSeparation > kWeeklySeparationMs ? "THIS WEEKS CARD:" : "TODAY'S CARD:");
    setLabel(nodes, 1, storeItem->name);
    if (auto preview = typedAt<NodeWebImage>(nodes, 2)) {
        preview->setNodeValue(json(0.5 * item), "TransitionTimeOffset");
        preview->swapToImages(previews);
    }
    collectable_store_detail::setViewItemActivity(nodes, 3, storeSection, item);
}

void CollectableStoreScreen::populateRubiesCell(int item, NodeVector& nodes)
{
    using namespace collectable_store_detail;
    const KaloCollectableStoreManager* store = KaloCollectableStoreManager::sharedManager();
    const std::size_t i = static_cast<std::size_t>(item);
    // Products, pile images and bonus amounts are parallel lists read with one index, so a product
    // without an entry in both others is not filled in.
    if (nodes.size() != 5 || item < 0 || i >= store->rubiesProducts.size() || i >= store->rubiesPileImages.size() ||
        i >= store->rubiesBonusAmounts.size())
        return;
    const std::string& product = store->rubiesProducts[i];
    const std::vector<std::string> pieces = ZPString::splitString(product, "rubies");
    // The amount is read from the product's own name: the digits right after "rubies" count, and
    // strtol stops at the first other character. A name with nothing to split gives 0.
    const long amount = pieces.size() > 1 ? std::strtol(pieces[1].c_str(), nullptr, 10) : 0;
    const int bonus = store->rubiesBonusAmounts[i];
    setLabel(nodes, 2, std::to_string(amount) + " Rubies");
    if (auto label = typedAt<NodeTextLabel>(nodes, 3)) {
        label->setRenderEnabled(bonus >= 1);
        // The amount already includes the bonus. With 1200 rubies and a bonus of 200, the cell
        // reads "1200 Rubies" and "1000 + 200 Bonus Rubies". Below a bonus of 1 the line is
        // hidden, which also clears away a reused cell's old one.
        if (bonus >= 1)
            label->setText(std::to_string(amount - bonus) + " + " + std::to_string(bonus) + " Bonus Rubies");
    }
    if (auto pile = typedAt<NodeWebImage>(nodes, 1))
        pile->swapToImage(store->rubiesPileImages[i] + ".png");
    if (auto button = typedAt<NodeButton>(nodes, 4)) {
        button->setGenerateActivity(json{{"viewRubies", {{"Item", item}}}});
        button->setText(ZPPlatform::getCostStringForProduct(product));
    }
}

void CollectableStoreScreen::populateFreeStuffCell(int section, int item, NodeVector& nodes)
{
    using namespace collectable_store_detail;
    if (nodes.size() != 4) {
        report("Bad cell node count for free items");
        return;
    }
    struct FreeStuff {
        const char* image;
        const char* label;
        const char* button;
    };
    // The order follows the item index and must match that of the claimable flags and the update
    // calls below.
    static const FreeStuff kinds[] = {
        {"LargeCoinBag.png", "Free Coins", "CLAIM"}, {"CardPack.png", "Free Cards", "CLAIM"}, {"Spinner.png", "Daily Spin", "SPIN"}};
    if (item >= 0 && item <= 2) {
        const FreeStuff& kind = kinds[item];
        if (auto image = typedAt<NodeWebImage>(nodes, 1))
            image->swapToImage(std::string(kind.image));
        setLabel(nodes, 2, kind.label);
        auto button = typedAt<NodeButton>(nodes, 3);
        if (button) {
            button->setText(kind.button);
            setButtonStyle(button, 0);
        }
        // The button has just been given the claimable style, so its flag must say the same. If it
        // stayed false from an earlier wait, restyle would see no change and a button that is
        // still waiting would keep the claimable look. The update that follows then sets the true
        // state.
        bool* claimable[] = {&freeCoinsClaimable, &freeCardsClaimable, &dailySpinClaimable};
        *claimable[item] = true;
        if (item == 0)
            updateFreeCoinsButton(nodes[3]);
        else if (item == 1)
            updateFreeCardsButton(nodes[3]);
        else
            updateDailySpinButton(nodes[3]);
    }
    if (auto button = typedAt<NodeButton>(nodes, 3))
        button->setGenerateActivity(json{{"freeItem", {{"Section", section}, {"Item", item}}}});
}

void CollectableStoreScreen::populateSpecialOfferCell(int item, NodeVector& nodes)
{
    using namespace collectable_store_detail;
    // The highest index used is 17, so the cell needs the seventeen named nodes and the one ahead
    // of them.
    if (item < 0 || static_cast<std::size_t>(item) >= activeOffers.size() ||
        nodes.size() < kSpecialOfferNodeNames.size() + 1) {
        report("Out of range offer");
        return;
    }
    // Refers into activeOffers, which buildSections replaces, so nothing called from here may
    // rebuild the sections while the reference is in use.
    const ActiveSpecialOffer& offer = activeOffers[static_cast<std::size_t>(item)];
    const bool otherRewards = offer.rubies >= 1 || !offer.reticles.empty() || offer.hasGoldPass;
    // An offer without cards gives up the card container, and one with cards alone gives up the
    // reward container; the one that remains moves to height 0. With both kinds, both stay where
    // they are.
    if (offer.cards.empty()) {
        detach(nodes[14]);
        setOffset(nodes[7], &zcore::Vec3::y, 0.0f);
    } else if (!otherRewards) {
        detach(nodes[7]);
        setOffset(nodes[14], &zcore::Vec3::y, 0.0f);
    }
    if (auto crate = typedAt<NodeWebImage>(nodes, 4))
        crate->swapToImage(KaloTables::KaloCrate, offer.crate);
    setLabel(nodes, 1, offer.title);
    if (auto buy = typedAt<NodeButton>(nodes, 2))
        buy->setText(ZPPlatform::getCostStringForProduct(offer.iAP));
    // Stands in until the next one-second refresh writes the real time left.
    setLabel(nodes, 3, "OFFER EXPIRES SOON");
    setLabel(nodes, 5, offer.valueText1);
    setLabel(nodes, 6, offer.valueText2);
    const std::size_t cardCount = offer.cards.size();
    if (cardCount > 0)
        setLabel(nodes, 16, "INCLUDES " + std::to_string(cardCount) + (cardCount == 1 ? " CARD" : " CARDS"));

    // From nine cards on, the eighth line sums up the rest.
    std::string cardList;
    std::vector<std::string> pictures;
    for (std::size_t k = 0; k < cardCount; ++k) {
        const std::string& cardKey = offer.cards[k];
        const ZPRow card = ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloCollectableCards, cardKey);
        if (!card.exists)
            continue;
        // Up to eight cards are all listed. With twelve, the first seven are named and the eighth
        // line reads "+5 Other Cards"; later cards add no text, but their pictures still join the
        // rotation.
        if (cardCount < 9 || k <= 6)
            cardList += card["name"] + " : " + card["groupKey"] + "\n";
        else if (k == 7)
            cardList += "+" + std::to_string(cardCount - 7) + " Other Cards";
        pictures.push_back(KaloTables::KaloCollectableCards + "+" + cardKey);
    }
    if (auto cardImage = typedAt<NodeWebImage>(nodes, 15))
        cardImage->swapToImages(pictures);
    if (auto list = typedAt<NodeTextMultiLine>(nodes, 17))
        list->setText(cardList);
    if (otherRewards)
        populateOfferRewards(offer, {nodes[8], nodes[9], nodes[10]}, {nodes[11], nodes[12], nodes[13]});
}

// Clears what an earlier fill left, gathers the rewards in the fixed order rubies, gold pass,
// reticles, and places them in up to three slots.
void CollectableStoreScreen::populateOfferRewards(const ActiveSpecialOffer& offer, const NodeVector& positions,
                                                  const NodeVector& texts)
{
    using namespace collectable_store_detail;
    // The viewer fills a cell again on every reload and reuses cells for other offers: the
    // pictures and texts of an earlier fill would stack up or show another offer's rewards.
    for (const std::shared_ptr<NodeBase>& position : positions) {
        if (!position)
            continue;
        // A copy of the list, because detaching a child changes the parent's children during the
        // loop.
        const std::vector<std::shared_ptr<NodeBase>> children = position->getChildren();
        for (const std::shared_ptr<NodeBase>& child : children)
            if (child->getName() == "Ruby" || child->getName() == "reticle")
                detach(child);
    }
    for (const std::shared_ptr<NodeBase>& text : texts)
        if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(text))
            label->setText("");
    std::vector<SpecialOfferReward> rewards;
    if (offer.rubies > 0)
        rewards.push_back({SpecialOfferRewardType::Rubies, offer.rubies, ""});
    if (offer.hasGoldPass)
        rewards.push_back({SpecialOfferRewardType::GoldPass, 1, ""});
    for (const std::string& reticle : offer.reticles)
        rewards.push_back({SpecialOfferRewardType::Reticle, 1, reticle});
    // There are three slots. Rubies, a gold pass and two reticles would make four, and then none
    // is shown, as the slots have already been cleared.
    if (rewards.size() > 3) {
        report("Invalid Reward. Over three items");
        return;
    }
    if (positions.size() < 3 || texts.size() < 3)
        return;
    // One reward sits in the middle: the lists move up by one.
    std::size_t first = 0;
    if (rewards.size() == 2) {
        detach(positions[2]);
    } else if (rewards.size() == 1) {
        setOffset(positions[1], &zcore::Vec3::x, 0.0f);
        detach(positions[0]);
        detach(positions[2]);
        // The single reward goes to position 1 and text 1. With two rewards slots 0 and 1 are
        // used, with three all of them, so first + j never passes 2.
        first = 1;
    } else if (rewards.size() == 3) {
        setOffset(positions[0], &zcore::Vec3::x, 0.0f);
        setOffset(positions[1], &zcore::Vec3::x, 0.0f);
    }
    for (std::size_t j = 0; j < rewards.size(); ++j)
        rewards[j].showAt(positions[first + j], std::dynamic_pointer_cast<NodeTextLabel>(texts[first + j]));
}

// Pairs the coin timer with its own flag; the card version does the same with its pair. Mixing up
// the flags would let one button's state suppress the other's restyle.
void CollectableStoreScreen::updateFreeCoinsButton(const std::shared_ptr<NodeBase>& button)
{
    collectable_store_detail::updateTimedButton(button, freeCoinsClaimable, KaloPlayerTimers::secondsUntilFreeCoins());
}

void CollectableStoreScreen::updateFreeCardsButton(const std::shared_ptr<NodeBase>& button)
{
    collectable_store_detail::updateTimedButton(button, freeCardsClaimable,
                                                KaloPlayerTimers::secondsUntilFreeCardPack());
}

// The button has three states. With 240 minutes between spins and the last one 30 minutes ago, it
// shows WATCH if spinCount is 0 or less, and otherwise a countdown of 14400 - 1800 = 12600
// seconds. From 240 minutes on it shows SPIN. The text is written on each call, since SPIN and
// WATCH share the claimable style and restyle alone would not tell them apart.
void CollectableStoreScreen::updateDailySpinButton(const std::shared_ptr<NodeBase>& node)
{
    auto button = std::dynamic_pointer_cast<NodeButton>(node);
    if (!button)
        return;
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    const double now = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds();
    const double last = user->lastSpinDate / 1000.0;
    // Without a configured interval the wait is 0, so the spin is on offer as soon as the last one
    // is not in the future.
    const double minutes = minutesBetweenSpins().value_or(0.0);
    if ((now - last) / 60.0 >= minutes) {
        button->setText("SPIN");
        collectable_store_detail::restyle(button, dailySpinClaimable, true);
    } else if (user->spinCount <= 0) {
        button->setText("WATCH");
        collectable_store_detail::restyle(button, dailySpinClaimable, true);
    } else {
        button->setText(ZPSynchedTimeManager::getCountdownStringForTime(
            static_cast<float>(minutes * 60.0 + last - now)));
        collectable_store_detail::restyle(button, dailySpinClaimable, false);
    }
}

// Checks the kind of value at each level before reading on, so a missing key or a value of the
// wrong type gives nullopt instead of a JSON exception. Whole and fractional numbers are both
// accepted.
std::optional<double> CollectableStoreScreen::minutesBetweenSpins()
{
    const json config = ZPProductConfigManager::sharedManager()->getConfiguration(DailyRewardConfig);
    const auto spinner = config.is_object() ? config.find("DailySpinnerConfig") : config.end();
    if (!config.is_object() || spinner == config.end() || !spinner->is_object())
        return std::nullopt;
    const auto minutes = spinner->find("MinutesBetweenRewards");
    if (minutes == spinner->end() || !minutes->is_number())
        return std::nullopt;
    return minutes->get<double>();
}

void CollectableStoreScreen::updateCurrencyLabels()
{
    StoreCells::showCurrencies(coinsLabel, rubiesLabel);
}

// Goes through the cells the viewer holds active and rewrites just the texts and button states
// that depend on time; pictures and layout stay as the fill left them.
void CollectableStoreScreen::updateVisibleCells()
{
    using namespace collectable_store_detail;
    if (!collectionViewer)
        return;
    KaloCollectableStoreManager* store = KaloCollectableStoreManager::sharedManager();
    const double now = serverNowMs();
    for (auto& [flatIndex, cell] : collectionViewer->activeCells) {
        const auto [section, item] = collectionViewer->getSectionAndSubSectionFromIndex(flatIndex);
        NodeVector& nodes = cell.nodes;
        if (section == 0 && freeStuffSectionCount >= 1) {
            if (item == 0)
                updateFreeCoinsButton(nodeAt(nodes, 3));
            else if (item == 1)
                updateFreeCardsButton(nodeAt(nodes, 3));
            else if (item == 2)
                updateDailySpinButton(nodeAt(nodes, 3));
            // A free cell must stop here: its section would come out below zero as a catalogue
            // index.
            continue;
        }
        if (section == freeStuffSectionCount && offersSectionCount == 1) {
            // The offers can have changed in number since this cell was filled, so the index is
            // checked again. The deadline is already in seconds, unlike the item dates below.
            if (item >= 0 && static_cast<std::size_t>(item) < activeOffers.size())
                setLabel(nodes, 3, "EXPIRES IN: " + ZPSynchedTimeManager::getDeltaDaysAndTimeStringForServerTime(
                                                        activeOffers[static_cast<std::size_t>(item)].deadline));
            continue;
        }
        const int storeSection = section - freeStuffSectionCount - offersSectionCount;
        // Also leaves out the rubies: with free stuff, offers and four catalogue sections, the
        // rubies are viewer section 6, which gives 4 and is past the end.
        if (storeSection < 0 || storeSection >= store->getSectionCount())
            continue;
        const std::shared_ptr<KaloCollectableStoreSection> storeSectionRecord = store->getSection(storeSection);
        const std::shared_ptr<KaloCollectableStoreItem> storeItem = storeItemAt(storeSection, item);
        if (!storeSectionRecord || !storeItem)
            continue;
        if (storeSectionRecord->isTimed) {
            const std::shared_ptr<KaloCollectableCardRewardDefinition> cards = firstPackCards(*storeItem);
            // The lower bound on the gap also protects the loop below, which would never end with
            // a gap of zero or less.
            if (nodes.size() != 7 || !cards || cards->dateStart < kMinimumCardDateMs ||
                cards->dateSeparation < kMinimumCardDateMs)
                continue;
            // Steps from the start date by whole gaps to the first date after now. With a start of
            // 1000000, a gap of 500000 and now at 2200000, it passes 1500000 and 2000000 and stops
            // at 2500000. A date equal to now counts as past, so the countdown goes straight on to
            // the next card.
            double next = cards->dateStart;
            do
                next += cards->dateSeparation;
            while (next <= now);
            setLabel(nodes, 4,
                     "NEXT CARD IN: " + ZPSynchedTimeManager::getDeltaDaysAndTimeStringForServerTime(next / 1000.0));
        } else if (nodes.size() == 6) {
            // Tests expiry before early access, in the same order as populateStoreItemCell, so
            // that a refresh does not swap one message for the other.
            if (store->isExpiringSoon(storeItem->endDate / 1000.0))
                setLabel(nodes, 4, "EXPIRES IN: " + ZPSynchedTimeManager::getDeltaDaysAndTimeStringForServerTime(
                                                        storeItem->endDate / 1000.0));
            else if (storeItem->startDateGoldPass < now && now < storeItem->startDate)
                setLabel(nodes, 4, "EARLY ACCESS ENDS: " + ZPSynchedTimeManager::getDeltaDaysAndTimeStringForServerTime(
                                                               storeItem->startDate / 1000.0));
        }
    }
}
