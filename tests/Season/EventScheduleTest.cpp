// The running event and its game settings over the real object store of the app's
// configuration on the virtual clock: the strict window, overlapping events, the "games"
// getters' defaults and alerts, the waits as the clock moves, and the debug record.
#include "../Cards/CardCatalogueKit.h"

#include "Product/ZPProductUserManager.h"
#include "Foundation/HostClock.h"
#include "Season/KaloEventManager.h"

namespace event_schedule_test {

using card_catalogue_kit::kDayMs;
using card_catalogue_kit::kNowMs;
using card_catalogue_kit::kNowSeconds;
using nlohmann::json;

// Each test writes KaloEvent rows and then asks the shared KaloEventManager, whose answers depend
// on those rows, the player's last play dates and the virtual clock, which starts at kNowMs. The
// getters find the running event first and then read its "games" JSON, so without exactly one
// running event they fall back to defaults. Units differ along the way: event and play dates are
// milliseconds, WaitMinutes is minutes, and the waits and the clock's advance are seconds. This
// default JSON deliberately includes two Rewards elements without an image, 7 and {"Other": 1}.
constexpr const char* kGames = R"({"Range": {"WaitMinutes": 60, "Tags": ["Event", "Night"], "Limit": "KaloGun.gunType = 'Pistol'"},
  "Trivia": {"WaitMinutes": 30, "Thresholds": [0, 3, 6], "GameTime": 45,
             "Rewards": [{"ImageKey": "CrateA"}, 7, {"Other": 1}, {"ImageKey": "CrateC"}]}})";

// The cast yields whole milliseconds; std::to_string on the double itself would append six
// decimals, as in "1000.000000".
std::string ms(double value)
{
    return std::to_string(static_cast<long long>(value));
}

class EventScheduleTest : public card_catalogue_kit::CardCatalogueTest {
protected:
    // Writing a key again replaces its row. The tests rely on this to move or reactivate an event,
    // since a second active row would count as an overlapping event.
    static void putEvent(const std::string& key, double start, double end, const std::string& games = kGames,
                         const std::string& isActive = "1")
    {
        put("KaloEvent", {{"key", key},
                          {"name", key + " Name"},
                          {"isActive", isActive},
                          {"productTarget", "128"},
                          {"currencyName", "Tokens"},
                          {"startDate", ms(start)},
                          {"endDate", ms(end)},
                          {"games", games}});
    }
    // The field picks the game, lastEventRangeDate or lastTriviaDate, and when is in milliseconds,
    // so callers multiply their seconds by 1000.
    static void played(const char* field, double when)
    {
        json record = {{field, when}};
        ZPProductUserManager::sharedManager()->ingestNewUserData(record);
    }
    static KaloEventManager* events() { return KaloEventManager::sharedManager(); }
};

TEST_F(EventScheduleTest, WithoutAnEventEveryGetterGivesItsDefaultQuietly)
{
    // All the getters run inside one capture, so an alert from any of them fails the empty output
    // check at the end.
    const std::string printed = zptest::capturedStdout([] {
        EXPECT_FALSE(events()->isEventRunning());
        EXPECT_EQ(events()->getCurrentEventKey(), "");
        EXPECT_EQ(events()->getCurrentEventName(), "");
        EXPECT_EQ(events()->getCurrentEventCurrencyName(), "");
        EXPECT_EQ(events()->getCurrentEventEndDate(), 0.0);
        // A wait of -1 means there is no game to wait for, while 0 means it can be played now;
        // callers must keep the two apart.
        EXPECT_EQ(events()->getRangeGameWaitSeconds(), -1.0);
        EXPECT_EQ(events()->getTriviaGameWaitSeconds(), -1.0);
        EXPECT_EQ(events()->getTriviaGameTime(), 30);
        EXPECT_TRUE(events()->getRangeGameTags().empty());
        EXPECT_TRUE(events()->getTriviaGameThresholds().empty());
        EXPECT_TRUE(events()->getTriviaGameRewardImages().empty());
        EXPECT_EQ(events()->getRangeGameLimits(), "");
    });
    EXPECT_EQ(printed, "");
}

