/*
 * Shows the guns as a collection of cards under a header that counts those unlocked, with controls
 * for sorting, filtering, searching, card size and rarity mode. The controls write to pendingState
 * and start a transition on the viewer. getCollectionDetails copies pendingState to appliedState
 * and fetches the matching guns, and the populate and tap methods read appliedState, so they agree
 * with the list the viewer was given. createCell clones card templates that are built once and
 * kept as long as the node tree. Notifications and store updates flush the viewer's cells or start
 * a transition.
 */
#include "Collection/CollectionScreen.h"

#include <nlohmann/json.hpp>

#include "Product/KaloOwnedItemsManager.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Collection/FilterScreen.h"
#include "Collection/GunCardNodes.h"
#include "Collection/GunCardScreen.h"
#include "Collection/KaloOwnedCardRarity.h"
#include "Collection/KaloSortManager.h"
#include "Collection/SortScreen.h"
#include "Common/KaloConstants.h"
#include "Common/KaloSortableGun.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Product/KaloHub.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPFont.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPInputScreen.h"
#include "Screens/ZPScreenManager.h"
#include "Screens/ZPTutorialManager.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeTextLabel.h"

using nlohmann::json;

namespace collection_screen_detail {
const char* const kLayout = "KaloMenu+V11_CollectionScreen";
const char* const kViewerName = "CollectionViewer";
const char* const kTotalCollected = "TotalCollected";
const char* const kTotalCollectedWithRarity = "TotalCollectedWithRarity";
const char* const kGunType = "KaloGun";
// Header cells of rarity mode: Common to Legendary.
constexpr int kHeaderRarities = 5;
const zcore::Vec4 kChosenBackground(1.0f, 1.0f, 1.0f, 1.0f);
const zcore::Vec4 kOtherBackground(0.6f, 0.6f, 0.6f, 1.0f);
const zcore::Vec4 kChosenText(0.69f, 0.137f, 0.137f, 1.0f);
// Dark on the other size's grey, so its name still reads.
const zcore::Vec4 kOtherText(0.2f, 0.2f, 0.22f, 1.0f);

void linkMissing(const std::string& what)
{
    ZPLogMessage("CollectionScreen: no link is installed for " + what + "; nothing happens.");
}

// An empty slot is logged under the name in what instead of being called, so a tap on an action
// that nobody has linked does no harm to the screen.
template <class Slot, class... Args>
void callLink(const Slot& slot, const char* what, Args&&... args)
{
    if (slot)
        slot(std::forward<Args>(args)...);
    else
        linkMissing(what);
}

// An index past the end gives null, and setLabelText passes that through its cast, so a cell with
// fewer nodes than expected just loses some texts.
std::shared_ptr<NodeBase> cellNode(const NodeVector& nodes, size_t i)
{
    return i < nodes.size() ? nodes[i] : nullptr;
}

void setLabelText(const NodeVector& nodes, size_t i, const std::string& text)
{
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(cellNode(nodes, i)))
        label->setText(text);
}

std::string upper(std::string text)
{
    ZPString::toUppercase(text);
    return text;
}

// Every released gun by name, as the header counts them.
KaloSortManager::GunList releasedGuns()
{
    // The two flags are owned-first and show-unreleased, in the order getCollectionDetails passes
    // them. Both are off here, and no filter is given.
    std::string name = "Name";
    return KaloSortManager::sharedManager()->getSortedGuns(name, "", "", false, false);
}
} // namespace collection_screen_detail

CollectionScreen::CollectionScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+V3_CollectionScreen");
    // These names must match the strings tested in gotScreenNotification and
    // gotZephrinObjectUpdateForType; a name added here also needs a branch there.
    notificationsAlways = {"PreviewChanged"};
    objectTypesAlways = {"KaloOwnedCards", "KaloUser", "KaloOwnedItems", "KaloOwnedCollectableCards"};
    screenLayer = 7.0f;
    unloadWhenCovered = true;
    forgetOnReset = true;
    unloadHeavyResourcesOnly = true;
}

CollectionScreen::~CollectionScreen() = default;

CollectionScreen* CollectionScreen::screen()
{
    return sharedScreen<CollectionScreen>("CollectionScreen");
}

