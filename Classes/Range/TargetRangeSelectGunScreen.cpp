/*
 * Loads the range guns, splits and sorts them by ownership, and feeds them to a collection viewer
 * that calls back for counts, cells and taps. The rows live in rangeGuns and the section lists
 * hold pointers to them, so loading, listing and unloading must keep the two in step. Searching
 * narrows the filtered lists, which become the shown lists when the viewer next asks for its
 * sections. A tap on a collected gun fills the details panel and sets the selected key, which the
 * start button turns into a card for the prep screen.
 */
#include "Range/TargetRangeSelectGunScreen.h"

#include <algorithm>
#include <utility>

#include "Cards/KaloCollectableCardManager.h"
#include "Cards/RarityStatsPopupScreen.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Range/KaloRangeManager.h"
#include "Range/RangeNodeText.h"
#include "Range/TargetRangePrepScreen.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPOverlayScreen.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeWebImage.h"

namespace range_gun_picker_detail {

// Must match the number of entries in kLevelLetters; selectGun also refuses stats of another
// length.
constexpr int kLevels = 6;

// Levels come from server rows: keep them inside the six-entry tables.
std::size_t levelIndex(int level) { return static_cast<std::size_t>(std::clamp(level, 0, kLevels - 1)); }

// The level comes back unclamped; code that indexes a table with it goes through levelIndex.
int ownedLevel(const std::string& gunKey)
{
    return KaloCollectableCardManager::sharedManager()->getOwnedRarityForGun(gunKey);
}

// Level 9 gives the sprite of entry 5, level -1 that of entry 0.
const std::string& raritySprite(int level) { return KaloRarity::RarityCardSprites[levelIndex(level)]; }

}  // namespace range_gun_picker_detail

// The order is fixed by populateCellWithItem, which reads name i at nodes[i + 1]: "GunTitle" is
// nodes[2], "CardFrame" nodes[5]. Reordering the names means changing the indices there.
const std::vector<std::string> TargetRangeSelectGunScreen::kCellNodeNames = {"GunWebImage", "GunTitle", "GunRarity",
                                                                             "CardBack", "CardFrame"};
const std::vector<std::string> TargetRangeSelectGunScreen::kLevelLetters = {"C", "U", "R", "E", "L", "M"};

TargetRangeSelectGunScreen::TargetRangeSelectGunScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    // Just above the lobby it opens over.
    screenLayer = 50.05f;
    coversScreensBelow = true;
    passesTouchesThrough = false;
    unloadOnStop = true;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
}

TargetRangeSelectGunScreen::~TargetRangeSelectGunScreen() = default;

TargetRangeSelectGunScreen* TargetRangeSelectGunScreen::screen()
{
    return sharedScreen<TargetRangeSelectGunScreen>(kScreenName);
}

void TargetRangeSelectGunScreen::buildGunLists()
{
    // This assignment leaves the old list pointers dangling, so listRangeGuns has to follow before
    // anything reads them.
    rangeGuns = KaloRangeManager::sharedManager()->getRangeGuns();
    listRangeGuns();
}

void TargetRangeSelectGunScreen::listRangeGuns()
{
    rangeGunKeys.clear();
    for (const ZPRow& row : rangeGuns)
        rangeGunKeys.insert(row.primaryKey());

    collectedGuns.clear();
    uncollectedGuns.clear();
    const auto& owned = KaloCollectableCardManager::sharedManager()->ownedGuns;
    for (const ZPRow& row : rangeGuns)
        (owned.count(row["key"]) ? collectedGuns : uncollectedGuns).push_back(&row);

    // Levels are looked up once per gun, not once per comparison.
    std::vector<std::pair<int, const ZPRow*>> ranked;
    ranked.reserve(collectedGuns.size());
    for (const ZPRow* row : collectedGuns)
        ranked.emplace_back(range_gun_picker_detail::ownedLevel((*row)["key"]), row);
    // A level 4 gun comes before a level 2 gun whatever their names; names decide only between
    // equal levels.
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first > b.first;
        return (*a.second)["name"] < (*b.second)["name"];
    });
    // ranked has one entry for each collected gun, so the sorted order can overwrite the list in
    // place.
    for (std::size_t i = 0; i < ranked.size(); ++i)
        collectedGuns[i] = ranked[i].second;
    std::sort(uncollectedGuns.begin(), uncollectedGuns.end(),
              [](const ZPRow* a, const ZPRow* b) { return (*a)["name"] < (*b)["name"]; });

    // The lists start unfiltered, which is why didLoadAll clears searchActive before building
    // them.
    shownCollectedGuns = filteredCollectedGuns = collectedGuns;
    shownUncollectedGuns = filteredUncollectedGuns = uncollectedGuns;
}

void TargetRangeSelectGunScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    searchActive = false;
    buildGunLists();
    collectionViewer = typedNodeNamed<NodeCollectionViewer>("CollectionController", kScreenName, true);
    // The aliasing constructor makes a pointer to the delegate base that shares ownership with the
    // screen itself, not a second owner of the same object.
    if (collectionViewer)
        collectionViewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
    // Needs the lists built above. The gun chosen in an earlier showing is kept if it is still a
    // range gun; otherwise the front of the sorted list, the best owned gun, is taken. With no
    // collected guns and no kept key, nothing is selected.
    if (!selectedGunKey.empty() && rangeGunKeys.count(selectedGunKey))
        selectGun(selectedGunKey);
    else if (!collectedGuns.empty())
        selectGun((*collectedGuns.front())["key"]);
}

// The pointer lists are emptied before rangeGuns, so they never point at destroyed rows.
// selectedGunKey is left alone for didLoadAll to pick up again.
void TargetRangeSelectGunScreen::unloadAll()
{
    ZPScreen::unloadAll();
    collectionViewer.reset();
    // A hidden picker holds no rows; the next load reads them again anyway.
    for (auto* list : {&collectedGuns, &uncollectedGuns, &filteredCollectedGuns, &filteredUncollectedGuns,
                       &shownCollectedGuns, &shownUncollectedGuns})
        list->clear();
    rangeGuns.clear();
    rangeGunKeys.clear();
}

void TargetRangeSelectGunScreen::advanceByTime(float seconds)
{
    ZPScreen::advanceByTime(seconds);
    RarityStatsPopupScreen::showGunRarityTutorialIfDue(seconds);
}

void TargetRangeSelectGunScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections,
                                                      NodeNameLists& cellNodeNames, NodeNameLists&,
                                                      NodeCollectionViewer*)
{
    // The only place where a changed filter reaches the shown lists. The counts given below and
    // the indices the viewer later passes back thus refer to the same rows, even if a search has
    // since changed the filters.
    shownCollectedGuns = filteredCollectedGuns;
    shownUncollectedGuns = filteredUncollectedGuns;
    cellNodeNames[kCellType] = kCellNodeNames;
    // The push order sets the section numbers: 0 is collected, 1 is uncollected, and shownRow, the
    // cell code and the tap code test for 0.
    sections.clear();
    NodeCollectionSection collected;
    collected.cellType = kCellType;
    collected.title = "COLLECTED GUNS";
    collected.itemCount = static_cast<int>(shownCollectedGuns.size());
    sections.push_back(collected);
    NodeCollectionSection uncollected;
    uncollected.cellType = kCellType;
    uncollected.title = "UNCOLLECTED GUNS";
    uncollected.itemCount = static_cast<int>(shownUncollectedGuns.size());
    sections.push_back(uncollected);
}

// Null means the index lies outside the section's shown list; callers must check it. A section
// other than 0 reads the uncollected list.
const ZPRow* TargetRangeSelectGunScreen::shownRow(int section, int indexInSection) const
{
    const std::vector<const ZPRow*>& list = section == 0 ? shownCollectedGuns : shownUncollectedGuns;
    // Unsigned, so a negative index is out of range too.
    if (static_cast<std::size_t>(indexInSection) >= list.size())
        return nullptr;
    return list[static_cast<std::size_t>(indexInSection)];
}

