/*
 * Rebuilds the manager's caches with SQL over the card, owned-card, variant and completed-reward
 * tables, and answers ownership and progress questions from them or straight from the store. Each
 * rebuild replaces its cache's whole content, so a card that is no longer owned or active drops
 * out. The owned counts per variant and group double as the baseline for collection progress: they
 * are recounted at start-up and when upgrades are asked for, and unshown cards can be taken out in
 * between. Both count caches use the same "variant+group" key, so their statements must build it
 * alike.
 */
#include "Cards/KaloCollectableCardManager.h"

#include <algorithm>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "Cards/KaloCollectableCardDetail.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPJSON.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

// The caches start-up and the table updates rebuild (owned items, variant and group counts,
// set reward progress), and what is read of them: owned rarities and the collection progress.

using nlohmann::json;

namespace kalo_collectable_card_detail {

// The itemType values that rebuildItemOwnership sorts by; cards of other types enter none of its
// sets. The gun statement below repeats the gun type as a literal, so the two must change
// together.
constexpr const char* kGunType = "KaloGun";
constexpr const char* kPatternType = "KaloPattern";
constexpr const char* kAttachmentType = "KaloAttachment";
// Progress toward a variant and group that start-up did not see.
constexpr int kUnknownGroupTotal = 100;

// Ends inside the WHERE clause with a trailing space, ready for a further condition. It does not
// ask for isActive, so inactive cards take part here, unlike in highestOwnedRarityByGun.
const char* const kGunCardsSelect =
    "SELECT KaloCollectableCards.itemKey AS itemKey, KaloCollectableCards.rarity AS rarity, "
    "KaloCollectableCards.\"key\" AS \"key\", KaloOwnedCollectableCards.count AS count FROM KaloCollectableCards "
    "LEFT JOIN KaloOwnedCollectableCards ON KaloOwnedCollectableCards.card = KaloCollectableCards.key "
    "WHERE KaloCollectableCards.itemType = 'KaloGun' AND KaloCollectableCards.itemKey = ? ";

// The key of the gun's highest-rarity card meeting the owned-row condition; "" without one.
std::string highestGunCard(const std::string& gunKey, const char* ownedCondition)
{
    // The condition is pasted into the statement, so it must be fixed text that starts with AND
    // and ends with a space; only the gun key is bound. Cards of equal rarity have no defined
    // order among themselves.
    const std::vector<ZPRow> rows =
        rawRows(std::string(kGunCardsSelect) + ownedCondition + "ORDER BY KaloCollectableCards.rarity DESC;", {gunKey});
    return rows.empty() ? std::string() : rows.front()["key"];
}

}  // namespace kalo_collectable_card_detail

// ---- Cache rebuilds ----

void KaloCollectableCardManager::rebuildItemOwnership()
{
    ownedGuns.clear();
    ownedPatterns.clear();
    ownedAttachments.clear();
    highestOwnedRarityByGun.clear();
    patternsWithCards.clear();
    gunsWithCards.clear();
    attachmentsWithCards.clear();

    // A card without an owned row has a NULL count, which fails the "count > 0" test, so the LEFT
    // JOIN keeps owned cards only. MAX(rarity) therefore ranges over owned cards: a gun with a
    // rarity 2 card held three times and an unowned rarity 5 card gives owned 3 and rarity 2.
    const std::string owned =
        "SELECT KaloCollectableCards.itemKey AS itemKey, KaloCollectableCards.itemType AS itemType, COUNT(*) AS total, "
        "MAX(KaloCollectableCards.rarity) AS rarity, COALESCE( SUM( KaloOwnedCollectableCards.count ), 0 ) AS owned "
        "FROM KaloCollectableCards LEFT JOIN KaloOwnedCollectableCards ON KaloOwnedCollectableCards.card = "
        "KaloCollectableCards.key WHERE KaloCollectableCards.isActive = TRUE AND KaloOwnedCollectableCards.count > 0 "
        "GROUP BY KaloCollectableCards.itemKey;";
    for (const ZPRow& row : ccm::rawRows(owned)) {
        int ownedCount = 0;
        int rarity = 0;
        // One malformed row costs only its own item; the remaining rows are still read.
        if (!ccm::wholeInt(row["owned"], ownedCount) || !ccm::wholeInt(row["rarity"], rarity)) {
            ccm::report("KaloCollectableCardManager: skipped an owned item with a malformed count or rarity: " +
                        row["itemKey"]);
            continue;
        }
        if (ownedCount <= 0)
            continue;
        const std::string& type = row["itemType"];
        if (type == ccm::kGunType) {
            ownedGuns.insert(row["itemKey"]);
            highestOwnedRarityByGun[row["itemKey"]] = rarity;
        } else if (type == ccm::kPatternType) {
            ownedPatterns.insert(row["itemKey"]);
        } else if (type == ccm::kAttachmentType) {
            ownedAttachments.insert(row["itemKey"]);
        }
    }

    // Only the item and its kind are read here: the owned counts' join would cost as much as the
    // rest of the rebuild and change neither.
    const std::vector<ZPRow> items = ccm::rawRows(
        "SELECT KaloCollectableCards.itemKey AS itemKey, KaloCollectableCards.itemType AS itemType, COUNT(*) AS total, "
        "MAX(KaloCollectableCards.rarity) AS rarity FROM KaloCollectableCards WHERE KaloCollectableCards.isActive = "
        "TRUE GROUP BY KaloCollectableCards.itemKey;");
    // These sets take in every item of the three kinds with an active card, owned or not, so a
    // screen can tell "has cards" from "has owned cards".
    for (const ZPRow& row : items) {
        const std::string& type = row["itemType"];
        if (type == ccm::kGunType)
            gunsWithCards.insert(row["itemKey"]);
        else if (type == ccm::kPatternType)
            patternsWithCards.insert(row["itemKey"]);
        else if (type == ccm::kAttachmentType)
            attachmentsWithCards.insert(row["itemKey"]);
    }
}

