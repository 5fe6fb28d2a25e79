// The range lobby over its bundled layout against the loopback game server: the two modes
// (levels, buttons, markers, practice, the card taken), the stored selections, the card query
// with an event limit, the level list, illegal cards and the ways in from the other screens.
#include "RangeLobbyKit.h"

#include <algorithm>
#include <utility>

#include "Collection/GunCardScreen.h"
#include "Home/HomeLinksSetup.h"
#include "Home/HomeScreenV2.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Range/KaloRangeManager.h"
#include "Range/MultiplayerFindOpponentsScreen.h"
#include "Range/TargetRangeScreen.h"
#include "Season/EventScreen.h"
#include "SceneGraph/NodeActivityData.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextMultiLine.h"

namespace target_range_prep_test {

using namespace range_lobby_kit;

class TargetRangePrepScreenTest : public RangeLobbyFixture {
protected:
    float offsetX(const char* name)
    {
        const auto found = node(*lobby, name);
        return found ? found->getTransformation().offset.x : -1.0f;
    }
    // The standard lobby for the gold M1911 card with its second level tapped.
    void openWithSecondLevel(std::string& chosen)
    {
        TargetRangePrepScreen::setActiveCard("GoldM1911Card");
        openLobby(false);
        const auto viewer = lobby->typedNodeNamed<NodeCollectionViewer>("LevelSelect", "test");
        ASSERT_NE(viewer, nullptr);
        ASSERT_EQ(lobby->levels.size(), 2u);
        lobby->itemWasTapped(1, 0, 1, viewer.get());
        chosen = lobby->selectedLevelKey;
    }
    bool attached(const char* name)
    {
        const auto found = node(*lobby, name);
        return found && !found->getParent().expired();
    }
    std::vector<std::string> levelKeys() const
    {
        std::vector<std::string> keys;
        for (const ZPRow& row : lobby->levels)
            keys.push_back(row["key"]);
        return keys;
    }
    // Spent uses in a period that began now.
    static void spendUses(int spent)
    {
        ZPProductUserManager* user = ZPProductUserManager::sharedManager();
        user->rangeUses = spent;
        user->lastRangeResetDate = nowMs();
    }
};

}  // namespace target_range_prep_test

using namespace target_range_prep_test;

// Standard mode: the "Standard" levels with the first selected and shown, the standard find-match
// button in place and the event one 10000 to the side, practice present, the player's skill, the
// reticle "CrossDot" with nothing stored, and the best owned gun card taken without storing it.
TEST_F(TargetRangePrepScreenTest, StandardModeShowsTheStandardLevelsAndTheBestCard)
{
    openLobby(false);
    EXPECT_FALSE(lobby->eventMode);
    std::vector<std::string> keys = levelKeys();
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"TrainingFacility", "TrainingFacilityDusk"}));
    ASSERT_FALSE(lobby->levels.empty());
    EXPECT_EQ(lobby->selectedLevelIndex, 0);
    EXPECT_EQ(lobby->selectedLevelKey, lobby->levels.front()["key"]);
    EXPECT_EQ(text(*lobby, "LevelOverviewTitle"), lobby->levels.front()["name"]);
    const auto copy = lobby->typedNodeNamed<NodeTextMultiLine>("LevelOverviewCopy", "test");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getText(), lobby->levels.front()["description"]);
    EXPECT_EQ(offsetX("FindMatchButton"), 0.0f);
    EXPECT_EQ(offsetX("FindMatchButtonEvent"), 10000.0f);
    EXPECT_TRUE(attached("PracticeButton"));
    EXPECT_EQ(text(*lobby, "PlayerSkillLabel"), std::to_string(ZPProductUserManager::sharedManager()->skill));
    EXPECT_EQ(lobby->activeReticleKey, "CrossDot");
    EXPECT_EQ(text(*lobby, "ReticleLabel"), "Cross Dot");
    // The starting collection's best gun cards are rarity 4: the Glock 17 and the AK-47 award.
    const ZPRow card = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloCollectableCards", lobby->activeCardKey);
    ASSERT_TRUE(card.exists) << lobby->activeCardKey;
    EXPECT_EQ(card["itemType"], "KaloGun");
    EXPECT_EQ(card["rarity"], "4");
    const ZPRow gun = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloGun", card["itemKey"]);
    EXPECT_EQ(text(*lobby, "GunLabel"), gun["name"]);
    const auto rarity = node(*lobby, "PlayerRarity");
    ASSERT_NE(rarity, nullptr);
    EXPECT_EQ(rarity->getSprite(), "legendary_card");
    EXPECT_FALSE(env()->doesDataExistForKey(TargetRangePrepScreen::kCardKey)) << "a card the lobby chose is not stored";
    EXPECT_TRUE(messages().empty()) << messages().front();
}

