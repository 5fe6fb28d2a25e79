// The tutorial manager over the configuration hook, the real environment store (reopened to
// prove persistence) and the director's scheduler stepped by hand.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FakeProductHooks.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Screens/ZPTutorialManager.h"
#include "Screens/ZPTutorialStep.h"

namespace {

// Section 3: the defaults; section 2: the triggers.
constexpr const char* kDefaults = R"({"Prerequisites": [], "CountRequired": 1, "LockTime": 0, "MaxClicks": 1,
    "AllowClickThrough": false, "ButtonText": "", "Text": [{"Text": "Hello"}], "TouchPoints": []})";
// Each trigger maps tutorial keys to the settings that differ from the defaults; an empty object
// takes them all, so "A_first" runs on its first reach. "B_second" is written before "A_first" so
// that the choice cannot come from the written order. "NoPrereqs" and "Odd" are malformed on
// purpose and must select nothing.
constexpr const char* kTriggers = R"({
    "Thrice": {"Counted": {"CountRequired": 3}},
    "Two": {"B_second": {}, "A_first": {}},
    "NeedsA": {"AfterA": {"Prerequisites": ["A_first"]}},
    "Cancel": {"Cancelled": {"CancelledByTutorialKey": ["A_first"]}},
    "Complete": {"Completed": {"CompletedByTutorialKey": ["Counted"]}},
    "Chain": {"First": {"NextTrigger": "ChainNext"}},
    "ChainNext": {"Second": {}},
    "Other": {"OtherKey": {}},
    "Blank": {"Nothing": {"Text": [], "TouchPoints": []}},
    "NoPrereqs": {"Bad": {"Prerequisites": null}},
    "Odd": ["not", "an", "object"]})";

// Runs the one shared manager against fake configuration tables and replaces the tutorial screen
// with a presenter that only records "trigger/key". As the manager and its saved states outlive a
// test, both are cleared before and after each one.
class TutorialManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        config.configurations[2] = nlohmann::json::parse(kTriggers);
        config.configurations[3] = nlohmann::json::parse(kDefaults);
        // The tables must be in place before startup(), which reads them and fails without usable
        // defaults.
        config.install();
        tutorials = ZPTutorialManager::sharedManager();
        tutorials->reset();
        ASSERT_TRUE(tutorials->startup());
        // Saved states survive reset(), so a tutorial run by an earlier test would otherwise count
        // as already done.
        tutorials->debugResetFinishedTriggerList();
        shownSteps.clear();
        ZPTutorialManager::setStepPresenter([this](std::shared_ptr<ZPTutorialStep> step) {
            shownSteps.push_back(step->triggerName + "/" + step->tutorialKey);
        });
    }

    void TearDown() override
    {
        // The presenter holds this fixture's address and must be gone before the fixture is
        // destroyed.
        ZPTutorialManager::setStepPresenter(nullptr);
        tutorials->debugResetFinishedTriggerList();
        tutorials->reset();
    }

    // Steps the scheduler by 0.05 s without real waiting. Float rounding can add one step, so
    // wait(0.4f) may cover 0.45 s; choose times that keep at least that distance from the 0.5 s
    // delay.
    void wait(float seconds)
    {
        for (float t = 0; t < seconds; t += 0.05f)
            zcore::Director::getInstance()->getScheduler()->update(0.05f);
    }

    // A key never recorded gives null. Both contains("Triggered") and ["Triggered"] work on it, so
    // callers need no check of their own.
    nlohmann::json state(const std::string& key) { return tutorials->getTutorialStates().value(key, nlohmann::json()); }

    zptest::FakeConfigManager config;
    ZPTutorialManager* tutorials = nullptr;
    std::vector<std::string> shownSteps;
};

TEST_F(TutorialManagerTest, CountsReachesAndRunsOnTheRequiredOne)
{
    EXPECT_FALSE(tutorials->reachedTrigger("Thrice"));
    // Below the required count only "Count" is stored; "Triggered" appears with the third reach.
    EXPECT_EQ(state("Counted"), nlohmann::json::parse(R"({"Count": 1})"));
    EXPECT_FALSE(tutorials->reachedTrigger("Thrice"));
    EXPECT_EQ(state("Counted")["Count"], 2);
    EXPECT_TRUE(tutorials->reachedTrigger("Thrice"));
    // Recorded as run at selection, before the step has been shown.
    EXPECT_EQ(state("Counted")["Triggered"], true);
    EXPECT_TRUE(shownSteps.empty()) << "shown 0.5 s later";
    wait(0.4f);
    EXPECT_TRUE(shownSteps.empty());
    // 0.4 + 0.2 = 0.6 s, past the 0.5 s delay.
    wait(0.2f);
    EXPECT_EQ(shownSteps, (std::vector<std::string>{"Thrice/Counted"}));
    EXPECT_FALSE(tutorials->reachedTrigger("Thrice")) << "a fourth reach selects nothing";

    // The states are on disk: a later launch reads them and selects nothing more.
    ZPEnvironmentManager later;
    EXPECT_EQ(later.getDataForKey(ZPTutorialManager::kStatesKey)["Counted"]["Triggered"], true);
}