CollectionLinks& CollectionScreen::links()
{
    // Built at the first call and shared by every caller from then on, so a link that has been set
    // stays set when the screen unloads and loads again.
    static CollectionLinks slots;
    return slots;
}

bool CollectionScreen::playerHasPerks()
{
    ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    return user->isSubscribed || user->hasGoldPassPerks();
}

bool CollectionScreen::sortOwnedFirst()
{
    // Read through its section, so that a missing key is told once, here, and never throws.
    const json section = ZPProductConfigManager::sharedManager()->getConfiguration(TrainingConfig);
    const auto value = section.is_object() ? section.find("SortByOwned") : section.end();
    // Only a JSON boolean is accepted. A number 1 or a string "true" is treated like a missing
    // key: it is reported below and the answer is false.
    if (section.is_object() && value != section.end() && value->is_boolean())
        return value->get<bool>();
    const std::string text =
        "CollectionScreen: /TrainingConfig/SortByOwned is missing or not a boolean; owned guns are not sorted first";
    ZPLogMessage(text);
    ZPAlertMessage(text);
    return false;
}

std::string CollectionScreen::percentText(int count, int total)
{
    // The product is formed as long long, so a large count times 100 cannot overflow an int.
    // Division rounds down: 2 of 3 gives 66%, and 199 of 200 gives 99%, so 100% appears only when
    // count reaches total. A total of zero gives 0% instead of a division by zero.
    const long long percent = total > 0 ? static_cast<long long>(count) * 100 / total : 0;
    return std::to_string(percent) + "%";
}

// Searches below the root of the loaded tree and gives null when there is no controller, no root,
// or no viewer of that name. Callers test the result before using it.
std::shared_ptr<NodeCollectionViewer> CollectionScreen::viewerUnderRoot() const
{
    std::shared_ptr<NodeRoot> root = nodeController ? nodeController->getRootNode() : nullptr;
    if (!root)
        return nullptr;
    return std::dynamic_pointer_cast<NodeCollectionViewer>(
        root->getFirstDescendantMatching("", "", "", collection_screen_detail::kViewerName, "", ""));
}

// ---- lifecycle ----

void CollectionScreen::start()
{
    ZPScreen::start();
    ZPTutorialManager* tutorial = ZPTutorialManager::sharedManager();
    tutorial->reachedTrigger("GunCollectionOpened");
    // This trigger comes in addition to the one above, and exactly 1000 points do not reach it.
    if (ZPProductUserManager::sharedManager()->points > 1000)
        tutorial->reachedTrigger("GunCollectionOpenedWith1000");
}

void CollectionScreen::stop()
{
    ZPScreen::stop();
    // The viewers lower the text alpha while dragged and during their transitions.
    ZPFont::setGlobalTextAlpha(1.0f);
}

void CollectionScreen::loadAll()
{
    // baseResourceInfo is a raw pointer owned by the screen, so the old object is deleted before
    // each replacement. The swap has to come before ZPScreen::loadAll, so that the base class
    // loads with kLayout and not with the layout named in the constructor.
    delete baseResourceInfo;
    baseResourceInfo = new ZPBaseResourceInfo(collection_screen_detail::kLayout);
    ZPScreen::loadAll();
}

void CollectionScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // This list is only a starting value: getCollectionDetails copies it with the rest of
    // pendingState and at once replaces the copy with the sorted and filtered guns.
    pendingState.guns = collection_screen_detail::releasedGuns();
    std::shared_ptr<NodeCollectionViewer> viewer =
        typedNodeNamed<NodeCollectionViewer>(collection_screen_detail::kViewerName, "CollectionScreen", true);
    if (viewer) {
        // The templates are built before the delegate is set, so createCell finds them ready when
        // the viewer first asks for a cell.
        buildTemplates(viewer);
        // The aliasing constructor yields a pointer to the delegate interface that shares the
        // screen's existing reference count. A new shared_ptr made from this alone would start a
        // second count and delete the screen twice.
        viewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
    }
    // Kept so that a KaloUser update can be compared with the state at load; other changes to the
    // user do not flush the cells.
    perksAtLoad = playerHasPerks();
}

void CollectionScreen::unloadAll()
{
    ZPScreen::unloadAll();
    // A heavy-only unload keeps the node tree and its cells, and the next load does not run
    // didLoadAll again: the templates go only with the tree.
    if (!nodeController) {
        smallCardTemplate.reset();
        largeCardTemplate.reset();
    }
}

