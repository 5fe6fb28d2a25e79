// The catalogue: loading the configuration and the records. Buying is in
// KaloCollectableStorePurchase.cpp.
#include "Store/KaloCollectableStoreManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Product/ZPProductCommandQueue.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Cards/KaloCollectableCardRewardDefinition.h"
#include "Common/KaloConstants.h"
#include "Crates/KaloRewardDefinition.h"
#include "Foundation/HostRandom.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPRow.h"
#include "Platform/ZPProduct.h"
#include "Cards/CardStoreSchedule.h"

using nlohmann::json;

namespace store_catalogue_detail {

constexpr const char* kMissingData = "Collectible store data and defaults do not exist for this mode.";
constexpr const char* kNotFormatted = "Collectible store data is not formatted correctly.";

// Applied to the text shown to the player only; the log line in showLoadError keeps the bare
// message.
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

// What one read of configuration values found. A value of another type than the format gives
// makes a configuration unusable; the invalid prices are reported only once it is taken.
struct Reading {
    // Only ever goes from true to false during a read, so one Reading can be shared by all nested
    // records and tested once at the end.
    bool wellFormed = true;
    std::vector<std::string> invalidCosts;  // the packs' names
};

void reportInvalidCosts(const Reading& reading)
{
    // Logs and alerts once per entry, so two packs with the same name and bad prices are reported
    // twice.
    for (const std::string& name : reading.invalidCosts) {
        const std::string text = "KaloCollectableStoreManager buildPack: Invalid cost structure for pack " + name + ".";
        ZPLogMessage(text);
        ZPAlertMessage(text);
    }
}

// The members of one configuration object, each taken with the type the format gives it: an
// absent member gives the default, one of another type the default and an unusable reading.
// Values are moved out: the parsed configuration is read once.
class Members {
public:
    // A value that is not an object marks the reading at once. The accessors then find nothing and
    // return defaults without marking it again.
    Members(json& value, Reading& reading) : object_(value.is_object() ? &value : nullptr), reading_(reading)
    {
        if (!object_)
            reading_.wellFormed = false;
    }
    bool isObject() const { return object_ != nullptr; }

