/*
 * Builds and shows a three-section store from the clan's ownership list, the emblem layer rows and
 * the current week's store row. A server fetch fills ownershipList first; loading the screen then
 * turns it into ownedRarities, highestRarities and usableKeys, from which the upgrade and sale
 * lists are derived, so the build steps in didLoadAll depend on their order. The collection viewer
 * calls back as its delegate to learn the sections, fill the cells and report taps, and taps go on
 * to the buy screen. The buy screen gets a callback that fetches the ownership again and reloads,
 * which runs the whole build once more.
 */
#include "ClanEmblems/ClanStoreScreen.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "ClanEmblems/ClanStoreItem.h"
#include "ClanEmblems/EmblemUpgradeBuyScreen.h"
#include "ClanEmblems/EmblemLayers.h"
#include "ClanEmblems/NodeEmblem.h"
#include "Clans/KaloClan.h"
#include "Clans/KaloClanManager.h"
#include "Clans/MyClanScreen.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Screens/ZPScreenManager.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"

namespace clan_store_detail {
// Serves twice: as the "type" an ownership entry must carry and as the object store type of the
// layer rows.
const char* const kLayerType = "KaloEmblemLayer";
const char* const kStoreType = "KaloClanEmblemLayerStore";
const char* const kParseError = "Error parsing emblem store";
// The order is a contract with populateStoreCell: the name at position i here is read there as
// cell node i + 1, so "ItemImage" is node 1 and "BuyButton" node 4.
const char* const kStoreCellNames[] = {"ItemImage", "StoreRarityIcon", "ItemName", "BuyButton"};
// Ordered by rarity, 0 to 5. populateUpgradeCell takes an icon's position in this list as its
// rarity, so reordering the names would light the wrong icons.
const char* const kRarityIconNames[] = {"CommonIcon", "UncommonIcon", "RareIcon", "EpicIcon", "LegendaryIcon", "MythicalIcon"};
// Must equal the length of kRarityIconNames. It also places the highlight node in upgrade cells
// and bounds the index into the price list and the rarity sprites.
constexpr int kRarityCount = 6;

// One clock for every store instance: the countdown ticks once a second of frame time.
double countdownAccumulator = 0;

// A store row or configuration value that cannot be read; ends the walk over the week's list.
struct StoreReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};


// Gives null for a node the cell did not deliver, so callers test the pointer and leave that part
// of the cell alone.
std::shared_ptr<NodeBase> cellNode(const NodeVector& nodes, size_t i)
{
    return i < nodes.size() ? nodes[i] : nullptr;
}

// A missing node and a node that is no text label end the same way: the cast gives null and
// nothing is written.
void setCellText(const NodeVector& nodes, size_t i, const std::string& text)
{
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(cellNode(nodes, i)))
        label->setText(text);
}

void report(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// The layer keys of the clan's present emblem, rarity suffix included. Without a clan the list is
// empty, which puts every upgrade in the "other" section.
std::vector<std::string> currentEmblemKeys()
{
    const std::shared_ptr<KaloClan> clan = KaloClanManager::sharedManager()->clan;
    return clan ? clan->getEmblemLayers() : std::vector<std::string>();
}
} // namespace clan_store_detail

ClanStoreScreen::ClanStoreScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+ClanStoreScreen");
    screenLayer = 17.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

ClanStoreScreen::~ClanStoreScreen() = default;

ClanStoreScreen* ClanStoreScreen::screen()
{
    return sharedScreen<ClanStoreScreen>("ClanStoreScreen");
}

