/*
 * Reads card, set and variant rows out of the object store and picks the frame sprite for a card.
 * The joins and the gun lookup run hand-written SQL through ccm::rawRows, while the plain lookups
 * ask the store for rows of one table. Keys are bound to the ? marks, not pasted into the SQL. A
 * lookup that finds nothing gives an empty list or a default row, so callers of the single-row
 * methods must check exists before they use a column.
 */
#include "Cards/KaloCollectableCardManager.h"

#include <memory>
#include <utility>

#include "Cards/KaloCollectableCardDetail.h"
#include "Common/KaloConstants.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

// The catalogue's rows: the cards of a gun, set or variant, their joins, and the rarity frames.

namespace kalo_collectable_card_detail {

// The match is exact: "Tier3" gives "t3_card", and a key outside the table gives the empty text,
// which getRaritySpriteForCard takes as "no tier" and answers with the rarity's frame.
std::string frameSpriteForTier(const std::string& variantKey)
{
    static const std::vector<std::pair<std::string, std::string>> tiers = {
        {"Tier1", "t1_card"}, {"Tier2", "t2_card"}, {"Tier3", "t3_card"}, {"Tier4", "t4_card"}, {"Tier5", "t5_card"}};
    for (const auto& [tier, sprite] : tiers)
        if (variantKey == tier)
            return sprite;
    return "";
}

}  // namespace kalo_collectable_card_detail

// ---- Catalogue rows ----

std::vector<ZPRow> KaloCollectableCardManager::getAllCardsForGun(const std::string& gunKey)
{
    // itemKey is compared only among cards whose itemType is 'KaloGun', so an item of another type
    // with the same key adds no cards. An empty gun key is not reported here; the query simply
    // runs with it.
    return ccm::rawRows("SELECT * FROM KaloCollectableCards WHERE KaloCollectableCards.itemType = 'KaloGun' AND "
                        "KaloCollectableCards.itemKey = ? ORDER BY KaloCollectableCards.rarity DESC;",
                        {gunKey});
}

// Gathers in one row what a card draws from three tables. The three name columns get aliases of
// their own (cardName, setName, variantName), since they would otherwise share one column name.
ZPRow KaloCollectableCardManager::getCardSetVariantJoinRow(const std::string& cardKey)
{
    if (cardKey.empty()) {
        ccm::report("KaloCollectableCardManager getCardSetVariantJoinRow: Empty card key provided.");
        return ZPRow();
    }
    // The variant's imageCardKey comes after the set's, so the row keeps the variant's.
    const std::vector<ZPRow> rows = ccm::rawRows(
        "SELECT KaloCollectableCards.key AS \"key\", KaloCollectableCards.groupKey AS groupKey, "
        "KaloCollectableCards.imageHeight AS imageHeight, KaloCollectableCards.imageWidth AS imageWidth, "
        "KaloCollectableCards.itemKey AS itemKey, KaloCollectableCards.itemType AS itemType, "
        "KaloCollectableCards.name AS cardName, KaloCollectableCards.pixelsPerMillimeter AS pixelsPerMillimeter, "
        "KaloCollectableCards.points AS points, KaloCollectableCards.rarity AS rarity, "
        "KaloCollectableCards.setKey AS setKey, KaloCollectableCards.shader AS shader, "
        "KaloCollectableCards.variantKey AS variantKey, KaloCollectableSets.imageCardKey AS imageCardKey, "
        "KaloCollectableSets.name AS setName, KaloCollectableSetVariant.imageCardKey AS imageCardKey, "
        "KaloCollectableSetVariant.isAward AS isAward, KaloCollectableSetVariant.name AS variantName, "
        "KaloCollectableSetVariant.nameLong AS nameLong FROM KaloCollectableCards INNER JOIN KaloCollectableSets ON "
        "KaloCollectableCards.setKey = KaloCollectableSets.key INNER JOIN KaloCollectableSetVariant ON "
        "KaloCollectableCards.variantKey = KaloCollectableSetVariant.key WHERE KaloCollectableCards.key = ?",
        {cardKey});
    // Both joins are inner, so no row comes back for an unknown card, nor for a known card whose
    // set or variant is missing. The one report covers these cases alike.
    if (rows.empty()) {
        ccm::report("KaloCollectableCardManager getCardSetVariantJoinRow: No set and variant found for card key " +
                    cardKey + ".");
        return ZPRow();
    }
    return rows.front();
}

// Goes from the variant to its set through the variant's setKey in a single query, so a variant
// whose setKey matches no set ends in the same report as an unknown variant.
ZPRow KaloCollectableCardManager::getSetForVariantKey(const std::string& variantKey)
{
    if (variantKey.empty()) {
        ccm::report("KaloCollectableCardManager getSetForVariantKey: Empty variant key provided.");
        return ZPRow();
    }
    const std::vector<ZPRow> rows = ccm::rawRows(
        "SELECT KaloCollectableSets.key AS \"key\", KaloCollectableSets.imageCardKey AS imageCardKey, "
        "KaloCollectableSets.name AS name FROM KaloCollectableSets INNER JOIN KaloCollectableSetVariant ON "
        "KaloCollectableSets.key = KaloCollectableSetVariant.setKey WHERE KaloCollectableSetVariant.key = ?",
        {variantKey}, KaloTables::KaloCollectableSets);
    if (rows.empty()) {
        ccm::report("KaloCollectableCardManager getSetForVariantKey: No set found for variant key " + variantKey + ".");
        return ZPRow();
    }
    return rows.front();
}

