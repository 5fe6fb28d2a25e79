// The crate screens over their bundled layouts on the headless surface, with the real screen
// manager and object store and the game's command queue against the loopback game server (a new
// player registered there, whose record and entries the test fetches as the start-up does).

#include "../Store/StoreScreensKit.h"

#include "Crates/CollectableProbabilitiesPopupScreen.h"
#include "Crates/CrateConfirmPurchaseScreen.h"
#include "Crates/CrateDetailsScreen.h"
#include "Crates/CrateSlotOpeningScreen.h"
#include "Crates/KaloEarnedCrateDataParser.h"
#include "Crates/KaloRewardDefinition.h"
#include "Crates/KaloRewardManager.h"
#include "Product/KaloServerCommand.h"
#include "Items/NodePreview.h"
#include "LoggedLines.h"
#include "Networking/ZPServerCommand.h"
#include "Season/PassCrateInfo.h"
#include "Season/SeasonPassSetup.h"
#include "Store/KaloCrateConfirmHook.h"
#include "Store/StoreScreensSetup.h"
#include "Widgets/NodeWebImage.h"

namespace crate_screens_test {

using namespace store_screens_kit;

// Brings a freshly registered player up to date and then drives the crate popups by their activity
// names. The screens are shared instances, so a test that opens one several times closes it before
// the next round.
class CrateScreensTest : public StoreScreensScene {
protected:
    void SetUp() override
    {
        StoreScreensScene::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be
        // checked here before the fetch uses what the base should have prepared.
        if (HasFatalFailure())
            return;
        // The result is not used; the call is there so that the shared reward manager exists
        // before the server's answers arrive.
        KaloRewardManager::sharedManager();
        // Set by the success callback alone. Going idle shows merely that the requests ended; this
        // flag shows that the player's record arrived. The callback holds it by reference, so the
        // wait must finish before SetUp returns.
        bool fetched = false;
        ZPServerCommand::getUserDataWithSuccess([&](const json&) { fetched = true; },
                                                [](const json&, const std::string&) {});
        ZPServerCommand::syncAllTableTimesWithSuccess([](const json&) {}, [](const json&, const std::string&) {});
        ASSERT_TRUE(waitUntilIdle());
        ASSERT_TRUE(fetched);
        // Drops boxes shown during the start-up, so that messages() reports just what the test
        // itself caused.
        services.messageBox->shown.clear();
    }

    // The contest tiers as the shipped configuration has them.
    std::string configuration() override
    {
        std::string document = configurationWith("", "");
        const std::string empty = "\"RewardPercent\": []";
        // The four percentages are the thresholds behind the rating stars, which the placement
        // test counts on.
        document.replace(document.find(empty), empty.size(),
                         "\"RewardCrate\": [\"DailyCrate\"], \"RewardPercent\": [1, 5, 10, 25]");
        return document;
    }