void TargetRangeSelectGunScreen::populateCellWithItem(int, int section, int indexInSection, std::string,
                                                      NodeVector& nodes, NodeCollectionViewer*)
{
    // Six is the leading node plus the five named ones. The size test comes first, so begin() + 6
    // is never formed on a shorter vector.
    if (nodes.size() < 1 + kCellNodeNames.size() ||
        std::any_of(nodes.begin(), nodes.begin() + 6, [](const std::shared_ptr<NodeBase>& n) { return !n; })) {
        ZPAlertMessage("Unable to find cells");
        return;
    }
    const ZPRow* row = shownRow(section, indexInSection);
    if (!row) {
        ZPAlertMessage(section == 0 ? "Out of index owned item" : "Out of index unowned item");
        return;
    }
    const bool collected = section == 0;
    const std::string& key = (*row)["key"];
    RangeNodeText::setText(nodes[2], (*row)["name"]);
    if (const auto image = std::dynamic_pointer_cast<NodeWebImage>(nodes[1]))
        image->swapToFactoryPreview(KaloTables::KaloGun, key);
    // Colours are set in both cases, so a cell filled again for the other section doesn't keep the
    // earlier look. Uncollected guns get a half transparent picture, an invisible card back and a
    // darker frame.
    nodes[1]->setColor(collected ? zcore::Vec4{1, 1, 1, 1} : zcore::Vec4{1, 1, 1, 0.5f});
    nodes[4]->setColor(collected ? zcore::Vec4{1, 1, 1, 1} : zcore::Vec4{1, 1, 1, 0});
    nodes[5]->setColor(collected ? zcore::Vec4{0.6f, 0.6f, 0.6f, 1} : zcore::Vec4{0.2f, 0.2f, 0.2f, 1});
    if (collected)
        nodes[3]->setSprite(range_gun_picker_detail::raritySprite(range_gun_picker_detail::ownedLevel(key)));
}

void TargetRangeSelectGunScreen::itemWasTapped(int, int section, int indexInSection, NodeCollectionViewer*)
{
    const ZPRow* row = shownRow(section, indexInSection);
    if (!row)
        return;
    // Uncollected guns are listed for information only, so a tap on one leaves the selection as it
    // was.
    if (section == 0)
        selectGun((*row)["key"]);
    else
        ZPFadingTextPopup::showText("You cannot use a gun you have not collected");
}

void TargetRangeSelectGunScreen::selectGun(const std::string& gunKey)
{
    using namespace range_gun_picker_detail;
    KaloRangeManager* ranges = KaloRangeManager::sharedManager();
    const std::vector<KaloRangeGunStats> stats = ranges->getStatsForGun(gunKey);
    // Checked before anything is stored, so a refused gun leaves the previous selection and
    // details in place. The exact count also makes stats[0] and stats[levelIndex(level)] valid
    // below.
    if (stats.size() != static_cast<std::size_t>(kLevels)) {
        ZPShowMessage("Could not find information on this gun", "Failed to Find Gun");
        return;
    }
    // Stored before the wrapper lookup, so the choice counts even when the layout has no details
    // panel.
    selectedGunKey = gunKey;
    const std::shared_ptr<NodeBase> wrapper = nodeNamed("GunDetailsWrapper", true, nullptr);
    if (!wrapper)
        return;
    const int level = ownedLevel(gunKey);
    // Rate of fire and capacity follow the player's level, while the name and firing mode are read
    // from level 0.
    const KaloRangeGunStats& atLevel = stats[levelIndex(level)];
    RangeNodeText::setText(nodeNamed("FireMode", true, wrapper), ranges->getFiringModeName(stats[0].firingMode));
    if (const auto image = std::dynamic_pointer_cast<NodeWebImage>(nodeNamed("GunWebImage", true, wrapper)))
        image->swapToFactoryPreview(KaloTables::KaloGun, gunKey);
    RangeNodeText::setText(nodeNamed("GunTitle", true, wrapper), stats[0].name);
    if (const auto rarity = nodeNamed("GunRarity", true, wrapper))
        rarity->setSprite(raritySprite(level));
    RangeNodeText::setText(nodeNamed("ROFValue", true, wrapper), std::to_string(atLevel.rateOfFire));
    RangeNodeText::setText(nodeNamed("CapacityValue", true, wrapper), std::to_string(atLevel.rounds));

    // Turns the six per-level entries into one list per stat; the position in a list is the level,
    // as setRarityBars expects.
    std::vector<float> stability, reload, horizontal, vertical;
    for (const KaloRangeGunStats& entry : stats) {
        stability.push_back(entry.stability);
        reload.push_back(entry.reload);
        horizontal.push_back(entry.recoilHorControl);
        vertical.push_back(entry.recoilVertControl);
    }
    setRarityBars("StabilityBar", level, stability);
    setRarityBars("ReloadBar", level, reload);
    setRarityBars("RecoilHorControlBar", level, horizontal);
    setRarityBars("RecoilVertControlBar", level, vertical);
}

