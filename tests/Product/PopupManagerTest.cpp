// The start-up popup chooser over the real environment store, configuration and player's
// record, with the later subsystems' screens stood in by recording steps: the fixed order and
// which steps end the walk, the month and 8-hour rules on the virtual clock, clan links, and
// steps nobody registered.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Product/KaloPopupManager.h"
#include "Product/ZPProductUserManager.h"
#include "FakeServices.h"
#include "Foundation/ZPThreading.h"
#include "MainThreadPump.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Platform/Host/HostClock.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPLifecycleManager.h"
#include "RecordingPopupSteps.h"
#include "ShellServicesTestKit.h"
#include "TestFiles.h"

using nlohmann::json;

namespace popup_manager_test {

using zptest::shell::kServerNow;
using Calls = std::vector<std::string>;

// Runs the start-up popup chooser on a virtual clock and compares the steps it called, in order,
// with the expected list. A test sets the recording steps' answers, the stored values and the
// player, then calls run(), which empties the record first and returns whether the chooser
// reported a popup. Results that must last are read back through a newly built environment
// manager. Clan links take another path: they are queued for the main thread, so the test pumps it
// before looking. These three calls open each walk that nothing ends early.
const Calls kFirstSteps = {"trade", "offer:startup", "social"};

// Works on a copy of head, so the shared kFirstSteps stays unchanged.
Calls after(const Calls& head, const Calls& tail)
{
    Calls all = head;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
}

// Clock, server time, configuration and steps are set anew for each test; the manager and the
// environment are shared singletons that the tests reach through pointers.
class PopupManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        services = zptest::FakeServices::install();
        // Clan links are handed to the main thread, and the pump in these tests runs on this one,
        // so this thread has to be registered as main.
        ZPThreading::setMainThreadToCurrentThread();
        // Server time is the virtual clock's wall time exactly: offset 0.
        clock = zhost::HostClock::createVirtual(kServerNow);
        // Must come before the server time update, which measures its offset against the current
        // clock. In the other order the offset would not be 0 and the exact seconds checked below
        // would be wrong.
        zhost::HostClock::setCurrent(clock);
        ZPSynchedTimeManager::sharedManager()->updateDeltaWithServerTime(kServerNow);
        zptest::shell::loadConfiguration();
        manager = KaloPopupManager::sharedManager();
        steps.install(*manager);
        // Month indexes start at 0, so 8 is September; it turns up in the record as goldpass:8.
        steps.month = 8;
        player(false, false);
    }
    // Takes the virtual clock out of use, so that it does not stay current after the test.
    void TearDown() override { zhost::HostClock::setCurrent(nullptr); }

    static void player(bool subscribed, bool goldPassPerks)
    {
        ZPProductUserManager* user = ZPProductUserManager::sharedManager();
        user->isSubscribed = subscribed;
        // One day ahead of kServerNow in milliseconds. It is counted from the start time, not from
        // wherever the clock has been advanced to.
        user->seasonPassPerksUntil = goldPassPerks ? (kServerNow + 86400) * 1000.0 : 0.0;
    }
    static void store(const json& value, const std::string& key)
    {
        // Stored as Persistent, unlike IsNewUser, which the chooser test sets as Temporary.
        ZPEnvironmentManager::sharedManager()->setData(value, key, Persistent);
    }
    // What a later launch reads back.
    static json saved(const std::string& key) { return ZPEnvironmentManager().getDataForKey(key); }

    bool run(std::string* log = nullptr)
    {
        // Cleared here, so the record describes one walk; a test must look at it before calling
        // run() again.
        steps.calls.clear();
        bool shown = false;
        const std::string printed = zptest::capturedStdout([&] { shown = manager->showPopupIfNeeded(); });
        // The printed text is captured either way and handed out only if the caller asked for it.
        if (log)
            *log = printed;
        return shown;
    }

    zptest::ObjectStoreFixture bundle = zptest::shell::appStoreBundle();
    zptest::FakeServices services;
    std::shared_ptr<zhost::HostClock> clock;
    KaloPopupManager* manager = nullptr;
    zptest::RecordingPopupSteps steps;
};