// Builds only the templates that are missing, so it can be called again at any time. createCell
// relies on this after a reload.
void CollectionScreen::buildTemplates(const std::shared_ptr<NodeBase>& viewer)
{
    // The templates are real nodes under the viewer, so they are parked 100000 units to the left.
    // createCell sets x back to 0 in each clone.
    const json farLeft = json::array({-100000, 0, 0});
    if (!largeCardTemplate)
        largeCardTemplate = createGunCardForKey("AK-47", largeCellType, 1, false, "AK-47", "301", farLeft, viewer);
    if (!smallCardTemplate)
        smallCardTemplate = createGunCardForKey("AK-47", "CollectionSmallV2", 1, false, "AK-47", "301", farLeft, viewer);
}

// ---- the viewer's delegate ----

void CollectionScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                                            NodeNameLists&, NodeCollectionViewer*)
{
    using namespace collection_screen_detail;
    // From here on the settings are fixed for the content being built. A control that changes
    // pendingState afterwards has no effect on the cells until the viewer asks for its details
    // again.
    appliedState = pendingState;
    std::string sortKey = appliedState.sortKey;
    appliedState.guns = KaloSortManager::sharedManager()->getSortedGuns(
        sortKey, appliedState.filterGroup, appliedState.filterValue, sortOwnedFirst(), appliedState.showUnreleased);

    NodeCollectionSection header;
    NodeCollectionSection guns;
    if (appliedState.rarityMode) {
        header.cellType = kTotalCollectedWithRarity;
        header.itemCount = kHeaderRarities;
        // populateHeaderCell reads these nodes by position, one place later than listed here
        // because the cell's own node comes first: bar 1, count 2, percent 3, icon 4, label 5.
        // Changing the order here without changing it there would put values into the wrong nodes.
        cellNodeNames[kTotalCollectedWithRarity] = {"SetProgress3", "ProgressCount3", "ProgressPercent3", "RarityIcon3",
                                                    "TotalCollectedLabel3"};
    } else {
        header.cellType = kTotalCollected;
        header.itemCount = 1;
        cellNodeNames[kTotalCollected] = {"SetProgress2", "ProgressCount2", "ProgressPercent2"};
    }
    guns.cellType = appliedState.cellType;
    guns.itemCount = static_cast<int>(appliedState.guns.size());
    cellNodeNames[appliedState.cellType] = {"CardBack", "CardFrame", "BottomTray", "InfoLabel", "NameLabel"};
    // The header must stay section 0 and the guns must follow it, because populateCellWithItem and
    // itemWasTapped tell them apart by section == 0 alone.
    sections.push_back(header);
    sections.push_back(guns);
}

void CollectionScreen::createCell(NodeVector& nodes, std::string cellType, NodeCollectionViewer* viewer)
{
    if (nodes.empty() || !nodes.front())
        return;
    // A heavy-only unload followed by a reload never runs didLoadAll: rebuild what is missing.
    if ((!largeCardTemplate || !smallCardTemplate) && viewer)
        buildTemplates(viewer->shared_from_this());
    // Every cell type other than largeCellType gets the small template.
    const std::shared_ptr<NodeBase>& source = cellType == largeCellType ? largeCardTemplate : smallCardTemplate;
    if (!source)
        return;
    // The clone hangs from the cell's own node, which is the first entry in nodes. The original
    // template stays where it is for the next cell.
    std::shared_ptr<NodeBase> card = source->cloneTreeWithNewParent(nodes.front());
    if (!card)
        return;
    card->getTransformation().position.x = 0.0f;
    nodes.push_back(card);
    // Each result is added without a check, so a name that is not found still takes up its place
    // and the later nodes keep their positions in the list that populateGunCell hands on.
    for (const char* name : {"PreviewFrame", "BottomTray", "InfoLabel", "NameLabel", "Triangle"})
        nodes.push_back(card->getFirstDescendantMatching("", "", "", name, "", ""));
}

void CollectionScreen::populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                                            NodeVector& nodes, NodeCollectionViewer*)
{
    if (section == 0)
        populateHeaderCell(flatIndex, nodes);
    else
        populateGunCell(indexInSection, cellType, nodes);
}