TEST_F(EventScheduleTest, AnEventRunsStrictlyInsideItsWindow)
{
    struct Case {
        const char* name;
        double start, end;
        bool running;
    };
    // Both bounds are exclusive: start < now < end. An event from kNowMs - 1 to kNowMs + 1 runs,
    // but one that starts or ends exactly at kNowMs does not.
    for (const Case& c : {Case{"inside", kNowMs - kDayMs, kNowMs + 3 * kDayMs, true},
                          Case{"starts this millisecond", kNowMs, kNowMs + kDayMs, false},
                          Case{"ends this millisecond", kNowMs - kDayMs, kNowMs, false},
                          Case{"started a millisecond ago", kNowMs - 1, kNowMs + 1, true},
                          Case{"in the future", kNowMs + kDayMs, kNowMs + 2 * kDayMs, false}}) {
        SCOPED_TRACE(c.name);
        putEvent("Only", c.start, c.end);
        EXPECT_EQ(events()->isEventRunning(), c.running);
        EXPECT_EQ(events()->getCurrentEventKey(), c.running ? "Only" : "");
    }
    // The end lies three days ahead, so advancing 3 * 86400 seconds below puts the clock exactly
    // on it, where the strict comparison already fails.
    putEvent("Only", kNowMs - kDayMs, kNowMs + 3 * kDayMs);
    EXPECT_EQ(events()->getCurrentEventName(), "Only Name");
    EXPECT_EQ(events()->getCurrentEventCurrencyName(), "Tokens");
    EXPECT_EQ(events()->getCurrentEventEndDate(), kNowMs + 3 * kDayMs);
    // The clock passing the end stops it without anything else changing.
    ASSERT_TRUE(zhost::HostClock::current()->advance(3 * 86400.0));
    EXPECT_FALSE(events()->isEventRunning());
}

TEST_F(EventScheduleTest, TwoUsableOverlappingEventsRunNeitherButAnUnusableOneDoesNotCount)
{
    putEvent("First", kNowMs - kDayMs, kNowMs + kDayMs);
    // Second's window covers First's completely, so only the isActive value "0" keeps it from
    // counting as an overlap.
    putEvent("Second", kNowMs - 2 * kDayMs, kNowMs + 2 * kDayMs, kGames, "0");
    std::string printed = zptest::capturedStdout([] { EXPECT_EQ(events()->getCurrentEventKey(), "First"); });
    EXPECT_EQ(printed.find("MULTIPLE EVENTS"), std::string::npos);

    // The same row, now active. With two candidates the manager picks neither, and the game
    // getters act as if no event existed.
    putEvent("Second", kNowMs - 2 * kDayMs, kNowMs + 2 * kDayMs);
    printed = zptest::capturedStdout([] {
        EXPECT_FALSE(events()->isEventRunning());
        EXPECT_EQ(events()->getRangeGameWaitSeconds(), -1.0);
    });
    EXPECT_NE(printed.find("MULTIPLE EVENTS RUNNING. THIS IS NOT SUPPORTED. Not running any"), std::string::npos);
}

TEST_F(EventScheduleTest, TheGameSettingsOfTheRunningEvent)
{
    putEvent("Only", kNowMs - kDayMs, kNowMs + kDayMs);
    EXPECT_EQ(events()->getRangeGameLimits(), "KaloGun.gunType = 'Pistol'");
    EXPECT_EQ(events()->getRangeGameTags(), (std::vector<std::string>{"Event", "Night"}));
    EXPECT_EQ(events()->getTriviaGameThresholds(), (std::vector<int>{0, 3, 6}));
    // Elements that are not objects or have no ImageKey are passed over without ending the list,
    // so four rewards give two images and CrateC moves from index 3 to index 1.
    EXPECT_EQ(events()->getTriviaGameRewardImages(), (std::vector<std::string>{"CrateA", "CrateC"}));
    EXPECT_EQ(events()->getTriviaGameTime(), 45);
}

TEST_F(EventScheduleTest, TheWaitsCountDownWithTheClockAndAreZeroFromTheNextPlayOn)
{
    putEvent("Only", kNowMs - kDayMs, kNowMs + 3 * kDayMs);
    // No play date is recorded yet, so the game is ready at once despite its 60 minute wait.
    EXPECT_EQ(events()->getRangeGameWaitSeconds(), 0.0);  // never played
    // Played 1800 seconds ago with a wait of 60 * 60 = 3600 seconds, which leaves 1800. The clock
    // then moves 600 and 1200 seconds, taking the wait to 1200 and then to 0.
    played("lastEventRangeDate", (kNowSeconds - 1800.0) * 1000.0);
    EXPECT_DOUBLE_EQ(events()->getRangeGameWaitSeconds(), 1800.0);
    ASSERT_TRUE(zhost::HostClock::current()->advance(600.0));
    EXPECT_DOUBLE_EQ(events()->getRangeGameWaitSeconds(), 1200.0);
    ASSERT_TRUE(zhost::HostClock::current()->advance(1200.0));
    EXPECT_EQ(events()->getRangeGameWaitSeconds(), 0.0);  // exactly at the next play

    // kNowSeconds is a constant and the clock has moved 1800 seconds past it, so this play was 60
    // seconds ago. Trivia waits 30 * 60 = 1800 seconds, leaving 1740.
    played("lastTriviaDate", (kNowSeconds + 1800.0 - 60.0) * 1000.0);
    EXPECT_DOUBLE_EQ(events()->getTriviaGameWaitSeconds(), 1740.0);
}