// A name with a question mark records that a step was asked, the plain name that it was shown:
// spinner? followed by spinner. The lists thus also show which questions were left out.
TEST_F(PopupManagerTest, TheChooserWalksItsFixedOrder)
{
    struct Case {
        const char* name;
        // What the six recording steps answer when the chooser asks them.
        bool trade, offer, social, cards, spin, starter;
        bool subscribed, goldPassPerks, newUser;
        const char* economy;
        // January has index 0, so "not seen yet" needs a value outside the months.
        int goldPassSeenMonth;  // -1: never
        bool shown;
        Calls calls;
    };
    // The spinner does not end the walk: after it the month is asked and goldpass:8 ends it with
    // true. A new card set leaves out both the spinner and the month question and goes straight to
    // starter?. A subscriber is not asked for the month either, while a player with perks is, and
    // neither gets the unlock-all-guns offer. ShowFreeStuffInStore set to 1 instead of true counts
    // as damaged and holds the spinner back just like true.
    const Case cases[] = {
        {"a rejected trade ends the walk",
         true,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         "{}",
         -1,
         true,
         {"trade"}},
        {"the start-up offer ends it",
         false,
         true,
         false,
         false,
         false,
         false,
         false,
         false,
         false,
         "{}",
         -1,
         true,
         {"trade", "offer:startup"}},
        {"the social bonus ends it", false, false, true, false, false, false, false, false, false, "{}", -1, true,
         kFirstSteps},
        {"a new user sees nothing after the notice", false, false, false, true, true, true, false, false, true, "{}",
         -1, false, kFirstSteps},
        {"the spinner lets the gold pass follow", false, false, false, false, true, true, false, false, false, "{}", -1,
         true, after(kFirstSteps, {"cards", "spinner?", "spinner", "month?", "goldpass:8"})},
        {"free stuff in the store holds the spinner back", false, false, false, false, true, false, false, false, false,
         R"({"ShowFreeStuffInStore": true})", -1, true, after(kFirstSteps, {"cards", "month?", "goldpass:8"})},
        {"so does a damaged free-stuff setting", false, false, false, false, true, false, false, false, false,
         R"({"ShowFreeStuffInStore": 1})", -1, true, after(kFirstSteps, {"cards", "month?", "goldpass:8"})},
        {"a new card set holds back spinner and gold pass; the starter pack follows", false, false, false, true, true,
         true, false, false, false, "{}", -1, true, after(kFirstSteps, {"cards", "starter?", "starter"})},
        {"a new card set, then the unlock-all-guns offer", false, false, false, true, true, false, false, false, false,
         "{}", -1, true, after(kFirstSteps, {"cards", "starter?", "unlockguns:Python:0"})},
        {"the gold pass seen this month: the starter pack", false, false, false, false, false, true, false, false,
         false, "{}", 8, true, after(kFirstSteps, {"cards", "spinner?", "month?", "starter?", "starter"})},
        {"subscribed: no gold pass and no unlock-all-guns", false, false, false, false, false, false, true, false,
         false, "{}", -1, false, after(kFirstSteps, {"cards", "spinner?", "starter?"})},
        {"gold pass perks: no unlock-all-guns", false, false, false, false, false, false, false, true, false, "{}", 8,
         false, after(kFirstSteps, {"cards", "spinner?", "month?", "starter?"})},
        {"nothing else: the unlock-all-guns offer", false, false, false, false, false, false, false, false, false, "{}",
         8, true, after(kFirstSteps, {"cards", "spinner?", "month?", "starter?", "unlockguns:Python:0"})},
    };
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one environment and the clock stands still. A LastGunPopupTime left by
        // one case would make the offer in the last case not yet due.
        for (const char* key : {"IsNewUser", "SeasonPassLastPopupSeen", "LastGunPopupTime"})
            environment->removeAllDataForKey(key);
        // The notice is shown once per install; here it already was.
        store(true, "HasShownSubWarning");
        if (c.newUser)
            environment->setData(true, "IsNewUser", Temporary);
        // For -1 the key stays absent, which is how a player who has not seen the offer looks.
        if (c.goldPassSeenMonth >= 0)
            store(c.goldPassSeenMonth, "SeasonPassLastPopupSeen");
        zptest::shell::loadConfiguration(c.economy);
        player(c.subscribed, c.goldPassPerks);
        steps.rejectedTrade = c.trade;
        steps.specialOffer = c.offer;
        steps.socialBonus = c.social;
        steps.newCardSet = c.cards;
        steps.spinAvailable = c.spin;
        steps.starterAvailable = c.starter;
        // Comes before the comparison of the calls, since run() is what fills the record.
        EXPECT_EQ(run(), c.shown);
        EXPECT_EQ(steps.calls, c.calls);
    }
}