TEST_F(TutorialManagerTest, SelectionFollowsKeyOrderPrerequisitesAndCancelAndCompleteLists)
{
    // The key that sorts first is chosen; the other waits for the next reach.
    EXPECT_EQ(tutorials->updateStateAndShouldRunForTrigger("Two"), "A_first");
    EXPECT_FALSE(state("B_second").contains("Triggered")) << "not selected on that reach";
    // With "A_first" already run, the same trigger moves on to the next key, and after that to
    // nothing.
    EXPECT_EQ(tutorials->updateStateAndShouldRunForTrigger("Two"), "B_second");
    EXPECT_EQ(tutorials->updateStateAndShouldRunForTrigger("Two"), "");

    // Cancelled once A_first has run: passed over and never recorded.
    EXPECT_EQ(tutorials->updateStateAndShouldRunForTrigger("Cancel"), "");
    EXPECT_FALSE(state("Cancelled").contains("Triggered"));

    // "Count" without "Triggered" does not count as run.
    tutorials->updateStateAndShouldRunForTrigger("Thrice");
    // "Counted" has been reached once out of three times, so it does not yet complete this
    // tutorial.
    EXPECT_EQ(tutorials->updateStateAndShouldRunForTrigger("Complete"), "Completed");
    // Forgets that "Completed" has just run, so that it can be tried again under the other
    // condition.
    tutorials->debugResetFinishedTriggerList();
    tutorials->updateStateAndShouldRunForTrigger("Thrice");
    tutorials->updateStateAndShouldRunForTrigger("Thrice");
    // The third reach marks "Counted" as triggered, which is what the complete list looks for.
    tutorials->updateStateAndShouldRunForTrigger("Thrice");
    EXPECT_EQ(tutorials->updateStateAndShouldRunForTrigger("Complete"), "") << "completed by a run tutorial";
    // This is the difference from the cancel list: a completed tutorial is not shown but is
    // recorded as run, a cancelled one leaves no record.
    EXPECT_EQ(state("Completed")["Triggered"], true);

    // Unmet prerequisites: not counted.
    tutorials->debugResetFinishedTriggerList();
    // After the reset "A_first" has not run, so its dependent is held back until the next line
    // selects it.
    EXPECT_EQ(tutorials->updateStateAndShouldRunForTrigger("NeedsA"), "");
    EXPECT_EQ(tutorials->updateStateAndShouldRunForTrigger("Two"), "A_first");
    EXPECT_EQ(tutorials->updateStateAndShouldRunForTrigger("NeedsA"), "AfterA");

    // Missing prerequisites, unknown triggers and tables of another shape select nothing.
    for (const char* trigger : {"NoPrereqs", "Unknown", "Odd"})
        EXPECT_EQ(tutorials->updateStateAndShouldRunForTrigger(trigger), "") << trigger;
}

TEST_F(TutorialManagerTest, SavedStatesOfOtherShapesMeanNothingHasRun)
{
    // An empty string, an empty array, a filled array and a number: valid JSON, but none is the
    // object the states are kept in.
    for (const char* saved : {R"("")", R"([])", R"([1, 2])", R"(42)"}) {
        SCOPED_TRACE(saved);
        tutorials->saveTutorialStates(nlohmann::json::parse(saved));
        EXPECT_EQ(tutorials->getTutorialStates(), nlohmann::json::object());
        // Selectable in every round, because saving the odd value has wiped the record made in the
        // round before.
        EXPECT_EQ(tutorials->updateStateAndShouldRunForTrigger("Other"), "OtherKey");
    }
    // The debug reset lets a run tutorial run again.
    EXPECT_EQ(tutorials->updateStateAndShouldRunForTrigger("Other"), "");
    tutorials->debugResetFinishedTriggerList();
    EXPECT_EQ(tutorials->updateStateAndShouldRunForTrigger("Other"), "OtherKey");
}

TEST_F(TutorialManagerTest, TutorialsSelectedWithinTheWaitAreShownInTurnAndChainsFollow)
{
    EXPECT_TRUE(tutorials->reachedTrigger("Other"));
    // The second trigger is reached 0.2 s into the first one's delay, while that step is still
    // waiting.
    wait(0.2f);
    EXPECT_TRUE(tutorials->reachedTrigger("Two"));
    wait(0.6f);
    // At about 0.8 s only the first is up. Timed from its own reach, the second would have
    // appeared at 0.7 s, so it waits its turn behind the first.
    EXPECT_EQ(shownSteps, (std::vector<std::string>{"Other/OtherKey"}));
    wait(0.6f);
    EXPECT_EQ(shownSteps, (std::vector<std::string>{"Other/OtherKey", "Two/A_first"})) << "the second is not lost";

    // Finishing a step reaches its next trigger, whose step follows 0.5 s later.
    shownSteps.clear();
    EXPECT_TRUE(tutorials->reachedTrigger("Chain"));
    wait(0.6f);
    // With no screen in this test, the end of the step is reported by hand; the trigger and key
    // lead the manager to its "NextTrigger".
    tutorials->finishedTutorialWithTriggerKey("Chain", "First");
    // The chained tutorial is selected inside the call; only its showing is delayed.
    EXPECT_EQ(state("Second")["Triggered"], true);
    wait(0.6f);
    EXPECT_EQ(shownSteps, (std::vector<std::string>{"Chain/First", "ChainNext/Second"}));

    // A tutorial with nothing to show is recorded as run and shows nothing.
    shownSteps.clear();
    // Still true: the result says that a tutorial was selected, not that something will appear.
    EXPECT_TRUE(tutorials->reachedTrigger("Blank"));
    wait(0.6f);
    EXPECT_TRUE(shownSteps.empty());
}

TEST_F(TutorialManagerTest, StartupNeedsDefaults)
{
    config.configurations[3] = nlohmann::json::object();
    EXPECT_FALSE(tutorials->startup());
    // Without defaults even a tutorial present in the trigger table yields an empty object, and so
    // cannot be selected.
    EXPECT_EQ(tutorials->getDataForTriggerKey("Other", "OtherKey"), nlohmann::json::object());
    EXPECT_FALSE(tutorials->reachedTrigger("Other"));
    // Defaults of the wrong shape fail in the same way as empty ones.
    config.configurations[3] = nlohmann::json::parse(R"(["not", "an", "object"])");
    EXPECT_FALSE(tutorials->startup());
}

}  // namespace