// Event mode: the event's levels, practice gone, the event find-match button in place, the markers
// untouched, the stored card ignored for the best card the event's limit allows (not stored).
TEST_F(TargetRangePrepScreenTest, EventModeOffersTheEventLevelsAndGunsWithoutPractice)
{
    env()->setData<std::string>("DemoAK47Common", TargetRangePrepScreen::kCardKey, ZPEnvironmentManagerDataLevel::Persistent);
    spendUses(3);
    openLobby(true);
    EXPECT_TRUE(lobby->eventMode);
    EXPECT_EQ(levelKeys(), (std::vector<std::string>{"EventYard"}));
    EXPECT_EQ(lobby->selectedLevelKey, "EventYard");
    EXPECT_FALSE(attached("PracticeButton"));
    EXPECT_EQ(offsetX("FindMatchButtonEvent"), 0.0f);
    EXPECT_EQ(offsetX("FindMatchButton"), 10000.0f);
    for (const char* marker : {"Target1Center", "Target2Center", "Target3Center"}) {
        ASSERT_NE(node(*lobby, marker), nullptr);
        EXPECT_TRUE(node(*lobby, marker)->getRenderEnabled()) << marker << " keeps the layout's state";
    }
    EXPECT_EQ(lobby->activeCardKey, "GoldGlock17Card");
    EXPECT_EQ(KaloRangeManager::sharedManager()->gunFilter, kEventLimit);
    EXPECT_EQ(env()->getValueForKey<std::string>(TargetRangePrepScreen::kCardKey, ""), "DemoAK47Common");

    // The mode cannot change while the lobby is up; once it is down it can, and standard mode
    // reads the stored card again and clears the guns' filter.
    TargetRangePrepScreen::setEventMode(false);
    EXPECT_TRUE(lobby->eventMode);
    closeLobby();
    openLobby(false);
    EXPECT_FALSE(lobby->eventMode);
    EXPECT_EQ(lobby->activeCardKey, "DemoAK47Common");
    EXPECT_EQ(KaloRangeManager::sharedManager()->gunFilter, "");
    EXPECT_TRUE(attached("PracticeButton"));
}

// One marker per spent use of the period, in standard mode.
TEST_F(TargetRangePrepScreenTest, StandardModeMarksEachSpentUse)
{
    struct Case {
        int spent;
        bool first, second, third;
    };
    for (const Case& c : {Case{0, false, false, false}, Case{1, true, false, false}, Case{2, true, true, false},
                          Case{3, true, true, true}, Case{7, true, true, true}}) {
        SCOPED_TRACE(c.spent);
        spendUses(c.spent);
        openLobby(false);
        EXPECT_EQ(node(*lobby, "Target1Center")->getRenderEnabled(), c.first);
        EXPECT_EQ(node(*lobby, "Target2Center")->getRenderEnabled(), c.second);
        EXPECT_EQ(node(*lobby, "Target3Center")->getRenderEnabled(), c.third);
        closeLobby();
    }
}

// A negative use total (a record the server marks so) takes practice away in standard mode too;
// with practice gone, or with no level to play, "practicePressed" starts nothing.
TEST_F(TargetRangePrepScreenTest, ANegativeUseTotalRemovesPractice)
{
    ZPProductUserManager::sharedManager()->totalRangeUses = -1;
    openLobby(false);
    EXPECT_FALSE(attached("PracticeButton"));
    ZPProductUserManager::sharedManager()->totalRangeUses = 0;
    closeLobby();

    // An event without levels: the installer has nothing to do, the list is empty, the last
    // selected key stays and practice does nothing.
    openLobby(false);
    const std::string lastKey = lobby->selectedLevelKey;
    closeLobby();
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    ZPRow yard = store->getPackageForType("KaloRange", "EventYard");
    ASSERT_TRUE(yard.exists);
    yard["tags"] = ",Other,";
    ASSERT_TRUE(store->setRowValue(yard));
    openLobby(true);
    EXPECT_TRUE(lobby->levels.empty());
    EXPECT_EQ(lobby->selectedLevelKey, lastKey);
    lobby->selectedLevelIndex = 0;
    EXPECT_TRUE(lobby->handleNodeActivity("practicePressed", nullptr, NodeActivityData()));
    frames(3);
    EXPECT_TRUE(shown("TargetRangePrepScreen"));
    EXPECT_FALSE(shown("TargetRangeScreen"));
}

