#include <cstdlib>
#include <iterator>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "Common/KaloConstants.h"
#include "Foundation/HostRandom.h"
#include "Foundation/ZPJSON.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Store/KaloSpecialOfferDetail.h"
#include "Store/KaloSpecialOfferManager.h"

using nlohmann::json;

namespace special_offer_pools {

// A JSON type the column's format does not allow; reported once for the whole column.
struct BadShape {};

// What the draws know of one card.
struct CardFact {
    bool exists = false;
    bool owned = false;
};

ZPZephrinObjectManager* store() { return ZPZephrinObjectManager::sharedManager(); }

// The elements of a column that should be an array: an object gives its values in key order,
// null none, anything else itself.
std::vector<const json*> elementsOf(const json& value)
{
    std::vector<const json*> elements;
    if (value.is_array() || value.is_object())
        for (const json& element : value)
            elements.push_back(&element);
    else if (!value.is_null())
        elements.push_back(&value);
    return elements;
}

std::set<std::string> poolOf(const json& value)
{
    if (!value.is_array())
        throw BadShape{};
    std::set<std::string> pool;
    for (const json& element : value) {
        if (!element.is_string())
            throw BadShape{};
        pool.insert(element.get<std::string>());
    }
    return pool;
}

std::string textOf(const json& value)
{
    if (!value.is_string())
        throw BadShape{};
    return value.get<std::string>();
}

// A negative count draws nothing (with an alert) rather than failing the row.
int countOf(const json& object, const std::string& offerKey)
{
    const json& value = object["Count"];
    if (!value.is_number())
        throw BadShape{};
    const double count = value.get<double>();
    if (count < 0) {
        special_offer_detail::alert("Negative Count in special offer " + offerKey + "; nothing is drawn");
        return 0;
    }
    return count >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(count);
}

// The existence and ownership of the keys' cards, in one query per chunk of keys: a card row,
// joined with its owned row, reading only the two columns the draws need (whole rows cost most
// of a trigger). Keys are bound, in chunks well below SQLite's parameter limit.
std::unordered_map<std::string, CardFact> readCardFacts(const std::set<std::string>& keys)
{
    constexpr std::size_t kChunk = 500;
    std::unordered_map<std::string, CardFact> facts;
    std::vector<std::string> chunk;
    for (auto key = keys.begin(); key != keys.end();) {
        chunk.clear();
        std::string sql = "SELECT c.\"key\" AS \"key\", o.count AS count FROM KaloCollectableCards c "
                          "LEFT JOIN KaloOwnedCollectableCards o ON o.\"key\" = c.\"key\" WHERE c.\"key\" IN (";
        for (; key != keys.end() && chunk.size() < kChunk; ++key) {
            sql += chunk.empty() ? "?" : ", ?";
            chunk.push_back(*key);
            facts[*key] = CardFact{};
        }
        sql += ")";
        for (const ZPRow& row : store()->getPackagesForTypeWithRawSQL(KaloTables::KaloCollectableCards, sql, chunk))
            facts[row["key"]] = CardFact{true, std::atoi(row["count"].c_str()) > 0};
    }
    return facts;
}

CardFact cardFact(const std::string& key) { return readCardFacts({key})[key]; }

// The elements of a list column; false (with the alert) when it is not JSON. Three characters
// or fewer hold no elements.
bool readListColumn(const ZPRow& row, const std::string& column, const std::string& invalidText,
                    const std::string& notArrayText, json& holder, std::vector<const json*>& elements)
{
    elements.clear();
    const std::string text = special_offer_detail::columnText(row, column);
    if (text.size() <= 3)
        return true;
    holder = ZPJSON::parseOutside(text);
    if (holder.is_discarded()) {
        special_offer_detail::alert(invalidText);
        return false;
    }
    if (!holder.is_array())
        special_offer_detail::alert(notArrayText);
    elements = elementsOf(holder);
    return true;
}

void appendPicks(std::vector<std::string>& list, std::set<std::string>& candidates, int count)
{
    for (int i = 0; i < count; ++i)
        list.push_back(KaloSpecialOfferManager::pickRandomItem(candidates));
}

}  // namespace special_offer_pools

bool KaloSpecialOfferManager::reticleExists(const std::string& reticle) const
{
    return special_offer_pools::store()->getPackageForType(KaloTables::KaloReticle, reticle).exists;
}

bool KaloSpecialOfferManager::cardExists(const std::string& card) const
{
    return special_offer_pools::cardFact(card).exists;
}

bool KaloSpecialOfferManager::ownsCard(const std::string& card) const
{
    return special_offer_pools::cardFact(card).owned;
}

std::string KaloSpecialOfferManager::pickRandomItem(std::set<std::string>& items)
{
    if (items.empty()) {
        special_offer_detail::alert("Tried to pick an item out of an empty set");
        return {};
    }
    auto chosen = items.begin();
    if (items.size() > 1) {
        // The run's seeded source, so a scripted run offers the same cards every time.
        const std::uint32_t index = zhost::HostRandom::below(static_cast<std::uint32_t>(items.size()));
        std::advance(chosen, static_cast<std::ptrdiff_t>(index));
    }
    std::string item = *chosen;
    items.erase(chosen);
    return item;
}

bool KaloSpecialOfferManager::pickReticlesFromPool(std::vector<std::string>& reticles, std::set<std::string> pool,
                                                   int count) const
{
    for (auto it = pool.begin(); it != pool.end();)
        it = ownsReticle(*it) ? pool.erase(it) : std::next(it);
    for (const std::string& reticle : pool)
        if (!reticleExists(reticle)) {
            special_offer_detail::alert("Non existing reticle found in pool for special offer " + reticle);
            return false;
        }
    if (pool.size() < static_cast<std::size_t>(count))
        return false;
    special_offer_pools::appendPicks(reticles, pool, count);
    return true;
}

