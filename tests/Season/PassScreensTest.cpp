// The season pass screens on the real layouts: the rewards tab's tracks, looks, touches,
// previews and claims against the loopback server; what a reward tile pictures; the menu
// bar's level, badge, burst and tabs; the gold pass popup's refusals and last day; the
// challenges tab built from the server's tasks.

#include "SeasonScreensKit.h"

#include "Cards/KaloCollectableCardRewardDefinition.h"
#include "Crates/KaloRewardDefinition.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Season/PassChallengesScreen.h"
#include "Season/PassMenuBarScreen.h"
#include "Season/PassRewardsScreen.h"
#include "Season/SeasonPassPopupScreen.h"
#include "Product/KaloPopupManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "SceneGraph/NodeTouch.h"
#include "Season/SeasonPassSetup.h"
#include "Store/StorePopupsSetup.h"
#include "Widgets/NodeScrollContainer.h"
#include "PassCrateInfoRecorder.h"

namespace pass_screens_test {

using season_screens_kit::json;

class PassScreensTest : public season_screens_kit::SeasonScreensScene {};

TEST(PassRewardDisplayType, FirstFittingRuleWins)
{
    struct Case {
        const char* name;
        json definition;
        PassRewardDisplayType type;
    };
    const json oneCard = {{"CardList", {"C1"}}};
    const std::vector<Case> cases = {
        {"coins before rubies", {{"GoldCoins", 500}, {"Rubies", 20}}, PassRewardDisplayType::Coins},
        {"rubies", {{"Rubies", 20}}, PassRewardDisplayType::Rubies},
        {"one card before a crate", {{"Cards", oneCard}, {"PreviewImageKey", "StoreCrate3"}}, PassRewardDisplayType::Card},
        {"two cards: the crate", {{"Cards", {{"CardList", {"C1", "C2"}}}}, {"PreviewImageKey", "StoreCrate3"}},
         PassRewardDisplayType::Crate},
        {"one avatar", {{"ItemList", {"KaloCollectableAvatars+Fox"}}}, PassRewardDisplayType::Avatar},
        {"an avatar among two items", {{"ItemList", {"KaloCollectableAvatars+Fox", "KaloGun+AK"}}},
         PassRewardDisplayType::None},
        {"crate before a gun", {{"PreviewImageKey", "DailyCrate"}, {"ItemList", {"KaloGun+AK"}}}, PassRewardDisplayType::Crate},
        {"a named gun", {{"ItemList", {"KaloGun+AK"}}, {"Guns", 1}}, PassRewardDisplayType::Gun},
        {"a mystery gun", {{"Guns", 1}}, PassRewardDisplayType::MysteryGun},
        {"an attachment", {{"ItemList", {"KaloAttachment+Charm"}}}, PassRewardDisplayType::Attachment},
        {"a mystery attachment", {{"Attachments", 2}}, PassRewardDisplayType::MysteryAttachment},
        {"a pattern", {{"ItemList", {"KaloPattern+Camo"}}}, PassRewardDisplayType::Pattern},
        {"a mystery pattern", {{"Patterns", 1}}, PassRewardDisplayType::MysteryPattern},
        {"a sticker", {{"ItemList", {"KaloSticker+Skull"}}}, PassRewardDisplayType::Sticker},
        {"nothing", json::object(), PassRewardDisplayType::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PassRewardsScreen::getRewardDisplayType(KaloRewardDefinition(c.definition)), c.type);
    }
    const std::vector<std::pair<std::string, std::string>> labels = {
        {"StoreCrate3", "PREMIUM PLUS PACK"},      {"StoreCrateB", "PREMIUM PACK"},
        {"StickerPackUncommon", "UNCOMMON STICKER PACK"}, {"StickerPackRare", "RARE STICKER PACK"},
        {"StickerPackEpic", "EPIC STICKER PACK"},  {"StickerPackLegendary", "LEGENDARY STICKER PACK"},
        {"stickerpacklegendary", "CARD CRATE"},    {"DailyCrate", "CARD CRATE"},
    };
    for (const auto& [key, label] : labels)
        EXPECT_EQ(PassRewardsScreen::crateLabelText(key), label) << key;
}

// Level 3 without a gold pass: gold tiles in columns 0..29 all locked, free reward i in column
// 2i+1 over a placeholder in 2i, the free reward of level 2 claimable, a claimed one marked,
// the touches carrying the tile index and the bar at a tenth.
TEST_F(PassScreensTest, RewardsTabLaysOutBothTracksWithTheirLooks)
{
    putSeason();
    putStatus(300, false, {}, {1});
    PassRewardsScreen* rewards = PassRewardsScreen::screen();
    showAlone(rewards);
    ASSERT_TRUE(rewards->isScreenLoaded());
    const auto gold = find(rewards, "GoldTrack");
    const auto free = find(rewards, "FreeTrack");
    const auto base = under(gold, "RewardTileBase");
    ASSERT_TRUE(base);
    const float width = base->getSpriteSize().width;
    const float startX = base->getTransformation().position.x;
    EXPECT_GT(width, 0.0f);
    for (int i = 0; i < 30; ++i) {
        const auto tile = under(gold, "RewardTileTop" + std::to_string(i));
        ASSERT_TRUE(tile) << i;
        EXPECT_FLOAT_EQ(tile->getTransformation().position.x, startX + i * width) << i;
        EXPECT_TRUE(under(tile, "LockCover")) << "no gold pass: every gold tile is locked, " << i;
        EXPECT_EQ(text(under(tile, "XPLevelLabel")), std::to_string(i + 1));
        auto claim = std::dynamic_pointer_cast<NodeTouch>(under(tile, "ClaimTouchUp"));
        ASSERT_TRUE(claim);
        EXPECT_EQ(claim->getGenerateActivity(), json({{"ClaimGoldReward", i}}));
    }
    for (int i = 0; i < 15; ++i) {
        const auto empty = under(free, "RewardTileBottom" + std::to_string(i) + "_Empty");
        const auto tile = under(free, "RewardTileTop" + std::to_string(i) + "_Populated");
        ASSERT_TRUE(empty && tile) << i;
        EXPECT_FLOAT_EQ(empty->getTransformation().position.x, startX + 2 * i * width);
        EXPECT_FLOAT_EQ(tile->getTransformation().position.x, startX + (2 * i + 1) * width);
        EXPECT_FALSE(under(empty, "PreviewTouch") || under(empty, "CoinLabel")) << "a placeholder gets nothing";
        EXPECT_EQ(static_cast<bool>(under(tile, "ClaimStrip")), i == 0) << i;
        EXPECT_EQ(static_cast<bool>(under(tile, "ClaimedCover")), i == 1) << i;
        EXPECT_EQ(text(under(tile, "CoinLabel")), std::to_string(50 + i));
        auto preview = std::dynamic_pointer_cast<NodeTouch>(under(tile, "PreviewTouch"));
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->getGenerateActivity(), json({{"FreeRewardPreviewTapped", i}}));
    }
    EXPECT_FLOAT_EQ(bar(rewards, "XPBar"), 0.1f);
    // The crate of gold tile 4: its picture, label and an info touch carrying the definition.
    const auto crateTile = under(gold, "RewardTileTop4");
    EXPECT_EQ(text(under(crateTile, "crate_text")), "LEGENDARY STICKER PACK");
    auto info = std::dynamic_pointer_cast<NodeTouch>(under(crateTile, "Info_Touch"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->getGenerateActivity()["CrateInfoTouched"]["PreviewImageKey"], "StickerPackLegendary");
    EXPECT_TRUE(find(rewards, "GetGoldPassButton")) << "the offer for players without a gold pass";
}

// The tracks run far past the window; the player scrolls them to the last level, whose tile
// then stands inside the window. (A scroll box wider than all its tiles lets nothing scroll.)
TEST_F(PassScreensTest, TheTracksScrollToTheLastLevelsTile)
{
    putSeason();
    putStatus(300, false, {}, {1});
    PassRewardsScreen* rewards = PassRewardsScreen::screen();
    showAlone(rewards);
    auto scroller = std::dynamic_pointer_cast<NodeScrollContainer>(find(rewards, "TrackScroller"));
    const auto last = under(find(rewards, "GoldTrack"), "RewardTileTop29");
    ASSERT_TRUE(scroller && last);
    const float windowRight = 0.5f * rewards->cameraTransform->getWidth();
    const auto rightEdge = [&] {
        const zcore::Rect r = last->getRenderBoundingRect();
        return r.origin.x + r.size.width;
    };
    ASSERT_GT(rightEdge(), windowRight) << "the last tile starts outside the window";
    scroller->transitionToDeltaClamped(-100000.0f, 0.0f, 0.1f);
    frames(20);
    EXPECT_LE(rightEdge(), windowRight + 1.0f);
    EXPECT_GT(rightEdge(), 0.0f) << "scrolled no further than the last tile";
}

// With a gold pass a claimed gold tile is marked, a claimable one offers its claim and one not
// reached runs no look.
TEST_F(PassScreensTest, GoldPassTilesShowClaimedClaimableOrNothing)
{
    putSeason();
    putStatus(300, true, {0});
    giveGoldPass(false);
    PassRewardsScreen* rewards = PassRewardsScreen::screen();
    showAlone(rewards);
    const auto gold = find(rewards, "GoldTrack");
    const auto claimed = under(gold, "RewardTileTop0");
    const auto claimable = under(gold, "RewardTileTop2");
    const auto ahead = under(gold, "RewardTileTop3");
    EXPECT_TRUE(under(claimed, "ClaimedCover"));
    EXPECT_TRUE(under(claimable, "ClaimStrip"));
    EXPECT_FALSE(under(ahead, "ClaimStrip") || under(ahead, "ClaimedCover") || under(ahead, "LockCover"));
    EXPECT_FALSE(find(rewards, "GetGoldPassButton"));
}

TEST_F(PassScreensTest, PreviewTapsExplainWhyARewardIsNotClaimable)
{
    putSeason();
    putStatus(300, false, {2}, {5});
    PassRewardsScreen* rewards = PassRewardsScreen::screen();
    showAlone(rewards);
    struct Case {
        const char* name;
        bool goldPass;
        const char* activity;
        int index;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"gold 4 without a pass", false, "GoldRewardPreviewTapped", 4, "You must have a gold pass to unlock this reward"},
        {"gold 4 with a pass", true, "GoldRewardPreviewTapped", 4, "You must be at level 5 to unlock this reward"},
        {"gold claimed", true, "GoldRewardPreviewTapped", 2, "You have already claimed this reward!"},
        {"free 3", false, "FreeRewardPreviewTapped", 3, "You must be at level 8 to unlock this reward"},
        {"free claimed", false, "FreeRewardPreviewTapped", 5, "You have already claimed this reward!"},
        {"gold past the list", true, "GoldRewardPreviewTapped", 30, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rewards->hasGoldPass = c.goldPass;
        if (ZPFadingTextPopup::node)
            ZPFadingTextPopup::node->setText("");
        EXPECT_TRUE(activity(rewards, c.activity, c.index));
        EXPECT_EQ(fadingText(), c.shown);
    }
    // Empty data is ignored.
    EXPECT_TRUE(activity(rewards, "GoldRewardPreviewTapped", json::object()));
}

// Free tile 3 asks for level 6 and gold tile 3 for level 3; the server refuses both (not
// reached), which the player reads with the server's text. The spinner is the counted one, so
// another request's spinner stays.
TEST_F(PassScreensTest, ClaimsSendTheServersLevelAndARefusalShowsItsText)
{
    putSeason();
    putStatus(0, false);
    PassRewardsScreen* rewards = PassRewardsScreen::screen();
    showAlone(rewards);
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    const int held = spinnerCount();
    EXPECT_TRUE(activity(rewards, "ClaimFreeReward", 3));
    EXPECT_EQ(spinnerCount(), held + 1);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_TRUE(activity(rewards, "ClaimGoldReward", 3));
    ASSERT_TRUE(waitUntilIdle());
    const std::vector<json> claims = sent("ClaimReward");
    ASSERT_EQ(claims.size(), 2u);
    EXPECT_EQ(claims[0]["level"], 6);
    EXPECT_EQ(claims[0]["goldPass"], false);
    EXPECT_EQ(claims[1]["level"], 3);
    EXPECT_EQ(claims[1]["goldPass"], true);
    EXPECT_EQ(spinnerCount(), held) << "the other request's spinner is still up";
    ASSERT_GE(services.messageBox->shown.size(), 2u);
    const auto& last = services.messageBox->shown.back();
    EXPECT_EQ(last.title.value_or(""), "Error");
    EXPECT_EQ(last.message.value_or("").rfind("Unable to claim reward. ", 0), 0u) << last.message.value_or("");
    EXPECT_GT(last.message.value_or("").size(), std::string("Unable to claim reward. ").size()) << "the server's text";
    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
}

TEST_F(PassScreensTest, CrateInfoOpensDetailsForStickerPacksAndOddsOtherwise)
{
    auto recorder = std::make_shared<zptest::PassCrateInfoRecorder>();
    PassCrateInfo::registerHook(recorder);
    putSeason();
    putStatus(0, false);
    PassRewardsScreen* rewards = PassRewardsScreen::screen();
    showAlone(rewards);
    EXPECT_TRUE(activity(rewards, "CrateInfoTouched", {{"PreviewImageKey", "StickerPackRare"}}));
    EXPECT_TRUE(activity(rewards, "CrateInfoTouched", {{"PreviewImageKey", "StoreCrate3"}}));
    PassCrateInfo::registerHook(nullptr);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"details:StickerPackRare", "odds:StoreCrate3"}));
}