// Both public entry points end here. The request is answered through callbacks, so openStore is
// captured by value, and each of the two callbacks takes the spinner down before doing anything
// else.
void ClanStoreScreen::fetchOwnership(bool openStore)
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::getClanOwnershipTable(
        [openStore](const nlohmann::json& reply) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ClanStoreScreen* store = screen();
            // Stored before the transition or reload, because didLoadAll builds from this member
            // and fetches nothing itself. The reply is kept as it came; buildOwnership checks its
            // shape.
            store->ownershipList = reply;
            if (!openStore) {
                // A store closed meanwhile builds from the new list when it opens again.
                if (store->isScreenLoaded())
                    store->reload();
                return;
            }
            ZPScreenManager::sharedManager()->transitionScreens(ZPTransitionType::SlideUpReplace, {store},
                                                                {MyClanScreen::screen()});
        },
        [](const nlohmann::json&, const std::string& failure) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(failure, "ERROR");
        });
}

void ClanStoreScreen::showClanStore()
{
    fetchOwnership(true);
}

void ClanStoreScreen::reloadWithNewOwnership()
{
    fetchOwnership(false);
}

bool ClanStoreScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    // Activities are matched by their full text. True marks one as handled here; anything else
    // falls through to false.
    if (activity == "coinBoxTouched") {
        ZPEasyPopupScreen::screen()->showPopupNotification(
            "Clan Coins", "Clan coins are owned by the clan and are only spendable by the leader. You can earn coins "
                          "for your clan through earning your weekly clan rewards.");
        return true;
    }
    if (activity == "rubyBoxTouched") {
        ZPEasyPopupScreen::screen()->showPopupNotification(
            "Rubies", "You can spend your personal rubies to help the clan upgrade emblems. Remember that only the "
                      "clan leader can select which components are currently making up your active clan emblem.");
        return true;
    }
    if (activity == "backButtonTapped") {
        ZPScreenManager::sharedManager()->transitionScreens(ZPTransitionType::SlideDownReplace,
                                                            {MyClanScreen::screen()}, {this});
        return true;
    }
    return false;
}

void ClanStoreScreen::didLoadAll()
{
    // The order matters: buildUpgrades and buildStoreItems both read ownedRarities from
    // buildOwnership, and updateCountdown needs the periodEnd that buildStoreItems sets.
    ZPScreen::didLoadAll();
    buildOwnership();
    buildUpgrades();
    buildStoreItems();
    showBalances();
    updateCountdown();
    if (auto viewer = std::dynamic_pointer_cast<NodeCollectionViewer>(nodeNamed("CollectionViewer", true, nullptr)))
        viewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
}

void ClanStoreScreen::unloadAll()
{
    ZPScreen::unloadAll();
}

void ClanStoreScreen::advanceByTime(float seconds)
{
    ZPScreen::advanceByTime(seconds);
    // Frame times add up until they pass one second, then the sum restarts at zero and the excess
    // is dropped. With frames of 0.4 s the text is refreshed on the third frame, at 1.2 s.
    clan_store_detail::countdownAccumulator += seconds;
    if (clan_store_detail::countdownAccumulator > 1.0) {
        clan_store_detail::countdownAccumulator = 0;
        updateCountdown();
    }
}

