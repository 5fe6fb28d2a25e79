// The collectable card manager over the real store with the demo catalogue: the ownership
// and progress caches, the claimable set rewards, the catalogue queries with hostile keys,
// the frame sprites, progress upgrades and the look-ups it installs for the gun screens.

#include <algorithm>
#include <set>

#include "Product/KaloOwnedItemsManager.h"
#include "Cards/KaloCollectableCardManager.h"
#include "CardCatalogueKit.h"
#include "Collection/KaloCardManager.h"
#include "Collection/KaloOwnedCardRarity.h"

namespace kalo_collectable_card_manager_test {

using card_catalogue_kit::CardCatalogueTest;

// Copies an unordered cache into a std::set, so it can be compared with a literal set and a
// failure prints the keys in a stable order.
std::set<std::string> sortedKeys(const std::unordered_set<std::string>& keys)
{
    return std::set<std::string>(keys.begin(), keys.end());
}

// Keeps the order of the rows, so a test can check a query's ordering with it. Where the order
// doesn't matter, the caller sorts the result first.
std::vector<std::string> keysOf(const std::vector<ZPRow>& rows)
{
    std::vector<std::string> keys;
    for (const ZPRow& row : rows)
        keys.push_back(row["key"]);
    return keys;
}

// Turns each reward into one line of text, set/variant/group and then collected/total, for example
// "DemoSet/Gold/Dawn Patrol 4/4". One comparison then covers the keys and both counts, and a
// reward listed twice shows up as an extra entry.
std::vector<std::string> rewardNames(const std::vector<SetRewardProgress>& rewards)
{
    std::vector<std::string> names;
    for (const SetRewardProgress& reward : rewards)
        names.push_back(reward.setKey + "/" + reward.variantKey + "/" + reward.groupKey + " " +
                        std::to_string(reward.collected) + "/" + std::to_string(reward.total));
    // Sorting takes the manager's own list order out of the comparison. The expected lists must
    // therefore be written in text order, and front() on the result means the first by text.
    std::sort(names.begin(), names.end());
    return names;
}

// Adds only a shortcut to the shared manager. Rows written through the store helpers reach its
// caches when startup() runs or a table update is emitted, so each test orders those steps itself.
class KaloCollectableCardManagerTest : public CardCatalogueTest {
protected:
    static KaloCollectableCardManager* manager() { return KaloCollectableCardManager::sharedManager(); }
};

// Compares the caches that startup() fills with the demo catalogue's rows. The "owned" sets need
// an owned copy of a card, the "with cards" sets only an active card, so MP5 is in gunsWithCards
// but not in ownedGuns.
TEST_F(KaloCollectableCardManagerTest, StartupBuildsOwnershipFromActiveOwnedCards)
{
    ASSERT_TRUE(manager()->startup());
    EXPECT_EQ(sortedKeys(manager()->ownedGuns), (std::set<std::string>{"AK-47", "Glock17", "M1911"}));
    EXPECT_EQ(sortedKeys(manager()->ownedPatterns), (std::set<std::string>{"DesertCamo", "GoldCamo", "TigerStripe"}));
    EXPECT_EQ(sortedKeys(manager()->ownedAttachments), std::set<std::string>{"RedDot"});
    // XM7's one card is inactive: it has no card anywhere.
    EXPECT_EQ(sortedKeys(manager()->gunsWithCards),
              (std::set<std::string>{"AK-47", "DemoPistol", "FAL", "Glock17", "Kar98k", "M1911", "M1Garand", "M4",
                                     "MP5", "SPAS12", "Thompson", "Uzi"}));
    EXPECT_EQ(sortedKeys(manager()->patternsWithCards),
              (std::set<std::string>{"DesertCamo", "GoldCamo", "TigerStripe", "UrbanCamo", "Woodland"}));
    EXPECT_EQ(sortedKeys(manager()->attachmentsWithCards),
              (std::set<std::string>{"RedDot", "Suppressor", "VerticalGrip"}));

    struct Rarity {
        const char* gun;
        int owned;
    };
    // MP5's one owned row holds count 0: no rarity. A gun without owned cards and one whose
    // cards are all inactive read 0 too.
    for (const Rarity& c : std::vector<Rarity>{{"AK-47", 4},
                                               {"M1911", 3},
                                               {"Glock17", 4},
                                               {"MP5", 0},
                                               {"M4", 0},
                                               {"Kar98k", 0},
                                               {"XM7", 0},
                                               {"Unknown", 0}}) {
        EXPECT_EQ(manager()->getOwnedRarityForGun(c.gun), c.owned) << c.gun;
        // The same question through the look-up class that the gun screens use. Both ways must
        // agree for every gun, including those that read 0.
        EXPECT_EQ(KaloOwnedCardRarity::getOwnedRarityForGun(c.gun), c.owned) << c.gun;
    }
    // The maximum over the owned guns: AK-47 and Glock17 have 4, M1911 has 3.
    EXPECT_EQ(KaloCollectableCardManager::getHighestOwnedRarity(), 4);
    // The bound is inclusive and only owned guns count. With rarities 4, 4 and 3, thresholds 0 and
    // 3 both give 3 guns, 4 gives 2 and 5 gives 0. Guns that merely read rarity 0, such as M4,
    // stay out even at threshold 0.
    for (const auto& [rarity, guns] : std::vector<std::pair<int, int>>{{0, 3}, {3, 3}, {4, 2}, {5, 0}}) {
        EXPECT_EQ(manager()->countGunsWithOwnedRarityAtLeast(rarity), guns) << rarity;
        EXPECT_EQ(KaloOwnedCardRarity::countGunsWithOwnedRarityAtLeast(rarity), guns) << rarity;
    }
}

TEST_F(KaloCollectableCardManagerTest, HighestOwnedRarityIsZeroWithoutOwnedCards)
{
    ASSERT_TRUE(store()->removeUserSpecificPackages());
    // Asked before startup() on purpose: with the user's rows gone, the answer must be 0 without
    // waiting for the caches to be rebuilt.
    EXPECT_EQ(KaloCollectableCardManager::getHighestOwnedRarity(), 0);
    ASSERT_TRUE(manager()->startup());
    EXPECT_TRUE(manager()->ownedGuns.empty());
    // Threshold 0 still gives 0, because a gun without an owned card is not counted as one of
    // rarity 0.
    EXPECT_EQ(manager()->countGunsWithOwnedRarityAtLeast(0), 0);
}

// Started groups with a reward not claimed and not past its deadline: complete ones and
// the others apart. The ended group's reward is past its deadline, Tier 1's was claimed, and
// Tier 2's rewards text names the group only inside another reward's value.
TEST_F(KaloCollectableCardManagerTest, SetRewardListsHoldUnclaimedRewardsOfStartedGroups)
{
    ASSERT_TRUE(manager()->startup());
    EXPECT_EQ(rewardNames(manager()->completedSetRewards), std::vector<std::string>{"DemoSet/Gold/Dawn Patrol 4/4"});
    EXPECT_EQ(rewardNames(manager()->inProgressSetRewards),
              (std::vector<std::string>{"DemoSet/Standard/Dawn Patrol 3/12", "DemoSet/Standard/Squad Insignia 1/4",
                                        "FrontierSet/Tier3/Frontier Days 1/5"}));

    // The last Tier 3 card, a claim of the Gold reward and a reward whose text is broken.
    for (const char* card : {"FrontierAK473", "FrontierM43", "FrontierMP53", "FrontierUzi3"})
        putOwned(card, "2");
    // A claim is matched by its name, "SetReward-" followed by set, group and variant. The group
    // comes before the variant here, the reverse of the order rewardNames prints.
    put("KaloUserRewardComplete", {{"key", "SetReward-DemoSet-Dawn Patrol-Gold"},
                                   {"reward", "SetReward-DemoSet-Dawn Patrol-Gold"},
                                   {"dateModified", "1765700000000"}});
    ZPRow standard = store()->getPackageForType("KaloCollectableSetVariant", "Standard");
    // The outer closing brace is left out, so the whole text fails to parse. Dawn Patrol, whose
    // own entry is readable, is lost along with the other groups of this variant.
    standard["rewards"] = "{\"Squad Insignia\": {\"Deadline\": \"soon\"}, \"Dawn Patrol\": 5, \"Old Guard\": {}";
    ASSERT_TRUE(store()->setRowValue(standard));
    // The rows written above change nothing in the lists until this update is emitted. The rebuild
    // runs inside the call, which is why its report can be captured here.
    const std::string log = zptest::capturedStdout([] { emitUpdate("KaloUserRewardComplete"); });
    // Tier 3 had 1 of 5, and the four cards added bring it to 5 of 5, so it moves over from the
    // list in progress. The Gold reward has left this list through its claim.
    EXPECT_EQ(rewardNames(manager()->completedSetRewards),
              std::vector<std::string>{"FrontierSet/Tier3/Frontier Days 5/5"});
    EXPECT_TRUE(manager()->inProgressSetRewards.empty()) << "the unparsable rewards text drops its groups";
    EXPECT_NE(log.find("Had an exception while parsing variant reward"), std::string::npos) << log;

    // Now the text parses. Squad Insignia's deadline is a word and drops that group, while Dawn
    // Patrol's plain 5 has no deadline at all and is still listed.
    standard["rewards"] = "{\"Squad Insignia\": {\"Deadline\": \"soon\"}, \"Dawn Patrol\": 5}";
    ASSERT_TRUE(store()->setRowValue(standard));
    emitUpdate("KaloUserRewardComplete");
    EXPECT_EQ(rewardNames(manager()->inProgressSetRewards), std::vector<std::string>{"DemoSet/Standard/Dawn Patrol 3/12"})
        << "a deadline that is no number skips only its own group";
}

// Keys are server data: apostrophes in the set, group and variant keys keep their reward
// in the lists, and its claim (the reward name built from the keys) takes it out.
TEST_F(KaloCollectableCardManagerTest, SetRewardsOfKeysWithApostrophesAreListed)
{
    put("KaloCollectableSets", {{"key", "O'Set"}, {"name", "O'Set"}});
    put("KaloCollectableSetVariant",
        {{"key", "O'V"}, {"name", "O'V"}, {"setKey", "O'Set"}, {"rewards", R"({"Joe's": {"Rubies": 5}})"}});
    // Two cards make up the group. With Q1 owned it stands at 1 of 2 and is in progress; Q2
    // completes it, and the claim then removes it.
    putCard("Q1", {{"setKey", "O'Set"}, {"groupKey", "Joe's"}, {"variantKey", "O'V"}});
    putCard("Q2", {{"setKey", "O'Set"}, {"groupKey", "Joe's"}, {"variantKey", "O'V"}});
    putOwned("Q1", "1");
    ASSERT_TRUE(manager()->startup());
    // Counts only the rewards of this test's set, since the demo catalogue's own rewards are in
    // the same lists.
    const auto listed = [](const std::vector<SetRewardProgress>& rewards) {
        return std::count_if(rewards.begin(), rewards.end(),
                             [](const SetRewardProgress& r) { return r.setKey == "O'Set"; });
    };
    EXPECT_EQ(listed(manager()->inProgressSetRewards), 1);
    putOwned("Q2", "1");
    emitUpdate("KaloOwnedCollectableCards");
    EXPECT_EQ(listed(manager()->inProgressSetRewards), 0);
    ASSERT_EQ(listed(manager()->completedSetRewards), 1);
    put("KaloUserRewardComplete",
        {{"key", "SetReward-O'Set-Joe's-O'V"}, {"reward", "SetReward-O'Set-Joe's-O'V"}, {"dateModified", "1"}});
    emitUpdate("KaloUserRewardComplete");
    EXPECT_EQ(listed(manager()->completedSetRewards), 0);
}

// Shows which caches each table's update rebuilds: a claim refreshes only the reward lists, an
// owned card refreshes ownership as well. A row stored without an update stays unseen by the
// ownership caches.
TEST_F(KaloCollectableCardManagerTest, UpdatesRebuildWhatTheirTableFeeds)
{
    ASSERT_TRUE(manager()->startup());
    putOwned("DemoKar98kMythical", "1");
    emitUpdate("KaloUserRewardComplete");
    EXPECT_EQ(manager()->ownedGuns.count("Kar98k"), 0u) << "a claimed reward leaves ownership as it was";
    // The reward lists count owned cards from the store afresh, so the new card takes Dawn Patrol
    // from 3 to 4 although ownedGuns has not been rebuilt yet.
    EXPECT_EQ(rewardNames(manager()->inProgressSetRewards).front(), "DemoSet/Standard/Dawn Patrol 4/12");
    emitUpdate("KaloOwnedCollectableCards");
    EXPECT_EQ(manager()->ownedGuns.count("Kar98k"), 1u);
    EXPECT_EQ(manager()->getOwnedRarityForGun("Kar98k"), 5);

    // Reset empties only the gun and pattern sets and stops following the tables.
    manager()->reset();
    EXPECT_TRUE(manager()->ownedGuns.empty());
    EXPECT_TRUE(manager()->ownedPatterns.empty());
    EXPECT_EQ(sortedKeys(manager()->ownedAttachments), std::set<std::string>{"RedDot"});
    // The rarities and the reward lists outlive reset(), so after it they can disagree with the
    // emptied ownedGuns. Code that reads them must not take reset() for a full clear.
    EXPECT_EQ(manager()->getOwnedRarityForGun("Kar98k"), 5);
    EXPECT_EQ(manager()->completedSetRewards.size(), 1u);
    // If the manager still followed the table, this update would fill ownedGuns again from the
    // rows in the store, which reset() leaves in place.
    emitUpdate("KaloOwnedCollectableCards");
    EXPECT_TRUE(manager()->ownedGuns.empty());
}

TEST_F(KaloCollectableCardManagerTest, CardsOfAGunAndOwnedRows)
{
    ASSERT_TRUE(manager()->startup());
    // The two look-ups differ in what counts as having a card: highestOwned needs a copy,
    // highestWithRow only an owned row. MP5 tells them apart, with "" from the first and
    // DemoMP5Rare from the second.
    struct Case {
        const char* gun;
        const char* highestOwned;
        const char* highestWithRow;
    };
    // MP5's only owned row holds count 0.
    for (const Case& c : std::vector<Case>{{"Glock17", "GoldGlock17Card", "GoldGlock17Card"},
                                           {"MP5", "", "DemoMP5Rare"},
                                           {"Kar98k", "", ""},
                                           {"Unknown", "", ""},
                                           {"MP5' OR '1'='1", "", ""}}) {
        // The last key carries quotes and must be treated as plain text. Pasted into a query, its
        // OR condition would be true for every row and return some other gun's card.
        EXPECT_EQ(KaloCollectableCardManager::getHighestOwnedCardForGun(c.gun), c.highestOwned) << c.gun;
        EXPECT_EQ(KaloCollectableCardManager::getHighestCardWithOwnedRowForGun(c.gun), c.highestWithRow) << c.gun;
    }
    EXPECT_EQ(KaloOwnedCardRarity::getHighestOwnedCardForGun("Glock17"), "GoldGlock17Card");
    EXPECT_TRUE(KaloOwnedCardRarity::hasOwnedCardForGun("M1911"));
    EXPECT_FALSE(KaloOwnedCardRarity::hasOwnedCardForGun("MP5"));
    // The installed hook follows the looser rule: a row with count 0 is enough.
    EXPECT_EQ(KaloCollectableCardsForGun::registeredHook()->getCardsWithOwnedRowForGun("MP5"), "DemoMP5Rare");

    const std::vector<ZPRow> uzi = KaloCollectableCardManager::getAllCardsForGun("Uzi");
    ASSERT_EQ(uzi.size(), 6u);
    EXPECT_EQ(uzi.front()["rarity"], "4");
    // Rarities are compared as text, which orders them correctly while they have one digit. Cards
    // of equal rarity may come in either order.
    EXPECT_TRUE(std::is_sorted(uzi.begin(), uzi.end(),
                               [](const ZPRow& a, const ZPRow& b) { return a["rarity"] > b["rarity"]; }));
    EXPECT_TRUE(KaloCollectableCardManager::getAllCardsForGun("Uzi' OR ''='").empty());
}

TEST_F(KaloCollectableCardManagerTest, OwnershipLookUpsReachTheItemRules)
{
    // The two pattern rows differ only in their key, so the answers below can differ only through
    // the owned cards: TigerStripe has one, Woodland has none.
    put("KaloPattern", {{"key", "TigerStripe"}, {"isActive", "1"}, {"productTarget", "128"}});
    put("KaloPattern", {{"key", "Woodland"}, {"isActive", "1"}, {"productTarget", "128"}});
    // Stored before startup(), so the first build already includes it and no update has to be
    // emitted.
    putOwned("DemoKar98kMythical", "1");
    ASSERT_TRUE(manager()->startup());
    KaloOwnedItemsManager* items = KaloOwnedItemsManager::sharedManager();
    EXPECT_TRUE(items->isItemOwned("KaloGun", "Kar98k")) << "owned through its card alone";
    EXPECT_FALSE(items->isItemOwned("KaloGun", "Thompson"));
    EXPECT_TRUE(items->isItemOwned("KaloPattern", "TigerStripe"));
    EXPECT_FALSE(items->isItemOwned("KaloPattern", "Woodland"));
}

TEST_F(KaloCollectableCardManagerTest, JoinedRowsSetsAndVariants)
{
    const ZPRow joined = KaloCollectableCardManager::getCardSetVariantJoinRow("GoldAK47Card");
    ASSERT_TRUE(joined.exists);
    EXPECT_EQ(joined["cardName"], "AK-47 Gilded");
    EXPECT_EQ(joined["setName"], "Demo Set");
    EXPECT_EQ(joined["variantName"], "Gold");
    EXPECT_EQ(joined["nameLong"], "Demo Set Gold");
    EXPECT_EQ(joined["imageCardKey"], "GoldAK47Card") << "the variant's, not the set's DemoKar98kMythical";
    EXPECT_EQ(joined["rarity"], "3");
    EXPECT_EQ(joined["imageWidth"], "256");
    // The card exists but its set does not. The join gives no row at all then, not one with the
    // set's fields left empty.
    putCard("Orphan", {{"setKey", "NoSuchSet"}});
    for (const char* key : {"", "Orphan", "NoSuchCard", "GoldAK47Card' OR '1'='1"})
        EXPECT_FALSE(KaloCollectableCardManager::getCardSetVariantJoinRow(key).exists) << key;

    const ZPRow set = KaloCollectableCardManager::getSetForVariantKey("Tier2");
    // The query goes in by a variant key, but the row that comes back belongs to the sets table,
    // with the set's own key, name and picture card.
    EXPECT_EQ(set.type, "KaloCollectableSets");
    EXPECT_EQ(set["key"], "FrontierSet");
    EXPECT_EQ(set["name"], "Frontier");
    EXPECT_EQ(set["imageCardKey"], "FrontierThompsonCard");
    EXPECT_FALSE(KaloCollectableCardManager::getSetForVariantKey("").exists);
    EXPECT_FALSE(KaloCollectableCardManager::getSetForVariantKey("Tier2' OR '1'='1").exists);

    EXPECT_EQ(KaloCollectableCardManager::getAllCardsForVariant("Tier1").size(), 5u);
    EXPECT_EQ(KaloCollectableCardManager::getAllCardsForVariant("Standard").size(), 23u) << "the inactive card too";
    // An empty key matches nothing; it does not mean "all variants".
    EXPECT_TRUE(KaloCollectableCardManager::getAllCardsForVariant("").empty());
    EXPECT_EQ(keysOf(KaloCollectableCardManager::getNonAwardsVariantsForSetOrderedByRarity("DemoSet")),
              (std::vector<std::string>{"Gold", "Standard"}));
    EXPECT_EQ(keysOf(KaloCollectableCardManager::getNonAwardsVariantsForSetOrderedByRarity("FrontierSet")).front(),
              "Tier5");
    EXPECT_TRUE(KaloCollectableCardManager::getNonAwardsVariantsForSetOrderedByRarity("").empty());

    std::vector<std::string> cards = keysOf(
        KaloCollectableCardManager::getCollectableCardsWithIDs({"GoldAK47Card", "Sticker_Star", "Gold' OR '1'='1"}));
    // The order of the result is not part of what is checked, so it is sorted first. The key with
    // quotes matches no card and does not disturb the two real ones beside it.
    std::sort(cards.begin(), cards.end());
    EXPECT_EQ(cards, (std::vector<std::string>{"GoldAK47Card", "Sticker_Star"}));
    // An empty list of keys gives an empty result, not the whole table.
    EXPECT_TRUE(KaloCollectableCardManager::getCollectableCardsWithIDs({}).empty());
    // A key that doesn't exist is left out without failing the others: two rows for three keys.
    EXPECT_EQ(KaloCollectableCardManager::getVariantsWithIDs({"Tier4", "Gold", "None"}).size(), 2u);
    EXPECT_TRUE(KaloCollectableCardManager::getVariantsWithIDs({}).empty());
}

TEST_F(KaloCollectableCardManagerTest, UnownedCardsMatchExactKeys)
{
    // Four cards that each test one condition: NoGroupA should be found, NoGroupB is owned,
    // NoGroupOff is inactive, and Grouped belongs to another group.
    putCard("NoGroupA", {{"groupKey", ""}});
    putCard("NoGroupB", {{"groupKey", ""}});
    putCard("NoGroupOff", {{"groupKey", ""}, {"isActive", "0"}});
    putCard("Grouped", {});
    putOwned("NoGroupB", "1");
    struct Case {
        const char* set;
        const char* group;
        const char* variant;
        std::vector<std::string> unowned;
    };
    // Empty keys are compared exactly, never as wildcards. An empty group finds NoGroupA but not
    // Grouped, and an empty variant finds nothing, because these cards all have one.
    const std::vector<Case> cases = {
        {"FrontierSet", "Frontier Days", "Tier1", {"FrontierGlock171", "FrontierM41", "FrontierMP51", "FrontierUzi1"}},
        {"DemoSet", "Dawn Patrol", "Gold", {}},
        {"TestSet", "", "TestVariant", {"NoGroupA"}},
        {"TestSet", "TestGroup", "TestVariant", {"Grouped"}},
        {"TestSet", "", "", {}},
        {"FrontierSet' OR '1'='1", "Frontier Days", "Tier1", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> unowned = KaloCollectableCardManager::getUnownedCards(c.set, c.group, c.variant);
        std::sort(unowned.begin(), unowned.end());
        EXPECT_EQ(unowned, c.unowned) << c.set << "/" << c.group << "/" << c.variant;
    }
    // The demo's rare MP5 has an owned row with count 0: still unowned.
    const std::vector<std::string> demo =
        KaloCollectableCardManager::getUnownedCards("DemoSet", "Dawn Patrol", "Standard");
    EXPECT_NE(std::find(demo.begin(), demo.end(), "DemoMP5Rare"), demo.end());
    // An inactive card is not offered as missing, although the user doesn't own it.
    EXPECT_EQ(std::find(demo.begin(), demo.end(), "DemoXM7Prototype"), demo.end());
}

TEST_F(KaloCollectableCardManagerTest, FrameSpritesByTierThenRarity)
{
    // Values at the edges: a rarity above the range, one that starts with a digit but is no
    // number, and an award flag that isn't "1". "3x" must not be read as 3, and "true" must not
    // count as an award.
    putCard("RarityTooHigh", {{"rarity", "6"}});
    putCard("RarityNoNumber", {{"rarity", "3x"}, {"isAward", "1"}});
    putCard("AwardText", {{"isAward", "true"}});
    struct Case {
        const char* card;
        const char* sprite;
        bool award;
    };
    const std::vector<Case> cases = {
        {"FrontierUzi3", "t3_card", false},        {"FrontierAK475", "t5_card", false},
        {"DemoAK47Common", "common_card", false},  {"DemoKar98kMythical", "mythical_card", false},
        {"AwardM1911Card", "mythical_card", true}, {"AwardThompsonCard", "rare_card", true},
        {"RarityTooHigh", "general_card", false},  {"RarityNoNumber", "general_card", true},
        {"AwardText", "common_card", false},       {"NoSuchCard", "general_card", false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a call that leaves the flag unwritten
        // fails. For NoSuchCard it starts true and must come back false even though there is no
        // card.
        bool award = !c.award;
        EXPECT_EQ(KaloCollectableCardManager::getRaritySpriteForCard(c.card, &award), c.sprite) << c.card;
        EXPECT_EQ(award, c.award) << c.card;
        // The flag's pointer may be left out, and the sprite must stay the same.
        EXPECT_EQ(KaloCollectableCardManager::getRaritySpriteForCard(c.card), c.sprite) << c.card;
    }
    const std::string log = zptest::capturedStdout([] {
        KaloCollectableCardManager::getRaritySpriteForCard("RarityTooHigh");
        KaloCollectableCardManager::getRaritySpriteForCard("NoSuchCard");
    });
    EXPECT_NE(log.find("Illegal rarity for rarity sprite:RarityTooHigh"), std::string::npos) << log;
    EXPECT_NE(log.find("Failed to find card for rarity sprite:NoSuchCard"), std::string::npos) << log;
}

TEST_F(KaloCollectableCardManagerTest, ProgressUpgradesReportGainsSinceTheLastCount)
{
    ASSERT_TRUE(manager()->startup());
    // Start-up has already counted the owned cards as the baseline, so nothing is reported until a
    // new card arrives.
    EXPECT_TRUE(manager()->getCollectionProgressUpgrades().empty());
    putOwned("FrontierM41", "1");
    putOwned("FrontierMP51", "2");
    putOwned("GoldAK47Card", "5");  // owned already: no gain
    // A variant and group that start-up did not know.
    putCard("LateCard", {{"variantKey", "Late"}, {"groupKey", "LateGroup"}});
    putOwned("LateCard", "1");
    // No update is emitted first: the call itself counts the owned cards in the store and compares
    // them with the baseline.
    const std::map<std::string, CollectionProgressUpgrade> upgrades = manager()->getCollectionProgressUpgrades();
    ASSERT_EQ(upgrades.size(), 2u);
    const CollectionProgressUpgrade& late = upgrades.at("Late+LateGroup");
    EXPECT_EQ(late.previousCount, 0);
    EXPECT_EQ(late.newCount, 1);
    // The store holds a single card of this group, yet the total is 100: start-up had not counted
    // the group, so this is not a count of its cards.
    EXPECT_EQ(late.total, 100);
    const CollectionProgressUpgrade& tier = upgrades.at("Tier1+Frontier Days");
    EXPECT_EQ(tier.previousCount, 1);
    // Different cards count, not copies: one owned before, plus FrontierM41 and FrontierMP51,
    // makes 3, although FrontierMP51 came twice.
    EXPECT_EQ(tier.newCount, 3);
    EXPECT_EQ(tier.total, 5);
    EXPECT_EQ(upgrades.begin()->first, "Late+LateGroup") << "ordered by key";
    // Reading the upgrades also moves the baseline up to the new counts, so each gain is reported
    // once. A caller that needs the result again has to keep it.
    EXPECT_TRUE(manager()->getCollectionProgressUpgrades().empty());
}

// A reward's rows stored before start-up counted them: the cards it made new leave the
// baseline again, the ones owned before stay, so the reveal shows the gain.
TEST_F(KaloCollectableCardManagerTest, CardsNotYetShownLeaveTheProgressBaselineOnlyWhenTheyWereNew)
{
    // Stored ahead of startup(), so the baseline already includes these cards and would hide the
    // gain.
    putOwned("FrontierM41", "1");
    putOwned("FrontierMP51", "2");
    putOwned("GoldAK47Card", "5");
    ASSERT_TRUE(manager()->startup());
    ASSERT_EQ(manager()->variantGroupOwnedCounts.at("Tier1+Frontier Days"), 3);
    // Both copies of FrontierMP51 came with the reward; one of the five GoldAK47Card did.
    manager()->leaveUnshownCardsOutOfProgressBaseline(
        {"FrontierM41", "FrontierMP51", "GoldAK47Card", "FrontierMP51", "Kar98kNotOwned", "NoSuchCard", ""});
    const std::map<std::string, CollectionProgressUpgrade> upgrades = manager()->getCollectionProgressUpgrades();
    ASSERT_EQ(upgrades.size(), 1u);
    const CollectionProgressUpgrade& tier = upgrades.at("Tier1+Frontier Days");
    // The baseline drops from 3 to 1. FrontierMP51 is listed twice but is taken out once, and
    // GoldAK47Card, with 5 owned and 1 received, is no new card. Keys without an owned row change
    // nothing.
    EXPECT_EQ(tier.previousCount, 1);
    EXPECT_EQ(tier.newCount, 3);
    EXPECT_EQ(tier.total, 5);
    EXPECT_TRUE(manager()->isNewOwnedCard("FrontierMP51", 2)) << "the store is untouched";
    EXPECT_TRUE(manager()->getCollectionProgressUpgrades().empty());
}

TEST_F(KaloCollectableCardManagerTest, NewOwnedCardComparesWithTheCopiesReceived)
{
    putOwned("FrontierM41", "2");
    // A card is new when the copies received account for all that are owned. With FrontierM41 at
    // 2, receiving 2 means none were there before; receiving 1 means one was. Without an owned row
    // the answer is false, even for 0 received.
    struct Case {
        const char* card;
        int received;
        bool isNew;
    };
    for (const Case& c : std::vector<Case>{{"FrontierM41", 2, true},
                                           {"FrontierM41", 1, false},
                                           {"DemoAK47Common", 1, false},
                                           {"DemoAK47Common", 3, true},
                                           {"Kar98kNotOwned", 1, false},
                                           {"", 0, false},
                                           {"FrontierM41' OR '1'='1", 2, false}})
        EXPECT_EQ(manager()->isNewOwnedCard(c.card, c.received), c.isNew) << c.card << " " << c.received;
}

TEST(StickerCardKeys, ConvertBothWays)
{
    EXPECT_TRUE(isStickerCardKey("Sticker_Skull"));
    EXPECT_FALSE(isStickerCardKey("Skull"));
    // The prefix has to stand at the start; finding it further inside the key is not enough.
    EXPECT_FALSE(isStickerCardKey("MySticker_Skull"));
    EXPECT_EQ(stickerKeyFromCardKey("Sticker_Skull"), "Skull");
    // A key without the prefix gives an empty sticker key and a report. The inner check runs
    // within the capture, so both are covered by one call.
    EXPECT_NE(zptest::capturedStdout([] {
                  EXPECT_EQ(stickerKeyFromCardKey("Skull"), "");
              }).find("Card that is not sticker passed in"),
              std::string::npos);
    EXPECT_EQ(cardKeyFromStickerKey("Skull"), "Sticker_Skull");
    // Only the prefix goes: a sticker key holding the prefix's text comes back whole.
    for (const char* sticker : {"Skull", "Sticker_Skull", "Old_Sticker_1", ""})
        EXPECT_EQ(stickerKeyFromCardKey(cardKeyFromStickerKey(sticker)), sticker) << sticker;
}

TEST(CountCardKeys, CountsInOrderOfFirstAppearance)
{
    // The second "a" raises the count of the entry already there; it doesn't add another at the
    // end.
    EXPECT_EQ(countCardKeys({"a", "b", "a"}), (std::vector<std::pair<std::string, int>>{{"a", 2}, {"b", 1}}));
    EXPECT_TRUE(countCardKeys({}).empty());
}

}  // namespace kalo_collectable_card_manager_test
