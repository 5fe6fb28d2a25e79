/*
 * Shows one card, identified by a stored key, and lets the player act on it. A showing stores the
 * key first; the load then picks the layout, reads the card, set, variant, owned and gun rows,
 * fills the labels and the statistics list, and removes the buttons that do not apply. Button taps
 * arrive as activity names and are routed to one handler per action. Handlers that need the item
 * read the card row again from the stored key, while the set link and the lock use values kept by
 * the load. Replies from the server come later, so the lock reply is matched against the load that
 * sent it.
 */
#include "Cards/CollectableCardScreen.h"

#include <ctime>

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Cards/CardGroupAndSetDetailsScreen.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Collection/GunCardScreen.h"
#include "Collection/GunDetailsColumn.h"
#include "Common/KaloConstants.h"
#include "Common/KaloLinks.h"
#include "Common/KaloRowNumbers.h"
#include "Product/KaloTradeGate.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPJSONValue.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Screens/ZPScreenManager.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeScrollContainer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace collectable_card_screen_detail {

const char* const kScreenName = "CollectableCardScreen";
const char* const kCardRowMissing = "Card row not found";

// Reads the row afresh at the call. Callers test exists before they rely on the columns, since a
// key may have no row.
ZPRow rowOf(const std::string& type, const std::string& key)
{
    return ZPZephrinObjectManager::sharedManager()->getPackageForType(type, key);
}

// An empty slot goes to the log alone and the player sees no message, unlike missing card data,
// which goes through report.
void linkMissing(const std::string& what)
{
    ZPLogMessage("CollectableCardScreen: no link is installed for " + what + "; nothing happens.");
}

// Logs and also alerts the player; used when a row or value the screen needs cannot be read.
void report(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// The rarity column as an index into the rarity tables; -1 when it names none.
int rarityOf(const ZPRow& card)
{
    // -1 is outside the valid indexes, so callers can test for a negative result before they index
    // the tables.
    int32_t rarity = -1;
    // The upper bound comes from RarityNames, but fillCardLabels uses the same index for
    // RarityColors, so the two tables must keep the same length and order.
    if (!readLeadingInt(card["rarity"], rarity) || rarity < 0 ||
        rarity >= static_cast<int32_t>(KaloRarity::RarityNames.size()))
        return -1;
    return rarity;
}

// The card's group's member of a print-date object; 0 when the object lacks it.
double printDateOf(const json& dates, const std::string& group)
{
    // Every failure ends in 0: no object, no member for the group, or a member that does not read
    // as a double. buildStatistics takes 0 as "no date" and leaves that row out.
    if (!dates.is_object())
        return 0.0;
    const auto it = dates.find(group);
    if (it == dates.end())
        return 0.0;
    return ZPJSONValue::as<double>(*it).value_or(0.0);
}

// The card statistics of a gun card, in the order the list shows them.
const GunDetailRowTable& cardOriginRows()
{
    static const GunDetailRowTable rows = {{"Manufacturer", "manufacturer"},
                                           {"Country of Origin", "country"},
                                           {"Prod Start Year", "productionStart"},
                                           {"Service Start", "serviceStart"}};
    return rows;
}

// The gun's technical columns as pairs of shown label and column name. Units stand in the label,
// so a column is expected to hold its value in that unit.
const GunDetailRowTable& cardGunSpecRows()
{
    static const GunDetailRowTable rows = {
        {"Action", "action"},       {"Barrel Length (mm)", "barrelLength"}, {"Caliber", "caliber"},
        {"Feed System", "feedSystem"}, {"Type", "gunType"},                 {"Length (mm)", "length"},
        {"Name", "name"},           {"Rate Of Fire (RPM)", "ROF"},          {"Velocity (m/s)", "velocity"},
        {"Weight (kg)", "weight"}};
    return rows;
}

// Takes a node out of the layout by giving it an empty parent. It stays out until the layout is
// loaded again, which a new showing does because unloadOnStop is set.
void detach(const std::shared_ptr<NodeBase>& node)
{
    node->setParent(std::weak_ptr<NodeBase>());
}

}  // namespace collectable_card_screen_detail