// The menu bar's level display and badge, and which burst the credited points play.
TEST_F(PassScreensTest, MenuBarShowsLevelBadgeAndTheRightBurst)
{
    struct Case {
        const char* name;
        int points;
        int gained;
        const char* level;
        const char* xp;
        float fill;
        float burstGreen;  // BurstFirework's colour, BurstBar's, or untouched
    };
    // Level 5 from 500 points: 80 into the level is 580.
    const std::vector<Case> cases = {
        {"120 credited, 80 into the level: firework", 580, 120, "5", "80/100", 0.8f, 0.6f},
        {"50 credited, 80 into the level: bar", 580, 50, "5", "80/100", 0.8f, 0.9f},
        // The last level has no span: 0 / 0 reads full.
        {"level 30", 3100, 0, "30", "0/0", 1.0f, 0.9f},
    };
    putSeason();
    PassMenuBarScreen* bar = PassMenuBarScreen::screen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putStatus(c.points, false);
        bar->pointsGained = c.gained;
        bar->unloadAll();
        bar->loadAll();
        frames(2);
        EXPECT_EQ(bar->pointsGained, 0);
        EXPECT_EQ(text(find(bar, "LevelLabel")), c.level);
        EXPECT_EQ(text(find(bar, "XPLabel")), c.xp);
        EXPECT_FLOAT_EQ(season_screens_kit::SeasonScreensScene::bar(bar, "XPBar"), c.fill);
        if (c.gained != 0) {
            EXPECT_FLOAT_EQ(find(bar, "BurstGlow")->getColor().y, c.burstGreen);
        }
        EXPECT_FALSE(find(bar, "UnlockGunsContainer")) << "no perks: the block is taken out";
    }
    EXPECT_TRUE(find(bar, "PassTitle")) << "the finished content at level 30";
    // Level 3: the free rewards of levels 2 (claimable) show on the badge; none hides it.
    putStatus(300, false);
    bar->updateRewardsBadge();
    EXPECT_TRUE(find(bar, "RewardsBadge")->getRenderEnabled());
    EXPECT_EQ(text(find(bar, "RewardsBadgeText")), "1");
    putStatus(0, false);
    bar->updateRewardsBadge();
    EXPECT_FALSE(find(bar, "RewardsBadge")->getRenderEnabled());
    EXPECT_EQ(text(find(bar, "RewardsBadgeText")), "1") << "the text stays as it was";
}