    // Gives null when the layout has no node of that name.
    static std::shared_ptr<NodeBase> node(ZPScreen* screen, const std::string& name)
    {
        return screen->nodeNamed(name, false, nullptr);
    }
    static std::string text(ZPScreen* screen, const std::string& name)
    {
        const auto found = node(screen, name);
        if (const auto label = std::dynamic_pointer_cast<NodeTextLabel>(found))
            return label->getText();
        if (const auto button = std::dynamic_pointer_cast<NodeButton>(found))
            return button->getText();
        return "<none>";
    }
    // Passes a null parent through as null, so that a lookup inside a looked-up node can be
    // written in one expression.
    static std::shared_ptr<NodeBase> child(const std::shared_ptr<NodeBase>& parent, const std::string& name)
    {
        return parent ? parent->getFirstDescendantMatching("", "", "", name, "", "") : nullptr;
    }
    // Joins title and text with a colon, a missing part counting as empty. A box titled "Error"
    // with the text "Error: Server error" therefore reads "Error: Error: Server error".
    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const auto& shown : services.messageBox->shown)
            texts.push_back(shown.title.value_or("") + ": " + shown.message.value_or(""));
        return texts;
    }
    // Both conditions are needed: the list of moving screens does not say which way they go, and
    // the PickUp type alone does not say which screen is meant.
    static bool leaving(ZPScreen* screen)
    {
        const auto& moving = ZPScreenManager::sharedManager()->getTransitioningScreens();
        return ZPScreenManager::sharedManager()->getTransitionType() == ZPTransitionType::PickUp &&
               std::find(moving.begin(), moving.end(), screen) != moving.end();
    }
    // The player's earned slots as the server sent them.
    static json earned() { return ZPProductUserManager::sharedManager()->crateSlotsEarned; }
    // Built from the player's slots as they are at the call. After the server has changed a slot,
    // ask again: a parser made earlier is not what the tests use to see the new state.
    static std::shared_ptr<KaloEarnedCrateDataParser> slot(int index)
    {
        return std::make_shared<KaloEarnedCrateDataParser>(earned(), index);
    }
    // The start date ties the entry to its slot: pass the same one to readySlotFor, or the screen
    // will not find this row.
    static void putEntry(const std::string& key, const std::string& startDate, const std::string& percentile,
                         const std::string& position, const std::string& design = R"({"T": "KaloGun", "K": "DemoPistol", "M": []})")
    {
        put("KaloEntries", {{"key", key},
                            {"contestStartDate", startDate},
                            {"percentile", percentile},
                            {"position", position},
                            {"designName", "Entry " + key},
                            {"design", design}});
    }
    // Makes a ready slot without the server. The contest name ends in the start date, for example
    // "Test-1700000100", and the list has this one slot at index 0.
    static std::shared_ptr<KaloEarnedCrateDataParser> readySlotFor(const std::string& startDate)
    {
        return std::make_shared<KaloEarnedCrateDataParser>(
            json::parse(R"([{"status": "Ready", "contest": "Test-)" + startDate + R"(", "type": "DailyCrate"}])"), 0);
    }
    // Meant for an entry whose results are already stored, since it does not wait for the server.
    // It returns the shared screen whether or not it opened, so the caller has to check
    // isScreenActive itself.
    CrateSlotOpeningScreen* openSlot(std::shared_ptr<KaloEarnedCrateDataParser> parser)
    {
        CrateSlotOpeningScreen::startWithContestCrateData(std::move(parser));
        settle();
        frames(2);
        return CrateSlotOpeningScreen::screen();
    }
};

TEST_F(CrateScreensTest, TheConfirmationShowsThePriceAndAnswersAfterItsHideHasStarted)
{
    struct Case {
        const char* activity;
        bool answer;
    };
    for (const Case& c : {Case{"buyButtonTapped", true}, Case{"backButtonTapped", false}}) {
        SCOPED_TRACE(c.activity);
        std::vector<std::pair<bool, bool>> answers;  // (answer, leaving when answered)
        // Fetched before the call because the answer callback uses it to ask whether the popup is
        // already on its way out.
        CrateConfirmPurchaseScreen* popup = CrateConfirmPurchaseScreen::screen();
        // The false means that the confirmation is not skipped. The callback notes the answer
        // together with the popup's state at that very moment.
        CrateConfirmPurchaseScreen::confirmPurchase("DailyCrate", "BUY RUBY PACK?", 1250, false, [&](bool yes) {
            answers.emplace_back(yes, leaving(popup));
        });
        settle();
        frames(2);
        ASSERT_TRUE(popup->isScreenActive());
        EXPECT_EQ(text(popup, "BuyCrateButton"), "1250");
        EXPECT_EQ(text(popup, "ConfirmLabel"), "BUY RUBY PACK?");
        const auto crate = std::dynamic_pointer_cast<NodeWebImage>(child(node(popup, "CrateMount"), "crate"));
        EXPECT_TRUE(crate);
        EXPECT_TRUE(answers.empty());
        EXPECT_TRUE(activity(popup, c.activity));
        // The second true is the order under test: the hide has begun by the time the answer is
        // given, so a callback may open another screen over it.
        EXPECT_EQ(answers, (std::vector<std::pair<bool, bool>>{{c.answer, true}}));
        settle();
        EXPECT_FALSE(popup->isScreenActive());
        // Counted again after the hide has run out, to show that closing does not answer a second
        // time.
        EXPECT_EQ(answers.size(), 1u);
    }
}