// The resource info made here is a first value that loadAll replaces. The owned-card table in
// objectTypesWhileLoaded is the same one gotZephrinObjectUpdateForType tests for, so a further
// table has to be added in both places.
CollectableCardScreen::CollectableCardScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo(kLayout);
    unloadOnStop = true;
    objectTypesWhileLoaded = {KaloTables::KaloOwnedCollectableCards};
    screenLayer = 49.0f;
    passesTouchesThrough = false;
}

CollectableCardScreen::~CollectableCardScreen() = default;

CollectableCardScreen* CollectableCardScreen::screen()
{
    return sharedScreen<CollectableCardScreen>(collectable_card_screen_detail::kScreenName);
}

// The slots live in a function-local static, created at the first call, so setup code can fill
// them at any point of the launch without depending on the order in which globals are built.
CollectableCardLinks& CollectableCardScreen::links()
{
    static CollectableCardLinks slots;
    return slots;
}

// The key must be stored before the transition starts, because didLoadAll reads every row through
// it.
void CollectableCardScreen::showScreenForCardKey(const std::string& cardKey)
{
    CollectableCardScreen* card = screen();
    card->cardKey = cardKey;
    card->showWithTransition(ZPTransitionType::LayDown);
}

void CollectableCardScreen::loadAll()
{
    // The screen owns this object through a raw pointer, so the old one is deleted before it is
    // replaced. Both steps come before the base load, so that it starts with the layout chosen for
    // this showing; a change of the market setting is picked up at the next load.
    delete baseResourceInfo;
    baseResourceInfo =
        new ZPBaseResourceInfo(ZPProductConfigManager::sharedManager()->shouldShowMarket() ? kMarketLayout : kLayout);
    ZPScreen::loadAll();
}

void CollectableCardScreen::didLoadAll()
{
    using namespace collectable_card_screen_detail;
    ZPScreen::didLoadAll();
    // Raised before the early returns below, so a load that stops at a missing row still counts as
    // a new one for pending lock replies.
    ++loadGeneration;
    // The picture needs only the key, so it is requested before the rows are checked and does not
    // depend on them.
    if (auto picture = std::dynamic_pointer_cast<NodeWebImage>(nodeNamed("Card", true, nullptr)))
        picture->swapToImage(KaloTables::KaloCollectableCards, cardKey);

    // Card, set and variant are required, and the first one missing ends the fill with a message.
    // The owned and gun rows below are optional: a card the player does not have, or one that is
    // no gun, goes on without them.
    const ZPRow card = rowOf(KaloTables::KaloCollectableCards, cardKey);
    if (!card.exists) {
        report(kCardRowMissing);
        return;
    }
    const ZPRow set = rowOf(KaloTables::KaloCollectableSets, card["setKey"]);
    if (!set.exists) {
        report("Card set row not found");
        return;
    }
    const ZPRow variant = rowOf(KaloTables::KaloCollectableSetVariant, card["variantKey"]);
    if (!variant.exists) {
        report("Card variant row not found");
        return;
    }
    const ZPRow owned = rowOf(KaloTables::KaloOwnedCollectableCards, cardKey);
    const bool gunCard = card["itemType"] == KaloTables::KaloGun;
    const ZPRow gun = gunCard ? rowOf(KaloTables::KaloGun, card["itemKey"]) : ZPRow();

    fillCardLabels(card, set, owned);
    buildStatistics(card, set, variant, owned, gun);

    int32_t count = 0;
    // Owned means a row whose count reads as a number above 0. A row left with count "0" still
    // puts 0 in the owned label, but its card gets no lock or link button.
    const bool isOwned = owned.exists && readLeadingInt(owned["count"], count) && count > 0;
    locked = owned.exists && owned["locked"] == "1";
    const bool charm = card["itemType"] == KaloTables::KaloAttachment;
    setupButtons(gunCard, charm, isOwned);
    if (isOwned)
        updateLockIcon(locked);

    // Kept for linkButtonTapped, which opens the details without reading the card row again.
    setKey = card["setKey"];
    groupKey = card["groupKey"];
    variantKey = card["variantKey"];
}

