// The event store: the list of offers on the event screen, its order and sections, the cells
// and the purchase of event currency.
#include "Season/EventScreen.h"

#include <charconv>
#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "Product/KaloServerCommand.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPPlatform.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Season/KaloEventManager.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

namespace event_store_detail {

constexpr const char* kRaritySprites[] = {"common_card", "uncommon_card", "rare_card",
                                          "epic_card", "legendary_card", "mythical_card"};
// Must stay the last index of kRaritySprites, whose six entries stand for rarities 0 to 5;
// setRarity checks against it before it indexes the table.
constexpr int kHighestRarity = 5;

void developerAlert(const std::string& text)
{
    ZPLogMessage("EventScreen: " + text);
    ZPAlertMessage(text);
}

// Accepts the text only when all of it is one number that fits. std::from_chars skips no spaces
// and takes no plus sign, so "12" gives 12, while "12a", " 12", an empty text and a number too
// large for long long give nothing. A leading minus is read, so callers check the range
// themselves.
std::optional<long long> decimalInteger(const std::string& text)
{
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// The end date is in milliseconds and the server clock in seconds, hence the division by 1000. An
// end of 7200000 and a clock at 1800 give (7200 - 1800) / 3600 = 1.5. After the end the result is
// negative; with no event the end date is 0, which puts it far below zero.
double hoursLeftOfEvent()
{
    return (KaloEventManager::sharedManager()->getCurrentEventEndDate() / 1000.0 -
            ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds()) /
           3600.0;
}

// The number after "salebundle" in the offer's product; nothing when the row or the number is
// missing (alerted).
std::optional<long long> saleBundleNumber(const std::string& offerKey)
{
    const ZPRow offer = ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloSpecialOffer, offerKey);
    if (!offer.exists) {
        developerAlert("Failed to find offer for currency on event");
        return std::nullopt;
    }
    const std::string& product = offer["iAP"];
    // The digits start 10 characters after the match, the length of "salebundle", and must run to
    // the end of the product: "salebundle12" gives 12, "salebundle12b" gives nothing.
    const std::size_t at = product.find("salebundle");
    const std::optional<long long> number =
        at == std::string::npos ? std::nullopt : decimalInteger(product.substr(at + 10));
    if (!number)
        developerAlert("Exception sorting prices");
    return number;
}

// A cell with too few nodes gives null here, and the code that fills the cell then skips that part
// instead of reading past the vector's end.
std::shared_ptr<NodeBase> cellNode(const NodeVector& nodes, std::size_t i)
{
    return i < nodes.size() ? nodes[i] : nullptr;
}

void setLabel(const NodeVector& nodes, std::size_t i, const std::string& text)
{
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(cellNode(nodes, i)))
        label->setText(text);
}

void setButton(const NodeVector& nodes, std::size_t i, const std::string& text)
{
    if (auto button = std::dynamic_pointer_cast<NodeButton>(cellNode(nodes, i)))
        button->setText(text);
}

// The rarity column's icon; a rarity that is not 0-5 is reported and drawn as common.
void setRarity(const NodeVector& nodes, std::size_t i, const std::string& rarityText, const char* alert)
{
    const std::optional<long long> rarity = decimalInteger(rarityText);
    // Stays 0 when the rarity is unreadable or out of range, so the table index keeps within 0 to
    // 5: "3" shows epic_card, "7" alerts and shows common_card.
    long long shown = 0;
    if (!rarity || *rarity < 0 || *rarity > kHighestRarity)
        developerAlert(std::string(alert) + " (" + rarityText + ")");
    else
        shown = *rarity;
    if (auto icon = cellNode(nodes, i))
        icon->setSprite(kRaritySprites[shown]);
}

std::shared_ptr<NodeWebImage> webImage(const NodeVector& nodes, std::size_t i)
{
    return std::dynamic_pointer_cast<NodeWebImage>(cellNode(nodes, i));
}

}  // namespace event_store_detail

// std::sort needs a strict order, so a tie falls through to the next key and equal items give
// false both ways. Types follow the order of the enum. Comparing two offers costs two store
// lookups, and an offer without a readable number alerts at each such comparison.
bool compareEventItems(const EventItem& a, const EventItem& b)
{
    using namespace event_store_detail;
    if (a.type != b.type)
        return a.type < b.type;
    if (a.type == EventItemType::Currency) {
        const std::optional<long long> first = saleBundleNumber(a.itemKey);
        const std::optional<long long> second = saleBundleNumber(b.itemKey);
        // Unreadable numbers sort last, so the order stays total.
        if (first.has_value() != second.has_value())
            return first.has_value();
        // At this point both numbers are present or both are absent, so testing first also covers
        // second. Compared as numbers, salebundle2 comes before salebundle10; as text it would
        // come after.
        if (first && *first != *second)
            return *first < *second;
    } else if (a.cost != b.cost) {
        return a.cost < b.cost;
    }
    if (a.primaryKey != b.primaryKey)
        return a.primaryKey < b.primaryKey;
    return a.itemKey < b.itemKey;
}

