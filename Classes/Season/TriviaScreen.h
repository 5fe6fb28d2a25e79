#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Foundation/Core/Vec4.h"
#include "Foundation/ZPSimpleTimer.h"
#include "Screens/ZPScreen.h"

// One answer of a trivia question: words, or the item whose factory picture shows it.
struct TriviaAnswer {
    std::string text;
    std::string image;
    bool isCorrect = false;
};

// One question of a trivia game; answer n is shown under the mount "AnswerBoxMount<n + 1>".
struct TriviaQuestion {
    std::string prompt;
    std::string promptImage;
    std::vector<TriviaAnswer> answers;
};

// The trivia game of a running event: the server's questions one after another against one
// wall-clock countdown with three hearts; the right answers pick a reward tier whose crate
// shows at the end, and the chosen answers go back to the server, which grades them itself
// and grants the reward. Reward reveals wait ("Trivia" block) until the player collects.
// Registered as "TriviaScreen"; unloads when hidden, so every game loads the layout afresh.
// Main thread only.
class TriviaScreen : public ZPScreen {
public:
    // The most answers a question lays out: one availability flag each.
    static constexpr int kMaxAnswers = 4;
    static constexpr int kQuestionBarCount = 15;
    static constexpr int kStartingHearts = 3;
    static constexpr const char* kDingSound = "KaloMenu+TriviaScreen+Ding.wav";
    static constexpr const char* kBuzzerSound = "KaloMenu+TriviaScreen+Buzzer.wav";

    TriviaScreen();
    ~TriviaScreen() override;

    static TriviaScreen* screen();
    // Asks the server for a game; its questions open the screen, a failure only says so.
    static void startWithServerRequest();
    // Reads a "GetTrivia" response; bad data tells the player and opens nothing.
    static void startWithTriviaData(const nlohmann::json& response);
    static void startWithQuestions(const std::vector<TriviaQuestion>& questions);

    // The position of a question's right answer hidden in correctIndex, with the factor and
    // addend the game server shares through the settings (ZPRunSecretKeys). Obfuscation only:
    // the server grades the answers itself.
    static int decodeCorrectIndex(int correctIndex, const std::string& prompt, const std::string& promptImage);
    static int decodeCorrectIndex(int correctIndex, const std::string& prompt, const std::string& promptImage,
                                  double factor, int addend);
    // Count of thresholds at most the right answers, minus one; never below 0.
    static int rewardTierFor(const std::vector<int>& thresholds, int rightAnswers);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void loadAll() override;
    void didLoadAll() override;
    void unloadAll() override;
    void advanceByTime(float seconds) override;

    // ---- question and answer boxes ----
    std::shared_ptr<NodeBase> buildQuestionBox(std::weak_ptr<NodeBase> parent, const TriviaQuestion& question);
    std::shared_ptr<NodeBase> buildAnswerBox(std::weak_ptr<NodeBase> parent, const TriviaAnswer& answer);
    void prepareNextQuestion();
    void swapInPreparedQuestion();
    void removeCurrentQuestion();

    // ---- the game ----
    void endWithResults();
    void updateHearts(int hearts);
    void updateTimerText();
    void setupQuestionBar();
    void answerTapped(int position);
    void colorQuestionTick(int index);
    void celebrate();

    std::shared_ptr<NodeBase> currentQuestionBox;
    std::vector<std::shared_ptr<NodeBase>> currentAnswerBoxes;
    std::shared_ptr<NodeBase> preparedQuestionBox;
    std::vector<std::shared_ptr<NodeBase>> preparedAnswerBoxes;
    std::array<bool, kMaxAnswers> answerAvailable{};

    std::vector<TriviaQuestion> questions;
    std::vector<int> chosenAnswers;
    std::vector<std::shared_ptr<NodeBase>> questionTicks;
    std::vector<int> thresholds;
    std::vector<zcore::Vec4> tierColors;
    bool gameEnded = false;
    float remainingTime = 30.0f;
    int heartsLeft = kStartingHearts;
    ZPSimpleTimer gameTimer;
    int questionIndex = 0;
    int correctCount = 0;
    // Opened by "questionMovedIn", closed by a right answer, and at every load: a game that
    // ended with taps open must not pass them to the next game's first question.
    bool answersEnabled = false;

private:
    void runStoredAction(const std::string& action);
};