TEST_F(CrateScreensTest, ASkippedConfirmationAnswersYesAtOnceAndLeavesTheScreenAlone)
{
    std::vector<bool> answers;
    // With the skip flag set the callback runs inside the call, which is why the answer is checked
    // next without settling.
    CrateConfirmPurchaseScreen::confirmPurchase("DailyCrate", "BUY?", 1250, true,
                                                [&](bool yes) { answers.push_back(yes); });
    EXPECT_EQ(answers, std::vector<bool>{true});
    CrateConfirmPurchaseScreen* popup = CrateConfirmPurchaseScreen::screen();
    // An empty key and a price of 10000 are what an untouched popup holds. Had the skipped path
    // stored its arguments, they would be DailyCrate and 1250.
    EXPECT_EQ(popup->crateKey, "");
    EXPECT_EQ(popup->price, 10000);
    settle();
    EXPECT_FALSE(popup->isScreenActive());
}

TEST_F(CrateScreensTest, AnUnknownCrateIsReportedAndTheConfirmationClosesWithoutAnAnswer)
{
    int answers = 0;
    // No row has this key, so there is nothing to confirm. The caller hears neither yes nor no,
    // and must not wait for an answer.
    CrateConfirmPurchaseScreen::confirmPurchase("NoSuchCrate", "BUY?", 50, false, [&](bool) { ++answers; });
    settle();
    frames(2);
    EXPECT_FALSE(CrateConfirmPurchaseScreen::screen()->isScreenActive());
    EXPECT_EQ(messages(), std::vector<std::string>{"ERROR: Crate Not Found?"});
    EXPECT_EQ(answers, 0);
}

TEST_F(CrateScreensTest, AConfirmationWithoutAnAnswerStillShowsAndCloses)
{
    // The callback is optional on both paths: the first call takes the skipped one, where it would
    // be run at once, the second the one with the popup.
    CrateConfirmPurchaseScreen::confirmPurchase("DailyCrate", "BUY?", 50, true, nullptr);
    CrateConfirmPurchaseScreen::confirmPurchase("DailyCrate", "BUY?", 50, false, nullptr);
    settle();
    frames(2);
    CrateConfirmPurchaseScreen* popup = CrateConfirmPurchaseScreen::screen();
    ASSERT_TRUE(popup->isScreenActive());
    EXPECT_TRUE(activity(popup, "buyButtonTapped"));
    settle();
    EXPECT_FALSE(popup->isScreenActive());
}