    // The member, of any type; null when absent.
    json* any(const char* key)
    {
        if (!object_)
            return nullptr;
        const auto found = object_->find(key);
        // The pointer leads into the parsed configuration and is good only while that lives and
        // the member is not removed.
        return found == object_->end() ? nullptr : &*found;
    }
    // Null is returned for a missing member and for one of the wrong type, and only the second
    // spoils the reading. A JSON null counts as present, so "Name": null makes the reading
    // unusable.
    json* of(const char* key, bool (json::*isType)() const noexcept)
    {
        json* value = any(key);
        if (value && !(value->*isType)()) {
            reading_.wellFormed = false;
            return nullptr;
        }
        return value;
    }
    std::string text(const char* key)
    {
        json* value = of(key, &json::is_string);
        // The string is taken out of the parsed value, so asking for the same member twice would
        // not give its text again.
        return value ? std::move(value->get_ref<std::string&>()) : std::string();
    }
    double number(const char* key)
    {
        const json* value = of(key, &json::is_number);
        return value ? value->get<double>() : 0.0;
    }
    bool flag(const char* key)
    {
        const json* value = of(key, &json::is_boolean);
        return value && value->get<bool>();
    }
    json* array(const char* key) { return of(key, &json::is_array); }

private:
    json* object_;
    Reading& reading_;
};

// The whole part of a number, held in 32 bits.
int wholeOf(double value)
{
    // Both limits are tested before the cast, because converting a double that does not fit an int
    // is undefined. 3000000000 gives 2147483647.
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int>(value);
}

// Scaled to milliseconds, the unit in which readSection compares the start and end dates.
double nowMs() { return ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0; }

// Accepts null, so a price that is missing and one that is no number both let readPack go on to
// the next currency.
bool isNumber(const json* value) { return value && value->is_number(); }

// Never returns null. A value that is no object gives a pack with its defaults, and the Members
// constructor has already marked the reading.
std::shared_ptr<KaloCollectableStorePack> readPack(json& value, Reading& reading)
{
    auto pack = std::make_shared<KaloCollectableStorePack>();
    Members members(value, reading);
    if (!members.isObject())
        return pack;
    // Read ahead of the price, because an invalid cost is recorded under this name.
    pack->name = members.text("Name");
    pack->crate = members.text("Crate");
    pack->quantity = wholeOf(members.number("Quantity"));
    pack->personalQuantity = wholeOf(members.number("PersonalQuantity"));
    // A "Cost" of the wrong shape is the pack's own invalid-cost case, not an unusable configuration.
    if (json* cost = members.any("Cost")) {
        const auto member = [cost](const char* key) -> json* {
            const auto found = cost->find(key);
            return found == cost->end() ? nullptr : &*found;
        };
        bool valid = false;
        if (cost->is_object()) {
            // The first usable price wins, in the order gold coins, rubies, iAP.
            // {"GoldCoins":500,"Rubies":5} costs 500 gold coins, while
            // {"GoldCoins":"500","Rubies":5} costs 5 rubies because a string is not a number.
            if (const json* coins = member("GoldCoins"); isNumber(coins)) {
                pack->currency = KaloCollectableStoreCurrency::GoldCoins;
                pack->cost = wholeOf(coins->get<double>());
                valid = true;
            } else if (const json* rubies = member("Rubies"); isNumber(rubies)) {
                pack->currency = KaloCollectableStoreCurrency::Rubies;
                pack->cost = wholeOf(rubies->get<double>());
                valid = true;
            } else if (json* product = member("iAP"); product && product->is_string()) {
                pack->currency = KaloCollectableStoreCurrency::iAP;
                pack->iAPProduct = std::move(product->get_ref<std::string&>());
                valid = true;
            }
        }
        // Reached only when "Cost" is present, so a pack without one is not reported. The name is
        // collected here and not shown, since the configuration may yet be refused.
        if (!valid)
            reading.invalidCosts.push_back(pack->name);
    }
    // The tree is moved into the definition, not copied. A pack without "Reward" does not get a
    // definition here, so readSection tests the pointer before using it.
    if (json* reward = members.of("Reward", &json::is_object))
        pack->reward = std::make_shared<KaloRewardDefinition>(std::move(*reward));
    return pack;
}

std::shared_ptr<KaloCollectableStoreItem> readItem(json& value, int index, Reading& reading)
{
    auto item = std::make_shared<KaloCollectableStoreItem>();
    // Set before the object check, so even an unusable element carries its position.
    item->index = static_cast<unsigned>(index);
    Members members(value, reading);
    if (!members.isObject())
        return item;
    item->name = members.text("Name");
    item->description = members.text("Description");
    item->setKey = members.text("Set");
    item->groupKey = members.text("Group");
    item->startDate = members.number("StartDate");
    item->startDateGoldPass = members.number("StartDateGoldPass");
    item->endDate = members.number("EndDate");
    if (json* variants = members.array("VariantsToShow"))
        for (json& variant : *variants) {
            if (variant.is_string())
                item->variantsToShow.push_back(std::move(variant.get_ref<std::string&>()));
            else
                reading.wellFormed = false;
        }
    if (json* packs = members.array("Packs")) {
        item->packs.reserve(packs->size());
        // Each element yields a pack, also a malformed one, so a pack's position equals its
        // position in the configuration.
        for (json& pack : *packs)
            item->packs.push_back(readPack(pack, reading));
    }
    return item;
}

std::shared_ptr<KaloCollectableStoreSection> readSection(json& value, Reading& reading)
{
    auto section = std::make_shared<KaloCollectableStoreSection>();
    Members members(value, reading);
    if (!members.isObject())
        return section;
    section->isTimed = members.flag("TimedSection");
    section->sectionName = members.text("SectionName");
    json* items = members.array("Items");
    if (!items)
        return section;
    // Taken once, so all items of the section are judged against the same moment.
    const double now = nowMs();
    int counter = 0;
    for (json& element : *items) {
        // The counter advances for every element, listed or not. If the second of three items is
        // not listed, the two that remain have the indexes 0 and 2, so an item's index can differ
        // from its place in section->items.
        std::shared_ptr<KaloCollectableStoreItem> item = readItem(element, counter++, reading);
        bool listed = false;
        if (!section->isTimed) {
            // Outside a timed section either start date is enough, and the end is exclusive. A
            // missing "EndDate" reads as 0, so such an item is not listed.
            listed = (item->startDate < now || item->startDateGoldPass < now) && now < item->endDate;
        } else if (item->startDate < now && now < item->endDate && !item->packs.empty()) {
            const std::shared_ptr<KaloCollectableStorePack>& first = item->packs.front();
            // Each link of the chain may be null, so the tests must stay in this order before the
            // card list is asked for this moment.
            listed = first && first->reward && first->reward->cards &&
                     !first->reward->cards->getDateCardListEntryForTime(now).empty();
        }
        if (listed)
            section->items.push_back(std::move(item));
    }
    return section;
}

// A record of a parsed value, read from a copy as the load reads its own configuration; its
// invalid prices are reported at once.
template <typename Read>
auto readCopy(const json& value, Read read)
{
    // The readers move strings and reward trees out of what they read, so the caller's value has
    // to be copied first.
    json copy = value;
    Reading reading;
    // The reading's wellFormed is not consulted on this path: a member of the wrong type simply
    // comes out as its default.
    auto record = read(copy, reading);
    reportInvalidCosts(reading);
    return record;
}

}  // namespace store_catalogue_detail