void CollectionScreen::populateGunCell(int indexInSection, const std::string& cellType, NodeVector& nodes)
{
    // Checked against the list from the last getCollectionDetails call; an index outside it leaves
    // the cell unchanged.
    if (indexInSection < 0 || static_cast<size_t>(indexInSection) >= appliedState.guns.size())
        return;
    const std::shared_ptr<KaloSortableGun>& gun = appliedState.guns[static_cast<size_t>(indexInSection)];
    // Collected card rarity is the one sort order that asks for no display value; the gun is given
    // an empty key instead. For any other order the card shows the value it is sorted by.
    gun->setDisplayValueForKey(appliedState.sortKey == KaloSortManager::kCollectedCardRarity ? std::string()
                                                                                            : appliedState.sortKey);
    std::string infoText = gun->displayValue;
    std::string nameText = gun->name;
    // With no value to show, the name moves into the info text and the name text is emptied, so
    // the name does not appear twice on the card.
    if (infoText.empty()) {
        infoText = gun->name;
        nameText.clear();
    }
    updateGunCardForKey(gun->key, cellType, 1, appliedState.rarityMode, nameText, infoText, nodes);
}

void CollectionScreen::populateHeaderCell(int flatIndex, NodeVector& nodes)
{
    using collection_screen_detail::setLabelText;
    // nodes[1] is read directly below, so two entries are the minimum. The later positions go
    // through cellNode, which checks the index itself.
    if (nodes.size() < 2)
        return;
    // The total counts released guns only and follows neither the filter nor the unreleased
    // setting, so it can differ from the number of cards listed below the header.
    const int total = static_cast<int>(collection_screen_detail::releasedGuns().size());
    int count = 0;
    auto bar = std::dynamic_pointer_cast<NodeProgressIndicator>(nodes[1]);
    if (appliedState.rarityMode) {
        // The header is the first section, so flatIndex is also the rarity number. It is clamped
        // to 0 to 4 before it indexes the rarity tables: 7 would become 4, and -1 would become 0.
        const size_t rarity = static_cast<size_t>(std::max(0, std::min(flatIndex, 4)));
        if (auto icon = collection_screen_detail::cellNode(nodes, 4))
            icon->setSprite(KaloRarity::RarityCardSprites[rarity]);
        if (bar)
            bar->setFillColor(KaloRarity::RarityColors[rarity]);
        setLabelText(nodes, 5, "Guns Unlocked With " + KaloRarity::RarityNames[rarity] + "+");
        count = KaloOwnedCardRarity::countGunsWithOwnedRarityAtLeast(static_cast<int>(rarity));
    } else {
        // Outside rarity mode the count takes each released gun whose isOwned flag is set;
        // collectableCardsChanged updates ownership through the sort manager.
        for (const auto& gun : collection_screen_detail::releasedGuns())
            count += gun->isOwned ? 1 : 0;
    }
    // No released guns: an empty bar rather than 0 / 0.
    if (bar)
        bar->setProgressPercent(total > 0 ? static_cast<float>(count) / static_cast<float>(total) : 0.0f);
    setLabelText(nodes, 2, std::to_string(count) + "/" + std::to_string(total));
    setLabelText(nodes, 3, percentText(count, total));
}

void CollectionScreen::itemWasTapped(int, int section, int indexInSection, NodeCollectionViewer*)
{
    using namespace collection_screen_detail;
    // Header cells react in rarity mode only; a tap on the plain total does nothing.
    if (section == 0) {
        if (appliedState.rarityMode)
            callLink(links().showKnowledgeBase, "the knowledge base", std::string("Card Rarity"));
        return;
    }
    if (indexInSection < 0 || static_cast<size_t>(indexInSection) >= appliedState.guns.size())
        return;
    // A copy, so the key stays valid even if the gun list is rebuilt while another screen opens.
    const std::string key = appliedState.guns[static_cast<size_t>(indexInSection)]->key;
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(kGunType, key);
    // A gun with no row in the store opens the card screen just as an owned one does. Only a gun
    // that has a row and is not owned goes on to the offers below.
    if (!row.exists || KaloOwnedItemsManager::sharedManager()->isItemOwned(kGunType, key)) {
        GunCardScreen::showScreenForGunKey(key, true);
        return;
    }
    // The configuration decides where a locked gun leads: to the gold pass offer if the pass
    // unlocks cards, otherwise to the cards that must be collected.
    if (ZPProductConfigManager::sharedManager()->doesGoldPassUnlockCards())
        callLink(links().showUnlockAllGuns, "the gold pass offer", key);
    else
        callLink(links().showCardsToCollect, "the cards to collect", key);
}

