#pragma once

// The contest screens over their bundled layouts on the headless surface, with the real screen
// manager and transitions, the game's own command queue and row sync against the loopback game
// server the fixture starts (a new player registered there), the recording host services and
// the virtual clock.

#include "../Screens/BundledScreensKit.h"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AppShell/ZPProductCommandQueue.h"
#include "FakeServices.h"
#include "GameConfiguration.h"
#include "GameQueueWaits.h"
#include "Items/ZPItem.h"
#include "LoopbackGameServer.h"
#include "Networking/ZPLocalGameServer.h"
#include "Networking/ZPServerCommandObject.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "SceneGraph/NodeActivityData.h"
#include "Widgets/CarouselItem.h"

namespace contest_screens_kit {

using json = nlohmann::json;

// The first winner of the content's "Desert Camo" contest.
inline const std::string kAuthor = "D3516E0000000000000000000000C001";
inline const std::string kContest = "1765152000";

class ContestScreensScene : public zptest::screens::BundledScreensFixture {
protected:
    void SetUp() override
    {
        services = zptest::FakeServices::install();
        BundledScreensFixture::SetUp();
        if (HasFatalFailure())
            return;
        std::string error;
        ASSERT_TRUE(ZPLocalGameServer::useDescriptorFile(server.descriptorPath(), error)) << error;
        ZPProductCommandQueue::sharedManager();
        ASSERT_TRUE(zptest::loadGameConfiguration(zptest::gameConfigurationDocument()));
        ASSERT_EQ(zptest::registerNewAccount(), "");
        ZPScreen::hideAll();
        frames(2);
    }
    void TearDown() override
    {
        ZPZephrinObjectConfig::setCommandEndpointOverride("");
        BundledScreensFixture::TearDown();
    }

    static ZPZephrinObjectManager* store() { return ZPZephrinObjectManager::sharedManager(); }
    static bool activity(ZPScreen* screen, const std::string& name)
    {
        return screen->handleNodeActivity(name, nullptr, NodeActivityData());
    }
    // An entry of the author's design in the contest.
    static std::shared_ptr<CarouselItem> entry(const std::string& name, const std::string& author = kAuthor,
                                               const std::string& skin = "")
    {
        json design = json{{"T", "KaloGun"}, {"K", "DemoPistol"}, {"N", name}, {"U", "Ash"}, {"M", json::array()}};
        if (!skin.empty())
            design["S"] = json::parse(skin);
        auto item = std::make_shared<CarouselItem>(std::make_shared<ZPItem>(design, nullptr), "FullScreenCarousel",
                                                   json{{"BottomTitle1", {{"Text", name}}}, {"Favorite", {{"Favorited", false}}}});
        item->userID = author;
        item->contestStartDate = kContest;
        return item;
    }
    // Runs the game's periodic row sync to its end.
    bool sync()
    {
        ZPProductCommandQueue::sharedManager()->periodicSync();
        return zptest::waitUntilQueueIdle();
    }
    // The reply of one command sent through the game's queue; null when it failed.
    json answerOf(const std::string& name, json parameters)
    {
        json reply;
        ZPProductCommandQueue::sharedManager()->addCommand(ZPServerCommandObject::createServerCommand(
            name, std::move(parameters), [&reply](const json& answer) { reply = answer; }, nullptr));
        EXPECT_TRUE(zptest::waitUntilQueueIdle());
        return reply;
    }

    zptest::FakeServices services;
    zptest::InProcessGameServer server;
};

}  // namespace contest_screens_kit