// The stored selections: setActiveCard stores at any time and the next standard opening shows the
// card; setActiveReticle only while the lobby is up; a card that is not a gun card reports
// "Illegal Card was used. Reverting" at each use and plays as the "ACR".
TEST_F(TargetRangePrepScreenTest, StoredSelectionsAndIllegalCards)
{
    TargetRangePrepScreen::setActiveReticle("RedRing");
    EXPECT_FALSE(env()->doesDataExistForKey(TargetRangePrepScreen::kReticleKey));
    TargetRangePrepScreen::setActiveCard("GoldM1911Card");
    EXPECT_EQ(ZPEnvironmentManager().getValueForKey<std::string>(TargetRangePrepScreen::kCardKey, ""), "GoldM1911Card");
    openLobby(false);
    EXPECT_EQ(lobby->activeCardKey, "GoldM1911Card");
    EXPECT_EQ(text(*lobby, "GunLabel"),
              ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloGun", "M1911")["name"]);
    TargetRangePrepScreen::setActiveReticle("RedRing");
    EXPECT_EQ(text(*lobby, "ReticleLabel"), "Red Ring");
    EXPECT_EQ(ZPEnvironmentManager().getValueForKey<std::string>(TargetRangePrepScreen::kReticleKey, ""), "RedRing");
    // An empty key is refused: it would fail as an illegal card at every use.
    TargetRangePrepScreen::setActiveCard("");
    EXPECT_EQ(lobby->activeCardKey, "GoldM1911Card");
    closeLobby();

    openLobby(false);
    EXPECT_EQ(lobby->activeReticleKey, "RedRing");
    EXPECT_TRUE(messages().empty());
    TargetRangePrepScreen::setActiveCard("DemoTigerStripeCard");
    EXPECT_EQ(messages(), (std::vector<std::string>{"ERROR: Illegal Card was used. Reverting"}));
    EXPECT_EQ(TargetRangePrepScreen::getGunKeyForCard("DemoTigerStripeCard"), "ACR");
    EXPECT_EQ(TargetRangePrepScreen::getGunKeyForCard("NoSuchCard"), "ACR");
    EXPECT_EQ(messages().size(), 3u);
    EXPECT_EQ(lobby->activeCardKey, "DemoTigerStripeCard");
    EXPECT_EQ(TargetRangePrepScreen::getGunKeyForCard("GoldGlock17Card"), "Glock17");
}

// The event limit narrows the gun cards with copies left and nothing else: a limit with "OR" no
// longer brings in other cards or cards without copies.
TEST_F(TargetRangePrepScreenTest, TheEventLimitOnlyNarrowsTheOwnedGunCards)
{
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    struct Case {
        const char* limit;
        bool anyRows;
    };
    for (const Case& c : {Case{"KaloCollectableCards.rarity >= 0 OR 1 = 1", true}, Case{kEventLimit, true},
                          Case{"KaloCollectableCards.itemType = 'KaloSticker' OR KaloOwnedCollectableCards.count = 0", false},
                          Case{"KaloGun.\"key\" = 'NoSuchGun'", false}}) {
        SCOPED_TRACE(c.limit);
        const std::vector<ZPRow> rows =
            store->getPackagesForTypeWithRawSQL("KaloOwnedCollectableCard", TargetRangePrepScreen::cardQuery(true, c.limit));
        EXPECT_EQ(!rows.empty(), c.anyRows);
        int lastRarity = 99;
        for (const ZPRow& row : rows) {
            const ZPRow card = store->getPackageForType("KaloCollectableCards", row["card"]);
            EXPECT_EQ(card["itemType"], "KaloGun") << row["card"];
            EXPECT_GT(std::stoi(row["count"]), 0) << row["card"];
            EXPECT_LE(std::stoi(card["rarity"]), lastRarity) << "best rarity first";
            lastRarity = std::stoi(card["rarity"]);
        }
    }
    // A limit that is not a condition ends the statement nowhere: no rows, no second statement.
    EXPECT_TRUE(store->getPackagesForTypeWithRawSQL("KaloOwnedCollectableCard",
                                                    TargetRangePrepScreen::cardQuery(true, "1); DELETE FROM KaloGun; --"))
                    .empty());
    EXPECT_TRUE(store->getPackageForType("KaloGun", "M1911").exists);
    // An empty limit in event mode is the standard query.
    EXPECT_EQ(TargetRangePrepScreen::cardQuery(true, ""), TargetRangePrepScreen::cardQuery(false, "anything"));
}

// No owned gun card for the mode: "You do not have any guns valid for the range" and the lobby
// goes away.
TEST_F(TargetRangePrepScreenTest, NoValidGunHidesTheLobby)
{
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    ZPRow event = store->getPackageForType("KaloEvent", "RangeTestEvent");
    ASSERT_TRUE(event.exists);
    event["games"] = json{{"Range", {{"Tags", {"Event"}}, {"Limit", "KaloGun.\"key\" = 'NoSuchGun'"}}}}.dump();
    ASSERT_TRUE(store->setRowValue(event));
    TargetRangePrepScreen::setEventMode(true);
    TargetRangePrepScreen::openAfterRangesAreDownloaded();
    frames(10);
    settle();
    EXPECT_FALSE(shown("TargetRangePrepScreen"));
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"OPEN MORE CARD PACKS: You do not have any guns valid for the range"}));
}