TEST_F(PopupManagerTest, TheUnlockAllGunsOfferComesEveryEightHoursInSixtyFourBits)
{
    // Marks the gold pass as seen in the current month; otherwise it would end the walk before the
    // unlock-all-guns offer.
    store(8, "SeasonPassLastPopupSeen");
    const Calls offered = after(kFirstSteps, {"cards", "spinner?", "month?", "starter?", "unlockguns:Python:0"});
    EXPECT_TRUE(run()) << "nothing stored: due at once";
    EXPECT_EQ(steps.calls, offered);
    const json first = saved("LastGunPopupTime");
    // The stored type matters too: whole seconds, not a floating-point number.
    ASSERT_TRUE(first.is_number_integer()) << first;
    // 2200000000 is above 2147483647, the largest signed 32-bit value, so a 32-bit field could not
    // hold it.
    EXPECT_EQ(first.get<std::int64_t>(), 2200000000) << "whole server seconds, past 2038";

    // 8 hours are 28800 seconds, and the comparison is strict: it takes 28801 for the offer to
    // return.
    clock->advance(28800);
    EXPECT_FALSE(run()) << "exactly 8 hours later is not yet due";
    // A walk that comes too early leaves the stored time alone, so the wait runs from the last
    // offer and not from the last look.
    EXPECT_EQ(saved("LastGunPopupTime"), first);
    clock->advance(1);
    EXPECT_TRUE(run());
    EXPECT_EQ(steps.calls, offered);
    // 2200000000 plus 28800 plus 1.
    EXPECT_EQ(saved("LastGunPopupTime").get<std::int64_t>(), 2200028801);

    // A damaged value: not due, said so, and counted from now.
    store("soon", "LastGunPopupTime");
    std::string log;
    EXPECT_FALSE(run(&log));
    EXPECT_NE(log.find("LastGunPopupTime is not a number"), std::string::npos) << log;
    // The damaged text is replaced by the present time. The clock has not moved since the last
    // offer, hence the same number as before.
    EXPECT_EQ(saved("LastGunPopupTime").get<std::int64_t>(), 2200028801);
    // Shows that the repaired value works again as the start of a normal wait.
    clock->advance(28801);
    EXPECT_TRUE(run());
}

// Uses a month that moves with the clock in place of the fixed steps.month, and looks at the gold
// pass calls alone, since other offers may follow in the same walk.
TEST_F(PopupManagerTest, TheGoldPassOfferComesOncePerMonthIndex)
{
    // The season pass's month follows the server clock.
    manager->steps.currentSeasonMonth = [] {
        // getServerTimeInSeconds gives seconds and the month function takes milliseconds.
        return ZPSynchedTimeManager::getUTCMonthBase0(ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() *
                                                      1000.0);
    };
    auto goldPassCalls = [this] {
        Calls found;
        // rfind with position 0 can match only at the start, so this picks the names that begin
        // with goldpass:.
        for (const std::string& call : steps.calls)
            if (call.rfind("goldpass:", 0) == 0)
                found.push_back(call);
        return found;
    };
    EXPECT_TRUE(run());
    EXPECT_EQ(goldPassCalls(), Calls{"goldpass:8"}) << "18 September 2039";
    EXPECT_EQ(saved("SeasonPassLastPopupSeen"), 8);
    // The result is not checked here, because a later offer may still make it true.
    run();
    EXPECT_TRUE(goldPassCalls().empty()) << "once in a month";
    // No month is longer than 31 days, so this leaves the present one; from the middle of the
    // month it lands in the very next, index 9.
    clock->advance(31 * 86400.0);
    EXPECT_TRUE(run());
    EXPECT_EQ(goldPassCalls(), Calls{"goldpass:9"});
    EXPECT_EQ(saved("SeasonPassLastPopupSeen"), 9);

    store("September", "SeasonPassLastPopupSeen");
    std::string log;
    run(&log);
    EXPECT_TRUE(goldPassCalls().empty());
    EXPECT_NE(log.find("SeasonPassLastPopupSeen is not a number"), std::string::npos) << log;
    // The text is overwritten with the current index without an offer, so this month passes and
    // the next one, 10, is offered normally.
    EXPECT_EQ(saved("SeasonPassLastPopupSeen"), 9);
    clock->advance(31 * 86400.0);
    run();
    EXPECT_EQ(goldPassCalls(), Calls{"goldpass:10"});
}