void ClanStoreScreen::buildOwnership()
{
    using namespace clan_store_detail;
    // The members outlive an unload, so a reload has to empty them or components from the previous
    // reply would stay.
    ownedRarities.clear();
    highestRarities.clear();
    usableKeys.clear();
    const auto readEntry = [this](const nlohmann::json& entry) {
        // The object test must come first, since value() throws on JSON that is not an object.
        // Entries of another type are passed over without a log line.
        if (!entry.is_object() || entry.value("type", nlohmann::json()) != kLayerType)
            return;
        const auto item = entry.find("item");
        const auto maxRarity = entry.find("maxRarity");
        if (item == entry.end() || !item->is_string() || maxRarity == entry.end() || !maxRarity->is_number_integer()) {
            ZPLogMessage("ClanStoreScreen: an ownership entry without a component or rarity is skipped: " + entry.dump());
            return;
        }
        // A component listed twice keeps the rarity of its later entry, not the higher one.
        ownedRarities[item->get<std::string>()] = maxRarity->get<int32_t>();
    };
    // A reply of any other shape counts as an empty list, leaving only the free components as
    // owned.
    if (ownershipList.is_array() || ownershipList.is_object())
        for (const nlohmann::json& entry : ownershipList)
            readEntry(entry);

    // Runs after the server's entries are in, because a free row may only fill a gap they left.
    for (const ZPRow& row : ZPZephrinObjectManager::sharedManager()->getPackagesForType(kLayerType)) {
        if (!row.isUsable())
            continue;
        const std::string& key = row["key"];
        // Recorded before the rarity is read, so a row with an unreadable rarity still shows as
        // existing in the upgrade cells although it counts for neither the highest nor a free
        // rarity.
        usableKeys.insert(key);
        const std::optional<int32_t> rarity = readDecimalColumn(row["rarity"]);
        if (!rarity) {
            report("ClanStoreScreen: the emblem layer " + key + " has no readable rarity; it counts for nothing.");
            continue;
        }
        const std::string base = getEmblemBaseKey(key);
        const auto highest = highestRarities.find(base);
        if (highest == highestRarities.end() || highest->second < *rarity)
            highestRarities[base] = *rarity;
        // Only the first free row of a component counts, and never over an owned entry.
        if (row["isFree"] == "1" && ownedRarities.find(base) == ownedRarities.end())
            ownedRarities[base] = *rarity;
    }
}

void ClanStoreScreen::buildUpgrades()
{
    using namespace clan_store_detail;
    equippedUpgrades.clear();
    otherUpgrades.clear();
    // Compared by base key, so a component counts as equipped whichever of its rarities the emblem
    // uses.
    std::set<std::string> emblemBases;
    for (const std::string& key : currentEmblemKeys())
        emblemBases.insert(getEmblemBaseKey(key));
    ZPZephrinObjectManager* objects = ZPZephrinObjectManager::sharedManager();
    for (const auto& [base, owned] : ownedRarities) {
        const auto highest = highestRarities.find(base);
        // A component without a readable row has 0 as its highest rarity and so gets no upgrade
        // line at an owned rarity of 0 or more.
        if (owned >= (highest == highestRarities.end() ? 0 : highest->second))
            continue;
        // An upgrade goes one step at a time: owned 1 with a highest of 3 offers the key ending in
        // "_2", not "_3". If that middle row does not exist, the alert appears and the component
        // gets no line at all.
        const std::string key = base + "_" + std::to_string(owned + 1);
        const ZPRow row = objects->getPackageForType(kLayerType, key);
        if (!row.exists) {
            ZPAlertMessage("Bad upgrade found");
            continue;
        }
        ClanStoreItem line;
        // Rarity and prices keep their 0 defaults in upgrade lines; the buy screen is handed only
        // the key.
        line.key = key;
        line.name = row["name"];
        line.layer = row["layer"];
        (emblemBases.count(base) ? equippedUpgrades : otherUpgrades).push_back(line);
    }
}

std::optional<ClanStoreScreen::PurchaseCost> ClanStoreScreen::getPurchaseCost(int rarity)
{
    using namespace clan_store_detail;
    if (rarity < 0 || rarity >= kRarityCount) {
        ZPAlertMessage("Illegal Rarity");
        return std::nullopt;
    }
    // Held in a local because costs is an iterator into it and is used until the end of the
    // method.
    const nlohmann::json emblems = ZPProductConfigManager::sharedManager()->getConfiguration(ClanEmblems);
    const auto costs = emblems.is_object() ? emblems.find("PurchaseCost") : emblems.end();
    if (!emblems.is_object() || costs == emblems.end()) {
        report("ClanStoreScreen: /ClanConfig/Emblems has no PurchaseCost; nothing is offered for sale.");
        return std::nullopt;
    }
    if (!costs->is_array())
        throw StoreReadError("PurchaseCost is not an array");
    // The list is indexed by rarity. With three entries, rarity 4 has no element and becomes a
    // null value, which the next test reports as having no price; indexing a const array past its
    // end would be undefined.
    const size_t index = static_cast<size_t>(rarity);
    const nlohmann::json entry = index < costs->size() ? (*costs)[index] : nlohmann::json();
    if (!entry.is_object() || (!entry.contains("Rubies") && !entry.contains("ClanCoins"))) {
        report("ClanStoreScreen: PurchaseCost has no price for rarity " + std::to_string(rarity) +
               "; its lines are not offered.");
        return std::nullopt;
    }
    // Both prices start at 0 and only keys that are present overwrite them: an entry with just
    // "Rubies" 50 gives 50 rubies and 0 clan coins. A fractional number is refused like any other
    // wrong type.
    PurchaseCost cost;
    for (const auto& [name, field] : {std::pair<const char*, int64_t*>{"Rubies", &cost.rubies},
                                      std::pair<const char*, int64_t*>{"ClanCoins", &cost.clanCoins}}) {
        const auto value = entry.find(name);
        if (value == entry.end())
            continue;
        if (!value->is_number_integer() && !value->is_number_unsigned())
            throw StoreReadError(std::string("PurchaseCost ") + name + " is not a number");
        *field = value->get<int64_t>();
    }
    return cost;
}

