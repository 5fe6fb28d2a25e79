// Every gun of the shipped content that a card can make the player's loadout comes to a match,
// served by the game server and loaded by the range screen against a recording match server,
// with the rounds its range stats give: more than none, as many as its own firing package loads,
// shown on the rounds label, and the first shot fires.
#include "RangeLobbyKit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "FakeMatchServer.h"
#include "Networking/ZPIdentityManager.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Range/KaloRangeManager.h"
#include "Range/TargetRangeScreen.h"
#include "Screens/ZPScreen.h"

namespace loadout_rounds_test {

using json = nlohmann::json;

class LoadoutRoundsTest : public range_lobby_kit::RangeLobbyFixture {
protected:
    // The guns of the active gun cards the server sent, whatever the player owns now: the tour's
    // card draws may hand over any of them.
    static std::vector<std::string> loadoutGuns()
    {
        std::set<std::string> keys;
        for (const ZPRow& card : ZPZephrinObjectManager::sharedManager()->getPackagesForType("KaloCollectableCards"))
            if (card["itemType"] == "KaloGun" && card.isUsable())
                keys.insert(card["itemKey"]);
        std::vector<std::string> guns;
        for (const std::string& key : keys)
            if (ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloGun", key).exists)
                guns.push_back(key);
        return guns;
    }

    // The magazine of the gun's own firing package, as the bundle ships it; -1 when it has none.
    static int packageRounds(const std::string& gun)
    {
        const std::string path = ZPFileManager::getPathForFile("Data.yaml", "KaloGun", gun);
        if (path.empty())
            return -1;
        const std::string data = zptest::readFile(path);
        const std::string field = "NumRoundsPerSection: ";
        const std::size_t at = data.find(field);
        return at == std::string::npos ? -1 : std::atoi(data.c_str() + at + field.size());
    }

    void startMatchWith(const std::string& gun)
    {
        const std::string me = ZPIdentityManager::sharedManager()->currentUser->UserID;
        const json player = {{"name", "Me"}, {"avatar", "Colts"}, {"points", 100}, {"skill", 1500}, {"stars", 1},
                             {"card", ""}, {"range", "TrainingFacility"}, {"reticle", "CrossDot"}};
        const json reply = {{"ip", "127.0.0.1"}, {"port", match.port()}, {"session", "SESSION-" + gun},
                            {"match", "MATCH-" + gun}, {"userData", {{me, player}}}, {"rangeRolled", "."}};
        TargetRangeScreen::setGunKey(gun);
        ASSERT_TRUE(TargetRangeScreen::startMatch(reply));
        range = TargetRangeScreen::screen();
        ASSERT_TRUE(framesUntil([this] { return range->isScreenLoaded(); }));
        settle();
    }

    void leaveMatch()
    {
        ZPScreen::hideAll();
        ASSERT_TRUE(framesUntil([this] { return !range->isScreenLoaded(); }));
        settle();
    }

    zptest::FakeMatchServer match;
    TargetRangeScreen* range = nullptr;
};

TEST_F(LoadoutRoundsTest, EveryLoadoutGunComesToAMatchWithTheRoundsOfItsStats)
{
    const std::vector<std::string> guns = loadoutGuns();
    // The catalogue's long guns and pistols and the demo pistol at least.
    ASSERT_GE(guns.size(), 10u);
    for (const std::string& gun : guns) {
        SCOPED_TRACE(gun);
        const std::vector<KaloRangeGunStats> levels = KaloRangeManager::sharedManager()->getStatsForGun(gun);
        ASSERT_EQ(levels.size(), 6u);
        for (const KaloRangeGunStats& level : levels) {
            EXPECT_EQ(level.key, gun);
            EXPECT_GT(level.rounds, 0);
        }
        // The range's magazine is the one the gun loads when it is fired off the range.
        EXPECT_EQ(levels.front().rounds, packageRounds(gun));
        startMatchWith(gun);
        if (HasFatalFailure())
            return;
        const int owned = KaloCollectableCardManager::sharedManager()->getOwnedRarityForGun(gun);
        const KaloRangeGunStats& stats = levels[static_cast<std::size_t>(std::clamp(owned, 0, 5))];
        const int expected = static_cast<int>(std::ceil(range->rules.magSizeAlteration * static_cast<float>(stats.rounds)));
        EXPECT_GT(range->roundsLeft, 0);
        EXPECT_EQ(range->magazineSize, expected);
        EXPECT_EQ(range->roundsLeft, expected);
        EXPECT_EQ(text(*range, "BulletsRemaining"), "x" + std::to_string(expected));
        // Its first shot leaves the magazine one round lighter (or empties it into a reload).
        ASSERT_GT(range->clock, 0.0f);
        range->tryFire();
        EXPECT_EQ(range->roundsLeft, expected - 1);
        leaveMatch();
        if (HasFatalFailure())
            return;
    }
}

}  // namespace loadout_rounds_test
