#include <cstdlib>
#include <iterator>
#include <limits>
#include <random>
#include <unordered_set>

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
void readCardFacts(const std::set<std::string>& keys, std::unordered_map<std::string, CardFact>& facts)
{
    constexpr std::size_t kChunk = 500;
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
}

// The memo while a walk is open; outside one every read goes to the store.
KaloSpecialOfferWalkMemo* openMemo(const std::unique_ptr<KaloSpecialOfferWalkMemo>& memo)
{
    return memo && memo->open ? memo.get() : nullptr;
}

// The card's facts: from the walk's memo when it has them, else read (and kept in the memo).
CardFact cardFact(const std::string& key, KaloSpecialOfferWalkMemo* memo)
{
    if (memo) {
        const auto found = memo->cards.find(key);
        if (found != memo->cards.end())
            return found->second;
    }
    std::unordered_map<std::string, CardFact> read;
    readCardFacts({key}, read);
    if (memo)
        memo->cards[key] = read[key];
    return read[key];
}

// Reads the facts of the keys the memo does not hold yet.
void rememberCardFacts(const std::set<std::string>& keys, KaloSpecialOfferWalkMemo& memo)
{
    std::set<std::string> unknown;
    for (const std::string& key : keys)
        if (!memo.cards.count(key))
            unknown.insert(key);
    readCardFacts(unknown, memo.cards);
}

// The elements of a list column; false (with the alert) when it is not JSON. Three characters
// or fewer hold no elements.
bool readListColumn(const ZPRow& row, const std::string& column, const std::string& invalidText,
                    const std::string& notArrayText, json& holder, std::vector<const json*>& elements,
                    KaloSpecialOfferWalkMemo* memo)
{
    elements.clear();
    const std::string text = special_offer_detail::columnText(row, column);
    if (text.size() <= 3)
        return true;
    // The walk parsed its card columns already; otherwise the holder keeps the value.
    const json* value = nullptr;
    if (memo) {
        const auto found = memo->parsedCards.find(text);
        if (found != memo->parsedCards.end())
            value = &found->second;
    }
    if (!value) {
        holder = ZPJSON::parseOutside(text);
        value = &holder;
    }
    if (value->is_discarded()) {
        special_offer_detail::alert(invalidText);
        return false;
    }
    if (!value->is_array())
        special_offer_detail::alert(notArrayText);
    elements = elementsOf(*value);
    return true;
}

void appendPicks(std::vector<std::string>& list, std::set<std::string>& candidates, int count,
                 KaloSpecialOfferDrawPlan* plan)
{
    if (plan) {
        plan->steps.emplace_back(std::move(candidates), count);
        return;
    }
    for (int i = 0; i < count; ++i)
        list.push_back(KaloSpecialOfferManager::pickRandomItem(candidates));
}

void appendFixed(std::vector<std::string>& list, const std::string& key, KaloSpecialOfferDrawPlan* plan)
{
    if (plan)
        plan->steps.emplace_back(std::set<std::string>{key}, 1);
    else
        list.push_back(key);
}

}  // namespace special_offer_pools

bool KaloSpecialOfferManager::reticleExists(const std::string& reticle) const
{
    return special_offer_pools::store()->getPackageForType(KaloTables::KaloReticle, reticle).exists;
}

bool KaloSpecialOfferManager::cardExists(const std::string& card) const
{
    return special_offer_pools::cardFact(card, special_offer_pools::openMemo(walkMemo_)).exists;
}

bool KaloSpecialOfferManager::ownsCard(const std::string& card) const
{
    return special_offer_pools::cardFact(card, special_offer_pools::openMemo(walkMemo_)).owned;
}

bool KaloSpecialOfferManager::beginWalk(std::uint64_t stamp)
{
    if (!walkMemo_ || !walkMemo_->current || walkMemo_->stamp != stamp) {
        walkMemo_ = std::make_unique<KaloSpecialOfferWalkMemo>();
        walkMemo_->stamp = stamp;
    }
    walkMemo_->open = true;
    const bool known = walkMemo_->current;
    walkMemo_->current = true;
    return known;
}