TEST_F(PopupManagerTest, ClanLinksWaitForTheChooserDuringStartUpAndOpenAtOnceWhenRunning)
{
    ZPLifecycleManager* lifecycle = ZPLifecycleManager::sharedManager();
    // The first half is about start-up, so it has to begin below the running stage; otherwise the
    // links would open at once.
    ASSERT_LT(lifecycle->currentStage, ZPLifecycleManager::kRunningStage);
    manager->externalClanRequested("FIRST", "1111");
    // Read before the pump runs, when the request is still queued.
    EXPECT_TRUE(manager->pendingClanTag.empty()) << "only the main thread's next pass touches the manager";
    zptest::pumpMainThreadFor(std::chrono::milliseconds(20));
    EXPECT_EQ(manager->pendingClanTag, "FIRST");
    manager->externalClanRequested("SECOND", "2222");
    zptest::pumpMainThreadFor(std::chrono::milliseconds(20));
    EXPECT_EQ(manager->pendingClanTag, "SECOND") << "a later link replaces the kept one";
    EXPECT_EQ(manager->pendingInviteCode, "2222");
    EXPECT_TRUE(steps.calls.empty());

    // The chooser opens it and walks on in the same call.
    steps.rejectedTrade = true;
    // The true comes from the rejected trade. Opening the clan page does not end the walk, since
    // trade is still asked after it.
    EXPECT_TRUE(run());
    EXPECT_EQ(steps.calls, (Calls{"clan:SECOND:2222", "trade"}));
    EXPECT_TRUE(manager->pendingClanTag.empty());
    EXPECT_TRUE(manager->pendingInviteCode.empty());
    // Tag and code were cleared when the page opened, so the second walk has no clan call.
    run();
    EXPECT_EQ(steps.calls, Calls{"trade"}) << "opened once";

    // Running: opened at once; a requested reset counts as start-up. Tag and code stay plain
    // text, whatever they hold.
    steps.calls.clear();
    lifecycle->currentStage = ZPLifecycleManager::kRunningStage;
    const std::string tag = "x'); DROP TABLE KaloOwnedItems;--";
    const std::string code = "../../etc/passwd";
    manager->externalClanRequested(tag, code);
    // Waits for the call itself and not for a fixed time; if none comes, the test stops here,
    // before comparing the record.
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return !steps.calls.empty(); }));
    EXPECT_EQ(steps.calls, Calls{"clan:" + tag + ":" + code});
    EXPECT_TRUE(manager->pendingClanTag.empty());
    // The stage is still running, so the request for a reset alone makes the link wait.
    lifecycle->resetRequested = true;
    manager->externalClanRequested("THIRD", "3333");
    zptest::pumpMainThreadFor(std::chrono::milliseconds(20));
    EXPECT_EQ(manager->pendingClanTag, "THIRD");
    // The one call is the page opened before the reset was requested.
    EXPECT_EQ(steps.calls.size(), 1u);
}

TEST_F(PopupManagerTest, StepsNobodyRegisteredAreSkippedWithOneLineEach)
{
    // Default-constructed steps hold no callbacks, which replaces the recording ones installed by
    // SetUp.
    manager->steps = KaloPopupSteps();
    // At the running stage the manager tries to open the page at once, and so meets the missing
    // step right away.
    ZPLifecycleManager::sharedManager()->currentStage = ZPLifecycleManager::kRunningStage;
    manager->externalClanRequested("CLAN", "SECRET-CODE");
    std::string log = zptest::capturedStdout([] { zptest::pumpMainThreadFor(std::chrono::milliseconds(20)); });
    EXPECT_NE(log.find("no clan page step is registered; the invitation to clan CLAN waits"), std::string::npos) << log;
    EXPECT_EQ(manager->pendingClanTag, "CLAN") << "kept, not lost";
    EXPECT_EQ(log.find("SECRET-CODE"), std::string::npos) << "the invite code stays out of the log";

    // Nothing could be shown, so the walk reports false, yet it goes through to the last step.
    EXPECT_FALSE(run(&log));
    for (const char* step : {"rejected trade", "start-up offer", "social bonus", "new card set", "daily spinner",
                             "gold pass offer", "starter pack", "unlock-all-guns offer"}) {
        SCOPED_TRACE(step);
        const std::string line = std::string("KaloPopupManager: no ") + step + " step is registered; skipped";
        const std::size_t at = log.find(line);
        // Fatal for the sake of the next search: from npos, at + 1 would wrap to 0 and find
        // nothing, which would look like a pass.
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "one line per skip";
    }
    // The chooser meets the waiting link as well, and keeps it for the same reason.
    EXPECT_NE(log.find("the invitation to clan CLAN stays pending"), std::string::npos) << log;
    EXPECT_EQ(manager->pendingClanTag, "CLAN");
    EXPECT_EQ(log.find("SECRET-CODE"), std::string::npos) << "the invite code stays out of the log";
    // If the time were stored, an offer nobody saw would start the 8-hour wait; the same goes for
    // the month of the gold pass.
    EXPECT_FALSE(ZPEnvironmentManager::sharedManager()->doesDataExistForKey("LastGunPopupTime"))
        << "a skipped step stores nothing";
    EXPECT_FALSE(ZPEnvironmentManager::sharedManager()->doesDataExistForKey("SeasonPassLastPopupSeen"));
}

}  // namespace popup_manager_test