void KaloCollectableCardManager::rebuildVariantGroupTotals()
{
    variantGroupTotals.clear();
    const std::vector<ZPRow> rows =
        ccm::rawRows("SELECT KaloCollectableCards.variantKey AS variantKey, KaloCollectableCards.variantKey || '+' || "
                     "KaloCollectableCards.groupKey as combinedKey, COUNT(*) AS total FROM KaloCollectableCards WHERE "
                     "KaloCollectableCards.isActive = TRUE GROUP BY KaloCollectableCards.variantKey, "
                     "KaloCollectableCards.groupKey;");
    for (const ZPRow& row : rows) {
        int total = 0;
        // A total that does not read is left out, and getCollectionProgressUpgrades then falls
        // back to kUnknownGroupTotal for that key.
        if (ccm::wholeInt(row["total"], total))
            variantGroupTotals[row["combinedKey"]] = total;
    }
}

void KaloCollectableCardManager::rebuildVariantGroupOwnedCounts()
{
    // Counts cards, not copies: a card held five times adds 1. A variant and group without an
    // owned card gets no row and so no entry, which readers must take as 0.
    variantGroupOwnedCounts.clear();
    const std::vector<ZPRow> rows = ccm::rawRows(
        "SELECT KaloCollectableCards.variantKey AS variantKey, KaloCollectableCards.groupKey AS groupKey, "
        "KaloCollectableCards.variantKey || '+' || KaloCollectableCards.groupKey as combinedKey, COUNT(*) AS total "
        "FROM KaloCollectableCards LEFT JOIN KaloOwnedCollectableCards ON KaloOwnedCollectableCards.card = "
        "KaloCollectableCards.key WHERE KaloCollectableCards.isActive = TRUE AND KaloOwnedCollectableCards.count > 0 "
        "GROUP BY KaloCollectableCards.variantKey, KaloCollectableCards.groupKey;");
    for (const ZPRow& row : rows) {
        int total = 0;
        if (ccm::wholeInt(row["total"], total))
            variantGroupOwnedCounts[row["combinedKey"]] = total;
    }
}