void CollectableCardScreen::fillCardLabels(const ZPRow& card, const ZPRow& set, const ZPRow& owned)
{
    setTextNode("GunNameLabel", card["name"], true);
    // With an unusable rarity the label keeps the text and colour of the layout; the message about
    // it comes from buildStatistics, so it appears once per load.
    const int rarity = collectable_card_screen_detail::rarityOf(card);
    if (rarity >= 0) {
        if (std::shared_ptr<NodeTextLabel> label =
                setTextNode("RarityValue", KaloRarity::RarityNames[static_cast<std::size_t>(rarity)], true))
            label->setColor(KaloRarity::RarityColors[static_cast<std::size_t>(rarity)]);
    }
    setTextNode("SetValue", set["name"], true);
    // Without an owned row the label keeps the layout's own text.
    if (owned.exists)
        setTextNode("OwnedValue", owned["count"], true);
    setTextNode("GlobalCountValue", KaloCollectableCardManager::getGlobalCardCount(card["key"]), true);
}

// Fills the scroll box from top to bottom. y is the running position handed to one builder after
// the other, so the order of the calls is the order on screen, and an added 7 is the gap between
// sections.
void CollectableCardScreen::buildStatistics(const ZPRow& card, const ZPRow& set, const ZPRow& variant,
                                            const ZPRow&, const ZPRow& gun)
{
    using namespace collectable_card_screen_detail;
    const std::shared_ptr<NodeBase> box = nodeNamed("ScrollBox", true, nullptr);
    if (!box)
        return;
    const zcore::Size screenSize = ZPOpenGLManager::sharedManager()->getScreenSize();
    // The start offset is scaled by the screen's shape: at 1920 by 1080 it is 110 * 1080 / 1920 =
    // 61.875. A width of 0 gives 0 instead of a division by zero.
    float y = screenSize.width > 0.0f ? 110.0f * screenSize.height / screenSize.width : 0.0f;
    const int rarity = rarityOf(card);
    // Checked before anything is added, because the name is taken from the rarity table below; an
    // invalid value leaves the list without rows.
    if (rarity < 0) {
        report("Invalid rarity");
        return;
    }

    double start = 0.0;
    double end = 0.0;
    const json startDates = ZPJSON::parseOutside(set["groupStartPrint"]);
    // The end dates are parsed only when the start dates could be. Otherwise a plain null stands
    // in, which does not count as discarded. Either failure gives one message, and the list is
    // still built with the dates that could be read.
    const json endDates = startDates.is_discarded() ? json() : ZPJSON::parseOutside(set["groupEndPrint"]);
    if (startDates.is_discarded() || endDates.is_discarded()) {
        report("Failed to parse start/end dates for card");
    }
    if (!startDates.is_discarded()) {
        start = printDateOf(startDates, card["groupKey"]);
        if (!endDates.is_discarded())
            end = printDateOf(endDates, card["groupKey"]);
    }

    // Labels and values alternate in one flat list, so an entry must be added as two strings; a
    // single one would shift every later label into a value's place.
    std::vector<std::string> pairs = {"Name",
                                      card["name"],
                                      "Rarity",
                                      KaloRarity::RarityNames[static_cast<std::size_t>(rarity)],
                                      "Set",
                                      set["name"],
                                      "Group",
                                      card["groupKey"],
                                      "Variant",
                                      variant["name"],
                                      "Collection Points",
                                      card["points"],
                                      "Global Count",
                                      std::to_string(KaloCollectableCardManager::getGlobalCardCount(
                                          card["key"]))};
    // A group with a start date and no end date gets "First Available" but no "Final Print Date"
    // row.
    if (start != 0.0) {
        pairs.push_back("First Available");
        pairs.push_back(formatCardDate(start));
    }
    if (end != 0.0) {
        pairs.push_back("Final Print Date");
        pairs.push_back(formatCardDate(end));
    }
    addGunSpecHeader("Card Statistics", y, box);
    addGunSpecLabelValueRows(pairs, y, box);

    // gun is a default row when the card's item is no gun, so the sections below are built only
    // for a gun card whose gun row was found.
    if (gun.exists) {
        y += 7.0f;
        addGunSpecHeader("Gun Origin", y, box);
        addGunSpecDesigners(y, gun, box);
        addGunSpecRows(cardOriginRows(), y, gun, box);
        y += 7.0f;
        addGunSpecHeader("Specifications", y, box);
        addGunSpecRows(cardGunSpecRows(), y, gun, box);
        y += 7.0f;
        addGunSpecList(y, "Used in Wars", gun, "wars", true, box);
        addGunSpecList(y, "Appears in Games", gun, "games", true, box);
        addGunSpecList(y, "Used By Countries", gun, "usedBy", false, box);
        addGunSpecHeader("Wikipedia", y, box);
        addGunSpecWikiButton(y, box);
    }
    // The closing separator is added to the list like the others but not drawn.
    if (std::shared_ptr<NodeBase> last = addGunSpecSeparator(y, box))
        last->setRenderEnabled(false);
}

