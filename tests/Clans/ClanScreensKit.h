#pragma once

// The clan area's screens over their bundled layouts on a headless surface, with the real
// screen manager, object store, command queue and clan manager: the player registers with the
// loopback game server the test starts (which answers the clan commands), and the test plays
// the clan chat service through a recording socket, sending the frames the service sends.

#include "../Screens/BundledScreensKit.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <ctime>

#include "Product/ZPProductCommandQueue.h"
#include "Product/ZPProductUserManager.h"
#include "Clans/KaloClanManager.h"
#include "FakeServices.h"
#include "ShownTexts.h"
#include "ClanDirectory.h"
#include "GameServerLogic.h"
#include "LoopbackGameServer.h"
#include "MainThreadPump.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPLocalGameServer.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "Platform/ZPEnvironmentManager.h"
#include "RecordingClanSocket.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextLabel.h"

namespace zptest::clans {

using nlohmann::json;

inline const char* const kIntegrity = "test-integrity-text-0123456789abcd";  // 34 characters
inline const char* const kEndpoint = "wss://127.0.0.1:1/clan-chat";
// The loopback game server's demo clan, which a new player joins as a member.
inline const char* const kClanID = "nowl-0001";

class ClanScreensFixture : public zptest::screens::EnginePopupsFixture {
protected:
    void SetUp() override
    {
        EnginePopupsFixture::SetUp();
        if (HasFatalFailure())
            return;
        services = zptest::FakeServices::install();
        server = std::make_unique<zptest::InProcessGameServer>();
        std::string error;
        ASSERT_TRUE(ZPLocalGameServer::useDescriptorFile(server->descriptorPath(), error)) << error;
        ZPProductCommandQueue::sharedManager();
        registerPlayer();
        if (HasFatalFailure())
            return;
        ZPEnvironmentManager* settings = ZPEnvironmentManager::sharedManager();
        settings->setData(std::string(kIntegrity), KaloClanManager::kIntegrityTextKey, Temporary);
        settings->setData(std::string(kEndpoint), KaloClanManager::kEndpointKey, Temporary);
        ZPQuickSpinnerScreen::screen()->requestCount = 0;
        player = ZPProductUserManager::sharedManager()->getUserID();
        ASSERT_FALSE(player.empty());
    }

    void TearDown() override
    {
        ZPZephrinObjectConfig::setCommandEndpointOverride("");
        EnginePopupsFixture::TearDown();
    }

    static KaloClanManager* manager() { return KaloClanManager::sharedManager(); }
    static ZPProductUserManager* user() { return ZPProductUserManager::sharedManager(); }

    void registerPlayer()
    {
        bool done = false;
        std::string failure;
        ZPIdentityManager::sharedManager()->createNewUserAccountWithSuccess(
            [&](const json&) { done = true; }, [&](const json&, const std::string& message) {
                done = true;
                failure = message;
            });
        ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return done; }, std::chrono::milliseconds(20000)));
        ASSERT_EQ(failure, "");
        ASSERT_TRUE(waitForServer());
    }

    // Runs the main thread until the command queue is idle.
    bool waitForServer()
    {
        ZPProductCommandQueue* queue = ZPProductCommandQueue::sharedManager();
        return zptest::pumpMainThreadUntil([queue] { return !queue->callInFlight && queue->batchQueue.empty(); },
                                           std::chrono::milliseconds(20000));
    }

    // The bodies of the server's requests that name the command.
    std::vector<json> commandsNamed(const std::string& name) { return server->commandsSent(name); }

    // The server's record of a member's role in the demo clan (it checks the clan commands
    // against it).
    void setServerRole(const std::string& memberID, int role)
    {
        zpgameserver::GameServerLogic& logic = server->logic();
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        logic.withStore([&](zpgameserver::PlayerStore& store) {
            zpgameserver::clan_directory::ensureMembers(store, logic.content(), player, now);
            zpgameserver::clan_directory::setMembership(store, memberID, {kClanID, role}, now);
        });
    }

    // ---- the clan chat service, played by the test ----

    zcore::network::WebSocket* ws() { return manager()->socket ? manager()->socket->webSocket() : nullptr; }

    void serve(const json& frame)
    {
        std::string text = frame.dump();
        zcore::network::WebSocket::Data data;
        data.bytes = text.data();
        data.len = text.size();
        manager()->onMessage(ws(), data);
    }

    // The player in clan "Night Owls" at the role given, connected: the manager starts, opens
    // its socket, authenticates and receives the clan update.
    void joinClan(int playerRole, const json& update)
    {
        user()->clan = kClanID;
        user()->clanRole = playerRole;
        setServerRole(player, playerRole);
        RecordingClanSocket::installIn(*manager(), socketLog);
        ASSERT_TRUE(manager()->startup());
        ASSERT_TRUE(waitForServer());
        ASSERT_NE(ws(), nullptr) << "startup opens the socket";
        manager()->onOpen(ws());
        serve(json::parse(R"({"Type": "Authenticate", "ConnectionID": "conn-1"})"));
        serve(update);
        ASSERT_TRUE(manager()->isConnected);
    }

    // An "UpdateClan" frame: the clan with the role names given, the members as
    // {"ID", "name", "clanRole"} objects (the player as "me"), online IDs and messages.
    json clanUpdate(const std::string& roleNames, const std::string& members, const std::string& online,
                    const std::string& messages)
    {
        json update = json::parse(R"({"Type": "UpdateClan", "Clan": {"ID": ")" + std::string(kClanID) +
                                  R"(", "name": "Night Owls", "tag": "NOWL", "leader": "DemoLeader"}})");
        update["Clan"]["roleNames"] = json::parse(roleNames);
        json list = json::parse(members);
        for (json& member : list)
            if (member["ID"] == "me")
                member["ID"] = player;
        update["AddMembers"] = list;
        json active = json::parse(online);
        for (json& id : active)
            if (id == "me")
                id = player;
        update["AddActive"] = active;
        update["Messages"] = json::parse(messages);
        return update;
    }

    // The standard clan: DemoLeader (3), DemoTrader (1), the player, both others online.
    json nightOwls(int playerRole, const std::string& messages = "[]")
    {
        return clanUpdate(R"(["Member", "Officer", "Co-Leader", "Leader"])",
                          R"([{"ID": "DemoLeader", "name": "DemoLeader", "clanRole": 3},
                              {"ID": "DemoTrader", "name": "DemoTrader", "clanRole": 1},
                              {"ID": "me", "name": "Player", "clanRole": )" +
                              std::to_string(playerRole) + "}]",
                          R"(["DemoLeader", "DemoTrader", "me"])", messages);
    }

    double serverMs() const { return ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0; }

    // ---- what the player sees ----

    std::string fadingText() const { return ZPFadingTextPopup::node ? ZPFadingTextPopup::node->getText() : ""; }

    std::string popupTitle() { return zptest::easyPopupTitle(); }

    // Presses button i of the easy popup once it takes input, as its button does.
    void pressPopupButton(int i)
    {
        ASSERT_TRUE(zptest::pressEasyPopupButton(i, [this] { frame(); })) << "button " << i;
    }

    std::vector<std::string> messageBoxTitles() const { return zptest::messageBoxTitles(*services.messageBox); }

    zptest::FakeServices services;
    std::unique_ptr<zptest::InProcessGameServer> server;
    std::shared_ptr<ClanSocketLog> socketLog = std::make_shared<ClanSocketLog>();
    std::string player;
};

}  // namespace zptest::clans
