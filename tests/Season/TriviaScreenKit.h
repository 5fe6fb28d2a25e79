#pragma once

// The trivia screen over its bundled layout on the headless surface, with the game's own
// command queue against a loopback game server the fixture starts on a content folder of its
// own: the shipped content with one test event running (trivia settings of the test) in place
// of any event rows, its tier crates, and the test's questions in place of the demo's. A player
// is registered there and the server's rows and record are applied, as at start-up.

#include "../Screens/BundledScreensKit.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Product/ZPProductCommandQueue.h"
#include "FakeServices.h"
#include "GameConfiguration.h"
#include "GameQueueWaits.h"
#include "LoopbackGameServer.h"
#include "Networking/ZPLocalGameServer.h"
#include "Networking/ZPServerCommandObject.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Season/KaloEventManager.h"
#include "Season/TriviaScreen.h"
#include "TestFiles.h"
#include "Widgets/NodeTextLabel.h"

namespace trivia_screen_kit {

using json = nlohmann::json;

// Right positions 1, 0, 2, 3; the second shows a picture.
inline const char* const kQuestions = R"([
    {"prompt": "ONE?", "answers": ["a", "b", "c", "d"], "correct": 1},
    {"prompt": "TWO?", "promptImage": "KaloGun+M4", "answers": ["KaloGun+M4", "KaloGun+MP5"], "correct": 0},
    {"prompt": "THREE?", "answers": ["x", "y", "z"], "correct": 2},
    {"prompt": "FOUR?", "answers": ["p", "q", "r", "s"], "correct": 3}])";

inline const char* const kTrivia = R"({"WaitMinutes": 0, "Thresholds": [0, 2, 4], "GameTime": 45,
    "Rewards": [{"ImageKey": "TriviaCrate1"}, {"ImageKey": "TriviaCrate2"}, {"ImageKey": "TriviaCrate3"}]})";

// The shipped content with the test's event and questions; returns the folder.
inline std::string writeContentFolder(const json& trivia, const json& questions)
{
    namespace fs = std::filesystem;
    const std::string folder = zptest::freshFolder("trivia-content");
    for (const auto& file : fs::directory_iterator(zptest::gameServerContentDir())) {
        if (file.path().extension() != ".json")
            continue;
        json document = json::parse(zptest::readFile(file.path().string()));
        if (document.contains("tables") && document["tables"].is_object())
            document["tables"].erase("KaloEvent");
        document.erase("trivia");
        zptest::writeFile(folder + "/" + file.path().filename().string(), document.dump(1));
    }
    using namespace std::chrono;
    const double now = static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    json event = {{"key", "TriviaTestEvent"}, {"name", "Trivia test"}, {"dateModified", 5}, {"isActive", "1"},
                  {"productTarget", "128"}, {"currencyName", "Tokens"},
                  {"startDate", std::to_string(now - 3600e3)}, {"endDate", std::to_string(now + 86400e3)},
                  {"games", json{{"Trivia", trivia}}.dump()}};
    json test = {{"tables", {{"KaloEvent", json::array({event})}, {"KaloCrate", json::array()}}},
                 {"trivia", {{"questionsPerGame", 10}, {"questions", questions}}}};
    for (const char* crate : {"TriviaCrate1", "TriviaCrate2", "TriviaCrate3"})
        test["tables"]["KaloCrate"].push_back(
            {{"key", crate}, {"name", crate}, {"dateModified", 5}, {"isActive", "1"}, {"productTarget", "128"}});
    zptest::writeFile(folder + "/zz-trivia-test.json", test.dump(1));
    return folder;
}

class TriviaScreenFixture : public zptest::screens::BundledScreensFixture {
protected:
    void SetUp() override
    {
        BundledScreensFixture::SetUp();
        if (HasFatalFailure())
            return;
        services = zptest::FakeServices::install();
        server = std::make_unique<zptest::InProcessGameServer>(writeContentFolder(trivia(), questions()));
        std::string error;
        ASSERT_TRUE(ZPLocalGameServer::useDescriptorFile(server->descriptorPath(), error)) << error;
        // The game's queue answers for the command hook before anything is sent.
        ZPProductCommandQueue::sharedManager();
        ASSERT_TRUE(zptest::loadGameConfiguration(zptest::gameConfigurationDocument()));
        ASSERT_EQ(zptest::registerNewAccount(), "");
        ZPProductCommandQueue::sharedManager()->addCommand(ZPServerCommandObject::createServerCommand(
            "GetUserData", json(), [](const json&) {}, [](const json&, const std::string&) {}));
        ASSERT_TRUE(zptest::waitUntilQueueIdle());
        ASSERT_TRUE(KaloEventManager::sharedManager()->isEventRunning());
        screen = TriviaScreen::screen();
    }

    void TearDown() override
    {
        ZPZephrinObjectConfig::setCommandEndpointOverride("");
        BundledScreensFixture::TearDown();
    }

    virtual json trivia() const { return json::parse(kTrivia); }
    virtual json questions() const { return json::parse(kQuestions); }

    // Asks the server for a game and waits until its first question has slid in.
    void startGame()
    {
        TriviaScreen::startWithServerRequest();
        ASSERT_TRUE(zptest::waitUntilQueueIdle());
        settle();
        ASSERT_TRUE(shown("TriviaScreen"));
        ASSERT_TRUE(framesUntil([this] { return screen->answersEnabled; }));
    }

    // Frames until the condition holds (at most five seconds of them).
    template <class Condition>
    bool framesUntil(Condition condition)
    {
        for (int i = 0; i < 300 && !condition(); ++i)
            frame();
        return condition();
    }

    bool tap(int answerNumber)
    {
        return screen->handleNodeActivity("answerBoxTouchTapped" + std::to_string(answerNumber), nullptr,
                                          NodeActivityData());
    }

    // Taps the right answer of the question on show and waits for the next one (or the end).
    void answerRight()
    {
        const int index = screen->questionIndex;
        const auto& answers = screen->questions[static_cast<std::size_t>(index)].answers;
        int right = -1;
        for (std::size_t n = 0; n < answers.size(); ++n)
            if (answers[n].isCorrect)
                right = static_cast<int>(n);
        ASSERT_GE(right, 0);
        tap(right + 1);
        ASSERT_TRUE(framesUntil([&] { return screen->gameEnded || (screen->questionIndex > index && screen->answersEnabled); }));
    }

    std::string text(const std::string& node)
    {
        const auto label = screen->typedNodeNamed<NodeTextLabel>(node, "test");
        return label ? label->getText() : "<none>";
    }

    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const auto& shown : services.messageBox->shown)
            texts.push_back(shown.title.value_or("") + ": " + shown.message.value_or(""));
        return texts;
    }

    std::vector<json> submissions() { return server->commandsSent("SubmitTrivia"); }

    zptest::FakeServices services;
    std::unique_ptr<zptest::InProcessGameServer> server;
    TriviaScreen* screen = nullptr;
};

}  // namespace trivia_screen_kit