TEST_F(PassScreensTest, TabsSlideByTheirPlacesAndTheSameTabDoesNothing)
{
    putSeason();
    putStatus(300, false);
    PassMenuBarScreen* bar = PassMenuBarScreen::screen();
    bar->selectedTab = 0;
    showAlone(bar);
    showAlone(bar->getCurrentTabScreen());
    bar->switchToTab(0);
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::None);
    bar->switchToTab(2);
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::SlideLeftReplace);
    settle();
    EXPECT_TRUE(shown("PassChallengesScreen"));
    EXPECT_FALSE(shown("PassRewardsScreen"));
    bar->switchToTab(0);
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::SlideRightReplace);
    settle();
    EXPECT_TRUE(shown("PassRewardsScreen"));
    EXPECT_EQ(bar->selectedTab, 0);
}

TEST_F(PassScreensTest, GoldPassPopupRefusesOwnersAndReportsCancel)
{
    std::vector<std::string> failures;
    int purchases = 0;
    const auto purchased = [&purchases] { ++purchases; };
    const auto failed = [&failures](std::string why) { failures.push_back(why); };
    giveGoldPass(false);
    SeasonPassPopupScreen::startScreenForMonth(month(), purchased, failed);
    settle();
    EXPECT_FALSE(shown("SeasonPassPopupScreen"));
    ASSERT_FALSE(services.messageBox->shown.empty());
    EXPECT_EQ(services.messageBox->shown.back().title.value_or(""), "Already Owned");
    ZPProductUserManager::sharedManager()->seasonPassUntil = 0;
    SeasonPassPopupScreen::startScreenForMonth(month(), purchased, failed);
    frames(3);
    settle();
    ASSERT_TRUE(shown("SeasonPassPopupScreen"));
    SeasonPassPopupScreen* popup = SeasonPassPopupScreen::screen();
    EXPECT_EQ(popup->baseResourceInfo->getBaseResourceID(), "KaloSeasons+Season" + std::to_string(month()));
    EXPECT_TRUE(find(popup, "BuyButton"));
    EXPECT_EQ(text(find(popup, "EndsInLabel")).rfind("Pass Sale Ends In: ", 0), 0u);
    EXPECT_EQ(text(find(popup, "Price")), "NOT AVAILABLE") << "the test store gave no details";
    EXPECT_TRUE(activity(popup, "backButtonTapped", nullptr));
    settle();
    EXPECT_EQ(failures, (std::vector<std::string>{"Already have a gold pass", "User Cancelled"}));
    EXPECT_EQ(purchases, 0);
    EXPECT_EQ(spinnerCount(), 0);
}