// ---- notifications and store updates ----

void CollectionScreen::gotScreenNotification(const std::string& notificationName, json& data)
{
    // The gun entry only has to be present. Its value is not read, because the viewer is flushed
    // as a whole and not for a single gun.
    if (notificationName != "PreviewChanged" || !data.is_object() || !data.contains("gun") || !isScreenLoaded())
        return;
    if (std::shared_ptr<NodeCollectionViewer> viewer = viewerUnderRoot())
        viewer->flushActiveToFree();
}

void CollectionScreen::gotZephrinObjectUpdateForType(const std::string& type, json& modifiedKeys)
{
    // Collectable cards take a path of their own, since they change ownership in the sort manager
    // even when this screen is not loaded.
    if (type == "KaloOwnedCollectableCards") {
        collectableCardsChanged(modifiedKeys);
        return;
    }
    // Owned cards and items always count as a change to the cells. A user update counts only when
    // the perks differ from those at load, so a change in points, for example, causes no flush.
    const bool refill = type == "KaloOwnedCards" || type == "KaloOwnedItems" ||
                        (type == "KaloUser" && playerHasPerks() != perksAtLoad);
    if (!refill || !isScreenLoaded())
        return;
    if (std::shared_ptr<NodeCollectionViewer> viewer = viewerUnderRoot())
        viewer->flushActiveToFree();
}

void CollectionScreen::collectableCardsChanged(const json& modifiedKeys)
{
    using collection_screen_detail::kGunType;
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    std::vector<std::string> keys;
    // The changed keys arrive either as an array or as an object. In an object the entry's value
    // is the card key, not its name: {"a": "b"} yields b. Entries that are not strings are
    // skipped.
    if (modifiedKeys.is_array()) {
        for (const json& key : modifiedKeys)
            if (key.is_string())
                keys.push_back(key.get<std::string>());
    } else if (modifiedKeys.is_object()) {
        for (const auto& entry : modifiedKeys.items())
            if (entry.value().is_string())
                keys.push_back(entry.value().get<std::string>());
    }
    for (const std::string& key : keys) {
        const ZPRow card = store->getPackageForType("KaloCollectableCards", key);
        if (!card.exists) {
            ZPAlertMessage("Error getting card that was modified");
            // One card that cannot be found does not stop the rest of the batch.
            continue;
        }
        if (card["itemType"] != kGunType)
            continue;
        bool onlyThroughSubscription = false;
        // A gun that is owned only through a subscription is recorded as not owned, so the
        // ownership set here stands for guns the player has in their own right.
        const bool owned =
            KaloOwnedItemsManager::sharedManager()->isItemOwned(kGunType, card["itemKey"], &onlyThroughSubscription) &&
            !onlyThroughSubscription;
        KaloSortManager::sharedManager()->setGunOwnership(card["itemKey"], owned);
    }
    // This test comes after the loop on purpose of order: ownership has been updated by now, and
    // only the redraw depends on a loaded screen.
    if (!isScreenLoaded())
        return;
    // Ownership can affect the order of the guns as well as the header count, so the viewer is
    // given a transition and not just a flush.
    if (std::shared_ptr<NodeCollectionViewer> viewer = viewerUnderRoot())
        viewer->startTransition();
}

// ---- controls ----

bool CollectionScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "sortTouched")
        SortScreen::screen()->showWithTransition(ZPTransitionType::QuickSlideInBottom);
    else if (activity == "rarityTouched")
        toggleRarityMode();
    else if (activity == "cardSizeTouched")
        toggleCardSize();
    else if (activity == "backButtonTapped")
        KaloHub::returnFrom(this);
    else if (activity == "unreleasedTouched")
        toggleShowUnreleased();
    else if (activity == "searchButtonTapped") {
        // One button has two jobs. With any filter set, whether from the picker or from a search,
        // it clears the filter; otherwise it opens the search popup.
        if (!pendingState.filterGroup.empty())
            clearFilter();
        else
            searchByText();
    } else if (activity == "filterTouched")
        FilterScreen::screen()->showWithTransition(ZPTransitionType::QuickSlideInBottom);
    else
        return false;
    return true;
}

