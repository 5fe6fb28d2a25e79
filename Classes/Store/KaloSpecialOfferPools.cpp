/*
 * Turns the "cards" and "reticles" columns of an offer row into concrete lists, drawing at random
 * where the column names a pool or a set. For cards the column is parsed, the keys it names are
 * collected, their existence and ownership are read in batches, and only then are cards drawn;
 * reticles are looked up one by one. A false result means the row cannot be offered now, and the
 * output list may then be partly filled. JSON of the wrong type inside an element is thrown as
 * BadShape and caught once per column, in drawCards and pickReticles.
 */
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

ZPZephrinObjectManager* store() { return ZPZephrinObjectManager::sharedManager(); }

// The elements of a column that should be an array: an object gives its values in key order,
// null none, anything else itself.
std::vector<const json*> elementsOf(const json& value)
{
    // The pointers refer into value, so the parsed column must outlive the list. {"b": "y", "a":
    // "x"} gives x, then y.
    std::vector<const json*> elements;
    if (value.is_array() || value.is_object())
        for (const json& element : value)
            elements.push_back(&element);
    else if (!value.is_null())
        elements.push_back(&value);
    return elements;
}

// Being a set, it counts repeated keys once: ["a", "a", "b"] holds two, so a Count of 3 on it
// fails.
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
    // The limit is tested before the cast, since converting a double beyond the int range is
    // undefined. 2.9 draws 2; 1e12 becomes the largest int, and the size tests of the draws then
    // fail the row.
    const double count = value.get<double>();
    if (count < 0) {
        special_offer_detail::alert("Negative Count in special offer " + offerKey + "; nothing is drawn");
        return 0;
    }
    return count >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(count);
}

using special_offer_detail::CardFact;
using special_offer_detail::CardFacts;

// The elements of a list column; false (with the alert) when it is not JSON.
bool listElements(const special_offer_detail::ListColumn& column, const std::string& invalidText,
                  const std::string& notArrayText, std::vector<const json*>& elements)
{
    elements.clear();
    // A missing column is a success with no elements. JSON that is not an array gets an alert but
    // is still used, so a lone string acts as a list of one.
    if (!column.present)
        return true;
    if (column.value.is_discarded()) {
        special_offer_detail::alert(invalidText);
        return false;
    }
    if (!column.value.is_array())
        special_offer_detail::alert(notArrayText);
    elements = elementsOf(column.value);
    return true;
}

// Each pick is erased from the candidates, so none comes twice from one call. Callers compare the
// size with count first, since running out would append empty strings.
void appendPicks(std::vector<std::string>& list, std::set<std::string>& candidates, int count)
{
    for (int i = 0; i < count; ++i)
        list.push_back(KaloSpecialOfferManager::pickRandomItem(candidates));
}

// The card pool draw over facts already read for the pool's keys.
bool drawFromPool(std::vector<std::string>& cards, std::set<std::string> pool, int count, bool allowOwned,
                  const CardFacts& facts)
{
    for (auto it = pool.begin(); it != pool.end();) {
        // The facts must hold every key of the pool, because at() throws otherwise. An unknown
        // card fails the draw even where owned cards are allowed.
        const CardFact& fact = facts.at(*it);
        if (!fact.exists) {
            special_offer_detail::alert("Non existing card found in pool for special offer " + *it);
            return false;
        }
        it = !allowOwned && fact.owned ? pool.erase(it) : std::next(it);
    }
    // Tested before the first pick, so the list gets count cards or none. With a, b, c in the pool
    // and b owned, a count of 2 gives a and c, and 3 fails unless owned cards are allowed.
    if (pool.size() < static_cast<std::size_t>(count))
        return false;
    appendPicks(cards, pool, count);
    return true;
}

}  // namespace special_offer_pools