// The start-up chooser's gold pass step, as the launch installs it, lays the month's popup
// down once per month; its back button lifts it.
TEST_F(PassScreensTest, TheStartupChooserOffersTheMonthsGoldPassOnce)
{
    KaloPopupManager* chooser = KaloPopupManager::sharedManager();
    chooser->steps = KaloPopupSteps();
    StorePopupsSetup::install();
    SeasonPassSetup::install();
    EXPECT_TRUE(chooser->showPopupIfNeeded());
    frames(3);
    settle();
    ASSERT_TRUE(shown("SeasonPassPopupScreen"));
    SeasonPassPopupScreen* popup = SeasonPassPopupScreen::screen();
    EXPECT_EQ(popup->baseResourceInfo->getBaseResourceID(), "KaloSeasons+Season" + std::to_string(month()));
    EXPECT_EQ(ZPEnvironmentManager::sharedManager()->getDataForKey(KaloPopupManager::kSeasonPassLastPopupSeenKey),
              json(month()));
    EXPECT_TRUE(activity(popup, "backButtonTapped", nullptr));
    settle();
    EXPECT_FALSE(shown("SeasonPassPopupScreen"));
    EXPECT_EQ(spinnerCount(), 0);

    chooser->showPopupIfNeeded();
    frames(3);
    settle();
    EXPECT_FALSE(shown("SeasonPassPopupScreen")) << "offered once a month";
    chooser->steps = KaloPopupSteps();
}

