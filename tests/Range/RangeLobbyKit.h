#pragma once

// The range lobby and its refill popup over their bundled layouts on the headless surface, with
// the game's own command queue against a loopback game server the fixture starts on a content
// folder of its own: the shipped content with one running event whose range game allows the
// "Event" levels and the guns of its limit, and the range configuration of the test (on the
// server and in the game's configuration alike). A player is registered and the server's rows
// and user record are applied, as at start-up.

#include "../Screens/BundledScreensKit.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Product/ZPProductCommandQueue.h"
#include "Product/ZPProductUserManager.h"
#include "Cards/KaloCollectableCardManager.h"
#include "FakeServices.h"
#include "GameConfiguration.h"
#include "GameQueueWaits.h"
#include "LoopbackGameServer.h"
#include "Networking/ZPLocalGameServer.h"
#include "Networking/ZPServerCommandObject.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Range/TargetRangeNoRewardsScreen.h"
#include "Range/TargetRangePrepScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Season/KaloEventManager.h"
#include "TestFiles.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextLabel.h"

namespace range_lobby_kit {

using json = nlohmann::json;

// Two guns of the demo catalogue; the player's best card of them is "GoldGlock17Card" (rarity 4).
inline const char* const kEventLimit = "KaloGun.\"key\" = 'Glock17' OR KaloGun.\"key\" = 'M1911'";

inline double nowMs()
{
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

struct LobbyContent {
    json rangeConfig = json::parse(
        R"({"RubiesToReset": 20, "MinutesToTimeReset": 240,
            "Rewards4": [{"GoldCoins": 50}, {"GoldCoins": 100}, {"GoldCoins": 250}, {"GoldCoins": 500}]})");
    // Free range uses the new player has spent in a period that began now; none when negative.
    int spentUses = -1;
    // Rows the test adds, by table, and cards the new player starts with besides the shipped ones.
    json tables = json::object();
    json startingCards = json::array();
};

// The shipped content with the test's event and range configuration; returns the folder.
inline std::string writeContentFolder(const LobbyContent& content)
{
    namespace fs = std::filesystem;
    const std::string folder = zptest::contentWithoutWelcomeReward("range-lobby-content");
    for (const auto& file : fs::directory_iterator(folder)) {
        if (file.path().extension() != ".json")
            continue;
        json document = json::parse(zptest::readFile(file.path().string()));
        if (document.contains("tables") && document["tables"].is_object()) {
            json& tables = document["tables"];
            tables.erase("KaloEvent");
            if (tables.contains("KaloConfig"))
                for (json& row : tables["KaloConfig"])
                    if (row.contains("configData") && row["configData"].is_object())
                        row["configData"]["RangeConfig"] = content.rangeConfig;
        }
        if (document.contains("collectableCards") && document["collectableCards"].is_object() &&
            document["collectableCards"].contains("startingCards"))
            for (const json& card : content.startingCards)
                document["collectableCards"]["startingCards"].push_back(card);
        zptest::writeFile(file.path().string(), document.dump(1));
    }
    const double now = nowMs();
    json event = {{"key", "RangeTestEvent"}, {"name", "Range test"}, {"dateModified", 5}, {"isActive", "1"},
                  {"productTarget", "128"}, {"currencyName", "Tokens"},
                  {"startDate", std::to_string(now - 3600e3)}, {"endDate", std::to_string(now + 86400e3)},
                  {"games", json{{"Range", {{"Tags", {"Event"}}, {"Limit", kEventLimit}}}}.dump()}};
    json test = {{"tables", content.tables}};
    test["tables"]["KaloEvent"] = json::array({event});
    if (content.spentUses >= 0)
        test["newUserData"] = {{"rangeUses", content.spentUses}, {"lastRangeResetDate", now}};
    zptest::writeFile(folder + "/zz-range-lobby-test.json", test.dump(1));
    return folder;
}

class RangeLobbyFixture : public zptest::screens::BundledScreensFixture {
protected:
    void SetUp() override
    {
        BundledScreensFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* key : {TargetRangePrepScreen::kCardKey, TargetRangePrepScreen::kReticleKey})
            env()->removeAllDataForKey(key);
        services = zptest::FakeServices::install();
        server = std::make_unique<zptest::InProcessGameServer>(writeContentFolder(content()));
        std::string error;
        ASSERT_TRUE(ZPLocalGameServer::useDescriptorFile(server->descriptorPath(), error)) << error;
        ZPProductCommandQueue::sharedManager();
        ASSERT_TRUE(loadRangeConfiguration(content().rangeConfig));
        ASSERT_EQ(zptest::registerNewAccount(), "");
        ZPProductCommandQueue::sharedManager()->addCommand(ZPServerCommandObject::createServerCommand(
            "GetUserData", json(), [](const json&) {}, [](const json&, const std::string&) {}));
        // The start-up batch's card command brings the starting collection.
        ZPProductCommandQueue::sharedManager()->addCommand(ZPServerCommandObject::createServerCommand(
            "GetGlobalCardCountAndPrice", json::object(), [](const json&) {}, [](const json&, const std::string&) {}));
        ASSERT_TRUE(zptest::waitUntilQueueIdle());
        // As the launch starts the card caches once the rows are in.
        ASSERT_TRUE(KaloCollectableCardManager::sharedManager()->startup());
        ASSERT_TRUE(KaloEventManager::sharedManager()->isEventRunning());
        lobby = TargetRangePrepScreen::screen();
    }