std::vector<ZPRow> KaloCollectableCardManager::getAllCardsForVariant(const std::string& variantKey)
{
    if (variantKey.empty()) {
        ccm::report("KaloCollectableCardManager getAllCardsForVariant: Empty variant key provided.");
        return {};
    }
    // No order is asked for here, unlike in getAllCardsForGun, so callers must not count on one.
    return ccm::store()->getPackagesForTypeWhere(KaloTables::KaloCollectableCards, "variantKey = ?", {variantKey});
}

std::vector<ZPRow> KaloCollectableCardManager::getNonAwardsVariantsForSetOrderedByRarity(const std::string& setKey)
{
    if (setKey.empty()) {
        ccm::report("KaloCollectableCardManager getNonAwardsVariantsForSetOrderedByRarity: Empty set key provided.");
        return {};
    }
    // The ORDER BY travels inside the condition text, so a further condition has to go in front of
    // it.
    return ccm::store()->getPackagesForTypeWhere(KaloTables::KaloCollectableSetVariant,
                                                 "setKey = ? AND isAward = 0 ORDER BY rarity DESC", {setKey});
}

std::vector<ZPRow>
KaloCollectableCardManager::getCollectableCardsWithIDs(const std::unordered_set<std::string>& cardKeys)
{
    // Not only a caller's mistake: KaloCollectableCardRewardDefinition::getCollectableCardsForTime
    // passes an empty set whenever no card list is in force.
    if (cardKeys.empty()) {
        ccm::report("KaloCollectableCardManager getCollectableCardsWithIDs: Empty card IDs set provided.");
        return {};
    }
    // The set has no fixed order and none is requested from the store, so match rows to keys by
    // their key column, not by position.
    return ccm::store()->getPackagesForTypeWhereIn(KaloTables::KaloCollectableCards, "key",
                                                   std::vector<std::string>(cardKeys.begin(), cardKeys.end()));
}

std::vector<ZPRow> KaloCollectableCardManager::getVariantsWithIDs(const std::unordered_set<std::string>& variantKeys)
{
    if (variantKeys.empty()) {
        ccm::report("KaloCollectableCardManager getVariantsWithIDs: Empty variant IDs set provided.");
        return {};
    }
    return ccm::store()->getPackagesForTypeWhereIn(KaloTables::KaloCollectableSetVariant, "key",
                                                   std::vector<std::string>(variantKeys.begin(), variantKeys.end()));
}

// The left join keeps a card without an ownership row: its count is NULL, COALESCE turns that into
// 0, and the card is listed. A count of 2 keeps it out. Inactive cards are left out even when
// unowned. The three keys must match together, and an empty one is compared as it is, without a
// report.
std::vector<std::string> KaloCollectableCardManager::getUnownedCards(const std::string& setKey,
                                                                     const std::string& groupKey,
                                                                     const std::string& variantKey)
{
    // COALESCE makes an expression, not a column, so the store's numeric comparison of
    // columns does not reach it: the cast lets a count of "0.000000" count as unowned.
    const std::vector<ZPRow> rows = ccm::rawRows(
        "SELECT KaloCollectableCards.variantKey AS variantKey, KaloCollectableCards.groupKey AS groupKey,\n"
        "    KaloCollectableCards.setKey AS setKey, KaloCollectableCards.\"key\" AS \"key\",\n"
        "    CAST( COALESCE( KaloOwnedCollectableCards.count, 0 ) AS INTEGER ) as totalOwned\n"
        "FROM KaloCollectableCards\n"
        "LEFT JOIN KaloOwnedCollectableCards ON KaloOwnedCollectableCards.card = KaloCollectableCards.key\n"
        "WHERE KaloCollectableCards.isActive = TRUE AND totalOwned = 0"
        " AND KaloCollectableCards.setKey = ? AND KaloCollectableCards.groupKey = ?"
        " AND KaloCollectableCards.variantKey = ?",
        {setKey, groupKey, variantKey});
    std::vector<std::string> keys;
    keys.reserve(rows.size());
    for (const ZPRow& row : rows)
        keys.push_back(row["key"]);
    return keys;
}

// isAward may be null. When given, it is written on every path, also when the card is missing or
// its rarity is illegal.
std::string KaloCollectableCardManager::getRaritySpriteForCard(const std::string& cardKey, bool* isAward)
{
    // Screens ask for a dozen cards per fill: the store's shared row, not a copy.
    const std::shared_ptr<const ZPRow> row = ccm::store()->getSharedPackageForType(KaloTables::KaloCollectableCards, cardKey);
    // The pointer is dereferenced before any check, so a missing card has to arrive as a row with
    // exists false, not as null. The reference is good only while the shared row is held.
    const ZPRow& card = *row;
    if (!card.exists) {
        ccm::report("Failed to find card for rarity sprite:" + cardKey);
        if (isAward)
            *isAward = false;
        return "general_card";
    }
    if (isAward)
        *isAward = ccm::isAwardText(card["isAward"]);
    // The range check has to stay ahead of the array lookup below, which uses rarity as its index.
    int rarity = -1;
    if (!ccm::wholeInt(card["rarity"], rarity) || rarity < 0 || rarity > ccm::kHighestRarity) {
        ccm::report("Illegal rarity for rarity sprite:" + cardKey);
        return "general_card";
    }
    // Because this follows the rarity check, a tier card with an illegal rarity still gets
    // general_card. With a legal one the tier wins: a Tier2 card of rarity 0 gets "t2_card", not
    // the sprite at index 0.
    const std::string tierSprite = ccm::frameSpriteForTier(card["variantKey"]);
    return tierSprite.empty() ? KaloRarity::RarityCardSprites[static_cast<std::size_t>(rarity)] : tierSprite;
}