// From the next month's start less a day: the ending content, no buy button and the countdown
// to the next season.
TEST_F(PassScreensTest, GoldPassPopupOnTheLastDayOffersNoPurchase)
{
    const double lastDay = KaloSeasonPassManager::getNextMonthStartTime() - 86400.0 + 60.0;
    ZPSynchedTimeManager::sharedManager()->updateDeltaWithServerTime(lastDay);
    SeasonPassPopupScreen::startScreenForMonth(month(), [] {}, [](std::string) {});
    frames(3);
    settle();
    SeasonPassPopupScreen* popup = SeasonPassPopupScreen::screen();
    ASSERT_TRUE(shown("SeasonPassPopupScreen"));
    EXPECT_FALSE(find(popup, "BuyButton"));
    EXPECT_FALSE(find(popup, "EndsInLabel"));
    EXPECT_EQ(text(find(popup, "SeasonEndingLabel")).rfind("Season Ending! Come Back In: 23h ", 0), 0u)
        << text(find(popup, "SeasonEndingLabel"));
}

// The challenges tab from the tasks the server hands out: each section's tiles in columns of
// two, a section starting where the last one ended, titles on first tiles, the daily countdown.
TEST_F(PassScreensTest, ChallengesTabLaysOutTheServersTasksInSections)
{
    manager()->startup();
    ASSERT_TRUE(waitUntilIdle());
    const SeasonTaskList daily = manager()->getDailyTasks();
    const SeasonTaskList active = manager()->getWeeklyTasks(false);
    ASSERT_FALSE(daily.empty()) << "the server's day period has tasks";
    PassChallengesScreen* challenges = PassChallengesScreen::screen();
    showAlone(challenges);
    const auto container = find(challenges, "MainContainer");
    const auto base = under(container, "ChallengeTileBase");
    ASSERT_TRUE(base);
    EXPECT_FALSE(base->getRenderEnabled());
    const float width = base->getSpriteSize().width;
    const float startX = base->getTransformation().position.x;
    std::vector<std::shared_ptr<NodeBase>> tiles;
    for (const auto& child : container->getChildren())
        if (child->getName().rfind("ChallengeTile", 0) == 0 && child->getName() != "ChallengeTileBase")
            tiles.push_back(child);
    const size_t upcoming = manager()->getUpcomingWeeklyTasks().size();
    const size_t completed = manager()->getWeeklyTasks(true).size();
    EXPECT_EQ(tiles.size(), daily.size() + active.size() + upcoming + completed);
    ASSERT_FALSE(tiles.empty());
    EXPECT_FLOAT_EQ(tiles[0]->getTransformation().position.x, startX);
    EXPECT_EQ(tiles[0]->getName(), "ChallengeTileTop0");
    EXPECT_TRUE(under(tiles[0], "DailyCategoryTitle"));
    EXPECT_TRUE(under(tiles[0], "DailyCountdownLabel"));
    EXPECT_EQ(text(under(tiles[0], "ChallengeDescription")), "<none>") << "a multi-line text, not a label";
    EXPECT_EQ(text(under(tiles[0], "RewardLabel")), std::to_string(daily[0]->points));
    EXPECT_EQ(text(under(tiles[0], "ChallengeXPLabel")),
              std::to_string(daily[0]->progress) + "/" + std::to_string(daily[0]->countNeeded));
    EXPECT_TRUE(under(under(tiles[0], "ChallengeIconContainer"), "icon"));
    if (daily.size() > 1) {
        EXPECT_EQ(tiles[1]->getName(), "ChallengeTileBottom1");
        EXPECT_FLOAT_EQ(tiles[1]->getTransformation().position.x, startX) << "the same column";
    }
    if (!active.empty()) {
        const auto& first = tiles[daily.size()];
        EXPECT_TRUE(under(first, "Active ChallengesCategoryTitle"));
        EXPECT_FALSE(under(first, "DimCover"));
    }
    for (int i = 0; i < 70; ++i)
        frame(1.0 / 60.0 * 1.0);
    EXPECT_NE(text(under(tiles[0], "DailyCountdownLabel")), "") << "written once a second";
    EXPECT_GT(width, 0.0f);
}

