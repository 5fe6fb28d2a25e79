// The catalogue: loading the configuration and the records. Buying is in
// KaloCollectableStorePurchase.cpp.
#include "Store/KaloCollectableStoreManager.h"

#include <algorithm>
#include <random>

#include <nlohmann/json.hpp>

#include "AppShell/ZPProductConfigManager.h"
#include "AppShell/ZPProductCommandQueue.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Cards/KaloCollectableCardRewardDefinition.h"
#include "Common/KaloConstants.h"
#include "Crates/KaloRewardDefinition.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPProduct.h"

using nlohmann::json;

namespace store_catalogue_detail {

constexpr const char* kDefaultKey = "default";
constexpr const char* kMissingData = "Collectible store data and defaults do not exist for this mode.";
constexpr const char* kNotFormatted = "Collectible store data is not formatted correctly.";

std::string withSupportSentence(const std::string& message)
{
    return message + " Please write to " + ZPProductCommandQueueConstants::kSupportAddress +
           " if this issue persists.";
}

void showLoadError(const std::string& message)
{
    ZPLogMessage("KaloCollectableStoreManager load: " + message);
    ZPShowMessage(withSupportSentence(message), "Error");
}

// A member of the expected JSON type, or absent. Other types make the configuration unusable.
bool isAbsentOr(const json& object, const char* key, bool (json::*isType)() const noexcept)
{
    const auto found = object.find(key);
    return found == object.end() || ((*found).*isType)();
}

bool isStringArray(const json& value)
{
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const json& v) { return v.is_string(); });
}

bool isWellFormedPack(const json& pack)
{
    // A "Cost" of the wrong shape is the pack's own invalid-cost case, reported by buildPack.
    return pack.is_object() && isAbsentOr(pack, "Name", &json::is_string) && isAbsentOr(pack, "Crate", &json::is_string) &&
           isAbsentOr(pack, "Quantity", &json::is_number) && isAbsentOr(pack, "PersonalQuantity", &json::is_number) &&
           isAbsentOr(pack, "Reward", &json::is_object);
}

bool isWellFormedItem(const json& item)
{
    if (!item.is_object())
        return false;
    for (const char* key : {"Name", "Description", "Set", "Group"})
        if (!isAbsentOr(item, key, &json::is_string))
            return false;
    for (const char* key : {"StartDate", "StartDateGoldPass", "EndDate"})
        if (!isAbsentOr(item, key, &json::is_number))
            return false;
    if (item.contains("VariantsToShow") && !isStringArray(item["VariantsToShow"]))
        return false;
    if (!isAbsentOr(item, "Packs", &json::is_array))
        return false;
    if (item.contains("Packs"))
        for (const json& pack : item["Packs"])
            if (!isWellFormedPack(pack))
                return false;
    return true;
}

bool isWellFormedSection(const json& section)
{
    if (!section.is_object() || !isAbsentOr(section, "TimedSection", &json::is_boolean) ||
        !isAbsentOr(section, "SectionName", &json::is_string) || !isAbsentOr(section, "Items", &json::is_array))
        return false;
    if (section.contains("Items"))
        for (const json& item : section["Items"])
            if (!isWellFormedItem(item))
                return false;
    return true;
}

// Everything the load reads has the documented type. "Sections" that is not an array is the
// load's own not-formatted case and passes here.
bool isWellFormedConfiguration(const json& configuration)
{
    if (!configuration.is_object())
        return false;
    const auto limit = configuration.find("ExpireDayLimit");
    if (limit == configuration.end() || !limit->is_number())
        return false;
    if (const auto specials = configuration.find("Specials"); specials != configuration.end()) {
        if (!specials->is_object())
            return false;
        for (const auto& [name, pack] : specials->items())
            if (!isWellFormedPack(pack))
                return false;
    }
    if (const auto sections = configuration.find("Sections"); sections != configuration.end() && sections->is_array())
        for (const json& section : *sections)
            if (!isWellFormedSection(section))
                return false;
    return true;
}