// Tapping a level selects it and shows its overview; tapping it again keeps it; an index past
// the list (or negative) is ignored. A level with a proxy of one character, or none, is its own
// picture.
TEST_F(TargetRangePrepScreenTest, TappingLevelsSelectsThem)
{
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    ZPRow dusk = store->getPackageForType("KaloRange", "TrainingFacilityDusk");
    ASSERT_TRUE(dusk.exists);
    EXPECT_EQ(TargetRangePrepScreen::imageKeyForLevel(dusk), "TrainingFacility");
    dusk["proxyTo"] = "T";
    EXPECT_EQ(TargetRangePrepScreen::imageKeyForLevel(dusk), "TrainingFacilityDusk");
    // A level without a proxy (SQL NULL, which reads "NULL") is its own picture too.
    ASSERT_TRUE(store->setRowValue(json{{"key", "NoProxy"}, {"name", "No Proxy"}}, "KaloRange"));
    EXPECT_EQ(TargetRangePrepScreen::imageKeyForLevel(store->getPackageForType("KaloRange", "NoProxy")), "NoProxy");

    openLobby(false);
    ASSERT_EQ(lobby->levels.size(), 2u);
    const auto viewer = lobby->typedNodeNamed<NodeCollectionViewer>("LevelSelect", "test");
    ASSERT_NE(viewer, nullptr);
    for (int index : {1, 1, 2, -1, 0, 1}) {
        SCOPED_TRACE(index);
        const int before = lobby->selectedLevelIndex;
        lobby->itemWasTapped(index, 0, index, viewer.get());
        const int expected = index >= 0 && index < 2 ? index : before;
        EXPECT_EQ(lobby->selectedLevelIndex, expected);
        EXPECT_EQ(lobby->selectedLevelKey, lobby->levels[static_cast<std::size_t>(expected)]["key"]);
        EXPECT_EQ(text(*lobby, "LevelOverviewTitle"), lobby->levels[static_cast<std::size_t>(expected)]["name"]);
    }
}

// The lobby's ways in: the home screen's range entry (standard mode), the gun card screen's range
// button (its card made the active one) and the event screen's range button (event mode) reach
// the lobby once the launch's set-up has filled their links; its two change buttons open the pickers.
TEST_F(TargetRangePrepScreenTest, TheHomeCardAndEventScreensReachTheLobby)
{
    TargetRangePrepScreen::install();
    HomeLinksSetup::install();
    HomeScreenV2::links().openRangeLobby();
    ASSERT_TRUE(framesUntil([this] { return shown("TargetRangePrepScreen") && lobby->isScreenLoaded(); }));
    EXPECT_FALSE(lobby->eventMode);
    closeLobby();

    EventScreen::links().setRangeEventMode(true);
    EventScreen::links().openRangeLobbyAfterDownload();
    ASSERT_TRUE(framesUntil([this] { return shown("TargetRangePrepScreen") && lobby->isScreenLoaded(); }));
    EXPECT_TRUE(lobby->eventMode);
    EXPECT_EQ(lobby->selectedLevelKey, "EventYard");
    closeLobby();

    GunCardLinks& card = GunCardScreen::links();
    card.setRangeActiveCard("GoldM1911Card");
    card.setRangeEventMode(false);
    bool downloaded = false;
    card.downloadAllRanges([&] { downloaded = true; }, [] {});
    ASSERT_TRUE(framesUntil([&] { return downloaded; }));
    lobby->showWithTransition(ZPTransitionType::LayDown);
    ASSERT_TRUE(framesUntil([this] { return lobby->isScreenLoaded(); }));
    EXPECT_EQ(lobby->activeCardKey, "GoldM1911Card");

    // The two buttons lay their pickers over the lobby, which stays under them.
    for (const auto& [activity, picker] : {std::pair<const char*, const char*>{"changeGunPressed", "TargetRangeSelectGunScreen"},
                                           {"changeReticlePressed", "ReticleSelectScreen"}}) {
        EXPECT_TRUE(lobby->handleNodeActivity(activity, nullptr, NodeActivityData()));
        settle();
        EXPECT_TRUE(shown(picker)) << activity;
        ZPScreenManager::sharedManager()->getScreenWithName(picker)->handleNodeActivity("backButtonTapped", nullptr,
                                                                                       NodeActivityData());
        settle();
        EXPECT_FALSE(shown(picker)) << activity;
    }
    EXPECT_FALSE(lobby->handleNodeActivity("somethingElse", nullptr, NodeActivityData()));
    settle();
    EXPECT_TRUE(shown("TargetRangePrepScreen"));
}