// An element is either the key itself as a string or an object with the key under "ID".
std::optional<ClanStoreItem> ClanStoreScreen::readStoreItem(const nlohmann::json& element)
{
    using namespace clan_store_detail;
    std::string key;
    if (element.is_string())
        key = element.get<std::string>();
    else if (element.is_object() && element.contains("ID") && element["ID"].is_string())
        key = element["ID"].get<std::string>();
    else
        return std::nullopt;
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(kLayerType, key);
    if (!row.exists || !row.isUsable())
        return std::nullopt;
    const std::optional<int32_t> rarity = readDecimalColumn(row["rarity"]);
    // Stricter than buildOwnership, which merely skips such a row: here the exception stops the
    // rest of the week's list.
    if (!rarity)
        throw StoreReadError("the rarity of " + key + " is not a number");
    const std::optional<PurchaseCost> cost = getPurchaseCost(*rarity);
    if (!cost)
        return std::nullopt;
    ClanStoreItem line;
    line.key = key;
    line.name = row["name"];
    line.layer = row["layer"];
    line.rarity = *rarity;
    line.rubyPrice = cost->rubies;
    line.clanCoinPrice = cost->clanCoins;
    return line;
}

void ClanStoreScreen::buildStoreItems()
{
    using namespace clan_store_detail;
    storeItems.clear();
    const double seconds = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds();
    // The cast drops the fraction: 1,209,700 s / 604,800 is just over 2, so the week is 2 and it
    // ends at 3 * 604,800 = 1,814,400 s. The finite test is needed because converting NaN or
    // infinity to an integer is undefined; such a time counts as week 0.
    const int64_t week = std::isfinite(seconds) ? static_cast<int64_t>(seconds / kWeekSeconds) : 0;
    // Set before the early returns below, so the countdown runs even in a week that has no store
    // row.
    periodEnd = static_cast<double>(week + 1) * kWeekSeconds;

    const std::string period = std::to_string(week);
    std::string storeText;
    bool found = false;
    for (const ZPRow& row : ZPZephrinObjectManager::sharedManager()->getPackagesForType(kStoreType))
        if (row["period"] == period) {
            storeText = row["store"];
            found = true;
            break;
        }
    if (!found)
        return;
    // The list is JSON text inside the row's column. For an object, the loop below walks its
    // values and ignores their names.
    const nlohmann::json list = ZPJSON::parseOutside(storeText);
    if (list.is_discarded() || !(list.is_array() || list.is_object())) {
        ZPAlertMessage(kParseError);
        return;
    }
    for (const nlohmann::json& element : list) {
        try {
            const std::optional<ClanStoreItem> line = readStoreItem(element);
            // Components are compared by base key, so owning one in any rarity, or having it free,
            // keeps all its rarities out of the sale section.
            if (line && !line->key.empty() && ownedRarities.find(getEmblemBaseKey(line->key)) == ownedRarities.end())
                storeItems.push_back(*line);
        } catch (const StoreReadError& error) {
            ZPLogMessage(std::string("ClanStoreScreen: ") + error.what());
            ZPAlertMessage(kParseError);
            // Lines accepted before the bad element stay in storeItems and are shown; only the
            // elements from there on are lost.
            return;
        }
    }
}

