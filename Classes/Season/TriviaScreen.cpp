/*
 * Runs a timed quiz from the server's reply to the submitted answers. The static start functions
 * fetch, read and store the questions, then show the shared screen, whose didLoadAll resets the
 * game and slides the first question in. From there stored actions and activities alternate:
 * questionMovedIn prepares the following question and opens the taps, a right answer closes them
 * and runs MoveAnswersOut, and questionMovedOut swaps in the prepared boxes or ends the game. The
 * last question, the last heart and the clock all lead to endWithResults, which acts once per
 * game.
 */
#include "Season/TriviaScreen.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "Product/KaloServerCommand.h"
#include "Audio/ZPAudioManager.h"
#include "Crates/KaloRewardManager.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPLocalGameServer.h"
#include "Networking/ZPStatTrackingManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Season/KaloEventManager.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace trivia_screen_detail {

const char* const kScreenName = "TriviaScreen";
const char* const kTapped = "answerBoxTouchTapped";
const char* const kRewardBlock = "Trivia";
const char* const kBadData = "Bad trivia data recieved from server";

// Thrown while reading a reply: any fault drops the whole reply.
struct BadTriviaData {};

// Returns a reference into the object, so the reply must outlive its use. A missing key and a
// value that is not an object both throw.
const json& member(const json& object, const char* key)
{
    if (!object.is_object())
        throw BadTriviaData{};
    const auto found = object.find(key);
    if (found == object.end())
        throw BadTriviaData{};
    return *found;
}

std::string textOf(const json& value)
{
    if (!value.is_string())
        throw BadTriviaData{};
    return value.get<std::string>();
}

// Reads one question, or throws if a required field is missing or has the wrong type. The prompt
// and its image are read before the index because decodeCorrectIndex needs both texts.
TriviaQuestion readQuestion(const json& element)
{
    TriviaQuestion question;
    question.prompt = textOf(member(element, "prompt"));
    // Optional, but when the key is present its value must be a string; a null drops the reply.
    if (element.contains("promptImage"))
        question.promptImage = textOf(element["promptImage"]);
    const json& index = member(element, "correctIndex");
    if (!index.is_number_integer())
        throw BadTriviaData{};
    const std::int64_t scrambled = index.get<std::int64_t>();
    // Checked while still 64 bits wide: 3000000000 would not survive the cast to int below.
    if (scrambled < INT32_MIN || scrambled > INT32_MAX)
        throw BadTriviaData{};
    const int right =
        TriviaScreen::decodeCorrectIndex(static_cast<int>(scrambled), question.prompt, question.promptImage);
    const json& answers = member(element, "answers");
    if (!answers.is_array())
        throw BadTriviaData{};
    int position = 0;
    for (const json& entry : answers) {
        TriviaAnswer answer;
        std::string text = textOf(entry);
        // Answers arrive as plain strings; one containing this marker anywhere is taken as an
        // image resource, and the rest are shown as text.
        if (text.find("KaloGun+") != std::string::npos)
            answer.image = std::move(text);
        else
            answer.text = std::move(text);
        // The decoded position counts from 0, so 2 marks the third answer. A position outside the
        // list, such as -1, marks none.
        answer.isCorrect = position == right;
        question.answers.push_back(std::move(answer));
        ++position;
    }
    return question;
}

// A setting read as a number; 0 when it is absent or not one.
double numberSetting(const char* key)
{
    const json value = ZPEnvironmentManager::sharedManager()->getDataForKey(key);
    return value.is_number() ? value.get<double>() : 0.0;
}

}  // namespace trivia_screen_detail

TriviaScreen::TriviaScreen()
    : tierColors{{0.0f, 1.0f, 0.0f, 1.0f}, {0.1f, 0.5f, 1.0f, 1.0f}, {1.0f, 0.0f, 1.0f, 1.0f},
                 {1.0f, 0.85f, 0.0f, 1.0f}, {0.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}}
{
    screenLayer = 50.0f;
    passesTouchesThrough = false;
    // didLoadAll is where hearts, clock and counters are reset, so each game needs a fresh load.
    unloadOnStop = true;
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+TriviaScreen");
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
}