void CollectionScreen::toggleCardSize()
{
    using namespace collection_screen_detail;
    std::shared_ptr<NodeBase> bigBackground = nodeNamed("BigCardBackgorund", true, nullptr);
    std::shared_ptr<NodeBase> smallBackground = nodeNamed("SmallCardBackground", true, nullptr);
    std::shared_ptr<NodeBase> bigText = nodeNamed("BigCardText", true, nullptr);
    std::shared_ptr<NodeBase> smallText = nodeNamed("SmallCardText", true, nullptr);
    // All four nodes must be present before anything changes, so the highlighted size and
    // pendingState.cellType cannot drift apart.
    if (!bigBackground || !smallBackground || !bigText || !smallText) {
        ZPAlertMessage("Failed to find CollectionScreen menu nodes");
        return;
    }
    // Any cell type other than smallCellType counts as large and switches to small.
    const bool toLarge = pendingState.cellType == smallCellType;
    pendingState.cellType = toLarge ? largeCellType : smallCellType;
    bigBackground->setColor(toLarge ? kChosenBackground : kOtherBackground);
    smallBackground->setColor(toLarge ? kOtherBackground : kChosenBackground);
    bigText->setColor(toLarge ? kChosenText : kOtherText);
    smallText->setColor(toLarge ? kOtherText : kChosenText);
    // The size and the colours have already changed here. Without a root only the transition is
    // skipped, and the new size applies when the viewer next asks for its details.
    if (!nodeController || !nodeController->getRootNode()) {
        ZPAlertMessage("Failed to find root node");
        return;
    }
    if (std::shared_ptr<NodeCollectionViewer> viewer = viewerUnderRoot())
        viewer->startTransition();
}

void CollectionScreen::toggleRarityMode()
{
    std::shared_ptr<NodeBase> mark = nodeNamed("RarityCheckmark", true, nullptr);
    if (!mark)
        return;
    // The setting flips only after the mark has been found, so the checkmark and the mode stay in
    // step.
    pendingState.rarityMode = !pendingState.rarityMode;
    mark->setRenderEnabled(pendingState.rarityMode);
    if (auto viewer = typedNodeNamed<NodeCollectionViewer>(collection_screen_detail::kViewerName, "CollectionScreen", true))
        viewer->startTransition();
}

void CollectionScreen::toggleShowUnreleased()
{
    std::shared_ptr<NodeBase> mark = nodeNamed("Checkmark", true, nullptr);
    if (!mark)
        return;
    pendingState.showUnreleased = !pendingState.showUnreleased;
    // The mark stands for unreleased guns being hidden.
    mark->setRenderEnabled(!pendingState.showUnreleased);
    if (!nodeController || !nodeController->getRootNode()) {
        ZPAlertMessage("Failed to find root node");
        return;
    }
    if (std::shared_ptr<NodeCollectionViewer> viewer = viewerUnderRoot())
        viewer->startTransition();
}

void CollectionScreen::clearFilter()
{
    // The filter screen holds a selection of its own, so both copies are emptied together. The
    // empty group makes setFilter treat the call as the end of a filter and bring back the search
    // icon.
    FilterScreen::screen()->setSelection("", "");
    setFilter("", "");
}

void CollectionScreen::searchByText()
{
    ZPInputScreen::showPopup(
        "FIND GUN", {"All or Part of a Gun Name"}, {"CANCEL", "SEARCH"}, false,
        [this](int buttonIndex, std::vector<std::string> fields) {
            // Button 0 is CANCEL; a search with empty text is treated the same way and leaves the
            // list as it is.
            if (buttonIndex == 0 || fields.empty() || fields.front().empty())
                return true;
            const std::string text = fields.front();
            // The trial search runs first, so a term without a match leaves the present list and
            // filter untouched. It includes unreleased guns because setFilter switches them on
            // when a filter begins, so a gun found here also appears in the filtered list.
            std::string sortKey = appliedState.sortKey;
            // Matched against the gun names in memory; the text never reaches a query.
            const KaloSortManager::GunList found = KaloSortManager::sharedManager()->getSortedGuns(
                sortKey, KaloSortManager::kCustomGroup, text, false, true);
            if (found.empty()) {
                ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
                    "NO GUNS FOUND", "No gun was found using your search term \"" + text + "\"", {"OK"}, [](int) {});
                return true;
            }
            setFilter(KaloSortManager::kCustomGroup, text);
            return true;
        },
        -1);
}