bool KaloSpecialOfferManager::pickCardsFromPool(std::vector<std::string>& cards, std::set<std::string> pool,
                                                int count, bool allowOwned) const
{
    const auto facts = special_offer_pools::readCardFacts(pool);
    for (auto it = pool.begin(); it != pool.end();) {
        const special_offer_pools::CardFact& fact = facts.at(*it);
        if (!fact.exists) {
            special_offer_detail::alert("Non existing card found in pool for special offer " + *it);
            return false;
        }
        it = !allowOwned && fact.owned ? pool.erase(it) : std::next(it);
    }
    if (pool.size() < static_cast<std::size_t>(count))
        return false;
    special_offer_pools::appendPicks(cards, pool, count);
    return true;
}

bool KaloSpecialOfferManager::pickCardsFromSet(std::vector<std::string>& cards, const std::string& set,
                                               const std::string& group, const std::string& variant, int count,
                                               bool allowOwned) const
{
    // The keys come from the server: bound, never spliced into the clause.
    const std::vector<ZPRow> rows = special_offer_pools::store()->getPackagesForTypeWhere(
        KaloTables::KaloCollectableCards, "setKey = ? AND groupKey = ? AND variantKey = ? AND isActive = TRUE",
        {set, group, variant});
    if (rows.size() < static_cast<std::size_t>(count)) {
        special_offer_detail::alert("Invalid Set Selection in Special offer. Not enough cards found");
        return false;
    }
    std::set<std::string> candidates;
    for (const ZPRow& row : rows)
        candidates.insert(row["key"]);
    if (!allowOwned) {
        const auto facts = special_offer_pools::readCardFacts(candidates);
        for (auto it = candidates.begin(); it != candidates.end();)
            it = facts.at(*it).owned ? candidates.erase(it) : std::next(it);
    }
    if (candidates.size() < static_cast<std::size_t>(count))
        return false;
    special_offer_pools::appendPicks(cards, candidates, count);
    return true;
}

bool KaloSpecialOfferManager::pickReticles(const ZPRow& row, std::vector<std::string>& reticles) const
{
    using special_offer_detail::alert;
    reticles.clear();
    const std::string key = row["key"];
    json holder;
    std::vector<const json*> elements;
    if (!special_offer_pools::readListColumn(row, "reticles", "Invalid JSON in Reticle for offer " + key,
                                             "Reticles must be array for offer " + key, holder, elements))
        return false;
    try {
        for (const json* each : elements) {
            const json& element = *each;
            if (element.is_string()) {
                const std::string reticle = element.get<std::string>();
                if (!reticleExists(reticle)) {
                    alert("Non existant reticle specified in " + key + ". Specified " + reticle);
                    return false;
                }
                if (ownsReticle(reticle))
                    return false;
                reticles.push_back(reticle);
            } else if (element.is_object()) {
                if (!element.contains("Count") || !element.contains("Pool")) {
                    alert("Reticle pool structure requires Count and Pool keys");
                    return false;
                }
                const int count = special_offer_pools::countOf(element, key);
                if (!pickReticlesFromPool(reticles, special_offer_pools::poolOf(element["Pool"]), count))
                    return false;
            } else {
                alert("Invalid JSON structure for reticles in " + key);
                return false;
            }
        }
    } catch (const special_offer_pools::BadShape&) {
        alert("Invalid JSON in Reticle for offer " + key);
        return false;
    }
    return true;
}

bool KaloSpecialOfferManager::pickCards(const ZPRow& row, std::vector<std::string>& cards) const
{
    using special_offer_detail::alert;
    cards.clear();
    const std::string key = row["key"];
    json holder;
    std::vector<const json*> elements;
    if (!special_offer_pools::readListColumn(row, "cards", "Invalid JSON in Cards for offer " + key,
                                             "Cards must be array for offer " + key, holder, elements))
        return false;
    try {
        for (const json* each : elements) {
            const json& element = *each;
            if (element.is_string()) {
                const std::string card = element.get<std::string>();
                if (!cardExists(card)) {
                    alert("Non existant cardspecified in " + key + ". Specified " + card);
                    return false;
                }
                cards.push_back(card);
            } else if (element.is_object()) {
                bool allowOwned = false;
                if (element.contains("AllowOwned")) {
                    if (!element["AllowOwned"].is_boolean())
                        throw special_offer_pools::BadShape{};
                    allowOwned = element["AllowOwned"].get<bool>();
                }
                const bool hasCount = element.contains("Count");
                if (hasCount && element.contains("Pool")) {
                    const int count = special_offer_pools::countOf(element, key);
                    if (!pickCardsFromPool(cards, special_offer_pools::poolOf(element["Pool"]), count, allowOwned))
                        return false;
                } else if (hasCount && element.contains("Set") && element.contains("Group") &&
                           element.contains("Variant")) {
                    const int count = special_offer_pools::countOf(element, key);
                    if (!pickCardsFromSet(cards, special_offer_pools::textOf(element["Set"]),
                                          special_offer_pools::textOf(element["Group"]),
                                          special_offer_pools::textOf(element["Variant"]), count, allowOwned))
                        return false;
                } else {
                    // This element adds nothing; the others still make the offer.
                    alert("You must have Count,Pool or Count,Set,Group,Variant in card data for Special Offers");
                }
            } else {
                alert("Invalid card entry in special offer " + key + ": only card keys and pool objects are allowed");
                return false;
            }
        }
    } catch (const special_offer_pools::BadShape&) {
        alert("Invalid JSON in Cards for offer " + key);
        return false;
    }
    return true;
}
