#pragma once

// The home screen over its bundled layout on the headless surface, with the real screen manager,
// the virtual clock, a stored configuration loaded the way start-up loads it, and the real
// tutorial manager on that configuration's trigger table. Later work is reached through the
// home screen's link slots, which each test fills with what it needs.

#include "../Screens/BundledScreensKit.h"

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Home/HomeScreenV2.h"
#include "Home/HomeSortScreen.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStoreFixture.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeActivityData.h"
#include "Screens/ZPTutorialManager.h"
#include "Widgets/NodeTextLabel.h"

namespace zptest::home {

class HomeScreenFixture : public zptest::screens::EnginePopupsFixture {
protected:
    void SetUp() override
    {
        EnginePopupsFixture::SetUp();
        if (HasFatalFailure())
            return;
        loadConfiguration();
        if (HasFatalFailure())
            return;
        ZPProductUserManager* user = ZPProductUserManager::sharedManager();
        user->name = "Tester";
        user->points = 0;
        user->goldCoins = 0;
        user->clan.clear();
    }

    void TearDown() override
    {
        // The slots hold the test's own lambdas; none may outlive it.
        HomeScreenV2::links() = HomeLinks();
        EnginePopupsFixture::TearDown();
    }

    // Stores the "default" configuration row with the given tutorial triggers and extra keys of
    // the economy section (each starting with a comma), and starts the configuration and
    // tutorial managers on it.
    void loadConfiguration(const std::string& triggers = "{}", const std::string& economyExtra = "")
    {
        const std::string document = R"({
          "VersionConfig": {}, "StoreConfig": {}, "LoadoutConfig": {"FreeSlots": 1}, "DailyRewardConfig": {},
          "TrainingConfig": {"Triggers": )" + triggers + R"(, "TutorialDefaults": {"Prerequisites": []},
                             "SortByOwned": true, "TradingMinCP": 100},
          "ContestConfigGlobal": {"Percentile": {"RewardPercent": 1}},
          "EconomyConfig": {"ShowFlippingCardsOnHome": true)" + economyExtra + R"(},
          "ReferralConfig": {"SharePath": "", "ShareText": ""}, "RangeConfig": {"MinutesToTimeReset": 1440},
          "SurveyConfig": {"Surveys": []},
          "ReputationConfig": {"ReputationFairWarnings": [], "ReputationPoliteWarnings": [],
                               "StarsNeededToPost": 3, "StarsNeededToMessage": 2, "StarsNeededToSendUnfair": 4},
          "ClanConfig": {"ClanXPRewards": {}, "Permissions": {}, "Emblems": []}})";
        ASSERT_TRUE(zptest::ObjectStoreFixture::store()->setRowValue(
            ZPRow("KaloConfig", {{"key", "default"}, {"configData", document}})));
        ASSERT_TRUE(ZPProductConfigManager::sharedManager()->startup());
        ZPTutorialManager::sharedManager()->startup();
    }

    HomeScreenV2* showHome()
    {
        HomeScreenV2* home = HomeScreenV2::screen();
        home->show();
        settle();
        EXPECT_TRUE(shown("HomeScreenV2"));
        return home;
    }

    static bool activity(ZPScreen& screen, const std::string& name)
    {
        return screen.handleNodeActivity(name, nullptr, NodeActivityData());
    }

    static std::string textOf(ZPScreen& screen, const std::string& nodeName)
    {
        auto label = std::dynamic_pointer_cast<NodeTextLabel>(screen.nodeNamed(nodeName, false, nullptr));
        return label ? label->getText() : "<missing " + nodeName + ">";
    }

    static float offsetXOf(ZPScreen& screen, const std::string& nodeName)
    {
        std::shared_ptr<NodeBase> node = screen.nodeNamed(nodeName, false, nullptr);
        return node ? node->getTransformation().offset.x : -1.0f;
    }

    // The surface pixel of the centre of a node of a screen.
    static zcore::Vec2 screenPointOf(ZPScreen& screen, const std::shared_ptr<NodeBase>& node)
    {
        const zcore::Rect rect = node->getRenderBoundingRect();
        float x = rect.origin.x + rect.size.width / 2;
        float y = rect.origin.y + rect.size.height / 2;
        screen.cameraTransform->inverseTransformTouchPoints(x, y);
        return zcore::Vec2(x, y);
    }

    void tapAt(zcore::Vec2 at)
    {
        ZPMultiTouchManager::sharedManager()->addTouchEventToCache(ZPTouchEvent::Began, {{1, at}});
        frame();
        ZPMultiTouchManager::sharedManager()->addTouchEventToCache(ZPTouchEvent::Ended, {{1, at}});
        frame();
    }

    // Every link slot's calls, in order, by the slot's name.
    std::vector<std::string> calls;
};

} // namespace zptest::home