void CollectionScreen::setSortField(std::string sortKey)
{
    // Without a layout only the pending setting changes; the next load shows it.
    if (!nodeController || !nodeController->getRootNode()) {
        pendingState.sortKey = sortKey;
        return;
    }
    std::shared_ptr<NodeBase> sortText = nodeNamed("SortText", true, nullptr);
    std::shared_ptr<NodeBase> sortDefault = nodeNamed("SortDefaultText", true, nullptr);
    std::shared_ptr<NodeCollectionViewer> viewer = viewerUnderRoot();
    if (!viewer)
        return;
    // Stored only once the viewer has been found, so the setting, the label and the list change
    // together.
    pendingState.sortKey = sortKey;
    if (sortText)
        sortText->setRenderEnabled(true);
    if (sortDefault)
        sortDefault->setRenderEnabled(false);
    // The cast of a null SortText gives null, so a missing or differently typed node only skips
    // the text.
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(sortText))
        label->setText(collection_screen_detail::upper(sortKey));
    viewer->startTransition();
}

void CollectionScreen::setFilter(std::string group, std::string value)
{
    // Without a layout only the pending settings change; the next load shows them.
    const bool hasLayout = nodeController && nodeController->getRootNode();
    // Both flags compare the old group with the new one, so they must be worked out before
    // filterGroup is assigned. Empty to a group begins a filter, and a group to empty ends one.
    // Going from one group to another sets neither flag, so the icons and the unreleased setting
    // stay as they are.
    const bool ends = !pendingState.filterGroup.empty() && group.empty();
    const bool begins = pendingState.filterGroup.empty() && !group.empty();
    // A new filter also searches unreleased guns. Ending it does not restore the earlier value;
    // showUnreleased stays as it is until toggled.
    if (begins)
        pendingState.showUnreleased = true;
    pendingState.filterGroup = group;
    pendingState.filterValue = value;
    if (!hasLayout)
        return;
    if (ends || begins) {
        std::shared_ptr<NodeBase> checkmark = nodeNamed("Checkmark", true, nullptr);
        std::shared_ptr<NodeBase> searchIcon = nodeNamed("SearchIcon", true, nullptr);
        std::shared_ptr<NodeBase> clearIcon = nodeNamed("XIcon", true, nullptr);
        // Exactly one of ends and begins is true inside this block, so the search icon and the
        // clear icon replace each other.
        if (searchIcon)
            searchIcon->setRenderEnabled(ends);
        if (clearIcon)
            clearIcon->setRenderEnabled(begins);
        // Matches the showUnreleased = true set above, because the checkmark is lit only while
        // unreleased guns are hidden.
        if (begins && checkmark)
            checkmark->setRenderEnabled(false);
    }
    std::shared_ptr<NodeCollectionViewer> viewer = viewerUnderRoot();
    if (!viewer)
        return;
    viewer->startTransition();
    std::shared_ptr<NodeBase> filterText = nodeNamed("FilterText", true, nullptr);
    std::shared_ptr<NodeBase> filterDefault = nodeNamed("FilterDefaultText", true, nullptr);
    auto label = std::dynamic_pointer_cast<NodeTextLabel>(filterText);
    // The two texts take turns: a value shows FilterText, and an empty value shows
    // FilterDefaultText.
    if (filterText)
        filterText->setRenderEnabled(!value.empty());
    if (filterDefault)
        filterDefault->setRenderEnabled(value.empty());
    // The label carries the abbreviation of the value in capitals and not the value itself, and
    // goes back to FILTER when the value is empty.
    if (label)
        label->setText(value.empty() ? std::string("FILTER")
                                     : collection_screen_detail::upper(
                                           KaloSortManager::sharedManager()->getAbbreviationKeyForDisplayValue(value)));
}