TEST_F(CrateScreensTest, TheDetailsShowTheUpperCasedNameThePreviewAndTheContents)
{
    put("KaloCrate", {{"key", "GoldCrate"}, {"name", "Gold Crate"}, {"reward", R"({"Rubies": 2, "Guns": 1})"}});
    // The sign and the digit in the name must survive the upper-casing, and the empty reward gives
    // a crate that exists but has no contents.
    put("KaloCrate", {{"key", "SummerCrate"}, {"name", "Summer crate #2"}, {"reward", "{}"}});
    struct Case {
        const char* crate;
        const char* label;
        bool contents;
    };
    // The unknown crate opens the screen as well: its label is the helper's "NotFound" in capitals
    // and its contents stay empty.
    const Case cases[] = {
        {"GoldCrate", "GOLD CRATE", true},
        {"SummerCrate", "SUMMER CRATE #2", false},
        {"NoSuchCrate", "NOTFOUND", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crate);
        CrateDetailsScreen* details = CrateDetailsScreen::showScreenForCrateKey(c.crate);
        settle();
        frames(2);
        ASSERT_TRUE(details->isScreenActive());
        EXPECT_EQ(details->crateKey, c.crate);
        EXPECT_EQ(text(details, "CrateLabel"), c.label);
        // The preview carries the default name built from the crate key, and it is there even for
        // the crate without a row.
        EXPECT_TRUE(child(node(details, "CratePreviewMount"), std::string("CratePreview") + c.crate));
        EXPECT_TRUE(child(node(details, "Background"), "Panel")) << "the standard content";
        const auto wrapper = node(details, "DetailsWrapper");
        // The heading is created only along with at least one reward line, so its presence stands
        // for the whole list.
        EXPECT_EQ(static_cast<bool>(child(wrapper, "TopLabel")), c.contents);
        if (c.contents) {
            EXPECT_TRUE(child(wrapper, "Quantity"));
            EXPECT_TRUE(child(wrapper, "Name"));
        }
        EXPECT_TRUE(activity(details, "backButtonTapped"));
        settle();
        EXPECT_FALSE(details->isScreenActive());
    }
}

TEST_F(CrateScreensTest, TheServersReadySlotOpensWithItsEntryAndOpenEmptiesIt)
{
    ASSERT_TRUE(earned().is_array());
    std::shared_ptr<KaloEarnedCrateDataParser> ready = slot(0);
    // The numbers stand for the slot's state: 2 is ready, 1 is still being judged and 0 is empty.
    // The new player has one of each.
    ASSERT_EQ(ready->getStatus(), 2) << earned().dump();
    EXPECT_EQ(slot(1)->getStatus(), 1);
    EXPECT_EQ(slot(2)->getStatus(), 0);
    // Counted before the opening, since a sync would add a request although nothing of it could be
    // seen on the screen.
    const std::size_t before = server->logic().requestBodies().size();
    CrateSlotOpeningScreen* screen = openSlot(ready);
    ASSERT_TRUE(screen->isScreenActive());
    EXPECT_EQ(server->logic().requestBodies().size(), before) << "results present: no sync";
    EXPECT_EQ(text(screen, "PrizeName"), "Daily Crate");
    EXPECT_EQ(text(screen, "GunNameText"), "Crimson Tide");
    EXPECT_EQ(text(screen, "PlaceText"), "3rd Place");
    EXPECT_TRUE(node(screen, "PlaceText")->getRenderEnabled());
    EXPECT_EQ(text(screen, "PercentText"), "TOP 8%");
    EXPECT_TRUE(child(node(screen, "CratePreview"), "CratePreviewDailyCrate"));
    EXPECT_TRUE(std::dynamic_pointer_cast<NodePreview>(child(node(screen, "PreviewMount"), "CrateGunPreview")));
    EXPECT_TRUE(child(node(screen, "PrizeBox"), "PrizePanel")) << "the standard content";
    EXPECT_FALSE(child(node(screen, "PrizeBox"), "SubscriberLabel"));

    EXPECT_TRUE(activity(screen, "openButtonTapped"));
    EXPECT_TRUE(leaving(screen)) << "hidden before the answer";
    // The spinner stays up while the request is under way and is taken down by the answer, as the
    // count of 0 further on shows.
    EXPECT_EQ(spinnerCount(), 1);
    ASSERT_TRUE(waitUntilIdle());
    settle();
    EXPECT_FALSE(screen->isScreenActive());
    EXPECT_EQ(spinnerCount(), 0);
    EXPECT_TRUE(messages().empty());
    const std::vector<json> opened = sent("OpenCrate");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].value("slotType", ""), "earned");
    // The default of -1 makes a missing field fail; with a default of 0 it would pass for the
    // right index.
    EXPECT_EQ(opened[0].value("crateIndex", -1), 0);
    EXPECT_EQ(earned()[0].value("status", ""), "Empty");
    // Opening slot 0 must not disturb its neighbour.
    EXPECT_EQ(earned()[1].value("status", ""), "Judging");
    // The reward is queued with the manager, still in raw form, and is not handed out by this
    // screen.
    ASSERT_EQ(KaloRewardManager::sharedManager()->pendingRawRewards.size(), 1u);
    EXPECT_EQ(KaloRewardManager::sharedManager()->pendingRawRewards[0].value("crate", ""), "DailyCrate");
}