void EventScreen::populateStore()
{
    using namespace event_store_detail;
    storeItems.clear();
    const std::string key = KaloEventManager::sharedManager()->getCurrentEventKey();
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    for (const ZPRow& row : store->getPackagesForType(KaloTables::KaloEventStoreItem)) {
        if (!row.isUsable() || row["event"] != key)
            continue;
        EventItem item(row);
        if (item.type != EventItemType::None && !isEventItemOwned(item))
            storeItems.push_back(std::move(item));
    }
    // Strictly more than one hour: at exactly 1.0 the offers are left out, while the items for
    // event currency stay listed. The test runs when the list is built, not when an offer is
    // tapped.
    if (hoursLeftOfEvent() > 1.0) {
        const std::string currencyName = KaloEventManager::sharedManager()->getCurrentEventCurrencyName();
        for (const ZPRow& offer : store->getPackagesForTypeWhere(KaloTables::KaloSpecialOffer, "trigger = ?", {"event"})) {
            if (!offer.isUsable())
                continue;
            const std::optional<long long> amount = decimalInteger(offer["eventCurrency"]);
            // The amount becomes part of the offer's name, so a row without a positive whole
            // number is left out: "500" is listed, "0" and "5.5" are skipped.
            if (!amount || *amount < 1) {
                developerAlert("event special offer available without event currency. Skipping");
                continue;
            }
            EventItem item;
            // An offer keeps the key of its special offer row in itemKey; saleBundleNumber and
            // buyCurrencyForItem find the row again by it.
            item.type = EventItemType::Currency;
            item.itemKey = offer["key"];
            item.name = std::to_string(*amount) + " " + currencyName;
            item.priceText = ZPPlatform::getCostStringForProduct(offer["iAP"]);
            // "---": the store has not given the product's details, so there is no price to show.
            if (item.priceText != "---")
                storeItems.push_back(std::move(item));
        }
    }
    arrangeStore();
}

// Sorting comes first because a section grows only while neighbouring items share a type; unsorted
// items could open two sections of one name. If three Banner items sort before two Charm items,
// the sections count 3 and 2, and flat index 3 is the first Charm. Cells and taps rely on this
// match, so a change to storeItems must be followed by this call.
void EventScreen::arrangeStore()
{
    storeSections.clear();
    std::sort(storeItems.begin(), storeItems.end(), compareEventItems);
    for (const EventItem& item : storeItems) {
        const std::string typeName = eventItemTypeName(item.type);
        if (storeSections.empty() || storeSections.back().typeName != typeName)
            storeSections.push_back({typeName, 0});
        ++storeSections.back().itemCount;
    }
}

// A name's place in its list fixes the index at which populateCellWithItem reads the node, one
// higher: BannerTitle is node 1, BannerPreview node 4. Reordering a list here means changing the
// indexes there. The map's keys are the cell types that function compares with.
void EventScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                                       NodeNameLists&, NodeCollectionViewer*)
{
    cellNodeNames["Banner"] = {"BannerTitle", "BannerBuyButton", "BannerRarityIcon", "BannerPreview"};
    cellNodeNames["Charm"] = {"CharmTitle", "CharmBuyButton", "CharmRarityIcon", "CharmPreview"};
    cellNodeNames["PlayerTitle"] = {"PlayerTitlePreview", "PlayerTitleBuyButton", "PlayerTitleRarityIcon"};
    cellNodeNames["Card"] = {"CardTitle", "CardBuyButton", "CardRarityIcon", "CardPreview"};
    cellNodeNames["CrateOneUp"] = {"CrateOneUpTitle", "CrateOneUpBuyButton", "CratePreview", "CardFlipper"};
    cellNodeNames["Currency"] = {"CurrencyTitle", "CurrencyBuyButton"};
    sections.clear();
    for (const StoreSection& section : storeSections)
        sections.push_back({section.typeName, "", section.itemCount});
}