void ClanStoreScreen::showBalances()
{
    const std::shared_ptr<KaloClan> clan = KaloClanManager::sharedManager()->clan;
    // Leaves the ruby label untouched too, although that balance belongs to the player and not to
    // the clan.
    if (!clan)
        return;
    if (auto coins = std::dynamic_pointer_cast<NodeTextLabel>(nodeNamed("ClanCoinValue", true, nullptr)))
        coins->setText(ZPMath::numberToCommaSeperated(static_cast<long>(clan->coins)));
    if (auto rubies = std::dynamic_pointer_cast<NodeTextLabel>(nodeNamed("RubyValue", true, nullptr)))
        rubies->setText(ZPMath::numberToCommaSeperated(ZPProductUserManager::sharedManager()->rubies));
}

void ClanStoreScreen::updateCountdown()
{
    // Only the text changes here. Passing periodEnd does not rebuild the lists; the next week's
    // items appear with the next load.
    if (auto time = std::dynamic_pointer_cast<NodeTextLabel>(nodeNamed("TimeText", true, nullptr)))
        time->setText(ZPSynchedTimeManager::getDeltaDaysAndTimeStringForServerTime(periodEnd));
}

// The section numbers are the order in which getCollectionDetails pushes its sections; the two
// must change together. An unknown section gives null, which callers treat as nothing to do.
const std::vector<ClanStoreItem>* ClanStoreScreen::sectionItems(int section) const
{
    switch (section) {
    case 0:
        return &storeItems;
    case 1:
        return &equippedUpgrades;
    case 2:
        return &otherUpgrades;
    default:
        return nullptr;
    }
}

void ClanStoreScreen::itemWasTapped(int, int section, int indexInSection, NodeCollectionViewer*)
{
    const std::vector<ClanStoreItem>* items = sectionItems(section);
    if (!items || indexInSection < 0 || static_cast<size_t>(indexInSection) >= items->size())
        return;
    const ClanStoreItem& line = (*items)[static_cast<size_t>(indexInSection)];
    // A purchase needs the whole line with its prices, an upgrade only the key to be reached. The
    // callback captures nothing and calls a static method, so it does not depend on this screen's
    // lifetime.
    if (section == 0)
        EmblemUpgradeBuyScreen::showForPurchase(line, ownershipList, [] { reloadWithNewOwnership(); });
    else
        EmblemUpgradeBuyScreen::showForUpgrade(line.key, ownershipList, [] { reloadWithNewOwnership(); });
}

void ClanStoreScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                                           NodeNameLists&, NodeCollectionViewer*)
{
    using namespace clan_store_detail;
    cellNodeNames["StoreCell"] = std::vector<std::string>(std::begin(kStoreCellNames), std::end(kStoreCellNames));
    // Upgrade cells are read by position as well: image 1, name 2, the six rarity icons 3 to 8 and
    // the highlight 9.
    std::vector<std::string> upgradeNames = {"ItemImage", "ItemName"};
    upgradeNames.insert(upgradeNames.end(), std::begin(kRarityIconNames), std::end(kRarityIconNames));
    upgradeNames.push_back("UpgradeToHighlight");
    cellNodeNames["UpgradeCell"] = upgradeNames;
    // The counts come from the same vectors that sectionItems returns, so the indexes handed back
    // for cells and taps stay in range until the lists are rebuilt.
    sections.push_back({"StoreCell", "PURCHASE NEW EMBLEMS", static_cast<int>(storeItems.size())});
    sections.push_back({"UpgradeCell", "UPGRADE EQUIPPED EMBLEMS", static_cast<int>(equippedUpgrades.size())});
    sections.push_back({"UpgradeCell", "OTHER UPGRADES", static_cast<int>(otherUpgrades.size())});
}