TEST_F(CrateScreensTest, AFailedOpenRemovesTheSpinnerOnceShowsTheErrorAndTheSlotOpensLater)
{
    zpgameserver::TestSwitches failing;
    failing.zephrinError = "Error: Server error";
    CrateSlotOpeningScreen* screen = openSlot(slot(0));
    ASSERT_TRUE(screen->isScreenActive());
    // Switched on after the screen is open, so that the failure hits the open request and nothing
    // before it.
    server->logic().setSwitches(failing);
    EXPECT_TRUE(activity(screen, "openButtonTapped"));
    ASSERT_TRUE(waitUntilIdle());
    settle();
    EXPECT_FALSE(screen->isScreenActive());
    EXPECT_EQ(spinnerCount(), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"Error: Error: Server error"});
    // A failed open costs the player nothing: the slot stays ready and no reward is queued, which
    // is what makes the second try possible.
    EXPECT_EQ(earned()[0].value("status", ""), "Ready");
    EXPECT_TRUE(KaloRewardManager::sharedManager()->pendingRawRewards.empty());

    server->logic().setSwitches(zpgameserver::TestSwitches());
    // The switches are back to their defaults, and the slot is read anew for the retry.
    screen = openSlot(slot(0));
    ASSERT_TRUE(screen->isScreenActive());
    EXPECT_TRUE(activity(screen, "openButtonTapped"));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(spinnerCount(), 0);
    // Still the one message of the first try, so the successful one showed none.
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_EQ(earned()[0].value("status", ""), "Empty");
    EXPECT_EQ(KaloRewardManager::sharedManager()->pendingRawRewards.size(), 1u);
}

