/*
 * Shows one gun's collectable cards, split by whether the player holds a copy. Opening stores the
 * gun's key on the shared screen and chooses a transition; loading then reads the cards for that
 * key, sorts them into two lists and hands the screen to the viewer as its delegate. The viewer's
 * callbacks answer from those lists through sectionRows, which getCollectionDetails must have
 * filled before a cell or a tap can be matched to a card.
 */
#include "Cards/CardsToCollectScreen.h"

#include <algorithm>

#include "Cards/CollectableCardScreen.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Common/KaloConstants.h"
#include "Common/KaloRowNumbers.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPScreenManager.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

namespace cards_to_collect_detail {
const char* const kScreenName = "CardsToCollectScreen";

// An unreadable rarity becomes -1, below the valid ones, so such cards end up last in the
// descending sort.
int rarityOf(const ZPRow& card)
{
    int32_t rarity = -1;
    return readLeadingInt(card["rarity"], rarity) ? rarity : -1;
}

// An owned row alone is not enough: one with a count of 0 or an unreadable count leaves the card
// uncollected.
bool isCollected(const ZPRow& card)
{
    const ZPRow owned =
        ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloOwnedCollectableCards", card["key"]);
    double count = 0.0;
    return owned.exists && readLeadingDouble(owned["count"], count) && count != 0.0;
}

// Takes null as inactive, so lookup results can be passed in untested.
bool isActive(ZPScreen* candidate)
{
    return candidate && candidate->isScreenActive();
}
}  // namespace cards_to_collect_detail

CardsToCollectScreen::CardsToCollectScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayout);
    screenLayer = 13.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
    forgetOnReset = true;
    unloadHeavyResourcesOnly = false;
}

CardsToCollectScreen::~CardsToCollectScreen() = default;

CardsToCollectScreen* CardsToCollectScreen::screen()
{
    return sharedScreen<CardsToCollectScreen>(cards_to_collect_detail::kScreenName);
}

CardsToCollectLinks& CardsToCollectScreen::links()
{
    // Built on the first call, so a slot can be filled at any point of the launch.
    static CardsToCollectLinks slots;
    return slots;
}

std::string CardsToCollectScreen::raritySpriteFor(const std::string& rarity)
{
    // "2" gives the table's entry at index 2; "-1", "99" and unreadable text give the general
    // icon.
    int32_t value = -1;
    // A rarity the table lacks would index past it.
    if (!readLeadingInt(rarity, value) || value < 0 ||
        value >= static_cast<int32_t>(KaloRarity::RarityCardSprites.size()))
        return "general_card";
    return KaloRarity::RarityCardSprites[static_cast<std::size_t>(value)];
}

void CardsToCollectScreen::showScreenForGun(const std::string& key)
{
    using namespace cards_to_collect_detail;
    CardsToCollectScreen* shown = screen();
    // Set before any transition, because didLoadAll reads the key while the screen loads.
    shown->gunKey = key;
    // Inactive cards count here: a gun whose cards are all switched off still opens the screen.
    if (KaloCollectableCardManager::getAllCardsForGun(key).empty()) {
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
            "NO CARDS FOR THIS GUN", "This gun was recently released and is currently available only through a gold pass",
            {"OK"}, [](int) {});
        return;
    }
    ZPScreenManager* manager = ZPScreenManager::sharedManager();
    // The gun card is tested first, so it is the one replaced if the offer is active too, and the
    // offer link is then not called.
    if (ZPScreen* gunCard = manager->getScreenWithName("GunCardScreen"); isActive(gunCard)) {
        manager->transitionScreens(ZPTransitionType::SlideLeftReplace, {shown}, {gunCard});
        return;
    }
    ZPScreen* offer = nullptr;
    if (links().unlockAllGunsScreen)
        offer = links().unlockAllGunsScreen();
    else
        ZPLogMessage(
            "CardsToCollectScreen: no link is installed for the gold pass offer screen; it is taken as not showing.");
    if (isActive(offer)) {
        manager->transitionScreens(ZPTransitionType::SlideLeftReplace, {shown}, {offer});
        return;
    }
    shown->showWithTransition(ZPTransitionType::LayDown);
}

bool CardsToCollectScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity != kBackActivity)
        return false;
    hideWithTransition(ZPTransitionType::PickUp);
    return true;
}