// A month the store has no row for lists no package at all, which the installer would call
// complete: the player is told, the caller gets the reason, the spinner goes and no popup shows.
TEST_F(PassScreensTest, GoldPassPopupWithoutItsMonthPackageReportsAndStaysClosed)
{
    const int target = (month() + 2) % 12;
    ASSERT_TRUE(store()->deleteRow("KaloSeasons", "Season" + std::to_string(target)));
    std::vector<std::string> failures;
    services.messageBox->shown.clear();
    SeasonPassPopupScreen::startScreenForMonth(target, [] {}, [&failures](std::string why) { failures.push_back(why); });
    frames(3);
    settle();
    EXPECT_EQ(failures, std::vector<std::string>{"Unable to load package for this month's season."});
    EXPECT_FALSE(shown("SeasonPassPopupScreen"));
    EXPECT_EQ(spinnerCount(), 0);
    bool told = false;
    for (const auto& message : services.messageBox->shown)
        told = told || (message.title.value_or("") == "Error" &&
                        message.message.value_or("") == "Unable to load package for this month's season.");
    EXPECT_TRUE(told);
}

// Without a season there is no daily time: the tab rebuilds itself every 30 s, not every
// second. With one, it rebuilds once between 2 and 3 s after the daily turnover.
TEST_F(PassScreensTest, ChallengesTabRebuildsAtTheTurnoverAndRarelyWithoutASeason)
{
    PassChallengesScreen* challenges = PassChallengesScreen::screen();
    showAlone(challenges);
    EXPECT_EQ(challenges->nextDailyTime, 0.0);
    std::shared_ptr<NodeBase> container = find(challenges, "MainContainer");
    ASSERT_TRUE(container);
    for (int quarter = 0; quarter < 80; ++quarter)
        frame(0.25);
    EXPECT_EQ(find(challenges, "MainContainer"), container) << "no rebuild within 20 s";
    for (int quarter = 0; quarter < 48; ++quarter)
        frame(0.25);
    EXPECT_NE(find(challenges, "MainContainer"), container) << "rebuilt after 30 s";

    manager()->startup();
    ASSERT_TRUE(waitUntilIdle());
    challenges->reload();
    frame();
    const double turnover = challenges->nextDailyTime;
    ASSERT_GT(turnover, 0.0);
    ZPSynchedTimeManager::sharedManager()->updateDeltaWithServerTime(turnover + 0.5);
    container = find(challenges, "MainContainer");
    for (int quarter = 0; quarter < 5; ++quarter)
        frame(0.25);
    EXPECT_EQ(find(challenges, "MainContainer"), container) << "under 2 s after the turnover: not yet";
    for (int quarter = 0; quarter < 5; ++quarter)
        frame(0.25);
    EXPECT_NE(find(challenges, "MainContainer"), container) << "rebuilt after the turnover";
    EXPECT_GT(challenges->nextDailyTime, turnover) << "the next day's turnover";
}