// Practice starts on the level chosen last with the active card's gun and the reticle; the
// find-match button hands its search to the matchmaking link, which logs while it is empty (this
// test installs no link; the match screens' tests go through the installed one).
TEST_F(TargetRangePrepScreenTest, PracticeAndMatchSearchUseTheLevelChosenLast)
{
    std::string chosen;
    ASSERT_NO_FATAL_FAILURE(openWithSecondLevel(chosen));

    const std::string printed = zptest::capturedStdout([&] {
        EXPECT_TRUE(lobby->handleNodeActivity("findMatchPressed", nullptr, NodeActivityData()));
        frames(5);
    });
    EXPECT_NE(printed.find("TargetRangePrepScreen: no link is installed for the matchmaking screen"), std::string::npos)
        << printed;
    EXPECT_TRUE(shown("TargetRangePrepScreen"));

    EXPECT_TRUE(lobby->handleNodeActivity("practicePressed", nullptr, NodeActivityData()));
    ASSERT_TRUE(framesUntil([] { return TargetRangeScreen::screen()->isScreenLoaded(); }));
    settle();
    EXPECT_FALSE(shown("TargetRangePrepScreen"));
    TargetRangeScreen* range = TargetRangeScreen::screen();
    EXPECT_EQ(range->rangeKey, chosen);
    EXPECT_EQ(range->gunKey, "M1911");
    EXPECT_EQ(range->reticleKey, "CrossDot");
    EXPECT_TRUE(messages().empty()) << messages().front();
}

// With the range's set-up the find-match button hands the active card and the chosen level to
// the game's matchmaking screen, which takes the lobby's place.
TEST_F(TargetRangePrepScreenTest, TheRangeSetUpHandsTheSearchToTheMatchmakingScreen)
{
    TargetRangeScreen::install();
    std::string chosen;
    ASSERT_NO_FATAL_FAILURE(openWithSecondLevel(chosen));
    EXPECT_TRUE(lobby->handleNodeActivity("findMatchPressed", nullptr, NodeActivityData()));
    ASSERT_TRUE(framesUntil([] { return MultiplayerFindOpponentsScreen::screen()->isScreenLoaded(); }));
    settle();
    EXPECT_TRUE(shown("MultiplayerFindOpponentsScreen"));
    EXPECT_FALSE(shown("TargetRangePrepScreen"));
    EXPECT_EQ(MultiplayerFindOpponentsScreen::screen()->card, "GoldM1911Card");
    EXPECT_EQ(MultiplayerFindOpponentsScreen::screen()->range, chosen);
}

// A rarity beyond the sprite list (from a server row) shows the last frame, not a read past it.
TEST_F(TargetRangePrepScreenTest, ARarityBeyondTheListShowsTheLastFrame)
{
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    ZPRow card = store->getPackageForType("KaloCollectableCards", "GoldM1911Card");
    ASSERT_TRUE(card.exists);
    card["key"] = "FutureM1911Card";
    card["rarity"] = "9";
    ASSERT_TRUE(store->setRowValue(card));
    ASSERT_TRUE(store->setRowValue(ZPRow("KaloOwnedCollectableCards",
                                         {{"key", "FutureM1911Card"}, {"card", "FutureM1911Card"}, {"count", "1"}})));
    KaloCollectableCardManager::sharedManager()->rebuildItemOwnership();
    ASSERT_EQ(KaloCollectableCardManager::sharedManager()->getOwnedRarityForGun("M1911"), 9);
    TargetRangePrepScreen::setActiveCard("FutureM1911Card");
    openLobby(false);
    ASSERT_NE(node(*lobby, "PlayerRarity"), nullptr);
    EXPECT_EQ(node(*lobby, "PlayerRarity")->getSprite(), "mythical_card");
}