void ClanStoreScreen::populateCellWithItem(int, int section, int indexInSection, std::string, NodeVector& nodes,
                                           NodeCollectionViewer*)
{
    const std::vector<ClanStoreItem>* items = sectionItems(section);
    if (!items || indexInSection < 0 || static_cast<size_t>(indexInSection) >= items->size())
        return;
    const ClanStoreItem& line = (*items)[static_cast<size_t>(indexInSection)];
    if (section == 0)
        populateStoreCell(line, nodes);
    else
        populateUpgradeCell(line, nodes);
}

void ClanStoreScreen::showLineEmblem(const ClanStoreItem& item, const std::shared_ptr<NodeBase>& image)
{
    auto emblem = std::dynamic_pointer_cast<NodeEmblem>(image);
    if (!emblem)
        return;
    if (item.layer != "Effect") {
        emblem->setEmblemLayers({item.key});
        return;
    }
    // An effect alone shows nothing: preview it on the clan's emblem.
    if (KaloClanManager::sharedManager()->clan)
        emblem->setEmblemLayers(replaceEmblemLayer(clan_store_detail::currentEmblemKeys(), item.key));
}

void ClanStoreScreen::populateStoreCell(const ClanStoreItem& item, NodeVector& nodes)
{
    using namespace clan_store_detail;
    showLineEmblem(item, cellNode(nodes, 1));
    // The range test guards the sprite table, which is indexed directly by rarity.
    if (auto icon = cellNode(nodes, 2); icon && item.rarity >= 0 && item.rarity < kRarityCount)
        icon->setSprite(KaloRarity::RarityCardSprites[static_cast<size_t>(item.rarity)]);
    setCellText(nodes, 3, item.name);
    if (auto button = std::dynamic_pointer_cast<NodeButton>(cellNode(nodes, 4))) {
        button->setGenerateActivity(nlohmann::json("itemTapped_" + item.key));
        // Rubies win when both prices are set: 50 rubies and 200 clan coins shows 50 with the ruby
        // sprite. Clan coins appear only when the ruby price is below 1.
        const bool clanCoins = item.rubyPrice < 1;
        button->setText(std::to_string(clanCoins ? item.clanCoinPrice : item.rubyPrice));
        button->setButtonSprite(clanCoins ? "clanCoin" : "ruby");
    }
}

void ClanStoreScreen::populateUpgradeCell(const ClanStoreItem& item, NodeVector& nodes)
{
    using namespace clan_store_detail;
    const std::string base = getEmblemBaseKey(item.key);
    const auto ownedEntry = ownedRarities.find(base);
    const int32_t owned = ownedEntry == ownedRarities.end() ? 0 : ownedEntry->second;
    // The highlight was listed after the six icons, hence node 3 + 6 = 9.
    const std::shared_ptr<NodeBase> highlight = cellNode(nodes, 3 + kRarityCount);
    for (int i = 0; i < kRarityCount; ++i) {
        const std::shared_ptr<NodeBase> icon = cellNode(nodes, 3 + static_cast<size_t>(i));
        if (!icon)
            continue;
        // Icons of rarities without a usable row are dimmed to a tenth of full opacity rather than
        // hidden, so the row of six keeps its layout.
        const bool exists = usableKeys.count(base + "_" + std::to_string(i)) > 0;
        icon->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, exists ? 1.0f : 0.1f));
        // Marks the rarity the upgrade leads to. With rarity 2 owned, the highlight moves onto
        // icon 3, which is node 6; its matrix must be rebuilt for the new position to take effect.
        if (i == owned + 1 && highlight) {
            highlight->getTransformation().position = icon->getTransformation().position;
            highlight->updateTransformationMatrix();
        }
    }
    setCellText(nodes, 2, item.name);
    showLineEmblem(item, cellNode(nodes, 1));
}