TEST_F(CrateScreensTest, TheServerOpensOnlyAReadyEarnedSlotAndOnlyOnce)
{
    struct Case {
        const char* name;
        const char* slotType;
        int index;
        const char* failure;  // "" for success
    };
    // The order matters. The four refusals come first and must leave the ready slot unopened; the
    // last two cases then open it and try it once more.
    const Case cases[] = {
        {"the judging slot", "earned", 1, "Error: Crate slot not ready"},
        {"the empty slot", "earned", 2, "Error: Crate slot not ready"},
        {"past the slots", "earned", 7, "Error: Crate slot not ready"},
        {"a bonus slot", "bonus", 0, "Error: Crate slot not ready"},
        {"the ready slot", "earned", 0, ""},
        {"the ready slot again", "earned", 0, "Error: Crate slot not ready"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both locals are captured by reference and belong to this round, so the wait below has to
        // end before the next case begins.
        std::string failure;
        bool answered = false;
        KaloServerCommand::openCrate(
            c.slotType, c.index, [&](const json&) { answered = true; },
            [&](const json&, const std::string& message) {
                answered = true;
                failure = message;
            });
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_TRUE(answered);
        EXPECT_EQ(failure, c.failure);
    }
    // Six requests and one reward: a refused open queues nothing.
    EXPECT_EQ(KaloRewardManager::sharedManager()->pendingRawRewards.size(), 1u);
}

TEST_F(CrateScreensTest, ResultsOfZeroAreSyncedFirstAndTheScreenOpensEvenWhenTheyStayZero)
{
    // The server's judging contest entry: percentile 0, position 0.
    const std::size_t before = server->logic().requestBodies().size();
    // Called directly and not through openSlot, because the state between the call and the
    // server's answer is checked first.
    CrateSlotOpeningScreen::startWithContestCrateData(readySlotFor("1766361600"));
    EXPECT_EQ(spinnerCount(), 1);
    EXPECT_FALSE(CrateSlotOpeningScreen::screen()->isScreenActive());
    ASSERT_TRUE(waitUntilIdle());
    settle();
    frames(2);
    CrateSlotOpeningScreen* screen = CrateSlotOpeningScreen::screen();
    // Exactly one request: results that are still 0 after the sync do not start another one, which
    // would otherwise go round for as long as the judging lasts.
    EXPECT_EQ(server->logic().requestBodies().size(), before + 1);
    EXPECT_EQ(spinnerCount(), 0);
    ASSERT_TRUE(screen->isScreenActive());
    EXPECT_EQ(text(screen, "GunNameText"), "Night Shift");
    // Position 0 is no placement, so the label is hidden, while the percentile is shown even as 0.
    EXPECT_FALSE(node(screen, "PlaceText")->getRenderEnabled());
    EXPECT_EQ(text(screen, "PercentText"), "TOP 0%");
}

TEST_F(CrateScreensTest, AFailedSyncRemovesTheSpinnerAndShowsNothing)
{
    zpgameserver::TestSwitches failing;
    failing.zephrinError = "Error: Server error";
    // Set before the start this time, because here it is the sync that must fail.
    server->logic().setSwitches(failing);
    CrateSlotOpeningScreen::startWithContestCrateData(readySlotFor("1766361600"));
    ASSERT_TRUE(waitUntilIdle());
    settle();
    EXPECT_EQ(spinnerCount(), 0);
    EXPECT_FALSE(CrateSlotOpeningScreen::screen()->isScreenActive());
    // A failed sync is silent, unlike a failed open, which shows the server's error.
    EXPECT_TRUE(messages().empty());
}

TEST_F(CrateScreensTest, PlacementStarsAndPercentileFollowTheEntry)
{
    struct Case {
        const char* position;
        const char* percentile;
        const char* place;  // "" when the label is hidden
        const char* percent;
        int fullStars;
    };
    // The percentage is rounded up, 7.2 to 8 and 0.5 to 1. Thresholds 1, 5, 10 and 25 make three
    // stars, and each one passed takes a star away: 3 passes 1 and keeps two, 8 passes 1 and 5 and
    // keeps one. A value equal to a threshold has not passed it, so 10 still has one star. Zero or
    // a negative position hides the place.
    const Case cases[] = {
        {"1", "0.5", "1st Place", "TOP 1%", 3},  {"2", "3", "2nd Place", "TOP 3%", 2},
        {"3", "8", "3rd Place", "TOP 8%", 1},    {"12", "7.2", "12th Place", "TOP 8%", 1},
        {"21", "10", "21th Place", "TOP 10%", 1}, {"0", "25.5", "", "TOP 26%", 0},
        {"-1", "40", "", "TOP 40%", 0},
        // Texts that parse as no usable number read as 0; a float beyond every integer is bounded.
        {"1", "inf", "1st Place", "TOP 0%", 3},  {"1", "nan", "1st Place", "TOP 0%", 3},
        {"1", "3e38", "1st Place", "TOP 1000000000000000%", 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.position) + " / " + c.percentile);
        // Every case gets a start date of its own, from 1700000001 on, so that the entries left by
        // earlier cases cannot match.
        const std::string date = std::to_string(1700000000 + ++n);
        putEntry("P" + date, date, c.percentile, c.position);
        CrateSlotOpeningScreen* screen = openSlot(readySlotFor(date));
        ASSERT_TRUE(screen->isScreenActive());
        const auto place = node(screen, "PlaceText");
        EXPECT_EQ(place->getRenderEnabled(), std::string(c.place) != "");
        // The text counts only while the label is visible; what a hidden label holds is left open.
        if (place->getRenderEnabled()) {
            EXPECT_EQ(text(screen, "PlaceText"), c.place);
        }
        EXPECT_EQ(text(screen, "PercentText"), c.percent);
        for (int star = 1; star <= 3; ++star) {
            ASSERT_TRUE(node(screen, "FullRatingStar" + std::to_string(star)));
            ASSERT_TRUE(node(screen, "EmptyRatingStar" + std::to_string(star)));
            // Stars fill from the left, and the full and the empty picture of a star exclude each
            // other: with two full stars, 1 and 2 show full and 3 shows empty.
            const bool full = star <= c.fullStars;
            EXPECT_EQ(node(screen, "FullRatingStar" + std::to_string(star))->getRenderEnabled(), full) << star;
            EXPECT_EQ(node(screen, "EmptyRatingStar" + std::to_string(star))->getRenderEnabled(), !full) << star;
        }
        EXPECT_TRUE(activity(screen, "backButtonTapped"));
        settle();
        EXPECT_FALSE(screen->isScreenActive());
    }
}