const std::vector<ZPRow>& KaloSpecialOfferManager::walkRows()
{
    if (!walkMemo_->offerRows)
        walkMemo_->offerRows = special_offer_pools::store()->getPackagesForType(KaloTables::KaloSpecialOffer);
    return *walkMemo_->offerRows;
}

void KaloSpecialOfferManager::rememberCards(const std::vector<const ZPRow*>& rows)
{
    std::set<std::string> keys;
    for (const ZPRow* row : rows) {
        const std::string& text = (*row)["cards"];
        if (text.size() <= 3 || text == "NULL" || walkMemo_->parsedCards.count(text))
            continue;
        const json& value = walkMemo_->parsedCards[text] = ZPJSON::parseOutside(text);
        for (const json* element : special_offer_pools::elementsOf(value)) {
            if (element->is_string())
                keys.insert(element->get<std::string>());
            else if (element->is_object() && element->contains("Pool") && (*element)["Pool"].is_array())
                for (const json& key : (*element)["Pool"])
                    if (key.is_string())
                        keys.insert(key.get<std::string>());
        }
    }
    special_offer_pools::rememberCardFacts(keys, *walkMemo_);
}

void KaloSpecialOfferManager::endWalk(bool storeUnchanged)
{
    walkMemo_->open = false;
    // A write that slipped in before the walk's reads began may be in the memo or not.
    if (!storeUnchanged)
        walkMemo_.reset();
}

std::vector<std::string> KaloSpecialOfferManager::drawFromPlan(const KaloSpecialOfferDrawPlan& plan)
{
    std::vector<std::string> list;
    for (const auto& [pool, count] : plan.steps) {
        std::set<std::string> candidates = pool;
        special_offer_pools::appendPicks(list, candidates, count, nullptr);
    }
    return list;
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
    special_offer_pools::appendPicks(reticles, pool, count, drawPlan_);
    return true;
}

bool KaloSpecialOfferManager::pickCardsFromPool(std::vector<std::string>& cards, std::set<std::string> pool,
                                                int count, bool allowOwned) const
{
    // Outside a walk the pool's facts are read here, in one query, and dropped afterwards.
    KaloSpecialOfferWalkMemo single;
    KaloSpecialOfferWalkMemo* open = special_offer_pools::openMemo(walkMemo_);
    KaloSpecialOfferWalkMemo& memo = open ? *open : single;
    bool allKnown = true;
    for (const std::string& card : pool)
        if (!memo.cards.count(card)) {
            allKnown = false;
            break;
        }
    if (!allKnown)
        special_offer_pools::rememberCardFacts(pool, memo);
    for (auto it = pool.begin(); it != pool.end();) {
        const special_offer_pools::CardFact& fact = memo.cards.at(*it);
        if (!fact.exists) {
            special_offer_detail::alert("Non existing card found in pool for special offer " + *it);
            return false;
        }
        it = !allowOwned && fact.owned ? pool.erase(it) : std::next(it);
    }
    if (pool.size() < static_cast<std::size_t>(count))
        return false;
    special_offer_pools::appendPicks(cards, pool, count, drawPlan_);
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
        KaloSpecialOfferWalkMemo single;
        KaloSpecialOfferWalkMemo* open = special_offer_pools::openMemo(walkMemo_);
        KaloSpecialOfferWalkMemo& memo = open ? *open : single;
        special_offer_pools::rememberCardFacts(candidates, memo);
        for (auto it = candidates.begin(); it != candidates.end();)
            it = memo.cards.at(*it).owned ? candidates.erase(it) : std::next(it);
    }
    if (candidates.size() < static_cast<std::size_t>(count))
        return false;
    special_offer_pools::appendPicks(cards, candidates, count, drawPlan_);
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
                                             "Reticles must be array for offer " + key, holder, elements, nullptr))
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
                special_offer_pools::appendFixed(reticles, reticle, drawPlan_);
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
                                             "Cards must be array for offer " + key, holder, elements,
                                             special_offer_pools::openMemo(walkMemo_)))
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
                special_offer_pools::appendFixed(cards, card, drawPlan_);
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