// The statement gives one row per set, variant and group with at least one owned card, no claim
// and a rewards text naming the group. A claim is found by its built key, group before variant:
// set S, variant V and group G give "SetReward-S-G-V". A missing claim, or one dated 0, counts as
// unclaimed. With 3 of 5 active cards owned the row goes to inProgressSetRewards, with 5 of 5 to
// completedSetRewards.
void KaloCollectableCardManager::rebuildSetRewardProgress()
{
    // The double-quoted texts are string literals: they name no column. The completed rewards
    // are read once into a set the database indexes; joined directly, the table was scanned
    // again for every group.
    const std::vector<ZPRow> rows = ccm::rawRows(
        "WITH claims AS MATERIALIZED ( SELECT reward, dateModified FROM KaloUserRewardComplete ) "
        "SELECT subquery.setKey AS setKey, subquery.variantKey AS variantKey, subquery.groupKey AS groupKey, "
        "subquery.collected AS collected, subquery.total AS total, "
        "COALESCE( claims.dateModified, 0 ) AS claimDate, KaloCollectableSetVariant.rewards AS rewards, "
        "CASE WHEN( KaloCollectableSetVariant.rewards LIKE \"%\"\"\" || subquery.groupKey || \"\"\"%\" ) "
        "THEN TRUE ELSE FALSE END AS HasReward FROM ( SELECT KaloCollectableCards.groupKey AS groupKey, "
        "KaloCollectableCards.setKey AS setKey, KaloCollectableCards.variantKey AS variantKey, "
        "COALESCE( SUM( KaloOwnedCollectableCards.count >= 1 ), 0 ) AS collected, "
        "COUNT(KaloCollectableCards.\"key\") AS total FROM KaloCollectableCards LEFT JOIN KaloOwnedCollectableCards "
        "ON KaloOwnedCollectableCards.card = KaloCollectableCards.key WHERE KaloCollectableCards.isActive = TRUE "
        "GROUP BY KaloCollectableCards.setKey, KaloCollectableCards.variantKey, KaloCollectableCards.groupKey ) "
        "AS subquery LEFT JOIN claims ON claims.reward == \"SetReward-\" || subquery.setKey || \"-\" || "
        "subquery.groupKey || \"-\" || subquery.variantKey LEFT JOIN KaloCollectableSetVariant ON "
        "subquery.variantKey == KaloCollectableSetVariant.\"key\" WHERE claimDate == 0 AND HasReward == TRUE AND "
        "collected > 0");
    completedSetRewards.clear();
    inProgressSetRewards.clear();
    // Read once, so all rows are judged against the same moment.
    const double now = ccm::serverTimeMs();
    // A row names its variant's rewards (only a row whose variant exists and names the group
    // passes the statement); each variant's text is parsed once, null when it does not parse.
    std::unordered_map<std::string, json> parsedRewards;
    for (const ZPRow& row : rows) {
        try {
            SetRewardProgress progress;
            progress.setKey = row["setKey"];
            progress.variantKey = row["variantKey"];
            progress.groupKey = row["groupKey"];
            // Thrown to reach the catch below, which reports the row and lets the loop go on with
            // the next.
            if (!ccm::wholeInt(row["collected"], progress.collected) || !ccm::wholeInt(row["total"], progress.total))
                throw std::invalid_argument("malformed count");
            auto parsed = parsedRewards.find(progress.variantKey);
            // A text that fails to parse is kept as well, so further groups of the variant are
            // reported without parsing it again.
            if (parsed == parsedRewards.end())
                parsed = parsedRewards.emplace(progress.variantKey, ZPJSON::parseOutside(row["rewards"])).first;
            const json& rewards = parsed->second;
            // Must come before the object test: a discarded value is no object either, and would
            // be skipped there without a report.
            if (rewards.is_discarded())
                throw std::invalid_argument("rewards do not parse");
            // The statement's LIKE only searches the text for the group key in quotes, which also
            // matches a nested key or a value, and ignores ASCII case. This check makes sure that
            // the group is a top-level key.
            if (!rewards.is_object() || !rewards.contains(progress.groupKey))
                continue;
            const json& reward = rewards.at(progress.groupKey);
            // A reward without a "Deadline" does not expire, and one whose deadline is exactly now
            // still counts. A deadline that is not a number throws, so its row is reported and
            // left out.
            if (reward.is_object() && reward.contains("Deadline") && now > reward.at("Deadline").get<double>())
                continue;
            (progress.collected < progress.total ? inProgressSetRewards : completedSetRewards).push_back(progress);
        } catch (const std::exception&) {
            ccm::report("Had an exception while parsing variant reward");
        }
    }
}

// ---- Ownership and rarity ----

int KaloCollectableCardManager::getOwnedRarityForGun(const std::string& gunKey) const
{
    // Uses find because operator[] would add an entry for each gun asked about, and
    // countGunsWithOwnedRarityAtLeast counts entries.
    const auto found = highestOwnedRarityByGun.find(gunKey);
    return found == highestOwnedRarityByGun.end() ? 0 : found->second;
}

int KaloCollectableCardManager::countGunsWithOwnedRarityAtLeast(int rarity) const
{
    // The map holds only guns with an owned active card, so even a rarity of 0 does not count
    // unowned guns. With rarities 2, 4 and 5 cached, asking for 4 gives 2.
    return static_cast<int>(std::count_if(highestOwnedRarityByGun.begin(), highestOwnedRarityByGun.end(),
                                          [rarity](const auto& entry) { return entry.second >= rarity; }));
}

int KaloCollectableCardManager::getHighestOwnedRarity()
{
    // Covers cards of every item type, not just guns. MAX without GROUP BY returns one row even
    // when nothing matches, with a NULL rarity; that does not read as a whole number, so the
    // result is 0.
    const std::vector<ZPRow> rows = ccm::rawRows(
        "SELECT MAX(KaloCollectableCards.rarity) AS rarity\n"
        "FROM KaloCollectableCards\n"
        "LEFT JOIN KaloOwnedCollectableCards ON KaloOwnedCollectableCards.card = KaloCollectableCards.key\n"
        "WHERE KaloCollectableCards.isActive = TRUE AND KaloOwnedCollectableCards.count > 0;");
    int rarity = 0;
    if (rows.empty() || !ccm::wholeInt(rows.front()["rarity"], rarity))
        return 0;
    return rarity;
}