std::string textOf(const json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

double numberOf(const json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_number() ? found->get<double>() : 0.0;
}

// The whole part of a number, held in 32 bits.
int wholeOf(const json& object, const char* key)
{
    const double value = numberOf(object, key);
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

double nowMs() { return ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0; }

}  // namespace store_catalogue_detail

KaloCollectableStoreManager* KaloCollectableStoreManager::sharedManager()
{
    // Lives to the end of the process: screens and purchases hold its records.
    static KaloCollectableStoreManager* const instance = [] {
        auto* manager = new KaloCollectableStoreManager();
        manager->load();
        return manager;
    }();
    return instance;
}

KaloCollectableStoreManager::KaloCollectableStoreManager()
    : rubiesPileImages{"RubiesSmallPile", "RubiesPouch", "RubiesBag", "RubiesBoxes", "RubiesSafe", "RubiesJeep"},
      rubiesBonusAmounts{0, 100, 400, 900, 2500, 6000},
      guaranteedColor(0.8314f, 0.6863f, 0.2157f, 1.0f)
{
    for (const std::string& product : ZPProduct::iAPItems)
        if (product.find("rubies") != std::string::npos)
            rubiesProducts.push_back(product);
}

void KaloCollectableStoreManager::load()
{
    using namespace store_catalogue_detail;
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    const std::string splitTest = ZPProductConfigManager::sharedManager()->getSplitTestName();
    ZPRow row = store->getPackageForType(KaloTables::KaloCollectableCardStore, splitTest);
    if (!row.exists)
        row = store->getPackageForType(KaloTables::KaloCollectableCardStore, kDefaultKey);
    if (!row.exists) {
        showLoadError(kMissingData);
        return;
    }

    // Text that is not JSON, or JSON of the wrong shape, changes nothing.
    json configuration = ZPJSON::parseOutside(row["store"]);
    if (!isWellFormedConfiguration(configuration)) {
        showLoadError(kNotFormatted);
        return;
    }

    if (const auto found = configuration.find("Specials"); found != configuration.end()) {
        specials.clear();
        for (auto it = found->begin(); it != found->end(); ++it)
            specials[it.key()] = buildPack(std::move(it.value()));
    }
    expireDayLimit = wholeOf(configuration, "ExpireDayLimit");

    const auto found = configuration.find("Sections");
    if (found == configuration.end() || !found->is_array()) {
        showLoadError(kNotFormatted);
        return;
    }
    std::vector<std::shared_ptr<KaloCollectableStoreSection>> built;
    built.reserve(found->size());
    for (json& section : *found)
        built.push_back(buildSection(std::move(section)));
    sections = std::move(built);
}

void KaloCollectableStoreManager::reload() { load(); }

int KaloCollectableStoreManager::getSectionCount() const { return static_cast<int>(sections.size()); }

std::shared_ptr<KaloCollectableStoreSection> KaloCollectableStoreManager::getSection(int index) const
{
    if (index < 0 || index >= getSectionCount())
        return nullptr;
    return sections[static_cast<std::size_t>(index)];
}

std::unordered_map<std::string, std::shared_ptr<KaloCollectableStorePack>> KaloCollectableStoreManager::getSpecials()
    const
{
    return specials;
}

bool KaloCollectableStoreManager::isExpiringSoon(double endTimeSeconds) const
{
    const double days = ZPSynchedTimeManager::getDaysUntilServerTime(endTimeSeconds);
    return days > 0.0 && days < static_cast<double>(expireDayLimit);
}

std::shared_ptr<KaloCollectableStoreSection> KaloCollectableStoreManager::buildSection(json&& object) const
{
    using namespace store_catalogue_detail;
    auto section = std::make_shared<KaloCollectableStoreSection>();
    if (!object.is_object())
        return section;
    section->isTimed = object.value("TimedSection", false);
    section->sectionName = textOf(object, "SectionName");
    const double now = nowMs();
    const auto items = object.find("Items");
    if (items == object.end() || !items->is_array())
        return section;
    int counter = 0;
    for (json& element : *items) {
        std::shared_ptr<KaloCollectableStoreItem> item = buildItem(std::move(element), counter++);
        bool listed = false;
        if (!section->isTimed) {
            listed = (item->startDate < now || item->startDateGoldPass < now) && now < item->endDate;
        } else if (item->startDate < now && now < item->endDate && !item->packs.empty()) {
            const std::shared_ptr<KaloCollectableStorePack>& first = item->packs.front();
            listed = first && first->reward && first->reward->cards &&
                     !first->reward->cards->getDateCardListEntryForTime(now).empty();
        }
        if (listed)
            section->items.push_back(std::move(item));
    }
    return section;
}

std::shared_ptr<KaloCollectableStoreItem> KaloCollectableStoreManager::buildItem(json&& object, int index) const
{
    using namespace store_catalogue_detail;
    auto item = std::make_shared<KaloCollectableStoreItem>();
    item->index = static_cast<unsigned>(index);
    if (!object.is_object())
        return item;
    item->name = textOf(object, "Name");
    item->description = textOf(object, "Description");
    item->setKey = textOf(object, "Set");
    item->groupKey = textOf(object, "Group");
    item->startDate = numberOf(object, "StartDate");
    item->startDateGoldPass = numberOf(object, "StartDateGoldPass");
    item->endDate = numberOf(object, "EndDate");
    if (const auto variants = object.find("VariantsToShow"); variants != object.end() && variants->is_array())
        for (const json& variant : *variants)
            if (variant.is_string())
                item->variantsToShow.push_back(variant.get<std::string>());
    if (const auto packs = object.find("Packs"); packs != object.end() && packs->is_array())
        for (json& pack : *packs)
            item->packs.push_back(buildPack(std::move(pack)));
    return item;
}

std::shared_ptr<KaloCollectableStorePack> KaloCollectableStoreManager::buildPack(json&& object)
{
    using namespace store_catalogue_detail;
    auto pack = std::make_shared<KaloCollectableStorePack>();
    if (!object.is_object())
        return pack;
    pack->name = textOf(object, "Name");
    pack->crate = textOf(object, "Crate");
    pack->quantity = wholeOf(object, "Quantity");
    pack->personalQuantity = wholeOf(object, "PersonalQuantity");
    if (const auto cost = object.find("Cost"); cost != object.end()) {
        bool valid = false;
        if (cost->is_object()) {
            if (const auto coins = cost->find("GoldCoins"); coins != cost->end() && coins->is_number()) {
                pack->currency = KaloCollectableStoreCurrency::GoldCoins;
                pack->cost = wholeOf(*cost, "GoldCoins");
                valid = true;
            } else if (const auto rubies = cost->find("Rubies"); rubies != cost->end() && rubies->is_number()) {
                pack->currency = KaloCollectableStoreCurrency::Rubies;
                pack->cost = wholeOf(*cost, "Rubies");
                valid = true;
            } else if (const auto product = cost->find("iAP"); product != cost->end() && product->is_string()) {
                pack->currency = KaloCollectableStoreCurrency::iAP;
                pack->iAPProduct = product->get<std::string>();
                valid = true;
            }
        }
        if (!valid) {
            const std::string text = "KaloCollectableStoreManager buildPack: Invalid cost structure for pack " +
                                     pack->name + ".";
            ZPLogMessage(text);
            ZPAlertMessage(text);
        }
    }
    if (const auto reward = object.find("Reward"); reward != object.end())
        pack->reward = std::make_shared<KaloRewardDefinition>(std::move(*reward));
    return pack;
}

std::vector<std::string> KaloCollectableStoreManager::getActiveVariantsForSets(const std::vector<std::string>& variantKeys,
                                                                               const std::string& groupKey) const
{
    constexpr int kRounds = 7;
    std::vector<std::vector<std::string>> lists;
    lists.reserve(variantKeys.size());
    for (const std::string& variantKey : variantKeys) {
        std::vector<std::string> keys;
        for (const ZPRow& row : KaloCollectableCardManager::getAllCardsForVariant(variantKey)) {
            if (row.has("isActive") && row["isActive"] == "0")
                continue;
            if (!groupKey.empty() && row["groupKey"] != groupKey)
                continue;
            keys.push_back(row["key"]);
        }
        std::mt19937 generator{std::random_device{}()};
        std::shuffle(keys.begin(), keys.end(), generator);
        lists.push_back(std::move(keys));
    }
    std::vector<std::string> result;
    for (int round = 0; round < kRounds; ++round)
        for (std::vector<std::string>& keys : lists)
            if (!keys.empty()) {
                result.push_back(KaloTables::KaloCollectableCards + "+" + keys.back());
                keys.pop_back();
            }
    return result;
}

KaloCollectableStoreLinks& KaloCollectableStoreLinks::links()
{
    static KaloCollectableStoreLinks instance;
    return instance;
}
