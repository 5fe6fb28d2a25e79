#pragma once

// The home screen over its bundled layout on the headless surface, with the game's own command
// queue against the loopback game server the fixture starts, a player registered there and
// the server's user record applied, the recording host services (the message box) and the
// virtual clock.

#include "../Screens/BundledScreensKit.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Product/ZPProductCommandQueue.h"
#include "Product/ZPProductUserManager.h"
#include "FakeServices.h"
#include "GameQueueWaits.h"
#include "ExactServerTime.h"
#include "GameConfiguration.h"
#include "Home/HomeScreenV2.h"
#include "LoopbackGameServer.h"
#include "MainThreadPump.h"
#include "Networking/ZPLocalGameServer.h"
#include "Networking/ZPServerCommandBatch.h"
#include "Networking/ZPServerCommandObject.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "Screens/ZPQuickSpinnerScreen.h"

namespace home_claims_kit {

using json = nlohmann::json;

class HomeWithGameServer : public zptest::screens::BundledScreensFixture {
protected:
    void SetUp() override
    {
        BundledScreensFixture::SetUp();
        if (HasFatalFailure())
            return;
        services = zptest::FakeServices::install();
        std::string error;
        ASSERT_TRUE(ZPLocalGameServer::useDescriptorFile(server.descriptorPath(), error)) << error;
        queue = ZPProductCommandQueue::sharedManager();
        ASSERT_TRUE(zptest::loadGameConfiguration(configuration()));
        ASSERT_EQ(zptest::registerNewAccount(), "");
        // The server's record of the new player: its reward dates, coins and points.
        sendAlone("GetUserData");
        ZPScreen::hideAll();
        frames(2);
    }

    void TearDown() override
    {
        ZPZephrinObjectConfig::setCommandEndpointOverride("");
        BundledScreensFixture::TearDown();
    }

    // The remote configuration; a test may change a section.
    virtual std::string configuration() { return zptest::gameConfigurationDocument(); }

    bool waitUntilIdle() { return zptest::waitUntilQueueIdle(); }

    void sendAlone(const std::string& name)
    {
        queue->addCommand(ZPServerCommandObject::createServerCommand(name, json(), [](const json&) {},
                                                                     [](const json&, const std::string&) {}));
        ASSERT_TRUE(waitUntilIdle());
    }

    HomeScreenV2* showHome()
    {
        HomeScreenV2* home = HomeScreenV2::screen();
        home->show();
        settle();
        EXPECT_TRUE(shown("HomeScreenV2"));
        return home;
    }

    // The user record's members, applied as a server's "SetUserData" would.
    static void setUserData(json data)
    {
        ZPProductUserManager::sharedManager()->ingestNewUserData(data);
    }

    // A date in milliseconds that reads as exactly the server time now.
    double nowMs() { return zptest::exactServerSeconds(*clock) * 1000.0; }

    static int spinnerCount() { return ZPQuickSpinnerScreen::screen()->requestCount; }

    std::vector<std::string> claimsSent()
    {
        std::vector<std::string> names;
        for (const std::string& body : server.logic().requestBodies()) {
            const json parsed = json::parse(body, nullptr, false);
            if (parsed.is_object() && parsed.contains("commands"))
                for (const json& command : parsed["commands"]) {
                    const std::string name = command.value("command", "");
                    if (name.rfind("Claim", 0) == 0 || name == "GetTopEntries")
                        names.push_back(name);
                }
        }
        return names;
    }

    zptest::FakeServices services;
    zptest::InProcessGameServer server;
    ZPProductCommandQueue* queue = nullptr;
};

}  // namespace home_claims_kit