std::string KaloCollectableCardManager::getHighestOwnedCardForGun(const std::string& gunKey)
{
    return ccm::highestGunCard(gunKey, "AND KaloOwnedCollectableCards.count > 0 ");
}

std::string KaloCollectableCardManager::getHighestCardWithOwnedRowForGun(const std::string& gunKey)
{
    // Keeps cards whose owned row has count 0. If a gun's rarity 5 card has count 0 and its rarity
    // 3 card has count 2, this returns the rarity 5 card and getHighestOwnedCardForGun the rarity
    // 3 one.
    return ccm::highestGunCard(gunKey, "AND KaloOwnedCollectableCards.count IS NOT NULL ");
}

// ---- Collection progress ----

std::map<std::string, CollectionProgressUpgrade> KaloCollectableCardManager::getCollectionProgressUpgrades()
{
    // Has to be a copy, since the rebuild on the next line clears the map. That rebuild also sets
    // the new baseline: a second call without a change in between returns nothing.
    const std::unordered_map<std::string, int> previous = variantGroupOwnedCounts;
    rebuildVariantGroupOwnedCounts();
    std::map<std::string, CollectionProgressUpgrade> upgrades;
    for (const auto& [key, count] : variantGroupOwnedCounts) {
        const auto before = previous.find(key);
        const int previousCount = before == previous.end() ? 0 : before->second;
        // Unchanged and fallen counts are not returned, but a fallen count still becomes the
        // baseline. Going from 3 to 5 in a group of 10 gives previousCount 3, newCount 5 and total
        // 10.
        if (previousCount >= count)
            continue;
        const auto total = variantGroupTotals.find(key);
        upgrades[key] = CollectionProgressUpgrade{
            previousCount, count, total == variantGroupTotals.end() ? ccm::kUnknownGroupTotal : total->second};
    }
    return upgrades;
}

// Belongs after the start-up count and before the next getCollectionProgressUpgrades, whose
// recount brings the cards back as a rise. Each call lowers the counts again, so the same cards
// must not be passed twice.
void KaloCollectableCardManager::leaveUnshownCardsOutOfProgressBaseline(const std::vector<std::string>& cardKeys)
{
    // Copies are added up per key first, so a card listed twice is compared as 2 received and
    // lowers its group by one, not two.
    for (const auto& [key, received] : countCardKeys(cardKeys)) {
        const std::vector<ZPRow> rows = ccm::rawRows(
            "SELECT KaloCollectableCards.variantKey || '+' || KaloCollectableCards.groupKey AS combinedKey, "
            "KaloOwnedCollectableCards.count AS owned FROM KaloCollectableCards JOIN KaloOwnedCollectableCards ON "
            "KaloOwnedCollectableCards.card = KaloCollectableCards.key WHERE KaloCollectableCards.key = ? AND "
            "KaloCollectableCards.isActive = TRUE AND KaloOwnedCollectableCards.count > 0;",
            {key});
        int owned = 0;
        // With 2 received and 3 owned, one copy was there before, so the card stays in the
        // baseline. Inactive cards give no row here, matching the count, which leaves them out
        // too.
        if (rows.empty() || !ccm::wholeInt(rows.front()["owned"], owned) || owned != received)
            continue;
        const auto counted = variantGroupOwnedCounts.find(rows.front()["combinedKey"]);
        if (counted == variantGroupOwnedCounts.end())
            continue;
        // An entry that reaches 0 is removed, as the rebuild keeps none for an empty group. From 4
        // with one new card the baseline becomes 3, and the next recount reports 3 to 4.
        if (--counted->second <= 0)
            variantGroupOwnedCounts.erase(counted);
    }
}

bool KaloCollectableCardManager::isNewOwnedCard(const std::string& cardKey, int receivedCount)
{
    if (cardKey.empty()) {
        ccm::report("KaloCollectableCardManager isNewOwnedCard: Empty card key provided.");
        return false;
    }
    // Looks at the owned row alone, so an inactive card can be new as well.
    const std::vector<ZPRow> rows =
        ccm::store()->getPackagesForTypeWhere(KaloTables::KaloOwnedCollectableCards, "card = ?", {cardKey});
    int owned = 0;
    if (rows.empty() || !ccm::wholeInt(rows.front()["count"], owned)) {
        ccm::report("KaloCollectableCardManager isNewOwnedCard: No owned card row for card key " + cardKey + ".");
        return false;
    }
    // The stored count must already include the received copies. With 2 received, an owned count
    // of 2 means new, while 3 means that one was held before.
    return owned == receivedCount;
}