TriviaScreen::~TriviaScreen() = default;

TriviaScreen* TriviaScreen::screen()
{
    return sharedScreen<TriviaScreen>(trivia_screen_detail::kScreenName);
}

void TriviaScreen::startWithServerRequest()
{
    // Each of the two reply callbacks removes this spinner before doing anything else, so it does
    // not outlast the request even when the reply is refused.
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::getTrivia(
        [](const json& response) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            startWithTriviaData(response);
        },
        [](const json&, const std::string& error) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(error, "ERROR");
        });
}

void TriviaScreen::startWithTriviaData(const json& response)
{
    using namespace trivia_screen_detail;
    // Read into a local list first, so a fault halfway through leaves the screen's own questions
    // untouched. An empty array is no fault and goes on as an empty list.
    std::vector<TriviaQuestion> read;
    try {
        // An object's member values count in key order, as an array's elements do.
        for (const json& element : response)
            read.push_back(readQuestion(element));
    } catch (const BadTriviaData&) {
        ZPShowMessage(kBadData, "ERROR");
        return;
    } catch (const json::exception&) {
        ZPShowMessage(kBadData, "ERROR");
        return;
    }
    startWithQuestions(read);
}

void TriviaScreen::startWithQuestions(const std::vector<TriviaQuestion>& list)
{
    TriviaScreen* shared = screen();
    // The caller may pass the screen's own list to play it again; copying it onto itself is
    // skipped.
    if (&shared->questions != &list)
        shared->questions = list;
    shared->chosenAnswers.clear();
    shared->unloadOnStop = true;
    shared->showWithTransition(ZPTransitionType::LayDown);
}

// Takes the factor and addend from the environment settings and leaves the arithmetic to the other
// overload, which depends on its arguments alone. The cast drops any fraction of the addend.
int TriviaScreen::decodeCorrectIndex(int correctIndex, const std::string& prompt, const std::string& promptImage)
{
    using trivia_screen_detail::numberSetting;
    return decodeCorrectIndex(correctIndex, prompt, promptImage, numberSetting(ZPRunSecretKeys::kTriviaAnswerFactorKey),
                              static_cast<int>(numberSetting(ZPRunSecretKeys::kTriviaAnswerAddendKey)));
}

// Subtracts a text checksum and the addend from the sent index. For the prompt "Hi" without an
// image the bytes add up to 72 + 105 = 177; with factor 0.5 and addend 3, an index of 93 gives 93
// - 88 - 3 = 2, the third answer.
int TriviaScreen::decodeCorrectIndex(int correctIndex, const std::string& prompt, const std::string& promptImage,
                                     double factor, int addend)
{
    // Unsigned arithmetic wraps as the signed 32-bit sum would, without its overflow.
    std::uint32_t sum = 0;
    // Bytes count as signed on every platform, whatever plain char is there: the UTF-8 bytes C3 A9
    // add -61 and -87. Changing this would shift the result for any prompt with non-ASCII text.
    for (const std::string* text : {&prompt, &promptImage})
        for (const char c : *text)
            sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
    // Rounds toward zero, so -2.5 becomes -2, where floor would give -3.
    const double scaled = std::trunc(static_cast<double>(static_cast<std::int32_t>(sum)) * factor);
    // Kept as a double until its range is known, since casting an out-of-range value to int is
    // undefined. The negated test below also catches NaN, which fails both comparisons.
    const double position = static_cast<double>(correctIndex) - scaled - static_cast<double>(addend);
    // Outside the int range no answer can be right.
    if (!(position >= static_cast<double>(INT32_MIN) && position <= static_cast<double>(INT32_MAX)))
        return -1;
    return static_cast<int>(position);
}