TEST_F(EventScheduleTest, BrokenOrMissingSettingsGiveTheDefaultsWithAnAlertOnlyWhenBroken)
{
    struct Case {
        const char* name;
        const char* games;
        const char* alert;  // "" for none
        double rangeWait;
        int gameTime;
    };
    // Valid JSON that lacks a setting, or has another type where an object belongs, gives the
    // default quietly. Text that does not parse, the empty column included, and a setting of the
    // wrong type raise an alert; the string "60" is not converted to a number.
    for (const Case& c : {
             Case{"empty Range", R"({"Range": {}})", "", -1.0, 30},
             Case{"games an array", R"([1, 2])", "", -1.0, 30},
             Case{"Range not an object", R"({"Range": 5, "Trivia": "x"})", "", -1.0, 30},
             Case{"not JSON", "{Range", "Exception lookin for timing of event", -1.0, 30},
             Case{"empty column", "", "Exception lookin for timing of event", -1.0, 30},
             Case{"wait a string", R"({"Range": {"WaitMinutes": "60"}})", "Exception lookin for timing of event", -1.0, 30},
             Case{"GameTime a string", R"({"Trivia": {"GameTime": "45"}})", "Failed to parse games", -1.0, 30},
         }) {
        SCOPED_TRACE(c.name);
        putEvent("Only", kNowMs - kDayMs, kNowMs + kDayMs, c.games);
        // Both start at 0, which no case expects, so a getter that was never called cannot pass.
        double wait = 0;
        int time = 0;
        const std::string printed = zptest::capturedStdout([&] {
            wait = events()->getRangeGameWaitSeconds();
            time = events()->getTriviaGameTime();
            EXPECT_TRUE(events()->getTriviaGameThresholds().empty());
            EXPECT_TRUE(events()->getTriviaGameRewardImages().empty());
        });
        EXPECT_EQ(wait, c.rangeWait);
        EXPECT_EQ(time, c.gameTime);
        // A quiet case must print nothing at all, while a broken one only has to include its
        // alert, because the other getters in the capture may print their own.
        if (std::string(c.alert).empty())
            EXPECT_EQ(printed, "");
        else
            EXPECT_NE(printed.find(c.alert), std::string::npos) << printed;
    }
}

TEST_F(EventScheduleTest, ListsWithAWrongElementAlertAndKeepWhatTheRuleKeeps)
{
    // One wrong element empties the whole list of tags or thresholds. The images instead keep what
    // came before the bad element: CrateA stays, the numeric ImageKey ends the reading, and CrateC
    // is never reached.
    putEvent("Only", kNowMs - kDayMs, kNowMs + kDayMs,
             R"({"Range": {"Tags": ["Event", 3]}, "Trivia": {"Thresholds": [0, "3"],
                 "Rewards": [{"ImageKey": "CrateA"}, {"ImageKey": 4}, {"ImageKey": "CrateC"}]}})");
    std::vector<std::string> images;
    const std::string printed = zptest::capturedStdout([&] {
        EXPECT_TRUE(events()->getRangeGameTags().empty());
        EXPECT_TRUE(events()->getTriviaGameThresholds().empty());
        images = events()->getTriviaGameRewardImages();
    });
    EXPECT_EQ(images, std::vector<std::string>{"CrateA"});
    EXPECT_NE(printed.find("Failed to parse games"), std::string::npos);
}

TEST_F(EventScheduleTest, ADebugEventNeedsAnExistingRow)
{
    // The event starts tomorrow, so debugging it shows that the row only has to exist, not be
    // running.
    putEvent("Only", kNowMs + kDayMs, kNowMs + 2 * kDayMs);
    events()->debugEventWithKey("Missing");
    // An assertion, because the lines below index the first message.
    ASSERT_EQ(services.messageBox->shown.size(), 1u);
    EXPECT_EQ(services.messageBox->shown[0].title, "EVENT NOT FOUND");
    EXPECT_EQ(services.messageBox->shown[0].message, "You cannot debug an event that does not exist");
    EXPECT_FALSE(events()->debugEventActive);

    // The refused key above left the debug state off, so these values come from this call alone.
    events()->debugEventWithKey("Only");
    EXPECT_TRUE(events()->debugEventActive);
    EXPECT_EQ(events()->debugEventKey, "Only");
    // The debug end is a fixed offset from the clock's present time; the row's own endDate, kNowMs
    // + 2 * kDayMs, would not match it.
    EXPECT_DOUBLE_EQ(events()->debugEventEndDate, kNowMs + 172808640.0);
}

}  // namespace event_schedule_test