void TargetRangeSelectGunScreen::setRarityBars(const std::string& barName, int playerLevel,
                                               const std::vector<float>& values)
{
    // Bar names are the stat's name plus the level letter, so level 2 of "ReloadBar" is
    // "ReloadBarR". For a player at level 2, U gets layer -2, R 50, E -4, L -5 and M -6. Both
    // cases set a layer, so the bar raised for the previous gun drops back. At level 0 no bar is
    // raised.
    for (std::size_t i = 0; i < kLevelLetters.size() && i < values.size(); ++i) {
        const auto bar = typedNodeNamed<NodeProgressIndicator>(barName + kLevelLetters[i], kScreenName, true);
        if (!bar)
            continue;
        bar->setProgressPercent(values[i]);
        // The player's level on top; the higher levels further back. "C" keeps its layer.
        if (i > 0)
            bar->setLayerField(static_cast<int>(i) == playerLevel ? 50.0f : -static_cast<float>(i + 1));
    }
}

void TargetRangeSelectGunScreen::showSearchIcons(bool searching)
{
    const auto magnifier = nodeNamed("SearchIcon", true, nullptr);
    const auto cross = nodeNamed("XIcon", true, nullptr);
    // Both icons switch together or not at all, so a layout lacking one never shows a half-changed
    // state.
    if (!magnifier || !cross)
        return;
    magnifier->setRenderEnabled(!searching);
    cross->setRenderEnabled(searching);
}

GunPickerSearch<const ZPRow*> TargetRangeSelectGunScreen::nameSearch()
{
    // Made afresh for each use because it takes a raw viewer pointer, and collectionViewer is
    // replaced on load and reset on unload.
    return {collectedGuns, uncollectedGuns, filteredCollectedGuns, filteredUncollectedGuns, searchActive,
            [this](bool searching) { showSearchIcons(searching); }, collectionViewer.get(),
            [](const ZPRow* row) { return (*row)["name"]; }};
}

void TargetRangeSelectGunScreen::searchForGun(std::string query)
{
    nameSearch().searchFor(std::move(query));
}

void TargetRangeSelectGunScreen::searchTapped()
{
    // One button serves both ways: during a search it clears it, otherwise it asks for a name. The
    // callback captures nothing and looks the screen up when the text arrives.
    if (searchActive)
        nameSearch().clear();
    else
        gun_picker_search::askForName(
            [](const std::string& text) { TargetRangeSelectGunScreen::screen()->searchForGun(text); });
}

void TargetRangeSelectGunScreen::startTapped()
{
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloGun, selectedGunKey);
    // A key with no package skips this test and is left to the card check below.
    if (row.exists && row["gunType"] == "Launcher") {
        ZPFadingTextPopup::showText("You cannot currently use launchers on the range");
        return;
    }
    // Only a collected gun of this load has a card to hand over; an empty card would be stored
    // and then fail as an illegal card at every use.
    const bool collected = std::any_of(collectedGuns.begin(), collectedGuns.end(),
                                       [this](const ZPRow* gun) { return (*gun)["key"] == selectedGunKey; });
    const std::string card =
        collected ? KaloCollectableCardManager::getHighestOwnedCardForGun(selectedGunKey) : std::string();
    if (card.empty()) {
        ZPFadingTextPopup::showText("Choose a gun first");
        return;
    }
    // The card is handed over before the picker starts to close; the back button closes without
    // touching it.
    TargetRangePrepScreen::setActiveCard(card);
    hideWithTransition(ZPTransitionType::PickUp);
}

bool TargetRangeSelectGunScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>,
                                                    const NodeActivityData&)
{
    if (activity == "startTapped")
        startTapped();
    else if (activity == "searchButtonTapped")
        searchTapped();
    else if (activity == "backButtonTapped")
        hideWithTransition(ZPTransitionType::PickUp);
    else
        return false;
    // True marks the activity as handled, even when startTapped refused the gun; unknown names
    // return false.
    return true;
}