// Counts the thresholds reached and turns the count into a tier from 0. With {0, 3, 6} and 4 right
// answers two are reached, giving tier 1. Their order does not matter, and an empty list or none
// reached gives tier 0.
int TriviaScreen::rewardTierFor(const std::vector<int>& list, int rightAnswers)
{
    int reached = 0;
    for (int threshold : list)
        if (threshold <= rightAnswers)
            ++reached;
    return reached - 1 < 0 ? 0 : reached - 1;
}

void TriviaScreen::loadAll()
{
    ZPScreen::loadAll();
}

// Starts a new game on the freshly loaded layout. Counters are reset before the first question is
// built, since prepareNextQuestion and swapInPreparedQuestion work from questionIndex.
void TriviaScreen::didLoadAll()
{
    KaloEventManager* events = KaloEventManager::sharedManager();
    remainingTime = static_cast<float>(events->getTriviaGameTime());
    thresholds = events->getTriviaGameThresholds();
    heartsLeft = kStartingHearts;
    // One before the first question: preparing builds index 0 and the swap then advances to it.
    questionIndex = -1;
    correctCount = 0;
    gameEnded = false;
    answersEnabled = false;
    chosenAnswers.clear();
    gameTimer.Reset();
    updateHearts(kStartingHearts);
    updateTimerText();
    prepareNextQuestion();
    swapInPreparedQuestion();
    ZPAudioManager* audio = ZPAudioManager::sharedManager();
    audio->loadEffectWithResourceID(kDingSound);
    audio->loadEffectWithResourceID(kBuzzerSound);
    setupQuestionBar();
    ZPScreen::didLoadAll();
    // The layout has no start-up action: the first question slides in like every other, and
    // its arrival ("questionMovedIn") opens the taps.
    if (!questions.empty())
        runStoredAction("MoveAnswersIn");
}

void TriviaScreen::unloadAll()
{
    // The ticks are nodes of the layout, so these pointers must not outlive it.
    questionTicks.clear();
    // The boxes belong to the tree that goes now: a stale prepared box must not become the
    // next game's current one (a game without questions shows none).
    removeCurrentQuestion();
    preparedQuestionBox = nullptr;
    preparedAnswerBoxes.clear();
    ZPAudioManager* audio = ZPAudioManager::sharedManager();
    // Pairs with the two loads in didLoadAll.
    audio->removeEffectWithResourceID(kDingSound);
    audio->removeEffectWithResourceID(kBuzzerSound);
    ZPScreen::unloadAll();
}

void TriviaScreen::advanceByTime(float seconds)
{
    ZPScreen::advanceByTime(seconds);
    // Once the game has ended the clock stands still, so the end cannot be reached again from
    // here.
    if (gameEnded)
        return;
    // The host clock, not the step: time spent away counts against the game.
    remainingTime -= gameTimer.GetElapsedTime();
    if (remainingTime < 0.0f) {
        endWithResults();
        remainingTime = 30.0f;
    }
    updateTimerText();
}

void TriviaScreen::updateHearts(int hearts)
{
    // With 2 hearts left, Heart1 and Heart2 stay visible and those above are hidden. Hearts
    // missing from the layout are skipped.
    for (int n = 1; n <= kStartingHearts; ++n)
        if (const std::shared_ptr<NodeBase> heart = nodeNamed("Heart" + std::to_string(n), true, nullptr))
            heart->setRenderEnabled(n <= hearts);
}

void TriviaScreen::updateTimerText()
{
    // Rounded up, so 29.2 shows as 30 and the last fraction of a second still shows as 1.
    setTextNode("Timer", static_cast<int>(std::ceil(remainingTime)), true);
}