void CardsToCollectScreen::didLoadAll()
{
    using namespace cards_to_collect_detail;
    ZPScreen::didLoadAll();
    backgroundNode = nodeNamed(kBackgroundName, true, nullptr);
    collectionViewer = typedNodeNamed<NodeCollectionViewer>("CollectionViewer", "CardsToCollectScreen didLoadAll", true);
    headerLabel = nodeNamed("HeaderLabel", true, nullptr);

    // unloadAll keeps both lists, so without this a second showing would add its cards to those of
    // the first.
    collectedCards.clear();
    uncollectedCards.clear();
    for (ZPRow& card : KaloCollectableCardManager::getAllCardsForGun(gunKey)) {
        // showScreenForGun counts these rows but the lists leave them out, so the screen can open
        // with both lists empty and no section.
        if (!card.isUsable())
            continue;
        (isCollected(card) ? collectedCards : uncollectedCards).push_back(std::move(card));
    }
    // Strictly greater, as std::sort needs a strict ordering; rarities 1, 5, 3 come out as 5, 3,
    // 1.
    auto byRarity = [](const ZPRow& a, const ZPRow& b) { return rarityOf(a) > rarityOf(b); };
    std::sort(collectedCards.begin(), collectedCards.end(), byRarity);
    std::sort(uncollectedCards.begin(), uncollectedCards.end(), byRarity);
    // Header and lists are ready before the delegate is set, so whatever the viewer asks from then
    // on is answered with this gun's cards.
    updateHeader();
    // The viewer holds its delegate weakly; this share keeps the screen's own count.
    if (collectionViewer)
        collectionViewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
}

void CardsToCollectScreen::unloadAll()
{
    // The screen's share is dropped before the base class unloads.
    collectionViewer.reset();
    ZPScreen::unloadAll();
}

void CardsToCollectScreen::updateHeader()
{
    // A missing header and a node of another type both give null here, and the layout's text
    // stays.
    auto label = std::dynamic_pointer_cast<NodeTextLabel>(headerLabel);
    if (!label)
        return;
    const ZPRow gun = ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloGun, gunKey);
    if (!gun.exists)
        return;
    // A copy, since toUppercase changes its argument in place and the row should keep its name.
    std::string name = gun["name"];
    ZPString::toUppercase(name);
    label->setText(name);
}

void CardsToCollectScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections,
                                                NodeNameLists& cellNodeNames, NodeNameLists&, NodeCollectionViewer*)
{
    // Rebuilt together with sections, so that equal indices mean the same list. With nothing
    // collected, "UNCOLLECTED" becomes section 0 and sectionRows[0] points to uncollectedCards.
    // The pointers refer to members, which stay in place when the lists are refilled.
    sectionRows.clear();
    if (!collectedCards.empty()) {
        sections.push_back(NodeCollectionSection{kCellType, "COLLECTED", static_cast<int>(collectedCards.size())});
        sectionRows.push_back(&collectedCards);
    }
    if (!uncollectedCards.empty()) {
        sections.push_back(NodeCollectionSection{kCellType, "UNCOLLECTED", static_cast<int>(uncollectedCards.size())});
        sectionRows.push_back(&uncollectedCards);
    }
    cellNodeNames[kCellType] = kCellNodeNames;
}

// Turns the viewer's position into a card, or null when it is out of range. The pointer leads into
// a list and holds only until didLoadAll refills it.
const ZPRow* CardsToCollectScreen::cardAt(int section, int indexInSection) const
{
    if (section < 0 || static_cast<std::size_t>(section) >= sectionRows.size() || indexInSection < 0)
        return nullptr;
    const std::vector<ZPRow>& rows = *sectionRows[static_cast<std::size_t>(section)];
    if (static_cast<std::size_t>(indexInSection) >= rows.size())
        return nullptr;
    return &rows[static_cast<std::size_t>(indexInSection)];
}

void CardsToCollectScreen::populateCellWithItem(int, int section, int indexInSection, std::string, NodeVector& nodes,
                                                NodeCollectionViewer*)
{
    // Two named nodes plus one ahead of them: the picture is at index 1 and the rarity icon at 2,
    // in the order of kCellNodeNames.
    if (nodes.size() != 3)
        return;
    const ZPRow* card = cardAt(section, indexInSection);
    if (!card)
        return;
    auto image = std::dynamic_pointer_cast<NodeWebImage>(nodes[1]);
    if (!image)
        return;
    image->swapToImage("KaloCollectableCards", (*card)["key"]);
    if (nodes[2])
        nodes[2]->setSprite(raritySpriteFor((*card)["rarity"]));
}

void CardsToCollectScreen::itemWasTapped(int, int section, int indexInSection, NodeCollectionViewer*)
{
    // A position that no longer matches a card is ignored.
    if (const ZPRow* card = cardAt(section, indexInSection))
        CollectableCardScreen::showScreenForCardKey((*card)["key"]);
}