TEST_F(CrateScreensTest, AThresholdThatIsNoNumberEndsTheStarCount)
{
    std::string document = configurationWith("", "");
    const std::string empty = "\"RewardPercent\": []";
    document.replace(document.find(empty), empty.size(), "\"RewardPercent\": [1, \"ten\", 10]");
    // Replaces the configuration loaded by SetUp. It has to happen before the screen opens and
    // works out its stars.
    ASSERT_TRUE(zptest::loadGameConfiguration(document));
    putEntry("T1", "1700000300", "7.2", "3");
    CrateSlotOpeningScreen* screen = openSlot(readySlotFor("1700000300"));
    ASSERT_TRUE(screen->isScreenActive());
    // Three thresholds, one passed before the text: two stars, the first full.
    EXPECT_TRUE(node(screen, "FullRatingStar1")->getRenderEnabled());
    EXPECT_FALSE(node(screen, "FullRatingStar2")->getRenderEnabled());
    EXPECT_TRUE(node(screen, "EmptyRatingStar2")->getRenderEnabled());
    EXPECT_EQ(text(screen, "PercentText"), "TOP 8%");
}

TEST_F(CrateScreensTest, SubscribersGetTheDimmedSecondCrateAndGoldPassHoldersOnlyTheContent)
{
    // One entry serves all three cases, so the player's status is the only thing that differs.
    putEntry("S1", "1700000100", "7.2", "3");
    ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    struct Case {
        const char* name;
        bool subscribed;
        bool goldPass;
        bool subscriberContent;
        bool secondCrate;
    };
    const Case cases[] = {
        {"neither", false, false, false, false},
        {"a subscriber", true, false, true, true},
        {"a gold pass holder", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both marks are written in every round, including the ones that are off, so nothing
        // carries over from the case before.
        user->isSubscribed = c.subscribed;
        user->seasonPassUntil = c.goldPass ? inDays(30) : 0;
        CrateSlotOpeningScreen* screen = openSlot(readySlotFor("1700000100"));
        ASSERT_TRUE(screen->isScreenActive());
        EXPECT_EQ(static_cast<bool>(child(node(screen, "PrizeBox"), "SubscriberLabel")), c.subscriberContent);
        // The second crate has the same node name as the first and is told apart by its mount, so
        // the search must start at "CratePreviewSub".
        const auto second = child(node(screen, "CratePreviewSub"), "CratePreviewDailyCrate");
        EXPECT_EQ(static_cast<bool>(second), c.secondCrate);
        if (second) {
            // The red channel stands for the dimming. The comparison is exact, which works because
            // 0.8f is the same float on both sides.
            EXPECT_EQ(second->getColor().x, 0.8f);
        }
        EXPECT_TRUE(activity(screen, "backButtonTapped"));
        settle();
    }
}

TEST_F(CrateScreensTest, AnEntryWhoseDesignDoesNotReadIsReportedAndGetsNoPreview)
{
    putEntry("D1", "1700000200", "7.2", "3", "not a design");
    std::vector<std::string> lines;
    // The capture has to span the opening, as that is when the design is read.
    lines = zptest::rewards::loggedLines([&] { openSlot(readySlotFor("1700000200")); });
    CrateSlotOpeningScreen* screen = CrateSlotOpeningScreen::screen();
    ASSERT_TRUE(screen->isScreenActive());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "CrateSlotJudgingScreen setUpGunPreview: Invalid design string in entry."),
              lines.end());
    // The preview is left out altogether and no empty node takes its place.
    EXPECT_FALSE(child(node(screen, "PreviewMount"), "CrateGunPreview"));
    EXPECT_EQ(text(screen, "PercentText"), "TOP 8%") << "the rest still fills";
}