class PassPerksTest : public season_screens_kit::SeasonScreensScene {
protected:
    std::string configuration() override { return configurationWith(R"("GoldPassUnlocksCards": false)", ""); }
};

// The perks tab shows its own layout and padlocks without a gold pass; the menu bar keeps the
// perks block with its countdown while the perks run, labelled "Perks Enabled" when the pass
// does not unlock cards.
TEST_F(PassPerksTest, PerksShowLockedWithoutAPassAndTheBarKeepsTheRunningPerks)
{
    putSeason();
    putStatus(300, false);
    PassPerksScreen* perks = PassPerksScreen::screen();
    showAlone(perks);
    EXPECT_EQ(perks->baseResourceInfo->getBaseResourceID(), "KaloMenu+V11_PassPerksScreen");
    EXPECT_TRUE(find(perks, "LockGuns"));
    perks->hide();
    settle();
    // It stays loaded when hidden; the next load reads the pass again.
    perks->unloadAll();

    giveGoldPass(true);
    showAlone(perks);
    EXPECT_FALSE(find(perks, "LockGuns"));
    PassMenuBarScreen* bar = PassMenuBarScreen::screen();
    bar->unloadAll();
    bar->loadAll();
    frames(2);
    ASSERT_TRUE(find(bar, "UnlockGunsContainer"));
    EXPECT_EQ(text(find(bar, "UnlockAllGunsLabel")), "Perks Enabled");
    EXPECT_EQ(text(find(bar, "UnlockAllGunsTime")), "19d 23h");
    EXPECT_TRUE(find(bar, "PassTitle")) << "the gold pass content";
    EXPECT_FALSE(find(bar, "GetGoldButton"));
}

// Ten seconds after the season's end the bar and its tab load again, once: the countdown then
// runs to the end of the next month.
TEST_F(PassScreensTest, MenuBarReloadsOnceAfterTheSeasonEnds)
{
    putSeason();
    putStatus(300, false);
    PassMenuBarScreen* bar = PassMenuBarScreen::screen();
    bar->selectedTab = 0;
    showAlone(bar);
    const double end = bar->seasonEndTime;
    ASSERT_GT(end, 0.0);
    ZPSynchedTimeManager::sharedManager()->updateDeltaWithServerTime(end + 9.0);
    for (int quarter = 0; quarter < 5; ++quarter)
        frame(0.25);
    EXPECT_EQ(bar->seasonEndTime, end) << "not before ten seconds";
    for (int quarter = 0; quarter < 12; ++quarter)
        frame(0.25);
    const double next = bar->seasonEndTime;
    EXPECT_GT(next, end + 27 * 86400.0);
    EXPECT_TRUE(PassRewardsScreen::screen()->isScreenLoaded()) << "the tab loaded again";
    const std::shared_ptr<NodeBase> label = find(bar, "SeasonEndsTime");
    for (int quarter = 0; quarter < 12; ++quarter)
        frame(0.25);
    EXPECT_EQ(find(bar, "SeasonEndsTime"), label) << "once";
    EXPECT_NE(text(label), "0m 0sec");
}

}  // namespace pass_screens_test