KaloCollectableStoreManager* KaloCollectableStoreManager::sharedManager()
{
    // Lives to the end of the process: screens and purchases hold its records.
    static KaloCollectableStoreManager* const instance = [] {
        auto* manager = new KaloCollectableStoreManager();
        // Runs inside the initialiser of the static, so nothing that load() reaches may call
        // sharedManager(): entering the initialiser again is undefined.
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
    // Keeps the order of iAPItems and takes each product whose identifier contains "rubies" in
    // lower case at any position.
    for (const std::string& product : ZPProduct::iAPItems)
        if (product.find("rubies") != std::string::npos)
            rubiesProducts.push_back(product);
}

// Works in two steps: everything is read into locals, and the members are assigned only after the
// reading has proved usable. Keep new checks ahead of the first assignment, or a refused
// configuration would leave the manager half changed.
void KaloCollectableStoreManager::load()
{
    using namespace store_catalogue_detail;
    const ZPRow row = cardStoreConfigurationRow();
    if (!row.exists) {
        showLoadError(kMissingData);
        return;
    }

    // Text that is not JSON, or JSON of the wrong shape, changes nothing: the whole
    // configuration is read before any of it is taken.
    json configuration = ZPJSON::parseOutside(row["store"]);
    Reading reading;
    Members members(configuration, reading);
    // Points into the configuration and is used again near the end. The reads in between move
    // other values out but leave this one in place.
    const json* limit = members.of("ExpireDayLimit", &json::is_number);
    json* specialsValue = members.of("Specials", &json::is_object);
    std::unordered_map<std::string, std::shared_ptr<KaloCollectableStorePack>> readSpecials;
    if (specialsValue)
        for (auto member = specialsValue->begin(); member != specialsValue->end(); ++member)
            readSpecials[member.key()] = readPack(member.value(), reading);
    // Fetched without a type check, so a wrong "Sections" does not spoil the reading. It is judged
    // after the specials and the limit have been taken, and then only the sections keep their
    // earlier content.
    json* sectionsValue = members.any("Sections");
    std::vector<std::shared_ptr<KaloCollectableStoreSection>> built;
    if (sectionsValue && sectionsValue->is_array()) {
        built.reserve(sectionsValue->size());
        for (json& section : *sectionsValue)
            built.push_back(readSection(section, reading));
    }
    // The limit is tested by itself because a missing member does not mark the reading, while one
    // of the wrong type does.
    if (!limit || !reading.wellFormed) {
        showLoadError(kNotFormatted);
        return;
    }
    reportInvalidCosts(reading);

    // A configuration without "Specials" leaves the earlier ones in force, whereas an empty object
    // clears them.
    if (specialsValue)
        specials = std::move(readSpecials);
    expireDayLimit = wholeOf(limit->get<double>());

    // Every element is a section, also one listing no item: its position is the one the
    // purchase commands send.
    if (!sectionsValue || !sectionsValue->is_array()) {
        showLoadError(kNotFormatted);
        return;
    }
    // The records are shared pointers, so a screen that still holds a section from before a reload
    // keeps a valid object.
    sections = std::move(built);
}

// If the new configuration is refused, the catalogue loaded before stays in use.
void KaloCollectableStoreManager::reload() { load(); }

int KaloCollectableStoreManager::getSectionCount() const { return static_cast<int>(sections.size()); }

std::shared_ptr<KaloCollectableStoreSection> KaloCollectableStoreManager::getSection(int index) const
{
    // The range is checked on the signed value, since a negative index would become a huge one in
    // the cast below.
    if (index < 0 || index >= getSectionCount())
        return nullptr;
    return sections[static_cast<std::size_t>(index)];
}

// Returns a copy of the map, so changing it does not affect the manager, but the packs in it are
// the same shared records.
std::unordered_map<std::string, std::shared_ptr<KaloCollectableStorePack>> KaloCollectableStoreManager::getSpecials()
    const
{
    return specials;
}

bool KaloCollectableStoreManager::isExpiringSoon(double endTimeSeconds) const
{
    const double days = ZPSynchedTimeManager::getDaysUntilServerTime(endTimeSeconds);
    // Both bounds are exclusive. With a limit of 3, an end 2.5 days away counts, while exactly 3
    // days away or already past does not.
    return days > 0.0 && days < static_cast<double>(expireDayLimit);
}

// Applies the same listing rules as the load, so the result holds only the items on offer at the
// time of the call.
std::shared_ptr<KaloCollectableStoreSection> KaloCollectableStoreManager::buildSection(const json& object) const
{
    return store_catalogue_detail::readCopy(object, store_catalogue_detail::readSection);
}

std::shared_ptr<KaloCollectableStoreItem> KaloCollectableStoreManager::buildItem(const json& object, int index) const
{
    return store_catalogue_detail::readCopy(
        object, [index](json& value, store_catalogue_detail::Reading& reading) {
            return store_catalogue_detail::readItem(value, index, reading);
        });
}

std::shared_ptr<KaloCollectableStorePack> KaloCollectableStoreManager::buildPack(const json& object)
{
    return store_catalogue_detail::readCopy(object, store_catalogue_detail::readPack);
}

std::vector<std::string> KaloCollectableStoreManager::getActiveVariantsForSets(const std::vector<std::string>& variantKeys,
                                                                               const std::string& groupKey) const
{
    // Caps how many cards one variant can contribute, so the result has at most seven entries per
    // element of variantKeys.
    constexpr int kRounds = 7;
    std::vector<std::vector<std::string>> lists;
    lists.reserve(variantKeys.size());
    for (const std::string& variantKey : variantKeys) {
        std::vector<std::string> keys;
        for (const ZPRow& row : KaloCollectableCardManager::getAllCardsForVariant(variantKey)) {
            // Only an explicit "0" excludes a card; a row without the column counts as active.
            if (row.has("isActive") && row["isActive"] == "0")
                continue;
            // An empty groupKey means no filter, and cards of every group are taken.
            if (!groupKey.empty() && row["groupKey"] != groupKey)
                continue;
            keys.push_back(row["key"]);
        }
        // Shuffling once and then taking from the back gives random picks without drawing the same
        // list entry twice.
        std::shuffle(keys.begin(), keys.end(), zhost::HostRandom::Bits{});
        lists.push_back(std::move(keys));
    }
    std::vector<std::string> result;
    // Takes one card from each variant per round, so the variants alternate in the result. With
    // lists of 3 and 10 cards, the first three rounds give two each and the last four give one
    // each, ten in all.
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
    // Created on the first call and returned by reference, so all callers read and change the same
    // object.
    static KaloCollectableStoreLinks instance;
    return instance;
}