namespace special_offer_detail {

// A card row joined with its owned row, reading only the two columns the draws need (whole
// rows cost most of a trigger). Keys are bound, in chunks well below SQLite's parameter limit.
void readCardFacts(CardFacts& facts)
{
    constexpr std::size_t kChunk = 500;
    std::vector<std::string> chunk;
    // 1200 keys take three queries, with 500, 500 and 200 parameters. Only values in the map
    // change, so the iterator carries on where the last chunk ended; an empty map sends no query.
    for (auto key = facts.begin(); key != facts.end();) {
        chunk.clear();
        std::string sql = "SELECT c.\"key\" AS \"key\", o.count AS count FROM KaloCollectableCards c "
                          "LEFT JOIN KaloOwnedCollectableCards o ON o.\"key\" = c.\"key\" WHERE c.\"key\" IN (";
        for (; key != facts.end() && chunk.size() < kChunk; ++key) {
            sql += chunk.empty() ? "?" : ", ?";
            chunk.push_back(key->first);
            // Reset before the query: a key with no card row gets no result and keeps this
            // default.
            key->second = CardFact{};
        }
        sql += ")";
        const std::vector<ZPRow> found =
            special_offer_pools::store()->getPackagesForTypeWithRawSQL(KaloTables::KaloCollectableCards, sql, chunk);
        for (const ZPRow& row : found) {
            // Found rows are keys of the map: no insert, so the walk over it stays valid.
            const auto fact = facts.find(row["key"]);
            // Through the left join a card without an owned row still comes back, but with no
            // count; atoi reads text without digits as 0, so the card counts as not owned.
            if (fact != facts.end())
                fact->second = CardFact{true, std::atoi(row["count"].c_str()) > 0};
        }
    }
}

// The result has an entry for every key asked for, found or not, which lets callers use at().
CardFacts cardFactsOf(const std::set<std::string>& keys)
{
    CardFacts facts;
    facts.reserve(keys.size());
    for (const std::string& key : keys)
        facts.emplace(key, CardFact{});
    readCardFacts(facts);
    return facts;
}

ListColumn readListColumn(const ZPRow& row, const std::string& column)
{
    ListColumn read;
    const std::string text = columnText(row, column);
    // Up to three characters, as in "[]", count as no column, without an alert. "NULL" has four,
    // so columnText must empty it first or it would go to the parser.
    if (text.size() <= 3)
        return read;
    read.present = true;
    read.value = ZPJSON::parseOutside(text);
    return read;
}

// The keys that drawCards looks up: fixed keys and the texts of every pool.
void addCardKeys(const ListColumn& cards, CardFacts& facts)
{
    // drawCards uses at() on these keys and catches only BadShape, so a key left out here would
    // escape as out_of_range. Set elements add nothing, as pickCardsFromSet reads its own facts.
    if (!cards.present || cards.value.is_discarded())
        return;
    for (const json* element : special_offer_pools::elementsOf(cards.value)) {
        if (element->is_string()) {
            facts.emplace(element->get<std::string>(), CardFact{});
        } else if (element->is_object()) {
            const auto pool = element->find("Pool");
            if (pool != element->end() && pool->is_array())
                for (const json& key : *pool)
                    if (key.is_string())
                        facts.emplace(key.get<std::string>(), CardFact{});
        }
    }
}

// Works through the column element by element, with the facts for the keys of addCardKeys read
// beforehand. ["a", {"Count": 2, "Pool": ["b", "c", "d"]}] gives a and two of the other three,
// provided enough of them are unowned.
bool drawCards(const KaloSpecialOfferManager& manager, const ZPRow& row, const ListColumn& column,
               const CardFacts& facts, std::vector<std::string>& cards)
{
    cards.clear();
    const std::string key = row["key"];
    std::vector<const json*> elements;
    if (!special_offer_pools::listElements(column, "Invalid JSON in Cards for offer " + key,
                                           "Cards must be array for offer " + key, elements))
        return false;
    try {
        for (const json* each : elements) {
            const json& element = *each;
            if (element.is_string()) {
                const std::string card = element.get<std::string>();
                // A fixed card need only exist; whether the player owns it is not asked.
                if (!facts.at(card).exists) {
                    alert("Non existant cardspecified in " + key + ". Specified " + card);
                    return false;
                }
                cards.push_back(card);
            } else if (element.is_object()) {
                bool allowOwned = false;
                // Absent means false. A value that is not a boolean fails the whole row through
                // BadShape.
                if (element.contains("AllowOwned")) {
                    if (!element["AllowOwned"].is_boolean())
                        throw special_offer_pools::BadShape{};
                    allowOwned = element["AllowOwned"].get<bool>();
                }
                const bool hasCount = element.contains("Count");
                // The pool wins when an element names both a pool and a set.
                if (hasCount && element.contains("Pool")) {
                    const int count = special_offer_pools::countOf(element, key);
                    if (!special_offer_pools::drawFromPool(cards, special_offer_pools::poolOf(element["Pool"]), count,
                                                           allowOwned, facts))
                        return false;
                } else if (hasCount && element.contains("Set") && element.contains("Group") &&
                           element.contains("Variant")) {
                    const int count = special_offer_pools::countOf(element, key);
                    if (!manager.pickCardsFromSet(cards, special_offer_pools::textOf(element["Set"]),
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

}  // namespace special_offer_detail

bool KaloSpecialOfferManager::reticleExists(const std::string& reticle) const
{
    return special_offer_pools::store()->getPackageForType(KaloTables::KaloReticle, reticle).exists;
}

bool KaloSpecialOfferManager::cardExists(const std::string& card) const
{
    // Costs one query per call, so a list of cards is better given to cardFactsOf as a whole.
    return special_offer_detail::cardFactsOf({card})[card].exists;
}

bool KaloSpecialOfferManager::ownsCard(const std::string& card) const
{
    return special_offer_detail::cardFactsOf({card})[card].owned;
}

std::string KaloSpecialOfferManager::pickRandomItem(std::set<std::string>& items)
{
    if (items.empty()) {
        special_offer_detail::alert("Tried to pick an item out of an empty set");
        return {};
    }
    auto chosen = items.begin();
    // A single item is taken without drawing a number, so it does not advance the random sequence.
    if (items.size() > 1) {
        // The run's seeded source, so a scripted run offers the same cards every time.
        const std::uint32_t index = zhost::HostRandom::below(static_cast<std::uint32_t>(items.size()));
        std::advance(chosen, static_cast<std::ptrdiff_t>(index));
    }
    // Copied first, because erase destroys the string held in the set.
    std::string item = *chosen;
    items.erase(chosen);
    return item;
}

bool KaloSpecialOfferManager::pickReticlesFromPool(std::vector<std::string>& reticles, std::set<std::string> pool,
                                                   int count) const
{
    // Owned reticles leave before the existence test, so an owned one without a reticle row does
    // not fail the draw.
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
    // Must be read before the pool is moved away in the next statement.
    const special_offer_detail::CardFacts facts = special_offer_detail::cardFactsOf(pool);
    return special_offer_pools::drawFromPool(cards, std::move(pool), count, allowOwned, facts);
}

bool KaloSpecialOfferManager::pickCardsFromSet(std::vector<std::string>& cards, const std::string& set,
                                               const std::string& group, const std::string& variant, int count,
                                               bool allowOwned) const
{
    // The keys come from the server: bound, never spliced into the clause.
    const std::vector<ZPRow> rows = special_offer_pools::store()->getPackagesForTypeWhere(
        KaloTables::KaloCollectableCards, "setKey = ? AND groupKey = ? AND variantKey = ? AND isActive = TRUE",
        {set, group, variant});
    // Too few cards in the set at all is a mistake in the offer data and is alerted; too few
    // unowned ones, tested further down, is ordinary and stays silent. With 5 cards, 3 of them
    // owned, and a count of 3, this test passes and the later one fails.
    if (rows.size() < static_cast<std::size_t>(count)) {
        special_offer_detail::alert("Invalid Set Selection in Special offer. Not enough cards found");
        return false;
    }
    // A sorted set, so the draw does not depend on the order in which the store returns the rows.
    std::set<std::string> candidates;
    for (const ZPRow& row : rows)
        candidates.insert(row["key"]);
    if (!allowOwned) {
        const auto facts = special_offer_detail::cardFactsOf(candidates);
        for (auto it = candidates.begin(); it != candidates.end();)
            it = facts.at(*it).owned ? candidates.erase(it) : std::next(it);
    }
    if (candidates.size() < static_cast<std::size_t>(count))
        return false;
    special_offer_pools::appendPicks(cards, candidates, count);
    return true;
}

// Stricter than drawCards: a fixed reticle that is already owned fails the row, and so does an
// object without Count and Pool, which for cards is only passed over with an alert.
bool KaloSpecialOfferManager::pickReticles(const ZPRow& row, std::vector<std::string>& reticles) const
{
    using special_offer_detail::alert;
    reticles.clear();
    const std::string key = row["key"];
    const special_offer_detail::ListColumn column = special_offer_detail::readListColumn(row, "reticles");
    std::vector<const json*> elements;
    if (!special_offer_pools::listElements(column, "Invalid JSON in Reticle for offer " + key,
                                           "Reticles must be array for offer " + key, elements))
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
                // No alert, because owning the reticle is a normal reason not to offer it.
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

// The order of the steps matters: drawCards expects the facts of all fixed and pool cards to be in
// the map already, so the keys are collected and read before the draw.
bool KaloSpecialOfferManager::pickCards(const ZPRow& row, std::vector<std::string>& cards) const
{
    const special_offer_detail::ListColumn column = special_offer_detail::readListColumn(row, "cards");
    special_offer_detail::CardFacts facts;
    special_offer_detail::addCardKeys(column, facts);
    special_offer_detail::readCardFacts(facts);
    return special_offer_detail::drawCards(*this, row, column, facts, cards);
}