void EventScreen::populateCellWithItem(int flatIndex, int, int, std::string cellType, NodeVector& nodes,
                                       NodeCollectionViewer*)
{
    using namespace event_store_detail;
    // Title and button sit at 1 and 2, so three nodes are the least a cell can work with; nodes
    // beyond them may be absent.
    if (nodes.size() < 3 || flatIndex < 0 || static_cast<std::size_t>(flatIndex) >= storeItems.size())
        return;
    const EventItem& item = storeItems[static_cast<std::size_t>(flatIndex)];
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    const std::string cost = std::to_string(item.cost);
    if (cellType == "Banner") {
        const ZPRow banner = store->getPackageForType(KaloTables::KaloProfileBanner, item.itemKey);
        // The row is checked before the first setter runs, so a missing row leaves the cell's
        // nodes untouched instead of half filled.
        if (!banner.exists) {
            developerAlert("Failed to find banner " + item.itemKey);
            return;
        }
        setLabel(nodes, 1, item.name);
        setButton(nodes, 2, cost);
        setRarity(nodes, 3, banner["rarity"], "Illegal Rarity in banner");
        if (auto preview = webImage(nodes, 4))
            preview->swapToImage(KaloTables::KaloProfileBanner, item.itemKey);
    } else if (cellType == "PlayerTitle") {
        const ZPRow title = store->getPackageForType(KaloTables::KaloProfileTitle, item.itemKey);
        if (!title.exists) {
            developerAlert("Failed to find title " + item.itemKey);
            return;
        }
        setLabel(nodes, 1, "Player Title: \"" + title["name"] + "\"");
        setButton(nodes, 2, cost);
        setRarity(nodes, 3, title["rarity"], "Illegal Rarity in title");
    } else if (cellType == "Charm") {
        // A charm needs two rows: the card, found by cardKey, gives the rarity, and the
        // attachment, found by itemKey, gives the preview.
        const ZPRow card = store->getPackageForType(KaloTables::KaloCollectableCards, item.cardKey);
        const ZPRow charm = store->getPackageForType(KaloTables::KaloAttachment, item.itemKey);
        if (!card.exists || !charm.exists) {
            developerAlert("Failed to find card or charm " + item.cardKey);
            return;
        }
        setLabel(nodes, 1, item.name);
        setButton(nodes, 2, cost);
        setRarity(nodes, 3, card["rarity"], "Illegal Rarity in charm card");
        if (auto preview = webImage(nodes, 4))
            preview->swapToFactoryPreview(KaloTables::KaloAttachment, item.itemKey);
    } else if (cellType == "Card") {
        const ZPRow card = store->getPackageForType(KaloTables::KaloCollectableCards, item.itemKey);
        if (!card.exists) {
            developerAlert("Failed to find card " + item.itemKey);
            return;
        }
        setLabel(nodes, 1, item.name);
        setButton(nodes, 2, cost);
        setRarity(nodes, 3, card["rarity"], "Illegal Rarity in card");
        if (auto preview = webImage(nodes, 4))
            preview->swapToImage(KaloTables::KaloCollectableCards, item.itemKey);
    } else if (cellType == "CrateOneUp") {
        setLabel(nodes, 1, item.name);
        setButton(nodes, 2, cost);
        if (auto preview = webImage(nodes, 3))
            preview->swapToImage("KaloCrate", item.crateImageKey);
        if (auto flipper = webImage(nodes, 4)) {
            std::vector<std::string> cards;
            for (const std::string& card : item.cardKeys)
                cards.push_back(KaloTables::KaloCollectableCards + "+" + card);
            flipper->swapToImages(cards);
        }
    } else if (cellType == "Currency") {
        setLabel(nodes, 1, item.name);
        setButton(nodes, 2, item.priceText);
    }
}

void EventScreen::itemWasTapped(int flatIndex, int, int, NodeCollectionViewer*)
{
    if (flatIndex < 0 || static_cast<std::size_t>(flatIndex) >= storeItems.size())
        return;
    // A copy, so the item stays valid even if storeItems is cleared or rebuilt while the purchase
    // is being started.
    const EventItem item = storeItems[static_cast<std::size_t>(flatIndex)];
    if (item.type == EventItemType::Currency) {
        buyCurrencyForItem(item);
        return;
    }
    if (links().showBuyItem)
        links().showBuyItem(item);
    else
        ZPLogMessage("EventScreen: no link is installed for the event item purchase popup; nothing happens.");
}

void EventScreen::buyCurrencyForItem(const EventItem& item)
{
    using namespace event_store_detail;
    const ZPRow offer =
        ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloSpecialOffer, item.itemKey);
    if (!offer.exists) {
        developerAlert("Bad item Key");
        return;
    }
    // Copied into the callback below, because this function has returned by the time a late answer
    // arrives.
    const std::string product = offer["iAP"];
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    // The purchase sits in the success callback, so it starts only after the server has accepted
    // the offer. The spinner stays up through both steps and is removed once on each way out:
    // purchase done, purchase failed or command failed.
    KaloServerCommand::setSpecialOffer(
        item.itemKey, {}, {},
        [product](const nlohmann::json&) {
            ZPPlatform::purchaseProduct(
                product,
                [] {
                    // The cast drops the fraction: 24.9 hours left becomes 24 and brings the
                    // message, 25.0 does not.
                    const int hours = static_cast<int>(hoursLeftOfEvent());
                    if (hours <= 24)
                        ZPShowMessage("You have " + std::to_string(hours) +
                                          " hours to use your event currency. Be sure to use it before its gone forever.",
                                      "Purchase Complete");
                    screen()->hideWithTransition(ZPTransitionType::PickUp);
                    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                },
                [](const std::string& message) {
                    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                    ZPShowMessage(message, "ERROR");
                });
        },
        [](const nlohmann::json&, const std::string& message) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(message, "ERROR");
        });
}
