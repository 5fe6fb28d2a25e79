// The catalogue: loading the configuration and the records. Buying is in
// KaloCollectableStorePurchase.cpp.
#include "Store/KaloCollectableStoreManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductCommandQueue.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Cards/KaloCollectableCardRewardDefinition.h"
#include "Common/KaloConstants.h"
#include "Crates/KaloRewardDefinition.h"
#include "Foundation/HostRandom.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPProduct.h"
#include "Store/KaloCollectableStoreCatalogue.h"

using nlohmann::json;

namespace store_catalogue_detail {

using store_catalogue_reader::ConfigurationDraft;
using store_catalogue_reader::ItemDraft;
using store_catalogue_reader::Kind;
using store_catalogue_reader::PackDraft;
using store_catalogue_reader::Scalar;
using store_catalogue_reader::SectionDraft;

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

std::string textOf(const Scalar& scalar) { return scalar.kind == Kind::String ? scalar.text : std::string(); }

double numberOf(const Scalar& scalar) { return scalar.kind == Kind::Number ? scalar.number : 0.0; }

// The whole part of a number, held in 32 bits.
int wholeOf(const Scalar& scalar)
{
    const double value = numberOf(scalar);
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

double nowMs() { return ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0; }

std::shared_ptr<KaloCollectableStorePack> makePack(PackDraft&& draft)
{
    auto pack = std::make_shared<KaloCollectableStorePack>();
    if (!draft.isObject)
        return pack;
    pack->name = textOf(draft.name);
    pack->crate = textOf(draft.crate);
    pack->quantity = wholeOf(draft.quantity);
    pack->personalQuantity = wholeOf(draft.personalQuantity);
    if (draft.costKind != Kind::Absent) {
        bool valid = false;
        if (draft.costKind == Kind::Object) {
            if (draft.cost.goldCoins.kind == Kind::Number) {
                pack->currency = KaloCollectableStoreCurrency::GoldCoins;
                pack->cost = wholeOf(draft.cost.goldCoins);
                valid = true;
            } else if (draft.cost.rubies.kind == Kind::Number) {
                pack->currency = KaloCollectableStoreCurrency::Rubies;
                pack->cost = wholeOf(draft.cost.rubies);
                valid = true;
            } else if (draft.cost.iAP.kind == Kind::String) {
                pack->currency = KaloCollectableStoreCurrency::iAP;
                pack->iAPProduct = draft.cost.iAP.text;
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
    if (draft.rewardKind != Kind::Absent)
        pack->reward = std::make_shared<KaloRewardDefinition>(std::move(draft.reward));
    return pack;
}

std::shared_ptr<KaloCollectableStoreItem> makeItem(ItemDraft&& draft, int index)
{
    auto item = std::make_shared<KaloCollectableStoreItem>();
    item->index = static_cast<unsigned>(index);
    if (!draft.isObject)
        return item;
    item->name = textOf(draft.name);
    item->description = textOf(draft.description);
    item->setKey = textOf(draft.set);
    item->groupKey = textOf(draft.group);
    item->startDate = numberOf(draft.startDate);
    item->startDateGoldPass = numberOf(draft.startDateGoldPass);
    item->endDate = numberOf(draft.endDate);
    if (draft.variantsKind == Kind::Array)
        item->variantsToShow = std::move(draft.variants);
    item->packs.reserve(draft.packs.size());
    for (PackDraft& pack : draft.packs)
        item->packs.push_back(makePack(std::move(pack)));
    return item;
}

std::shared_ptr<KaloCollectableStoreSection> makeSection(SectionDraft&& draft)
{
    auto section = std::make_shared<KaloCollectableStoreSection>();
    if (!draft.isObject)
        return section;
    section->isTimed = draft.timed.kind == Kind::Boolean && draft.timed.flag;
    section->sectionName = textOf(draft.sectionName);
    const double now = nowMs();
    int counter = 0;
    for (ItemDraft& element : draft.items) {
        std::shared_ptr<KaloCollectableStoreItem> item = makeItem(std::move(element), counter++);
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
    ConfigurationDraft configuration;
    if (!store_catalogue_reader::readConfiguration(row["store"], configuration) ||
        !store_catalogue_reader::isWellFormed(configuration)) {
        showLoadError(kNotFormatted);
        return;
    }

    if (configuration.specialsKind != Kind::Absent) {
        specials.clear();
        for (auto& [name, pack] : configuration.specials)
            specials[name] = makePack(std::move(pack));
    }
    expireDayLimit = wholeOf(configuration.expireDayLimit);

    if (configuration.sectionsKind != Kind::Array) {
        showLoadError(kNotFormatted);
        return;
    }
    std::vector<std::shared_ptr<KaloCollectableStoreSection>> built;
    built.reserve(configuration.sections.size());
    for (SectionDraft& section : configuration.sections)
        built.push_back(makeSection(std::move(section)));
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

std::shared_ptr<KaloCollectableStoreSection> KaloCollectableStoreManager::buildSection(const json& object) const
{
    return store_catalogue_detail::makeSection(store_catalogue_reader::sectionDraftOf(object));
}

std::shared_ptr<KaloCollectableStoreItem> KaloCollectableStoreManager::buildItem(const json& object, int index) const
{
    return store_catalogue_detail::makeItem(store_catalogue_reader::itemDraftOf(object), index);
}

std::shared_ptr<KaloCollectableStorePack> KaloCollectableStoreManager::buildPack(const json& object)
{
    return store_catalogue_detail::makePack(store_catalogue_reader::packDraftOf(object));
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
        std::shuffle(keys.begin(), keys.end(), zhost::HostRandom::Bits{});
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
