// The trivia game over its bundled layout on the headless surface, its questions from the
// loopback game server: the boxes of each kind of question and answer, a played game (a wrong
// tap costs a heart and a buzz, a right one lights its tick and dings), the results and the
// held reward until collect, the answers the server receives, the countdown on the host clock,
// the question bar, the tiers and the replies the game refuses to read.
#include "TriviaScreenKit.h"

#include "Audio/ZPAudioManager.h"
#include "Crates/KaloReward.h"
#include "Crates/KaloRewardManager.h"
#include "Foundation/Core/Vec4.h"
#include "SceneGraph/NodeActivityData.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

namespace trivia_screen_test {

using namespace trivia_screen_kit;

// Drives the one shared TriviaScreen through the fixture: a game is asked from the loopback server
// or handed over as a list, taps go in as node activities, and the checks read the screen's own
// fields, its message boxes and what the server received. Games from the server hold four
// questions whose right positions are 1, 0, 2, 3. Tap only after answersEnabled is set, and read
// submissions only after the queue is idle, since both arrive frames later. The reward manager and
// the audio manager are shared too, so holds are compared with a count taken before the game. The
// TriviaRules tests call static functions and need no fixture.
class TriviaScreenTest : public TriviaScreenFixture {};

// The names and kinds of a box's children, in order: "text:Label", "image:Web", "text:Multi".
std::vector<std::string> childrenOf(const std::shared_ptr<NodeBase>& box)
{
    std::vector<std::string> kinds;
    // A missing box gets a marker of its own, so a failed comparison tells it apart from a box
    // that exists but has no children, which gives an empty list.
    if (!box)
        return {"<no box>"};
    for (const std::shared_ptr<NodeBase>& child : box->getChildren()) {
        // The first cast that fits names the kind. A class that derives from another one in this
        // chain has to be tested before its base, or it would be reported as the base.
        const char* kind = std::dynamic_pointer_cast<NodeTextMultiLine>(child) ? "Multi"
                           : std::dynamic_pointer_cast<NodeWebImage>(child)    ? "Web"
                           : std::dynamic_pointer_cast<NodeTextLabel>(child)   ? "Label"
                                                                               : "Other";
        kinds.push_back(child->getName() + ":" + kind);
    }
    return kinds;
}

TEST_F(TriviaScreenTest, BoxesOfEveryKindOfQuestionAndAnswerPictureFirst)
{
    // An ASSERT inside startGame returns from that helper only. The wrapper ends the test as well,
    // so nothing below runs on a screen without a game.
    ASSERT_NO_FATAL_FAILURE(startGame());
    const std::shared_ptr<NodeBase> questionMount = screen->nodeNamed("QuestionBox", false, nullptr);
    const std::shared_ptr<NodeBase> answerMount = screen->nodeNamed("AnswerBoxMount1", false, nullptr);
    ASSERT_TRUE(questionMount && answerMount);
    services.messageBox->shown.clear();

    // children is the expected list in drawing order, picture before text; an empty message means
    // that no box may pop up. messages() joins title and text with ": ", so "ERROR: No Question
    // Found" is the title "ERROR" and the text after it.
    struct QuestionCase {
        const char* prompt;
        const char* image;
        std::vector<std::string> children;
        const char* message;
    };
    for (const QuestionCase& c : std::vector<QuestionCase>{
             {"WORDS?", "", {"text:Label"}, ""},
             {"WITH A PICTURE?", "KaloGun+M4", {"image:Web", "text:Multi"}, ""},
             {"", "KaloGun+M4", {}, "ERROR: Image only not allowed for question"},
             {"", "", {}, "ERROR: No Question Found"}}) {
        SCOPED_TRACE(std::string(c.prompt) + "|" + c.image);
        services.messageBox->shown.clear();
        // The third member, the answers, stays empty: the question box is built from prompt and
        // picture alone.
        const std::shared_ptr<NodeBase> box = screen->buildQuestionBox(questionMount, {c.prompt, c.image, {}});
        ASSERT_TRUE(box);
        EXPECT_EQ(box->getName(), "box");
        EXPECT_EQ(box->getParent().lock(), questionMount) << "an empty box stays under its mount too";
        EXPECT_EQ(childrenOf(box), c.children);
        // The first character of "" is its terminator, so an empty expectation turns into an empty
        // list and not into a list with one empty string.
        EXPECT_EQ(messages(), c.message[0] ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        if (!c.children.empty()) {
            // The text is the last child with or without a picture, but its class differs: a label
            // when alone, a multi-line text beside a picture. Hence the two casts, one of which
            // must fit.
            const std::shared_ptr<NodeBase> last = box->getChildren().back();
            const auto label = std::dynamic_pointer_cast<NodeTextLabel>(last);
            const auto lines = std::dynamic_pointer_cast<NodeTextMultiLine>(last);
            ASSERT_TRUE(label || lines);
            EXPECT_EQ(label ? label->getText() : lines->getText(), c.prompt);
        }
        // Takes the box off its mount again, so the boxes of earlier cases do not pile up under
        // the node the next case uses.
        box->setParent(std::weak_ptr<NodeBase>());
    }

    // Unlike a question, an answer may be a picture alone, and its text stays a plain label even
    // beside a picture.
    struct AnswerCase {
        const char* text;
        const char* image;
        std::vector<std::string> children;
        const char* message;
    };
    for (const AnswerCase& c : std::vector<AnswerCase>{
             {"WORDS", "", {"text:Label"}, ""},
             {"", "KaloGun+MP5", {"image:Web"}, ""},
             {"BOTH", "KaloGun+MP5", {"image:Web", "text:Label"}, ""},
             {"", "", {}, "ERROR: No Answer Found"}}) {
        SCOPED_TRACE(std::string(c.text) + "|" + c.image);
        services.messageBox->shown.clear();
        const std::shared_ptr<NodeBase> box = screen->buildAnswerBox(answerMount, {c.text, c.image, false});
        ASSERT_TRUE(box);
        EXPECT_EQ(childrenOf(box), c.children);
        EXPECT_EQ(messages(), c.message[0] ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        box->setParent(std::weak_ptr<NodeBase>());
    }
}

TEST_F(TriviaScreenTest, APlayedGameShowsItsResultsHoldsTheRewardAndSendsTheRightPositions)
{
    // Read before the game, because the manager outlives a single screen and its count need not
    // start at zero; the checks below look at the difference.
    const std::int32_t blocks = KaloRewardManager::sharedManager()->blockRewardHandling;
    ASSERT_NO_FATAL_FAILURE(startGame());
    ZPAudioManager* audio = ZPAudioManager::sharedManager();
    EXPECT_TRUE(audio->isEffectLoaded(TriviaScreen::kDingSound));
    EXPECT_TRUE(audio->isEffectLoaded(TriviaScreen::kBuzzerSound));
    ASSERT_EQ(screen->questions.size(), 4u);
    EXPECT_EQ(screen->questionTicks.size(), 4u);
    // GameTime is 45 and the label rounds the remaining seconds up, so it reads 45 for anything
    // above 44, even if a few frames have already been counted.
    EXPECT_EQ(text("Timer"), "45");
    // The server's hidden positions, decoded with the run's shared rule.
    for (std::size_t q = 0; q < 4; ++q) {
        const int right[] = {1, 0, 2, 3};
        // Bounded by each question's own answer count, as the four questions have 4, 2, 3 and 4
        // answers. The check covers both sides: the right position is marked and no other one is.
        for (std::size_t n = 0; n < screen->questions[q].answers.size(); ++n)
            EXPECT_EQ(screen->questions[q].answers[n].isCorrect, static_cast<int>(n) == right[q]) << q << " " << n;
    }
    // An answer given as "KaloGun+MP5" lands in the image field, not in the text.
    EXPECT_EQ(screen->questions[1].answers[1].image, "KaloGun+MP5");
    EXPECT_EQ(childrenOf(screen->currentQuestionBox), (std::vector<std::string>{"text:Label"}));
    ASSERT_EQ(screen->currentAnswerBoxes.size(), 4u);

    // A wrong tap: one heart, the buzzer, that answer closed; the question stays.
    EXPECT_TRUE(tap(1));
    EXPECT_EQ(screen->heartsLeft, 2);
    // Hearts go out from the highest number down: with two left, Heart3 is dark and Heart2 still
    // lit.
    EXPECT_FALSE(screen->nodeNamed("Heart3", false, nullptr)->getRenderEnabled());
    EXPECT_TRUE(screen->nodeNamed("Heart2", false, nullptr)->getRenderEnabled());
    EXPECT_EQ(audio->playingSoundIDsOf(TriviaScreen::kBuzzerSound).size(), 1u);
    EXPECT_FALSE(screen->answerAvailable[0]);
    tap(1);
    EXPECT_EQ(screen->heartsLeft, 2) << "a closed answer costs nothing more";

    // Then the right one: the question counts, its tick takes the first tier's colour.
    ASSERT_NO_FATAL_FAILURE(answerRight());
    EXPECT_EQ(audio->playingSoundIDsOf(TriviaScreen::kDingSound).size(), 1u);
    // One right answer reaches only the threshold 0 of 0, 2, 4, which is the first tier.
    EXPECT_EQ(screen->questionTicks[0]->getColor(), zcore::Vec4(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(screen->questionIndex, 1);
    EXPECT_EQ(childrenOf(screen->currentQuestionBox), (std::vector<std::string>{"image:Web", "text:Multi"}));
    EXPECT_EQ(screen->currentAnswerBoxes.size(), 2u);
    // Answer 1 was closed by the wrong tap in question one; the flags must be open again for the
    // new question, or its first answer could not be tapped.
    EXPECT_TRUE(screen->answerAvailable[0] && screen->answerAvailable[1]);

    ASSERT_NO_FATAL_FAILURE(answerRight());
    // Two right answers reach the second tier (thresholds 0, 2, 4).
    EXPECT_EQ(screen->questionTicks[1]->getColor(), zcore::Vec4(0.1f, 0.5f, 1.0f, 1.0f));
    ASSERT_NO_FATAL_FAILURE(answerRight());
    ASSERT_NO_FATAL_FAILURE(answerRight());
    ASSERT_TRUE(screen->gameEnded);
    // The wrong tap in question one cost a heart but not the question, so all four count.
    EXPECT_EQ(text("CorrectText"), "4 OF 4 QUESTIONS CORRECT");
    // Four right answers reach all of 0, 2 and 4, which is tier index 2; the label counts from
    // one.
    EXPECT_EQ(text("RewardText"), "Tier 3 Reward");
    const auto crate = std::dynamic_pointer_cast<NodeWebImage>(screen->nodeNamed("crate_preview", false, nullptr));
    ASSERT_TRUE(crate);
    EXPECT_EQ(crate->getParent().lock(), screen->nodeNamed("RewardContainer", false, nullptr));
    EXPECT_EQ(KaloRewardManager::sharedManager()->blockRewardHandling, blocks + 1);

    // The submission travels through the command queue, so the server has it only once the queue
    // is idle.
    ASSERT_TRUE(zptest::waitUntilQueueIdle());
    const std::vector<json> sent = submissions();
    ASSERT_EQ(sent.size(), 1u);
    // Positions count from zero and only right answers are listed: the wrong tap on position 0 of
    // question one leaves no trace.
    EXPECT_EQ(sent[0]["answers"], json::parse("[1, 0, 2, 3]"));
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);

    // The end comes once; collecting releases the hold and leaves.
    screen->endWithResults();
    // A second end must not take a second hold, since the single collect below would then leave
    // rewards blocked.
    EXPECT_EQ(KaloRewardManager::sharedManager()->blockRewardHandling, blocks + 1);
    // The tier's crate came with the reply and waits for the collect.
    KaloRewardManager* rewards = KaloRewardManager::sharedManager();
    // Gives the reward manager frames in which it could wrongly start the reveal. The crate may by
    // then sit in either of its two lists, raw or built, so both are gathered.
    frames(10);
    std::vector<std::string> waiting;
    for (const json& raw : rewards->pendingRawRewards)
        waiting.push_back(raw.value("crate", ""));
    for (const auto& reward : rewards->rewardQueue)
        waiting.push_back(reward ? reward->crate : "");
    // Comparing the whole list also catches a crate that was granted twice or is held in both
    // places.
    EXPECT_EQ(waiting, std::vector<std::string>{"TriviaCrate3"});
    EXPECT_TRUE(screen->handleNodeActivity("collectButtonTapped", nullptr, NodeActivityData()));
    // Checked before another frame runs: the collect itself must empty both lists.
    EXPECT_TRUE(rewards->pendingRawRewards.empty() && rewards->rewardQueue.empty()) << "taken for its reveal";
    settle();
    EXPECT_FALSE(shown("TriviaScreen"));
    // The sounds are loaded for the game and released when the screen leaves.
    EXPECT_FALSE(audio->isEffectLoaded(TriviaScreen::kDingSound));
    EXPECT_EQ(messages(), std::vector<std::string>{});
}

TEST_F(TriviaScreenTest, ThreeWrongTapsEndTheGameWithTimeLeft)
{
    ASSERT_NO_FATAL_FAILURE(startGame());
    // Question one's right answer is the second: three of the others.
    for (int answer : {1, 3, 4})
        tap(answer);
    EXPECT_EQ(screen->heartsLeft, 0);
    EXPECT_TRUE(screen->gameEnded);
    // Well above zero of the 45 seconds, which shows that the hearts ended this game and not the
    // clock.
    EXPECT_GT(screen->remainingTime, 30.0f);
    EXPECT_EQ(text("CorrectText"), "0 OF 4 QUESTIONS CORRECT");
    // Without a single right answer the threshold 0 is still reached, so the first tier is paid.
    EXPECT_EQ(text("RewardText"), "Tier 1 Reward");
    for (const char* heart : {"Heart1", "Heart2", "Heart3"})
        EXPECT_FALSE(screen->nodeNamed(heart, false, nullptr)->getRenderEnabled()) << heart;
    // The results come up alone: the question and its answers leave the screen, also when the
    // game ends in the middle of a question (they are built after the results and draw over them).
    const std::shared_ptr<NodeBase> results = screen->nodeNamed("EndScreen", false, nullptr);
    ASSERT_NE(results, nullptr);
    // The results have arrived when their y is 0. The thirty frames after that let the question
    // and answers finish their own way out before their offsets are measured.
    ASSERT_TRUE(framesUntil([&] { return results->getTransformation().position.y == 0.0f; }));
    for (int i = 0; i < 30; ++i)
        frame();
    int moved = 0;
    // Walks the whole tree, so every node with a matching name is measured, not just the first one
    // a lookup would return. The rfind with position 0 is a test for names that start with
    // AnswerBoxMount.
    screen->nodeController->getRootNode()->runBlockOnTree([&](NodeBase& node) {
        const std::string& name = node.getName();
        if (name != "QuestionBox" && name.rfind("AnswerBoxMount", 0) != 0)
            return;
        ++moved;
        const zcore::Vec3 offset = node.getTransformation().offset;
        // The larger of both axes is taken, so a node may leave sideways or up and down.
        EXPECT_GE(std::max(std::fabs(offset.x), std::fabs(offset.y)), 2400.0f) << name << " is still on the screen";
    });
    // The question box and four answer mounts make five. Without this count the walk would pass
    // even if it matched no node.
    EXPECT_GE(moved, 5);
    // Taps after the end count for nothing.
    tap(2);
    // Answer 2 is the right one of question one, so a tap that still counted would show here.
    EXPECT_EQ(screen->correctCount, 0);
    ASSERT_TRUE(zptest::waitUntilQueueIdle());
    ASSERT_EQ(submissions().size(), 1u);
    // The game is submitted even with nothing right, as an empty list; the three wrong taps are
    // not in it.
    EXPECT_EQ(submissions()[0]["answers"], json::array());

    // The game ended with taps open; the next one takes none before its first question is in.
    screen->handleNodeActivity("collectButtonTapped", nullptr, NodeActivityData());
    settle();
    // Starts again from the questions already decoded, without asking the server, so question one
    // with its right answer 2 comes first once more.
    TriviaScreen::startWithQuestions(screen->questions);
    // Stops at the first frame where the screen is loaded. Waiting for everything to settle would
    // run past the moment under test, when the screen is up but takes no taps yet.
    ASSERT_TRUE(framesUntil([this] { return screen->isScreenLoaded(); }));
    EXPECT_FALSE(screen->answersEnabled);
    tap(2);
    EXPECT_EQ(screen->correctCount, 0);
    ASSERT_TRUE(framesUntil([this] { return screen->answersEnabled; }));
    // The same tap that counted for nothing three lines up now scores, so it was refused for its
    // timing and not for its number.
    tap(2);
    EXPECT_EQ(screen->correctCount, 1);
}

TEST_F(TriviaScreenTest, TheCountdownRunsOnTheHostClockAndEndsTheGameOnce)
{
    const std::int32_t blocks = KaloRewardManager::sharedManager()->blockRewardHandling;
    ASSERT_NO_FATAL_FAILURE(startGame());
    // Taken after the start, since the clock may already have run for some frames; the next checks
    // measure from here.
    const float left = screen->remainingTime;
    // Time away from the game (one long gap between frames) counts at the next advance.
    frame(20.0);
    EXPECT_NEAR(screen->remainingTime, left - 20.0f, 0.05f);
    EXPECT_EQ(text("Timer"), std::to_string(static_cast<int>(std::ceil(screen->remainingTime))));
    EXPECT_FALSE(screen->gameEnded);
    // About 25 seconds are left, so a gap of 30 runs past zero in a single frame.
    frame(30.0);
    EXPECT_TRUE(screen->gameEnded);
    EXPECT_EQ(text("Timer"), "30");
    EXPECT_EQ(text("CorrectText"), "0 OF 4 QUESTIONS CORRECT");
    // One more long gap after the end: a countdown still running would change the label, submit
    // again or take another hold.
    frame(40.0);
    EXPECT_EQ(text("Timer"), "30") << "the countdown stops with the game";
    ASSERT_TRUE(zptest::waitUntilQueueIdle());
    EXPECT_EQ(submissions().size(), 1u);
    EXPECT_EQ(KaloRewardManager::sharedManager()->blockRewardHandling, blocks + 1);
}

TEST_F(TriviaScreenTest, TapsThatNameNoAnswerOfTheQuestion)
{
    ASSERT_NO_FATAL_FAILURE(startGame());
    struct Case {
        const char* activity;
        bool handled;
        std::vector<std::string> messages;
    };
    // Answers are numbered from 1. The numbers 0, 5 and 99999 are out of range and reported; "X"
    // or nothing after the mark is no number and is dropped silently, yet still counts as handled.
    // Only an activity without the mark is left to others.
    for (const Case& c : std::vector<Case>{
             {"answerBoxTouchTapped0", true, {"ERROR: Bad answer index!"}},
             {"answerBoxTouchTapped5", true, {"ERROR: Bad answer index!"}},
             {"answerBoxTouchTapped99999", true, {"ERROR: Bad answer index!"}},
             {"answerBoxTouchTappedX", true, {}},
             {"answerBoxTouchTapped", true, {}},
             {"somethingElse", false, {}}}) {
        SCOPED_TRACE(c.activity);
        services.messageBox->shown.clear();
        EXPECT_EQ(screen->handleNodeActivity(c.activity, nullptr, NodeActivityData()), c.handled);
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(screen->heartsLeft, 3);
        EXPECT_EQ(screen->correctCount, 0);
    }
    // Every mark is taken out: this names answer 1, a wrong one.
    services.messageBox->shown.clear();
    screen->handleNodeActivity("answerBoxTouchTapped1answerBoxTouchTapped", nullptr, NodeActivityData());
    EXPECT_EQ(screen->heartsLeft, 2);
    EXPECT_FALSE(screen->answerAvailable[0]);
    // Question three has three answers: the fourth flag of question one does not make a fourth.
    ASSERT_NO_FATAL_FAILURE(answerRight());
    ASSERT_NO_FATAL_FAILURE(answerRight());
    ASSERT_EQ(screen->questionIndex, 2);
    services.messageBox->shown.clear();
    tap(4);
    EXPECT_EQ(messages(), std::vector<std::string>{"ERROR: Bad answer index!"});
    // Still the two hearts left after the wrong tap above: a refused number costs nothing.
    EXPECT_EQ(screen->heartsLeft, 2);
}

TEST_F(TriviaScreenTest, TheQuestionBarCentresTheGameInFifteenTicks)
{
    // first and last are bar numbers counted from 1, both included; 0 and -1 describe an empty
    // range.
    struct Case {
        std::size_t questions;
        int first;
        int last;
    };
    // Five questions leave 10 of 15 ticks dark, five on each side, so 6 to 10 light up. Ten leave
    // 5, an odd number: two dark on the left and three on the right, so 3 to 12. Sixteen are cut
    // to the fifteen ticks there are.
    for (const Case& c : {Case{5, 6, 10}, Case{10, 3, 12}, Case{15, 1, 15}, Case{16, 1, 15}, Case{0, 0, -1}}) {
        SCOPED_TRACE(c.questions);
        std::vector<TriviaQuestion> list(c.questions, TriviaQuestion{"Q?", "", {{"a", "", true}, {"b", "", false}}});
        TriviaScreen::startWithQuestions(list);
        settle();
        ASSERT_TRUE(shown("TriviaScreen"));
        std::vector<int> lit;
        for (int k = 1; k <= 15; ++k)
            if (screen->nodeNamed("QuestionBar" + std::to_string(k), false, nullptr)->getRenderEnabled())
                lit.push_back(k);
        std::vector<int> expected;
        for (int k = c.first; k <= c.last; ++k)
            expected.push_back(k);
        EXPECT_EQ(lit, expected);
        // Fatal on a mismatch, because the loop below indexes questionTicks by the expected size.
        ASSERT_EQ(screen->questionTicks.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(screen->questionTicks[i]->getName(), "QuestionBar" + std::to_string(expected[i]));
        if (c.questions == 0) {
            // With no questions nothing is built and the index stays at 0, so
            // questions[questionIndex] must not be read in that state.
            EXPECT_FALSE(screen->currentQuestionBox);
            EXPECT_EQ(screen->questionIndex, 0);
        }
        if (c.questions == 16) {
            // The sixteenth question has no tick: its colour is refused, nothing else moves.
            screen->colorQuestionTick(15);
            // The last tick belongs to the fifteenth question and keeps its unlit grey: the
            // refused index must not fall back to the nearest tick.
            EXPECT_EQ(screen->questionTicks.back()->getColor(), zcore::Vec4(0.2f, 0.2f, 0.2f, 0.5f));
        }
        // The screen is shared between the cases; it has to be gone before the next start, or the
        // shown check would pass on the old one.
        screen->hide();
        settle();
    }
}

TEST(TriviaRules, TierIsTheCountOfThresholdsReachedLessOne)
{
    struct Case {
        std::vector<int> thresholds;
        int right;
        int tier;
    };
    // With 0, 3, 6 and 5 right, two thresholds are reached, so the tier is 1. The order of the
    // thresholds does not matter: 6, 0, 3 with 4 right also reaches two. An empty list would give
    // -1 and is held at 0.
    for (const Case& c : std::vector<Case>{{{0, 3, 6}, 0, 0},
                                           {{0, 3, 6}, 2, 0},
                                           {{0, 3, 6}, 3, 1},
                                           {{0, 3, 6}, 5, 1},
                                           {{0, 3, 6}, 9, 2},
                                           {{3, 6}, 5, 0},
                                           {{3, 6}, 6, 1},
                                           {{6, 0, 3}, 4, 1},
                                           {{}, 7, 0}}) {
        SCOPED_TRACE(c.right);
        EXPECT_EQ(TriviaScreen::rewardTierFor(c.thresholds, c.right), c.tier);
    }
}

TEST(TriviaRules, TheRightPositionComesBackFromTheSharedFactorAndAddend)
{
    // "AB" sums to 131; "é" is two negative bytes (-61, -87), "KaloGun+M4" counts as well.
    struct Case {
        const char* prompt;
        const char* image;
        // Built as the byte sum times the factor, cut to a whole number, plus the addend, plus the
        // right position.
        int scrambled;
        double factor;
        int addend;
        int right;
    };
    // For "AB" with factor 1.5 the product 196.5 is cut to 196, and 196 + 1 + 0 gives 197. For the
    // negative sum, -148 * 2.5 is -370 and -370 + 4 + 2 gives -364, from which 2 comes back. The
    // sum relies on bytes being read as signed.
    for (const Case& c : std::vector<Case>{{"AB", "", 131 * 2 + 7 + 3, 2.0, 7, 3},
                                           {"AB", "", static_cast<int>(131 * 1.5) + 1 + 0, 1.5, 1, 0},
                                           {"\xc3\xa9", "", static_cast<int>(-148 * 2.5) + 4 + 2, 2.5, 4, 2},
                                           {"", "", 9, 3.0, 9, 0}}) {
        SCOPED_TRACE(c.prompt);
        EXPECT_EQ(TriviaScreen::decodeCorrectIndex(c.scrambled, c.prompt, c.image, c.factor, c.addend), c.right);
    }
    // The picture name is added to the prompt's sum, here 992 in all. The result is not limited to
    // valid positions: a scrambled 0 comes back as -992.
    EXPECT_EQ(TriviaScreen::decodeCorrectIndex(0, "AB", "KaloGun+M4", 1.0, 0),
              -(131 + 75 + 97 + 108 + 111 + 71 + 117 + 110 + 43 + 77 + 52));
}

TEST_F(TriviaScreenTest, RepliesThatCannotBeReadOpenNoScreen)
{
    struct Case {
        const char* name;
        const char* reply;
    };
    // Each reply breaks one rule. In the third a good question stands before the bad element, so
    // one unreadable part must discard the whole reply and not just itself.
    for (const Case& c : std::vector<Case>{
             {"no correctIndex", R"([{"prompt": "A?", "answers": ["a"]}])"},
             {"a number among the answers", R"([{"prompt": "A?", "correctIndex": 3, "answers": ["a", 2]}])"},
             {"an element that is no object", R"([{"prompt": "A?", "correctIndex": 3, "answers": ["a"]}, 7])"},
             {"correctIndex as text", R"([{"prompt": "A?", "correctIndex": "3", "answers": ["a"]}])"},
             {"promptImage not a string", R"([{"prompt": "A?", "promptImage": 1, "correctIndex": 3, "answers": []}])"}}) {
        SCOPED_TRACE(c.name);
        services.messageBox->shown.clear();
        TriviaScreen::startWithTriviaData(json::parse(c.reply));
        settle();
        EXPECT_FALSE(shown("TriviaScreen"));
        EXPECT_EQ(messages(), std::vector<std::string>{"ERROR: Bad trivia data recieved from server"});
    }
    // An answer that holds "KaloGun+" anywhere is a picture; an object reply reads its values.
    TriviaScreen::startWithTriviaData(
        json::parse(R"({"b": {"prompt": "B?", "correctIndex": 0, "answers": ["see KaloGun+M4"]},
                        "a": {"prompt": "A?", "correctIndex": 0, "answers": ["plain"]}})"));
    settle();
    ASSERT_TRUE(shown("TriviaScreen"));
    // The parsed object keeps its keys sorted, so "a" comes before "b" although the text has them
    // the other way round; question 0 is therefore "A?".
    ASSERT_EQ(screen->questions.size(), 2u);
    EXPECT_EQ(screen->questions[0].prompt, "A?");
    // The whole string becomes the image, including the words in front of the picture name.
    EXPECT_EQ(screen->questions[1].answers[0].image, "see KaloGun+M4");
    EXPECT_EQ(screen->questions[0].answers[0].text, "plain");
}

}  // namespace trivia_screen_test

namespace trivia_screen_test {

// The event's thirty-minute wait between games.
class TriviaWaitTest : public TriviaScreenFixture {
protected:
    // SetUp calls this while it writes the content folder, so the changed setting is in place
    // before the server starts.
    json trivia() const override
    {
        json settings = json::parse(kTrivia);
        settings["WaitMinutes"] = 30;
        return settings;
    }
};

TEST_F(TriviaWaitTest, ARefusedRequestSaysSoAndOpensNothing)
{
    ASSERT_NO_FATAL_FAILURE(startGame());
    for (int answer : {1, 3, 4})
        tap(answer);
    ASSERT_TRUE(screen->gameEnded);
    // The finished game must have reached the server before another one is requested.
    ASSERT_TRUE(zptest::waitUntilQueueIdle());
    screen->handleNodeActivity("collectButtonTapped", nullptr, NodeActivityData());
    settle();
    ASSERT_FALSE(shown("TriviaScreen"));
    services.messageBox->shown.clear();

    // Called directly because startGame asserts that the screen opens, which must not happen here.
    TriviaScreen::startWithServerRequest();
    ASSERT_TRUE(zptest::waitUntilQueueIdle());
    settle();
    EXPECT_FALSE(shown("TriviaScreen"));
    // The title is "ERROR" and the text itself begins with "Error:", hence the doubled word.
    EXPECT_EQ(messages(), std::vector<std::string>{"ERROR: Error: Trivia is not ready yet"});
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
}

TEST_F(TriviaScreenTest, AFifthAnswerIsReportedAndNotLaidOut)
{
    std::vector<TriviaAnswer> five;
    // Only "e", the fifth answer, is marked right, so the one that is not laid out is the one that
    // would score.
    for (const char* text : {"a", "b", "c", "d", "e"})
        five.push_back({text, "", text[0] == 'e'});
    // The game has to start and settle inside the capture, as the notice is printed while the
    // answers are laid out.
    const std::string printed = zptest::capturedStdout([&] {
        TriviaScreen::startWithQuestions({TriviaQuestion{"FIVE?", "", five}});
        settle();
    });
    ASSERT_TRUE(shown("TriviaScreen"));
    EXPECT_EQ(screen->currentAnswerBoxes.size(), 4u);
    EXPECT_NE(printed.find("more than four answers; showing four (5)"), std::string::npos) << printed;
    ASSERT_TRUE(framesUntil([this] { return screen->answersEnabled; }));
    services.messageBox->shown.clear();
    EXPECT_TRUE(tap(5));
    // The fifth answer exists in the question and is right, yet its number is refused like any
    // other without a box, and no heart is lost.
    EXPECT_EQ(messages(), std::vector<std::string>{"ERROR: Bad answer index!"});
    EXPECT_EQ(screen->heartsLeft, 3);
}

}  // namespace trivia_screen_test