    void TearDown() override
    {
        ZPZephrinObjectConfig::setCommandEndpointOverride("");
        BundledScreensFixture::TearDown();
        if (lobby && !lobby->isScreenActive())
            TargetRangePrepScreen::setEventMode(false);
    }

    virtual LobbyContent content() const { return LobbyContent(); }

    // The game's configuration with this range section, as a configuration update brings it.
    static bool loadRangeConfiguration(const json& rangeConfig)
    {
        json document = json::parse(zptest::gameConfigurationDocument());
        document["RangeConfig"] = rangeConfig;
        return zptest::loadGameConfiguration(document.dump());
    }

    static ZPEnvironmentManager* env() { return ZPEnvironmentManager::sharedManager(); }

    template <class Condition>
    bool framesUntil(Condition condition, int most = 300)
    {
        for (int i = 0; i < most && !condition(); ++i)
            frame();
        return condition();
    }

    // Opens the lobby in the mode as the home and event screens do, and waits for it.
    void openLobby(bool eventMode)
    {
        TargetRangePrepScreen::setEventMode(eventMode);
        TargetRangePrepScreen::openAfterRangesAreDownloaded();
        ASSERT_TRUE(framesUntil([this] { return shown("TargetRangePrepScreen") && lobby->isScreenLoaded(); }));
        settle();
    }

    void closeLobby()
    {
        lobby->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData());
        settle();
        ASSERT_FALSE(shown("TargetRangePrepScreen"));
    }

    std::shared_ptr<NodeBase> node(ZPScreen& screen, const std::string& name)
    {
        return screen.nodeNamed(name, false, nullptr);
    }

    std::string text(ZPScreen& screen, const std::string& name)
    {
        if (const auto label = screen.typedNodeNamed<NodeTextLabel>(name, "test"))
            return label->getText();
        if (const auto button = screen.typedNodeNamed<NodeButton>(name, "test"))
            return button->getText();
        return "<none>";
    }

    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const auto& shownMessage : services.messageBox->shown)
            texts.push_back(shownMessage.title.value_or("") + ": " + shownMessage.message.value_or(""));
        return texts;
    }

    zptest::FakeServices services;
    std::unique_ptr<zptest::InProcessGameServer> server;
    TargetRangePrepScreen* lobby = nullptr;
};

// The lobby's pickers start from an empty stack with the overlay up, where their fading hints
// are drawn.
class RangePickerFixture : public RangeLobbyFixture {
protected:
    void SetUp() override
    {
        RangeLobbyFixture::SetUp();
        if (HasFatalFailure())
            return;
        ZPScreen::hideAll();
        frames(2);
    }

    // The last fading hint's text.
    static std::string fadingText() { return ZPFadingTextPopup::node ? ZPFadingTextPopup::node->getText() : "<none>"; }
};

}  // namespace range_lobby_kit