// Reduces the layout's buttons to those that apply. A gun opens only when its card is owned, a
// charm opens owned or not, and another item type has no open button. Lock and link need an owned
// card. An unowned charm therefore keeps just the open button of these three, and an unowned gun
// keeps none.
void CollectableCardScreen::setupButtons(bool gunCard, bool charm, bool owned)
{
    using collectable_card_screen_detail::detach;
    const std::shared_ptr<NodeBase> lockButton = nodeNamed("LockButton", true, nullptr);
    const std::shared_ptr<NodeBase> openButton = nodeNamed("OpenGunButton", true, nullptr);
    const std::shared_ptr<NodeBase> linkButton = nodeNamed("LinkButton", true, nullptr);
    // If one of the three is absent from the layout, all are left as they are.
    if (!lockButton || !openButton || !linkButton)
        return;
    if (charm) {
        if (auto button = std::dynamic_pointer_cast<NodeButton>(openButton))
            button->setText("OPEN CHARM");
        if (std::shared_ptr<NodeBase> icon = nodeNamed("OpenGunButton_Icon", true, nullptr))
            icon->setSprite("attachment");
    } else if (!gunCard || !owned) {
        detach(openButton);
    }
    if (!owned) {
        detach(lockButton);
        detach(linkButton);
    }
}

void CollectableCardScreen::updateLockIcon(bool isLocked)
{
    if (std::shared_ptr<NodeBase> icon = nodeNamed("LockButton_Icon", true, nullptr))
        icon->setSprite(isLocked ? "locked" : "unlocked");
}

// The cast drops the fraction of a second: 1614945600000 becomes 1614945600, which is "March 05,
// 2021" in a UTC zone. The day depends on the device's time zone. A time that cannot be converted
// gives an empty string.
std::string CollectableCardScreen::formatCardDate(double milliseconds)
{
    const std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000.0);
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return "";
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, "%B %d, %Y", &local);
    return std::string(text, length);
}

// Rereads the row by key and does not use the list of modified keys. If the row is gone, the label
// keeps its last count. The buttons and the lock icon stay as the load set them.
void CollectableCardScreen::gotZephrinObjectUpdateForType(const std::string& type, json&)
{
    if (type != KaloTables::KaloOwnedCollectableCards)
        return;
    const ZPRow owned = collectable_card_screen_detail::rowOf(KaloTables::KaloOwnedCollectableCards, cardKey);
    if (owned.exists)
        setTextNode("OwnedValue", owned["count"], true);
}

// A name handled here returns true even when its handler finds nothing to do; other names go to
// the base class, which decides the result.
bool CollectableCardScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                               const NodeActivityData& data)
{
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
    } else if (activity == "infoButtonTapped") {
        // Sets the list moving with a velocity instead of jumping to a position; a box of another
        // node type is left alone.
        if (auto box = std::dynamic_pointer_cast<NodeScrollContainer>(nodeNamed("ScrollBox", true, nullptr)))
            box->velocity = zcore::Vec2(0.0f, 40.0f);
    } else if (activity == "linkButtonTapped") {
        linkButtonTapped();
    } else if (activity == "wikiButtonTapped") {
        wikiButtonTapped();
    } else if (activity == "openGunButtonTapped") {
        openItemTapped();
    } else if (activity == "tradeButtonTapped") {
        tradeButtonTapped();
    } else if (activity == "lockButtonTapped") {
        lockButtonTapped();
    } else {
        return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
    }
    return true;
}

void CollectableCardScreen::linkButtonTapped()
{
    CardGroupAndSetDetailsScreen::showScreenForKeys(setKey, groupKey, variantKey, nullptr);
    hideWithTransition(ZPTransitionType::PickUp);
}