void TriviaScreen::setupQuestionBar()
{
    // One spare slot at index 0 lets the layout's bar numbers, which start at 1, serve as indices.
    std::vector<std::shared_ptr<NodeBase>> bars(kQuestionBarCount + 1);
    for (int k = 1; k <= kQuestionBarCount; ++k) {
        bars[static_cast<std::size_t>(k)] = nodeNamed("QuestionBar" + std::to_string(k), true, nullptr);
        if (bars[static_cast<std::size_t>(k)])
            bars[static_cast<std::size_t>(k)]->setRenderEnabled(false);
    }
    questionTicks.clear();
    const int count = static_cast<int>(questions.size());
    // Centres the used bars. If there were 10 bars, 4 questions would give start 3 and bars 4 to
    // 7, while 5 questions would give start 2 and bars 3 to 7. With more questions than bars,
    // start can go negative and the loop skips numbers without a bar.
    const int start = (kQuestionBarCount - count) / 2;
    for (int k = start + 1; k <= start + count; ++k) {
        if (k < 1 || k > kQuestionBarCount || !bars[static_cast<std::size_t>(k)])
            continue;
        const std::shared_ptr<NodeBase>& bar = bars[static_cast<std::size_t>(k)];
        questionTicks.push_back(bar);
        bar->setRenderEnabled(true);
        bar->setColor(zcore::Vec4(0.2f, 0.2f, 0.2f, 0.5f));
    }
}

bool TriviaScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                      const NodeActivityData& data)
{
    using namespace trivia_screen_detail;
    if (activity.find(kTapped) != std::string::npos) {
        // Taps are swallowed while boxes are moving and after the end, so they do not reach the
        // base class.
        if (!answersEnabled || gameEnded)
            return true;
        // What is left after removing the marker is the answer number, counted from 1:
        // "answerBoxTouchTapped3" leaves "3", which becomes position 2.
        std::string rest = activity;
        for (std::size_t at; (at = rest.find(kTapped)) != std::string::npos;)
            rest.erase(at, std::char_traits<char>::length(kTapped));
        int number = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
        // Only a whole decimal number names an answer; anything else is not a tap on one.
        if (error != std::errc() || end != rest.data() + rest.size() || rest.empty()) {
            ZPLogMessage("TriviaScreen handleNodeActivity: ignored a tap that names no answer (" + activity + ")");
            return true;
        }
        answerTapped(number - 1);
        return true;
    }
    if (activity == "collectButtonTapped") {
        // Releases the hold that endWithResults took; the two calls must stay paired.
        KaloRewardManager::sharedManager()->decrementBlockRewardHandling(kRewardBlock);
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    if (activity == "questionMovedOut") {
        if (questionIndex + 1 < static_cast<int>(questions.size())) {
            // Remove, swap, then animate: the swap overwrites the pointers needed for removal, and
            // the action must move the new boxes.
            removeCurrentQuestion();
            swapInPreparedQuestion();
            runStoredAction("MoveAnswersIn");
        } else {
            // Does nothing if the clock has already ended the game while the boxes were moving
            // out.
            endWithResults();
        }
        return true;
    }
    if (activity == "questionMovedIn") {
        // The swap has just emptied the prepared slots, so the following question is built now,
        // before a tap can ask for it.
        prepareNextQuestion();
        answersEnabled = true;
        return true;
    }
    return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
}

// Handles a tap on the answer at this position, counted from 0. A right answer closes the taps and
// leaves the next step to questionMovedOut; a wrong one costs a heart and leaves the question open
// for another try.
void TriviaScreen::answerTapped(int position)
{
    // The position is checked before its flag is read: a tap can name any number.
    if (position < 0 || position >= kMaxAnswers) {
        ZPShowMessage("Bad answer index!", "ERROR");
        return;
    }
    // A wrong answer already tapped costs no second heart.
    if (!answerAvailable[static_cast<std::size_t>(position)])
        return;
    if (questionIndex < 0 || questionIndex >= static_cast<int>(questions.size()) ||
        position >= static_cast<int>(questions[static_cast<std::size_t>(questionIndex)].answers.size())) {
        ZPShowMessage("Bad answer index!", "ERROR");
        return;
    }
    const TriviaAnswer& answer =
        questions[static_cast<std::size_t>(questionIndex)].answers[static_cast<std::size_t>(position)];
    ZPAudioManager* audio = ZPAudioManager::sharedManager();
    if (answer.isCorrect) {
        // Closed before the boxes move out, so a second quick tap cannot count the same question
        // twice.
        answersEnabled = false;
        ++correctCount;
        celebrate();
        colorQuestionTick(questionIndex);
        // Only right positions are recorded, so this list grows in step with correctCount.
        chosenAnswers.push_back(position);
        audio->playEffectWithResourceID(kDingSound, false);
        runStoredAction("MoveAnswersOut");
        return;
    }
    --heartsLeft;
    updateHearts(heartsLeft);
    answerAvailable[static_cast<std::size_t>(position)] = false;
    audio->playEffectWithResourceID(kBuzzerSound, false);
    // Action names count from 1: position 2 runs "MoveBack3".
    runStoredAction("MoveBack" + std::to_string(position + 1));
    if (heartsLeft == 0)
        endWithResults();
}

void TriviaScreen::colorQuestionTick(int index)
{
    if (index < 0 || index >= static_cast<int>(questionTicks.size())) {
        report("Out of range tick requested");
        return;
    }
    // A question is passed only by a right answer, so index + 1 is the number right so far. With
    // thresholds {0, 3, 6} the third tick (index 2) is the first to take the colour of tier 1.
    const int tier = rewardTierFor(thresholds, index + 1);
    const zcore::Vec4 color = tier < static_cast<int>(tierColors.size()) && tier < 6
                                  ? tierColors[static_cast<std::size_t>(tier)]
                                  : zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f);
    if (const std::shared_ptr<NodeBase>& tick = questionTicks[static_cast<std::size_t>(index)])
        tick->setColor(color);
}