TEST_F(CrateScreensTest, InfoOpensTheDetailsOfTheSlotsCrate)
{
    CrateSlotOpeningScreen* screen = openSlot(slot(0));
    ASSERT_TRUE(screen->isScreenActive());
    EXPECT_TRUE(activity(screen, "infoButtonTapped"));
    settle();
    frames(2);
    EXPECT_TRUE(CrateDetailsScreen::screen()->isScreenActive());
    // The key comes from the slot's crate type and not from the entry or the contest.
    EXPECT_EQ(CrateDetailsScreen::screen()->crateKey, "DailyCrate");
    EXPECT_EQ(text(CrateDetailsScreen::screen(), "CrateLabel"), "DAILY CRATE");
}

TEST_F(CrateScreensTest, InstalledTheScreensAnswerTheStoresConfirmationAndThePassCrateDetails)
{
    // These calls register the screens behind the hooks. They must come first, since the test uses
    // the registered hook without checking it for null.
    StoreScreensSetup::install();
    SeasonPassSetup::install();

    std::vector<bool> answers;
    // Goes through the store's hook and not the screen class, so it proves the wiring: the
    // arguments have to arrive in the same order and the answer has to find its way back.
    KaloCrateConfirmHook::registeredHook()->confirmPurchase("DailyCrate", "RUBY PACK", 50, false,
                                                            [&](bool yes) { answers.push_back(yes); });
    settle();
    frames(2);
    CrateConfirmPurchaseScreen* popup = CrateConfirmPurchaseScreen::screen();
    ASSERT_TRUE(popup->isScreenActive());
    EXPECT_EQ(text(popup, "BuyCrateButton"), "50");
    EXPECT_TRUE(activity(popup, "backButtonTapped"));
    settle();
    EXPECT_EQ(answers, std::vector<bool>{false});

    PassCrateInfoCalls::showScreenForCrateKey("DailyCrate");
    settle();
    frames(2);
    EXPECT_TRUE(CrateDetailsScreen::screen()->isScreenActive());
    EXPECT_EQ(text(CrateDetailsScreen::screen(), "CrateLabel"), "DAILY CRATE");
    // The details are closed first, so that the odds popup is checked on its own.
    CrateDetailsScreen::screen()->hide();
    settle();
    // A crate's odds open the odds popup with its options off.
    const auto crate = std::make_shared<KaloRewardDefinition>(json::parse(R"({"Rubies": 2})"));
    PassCrateInfoCalls::showPopupForDefinition(crate);
    settle();
    CollectableProbabilitiesPopupScreen* odds = CollectableProbabilitiesPopupScreen::screen();
    EXPECT_TRUE(odds->isScreenActive());
    // Compares pointers: the popup holds the very definition it was given and not a copy of it.
    EXPECT_EQ(odds->rewardDefinition, crate);
    EXPECT_FALSE(odds->excludeAboveEpic || odds->showDrawProtection);
}

}  // namespace crate_screens_test