void CollectableCardScreen::wikiButtonTapped()
{
    using namespace collectable_card_screen_detail;
    const ZPRow card = rowOf(KaloTables::KaloCollectableCards, cardKey);
    if (!card.exists) {
        report(kCardRowMissing);
        return;
    }
    // A card that is no gun, or whose gun row is missing, ends here without a message.
    if (card["itemType"] != KaloTables::KaloGun)
        return;
    const ZPRow gun = rowOf(KaloTables::KaloGun, card["itemKey"]);
    if (!gun.exists)
        return;
    // Catalogue text must not steer the app through its own link scheme.
    if (!isWebOrMailLink(gun["wiki"])) {
        ZPLogMessage("CollectableCardScreen: the wiki link of " + card["itemKey"] +
                     " is not a web or mail link; not opened.");
        return;
    }
    KaloLinks::openForPlayer(gun["wiki"]);
}

void CollectableCardScreen::openItemTapped()
{
    using namespace collectable_card_screen_detail;
    const ZPRow card = rowOf(KaloTables::KaloCollectableCards, cardKey);
    if (!card.exists) {
        report(kCardRowMissing);
        return;
    }
    if (card["itemType"] == KaloTables::KaloGun) {
        GunCardScreen* gunCard = GunCardScreen::showScreenForGunKey(card["itemKey"], false);
        // This screen is in the leaving list in every case. The cards-to-collect screen joins it
        // only if its slot is filled, returns a screen and that screen is active.
        std::vector<ZPScreen*> out = {this};
        if (!links().cardsToCollectScreen)
            ZPLogMessage(
                "CollectableCardScreen: no link is installed for the cards to collect; only this screen leaves.");
        else if (ZPScreen* toCollect = links().cardsToCollectScreen(); toCollect && toCollect->isScreenActive())
            out.push_back(toCollect);
        ZPScreenManager::sharedManager()->transitionScreens(ZPTransitionType::SlideLeftReplace, {gunCard}, out);
    } else if (card["itemType"] == KaloTables::KaloAttachment) {
        // The charm details are opened without hiding this screen here.
        if (links().showCharmDetailsForCard)
            links().showCharmDetailsForCard(cardKey);
        else
            linkMissing("the charm details");
    }
}

void CollectableCardScreen::tradeButtonTapped()
{
    // The callback opens the season pass popup. It needs both slots, since the month returned by
    // one is the argument of the other, and it logs and stops if either is empty.
    const bool mayTrade = KaloTradeGate::mayTradeOrExplain([] {
        const CollectableCardLinks& slots = links();
        if (!slots.currentSeasonMonth || !slots.showSeasonPassForMonth) {
            collectable_card_screen_detail::linkMissing("the season pass popup");
            return;
        }
        slots.showSeasonPassForMonth(slots.currentSeasonMonth(), [] {}, [](std::string) {});
    });
    if (!mayTrade)
        return;
    // The card key is read when the username step answers, not when the button was tapped.
    ZPProductUserManager::sharedManager()->setUsernameIfNecessary(
        [this](const json&) {
            if (!links().startTradeForCard) {
                collectable_card_screen_detail::linkMissing("the trade flow");
                return;
            }
            links().startTradeForCard(cardKey, [] {}, [] {});
        },
        [](const json&, const std::string& message) { ZPShowMessage(message, "Error"); });
}

// Asks the server for the opposite of the current state and changes locked, icon and text only
// once it has agreed. After an error they still show the old state, so there is nothing to undo.
void CollectableCardScreen::lockButtonTapped()
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    const unsigned generation = loadGeneration;
    KaloServerCommand::setCollectableCardFlags(
        cardKey, !locked,
        [this, generation](const json&) {
            // The spinner goes before the check below, so it is removed for an outdated reply too.
            // A request sent in load 4 and answered in load 5 gets this far and then returns.
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            // A reply for a card shown earlier: the next load reads the stored flag anyway.
            if (generation != loadGeneration || !isScreenLoaded())
                return;
            locked = !locked;
            updateLockIcon(locked);
            ZPFadingTextPopup::showText(locked ? "Card is Locked. It cannot be traded"
                                               : "Card is unlocked and can now be traded");
        },
        [](const json&, const std::string& message) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(message, "Error");
        });
}