void TriviaScreen::celebrate()
{
    runStoredAction("Celebrate");
}

void TriviaScreen::endWithResults()
{
    using namespace trivia_screen_detail;
    // The clock, the last heart and the last question can each call this; the guard keeps the
    // reward hold, the statistic and the submission to one per game.
    if (gameEnded)
        return;
    // Held until the collect button is tapped.
    KaloRewardManager::sharedManager()->incrementBlockRewardHandling(kRewardBlock);
    gameEnded = true;
    setTextNode("CorrectText",
                std::to_string(chosenAnswers.size()) + " OF " + std::to_string(questions.size()) + " QUESTIONS CORRECT",
                true);
    runStoredAction("EndScreenMove");
    const std::vector<std::string> rewards = KaloEventManager::sharedManager()->getTriviaGameRewardImages();
    const int tier = rewardTierFor(thresholds, correctCount);
    // A tier without a reward image leaves the container empty, while the text below still names
    // the tier.
    if (tier < static_cast<int>(rewards.size()))
        if (const std::shared_ptr<NodeBase> container = nodeNamed("RewardContainer", true, nullptr)) {
            json crate = templateNamed("CrateImage");
            if (!crate.is_object())
                crate = json::object();
            crate["ItemPreview"] = "KaloCrate+" + rewards[static_cast<std::size_t>(tier)];
            ZPNodeFactory::createAndLoad<NodeWebImage>("crate_preview", container, crate);
        }
    // Tiers count from 0 in code and from 1 on screen: tier 0 reads "Tier 1 Reward".
    setTextNode("RewardText", "Tier " + std::to_string(tier + 1) + " Reward", true);
    ZPStatTrackingManager::sharedManager()->markEventTriviaPlayed();
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    // The spinner goes whatever became of the screen; only the message needs it.
    KaloServerCommand::submitTrivia(
        chosenAnswers, [](const json&) { ZPQuickSpinnerScreen::removeQuickSpinnerScreen(); },
        [](const json&, const std::string& error) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(error, "ERROR");
        });
}

void TriviaScreen::runStoredAction(const std::string& action)
{
    // Without a controller the action is silently dropped, and any activity it would have sent
    // does not come.
    if (!nodeController)
        return;
    const std::shared_ptr<ZPActionController> actions = nodeController->getActionController();
    if (!actions)
        return;
    actions->runAction(json(action), nodeNamed("MainContainer", true, nullptr), "", 0.0f, false);
}
