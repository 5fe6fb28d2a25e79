// The screen base: subscriptions and notifications, node look-ups, lazy loading, the layout
// override of the configuration and the delegate of a screen's nodes.

#include "ScreenTestKit.h"
#include "FakeProductHooks.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "TestFiles.h"

namespace {

using namespace zptest::screens;

class ScreenTest : public ScreenManagerFixture {
protected:
    static std::vector<std::string> subscribersOf(const std::string& notificationName)
    {
        std::vector<std::string> names;
        for (ZPScreen* screen : ZPScreen::NotificationSubscriptions[notificationName])
            names.push_back(screen->screenName());
        return names;
    }

    std::shared_ptr<NodeBase> addNode(ZPScreen& screen, const std::string& type, const std::string& nodeName,
                                      std::shared_ptr<NodeBase> parent = nullptr)
    {
        return ZPNodeFactory::sharedManager()->createNode(type, nlohmann::json::object(), nodeName, nullptr, "", "",
                                                          parent ? parent : screen.nodeController->getRootNode());
    }
};

TEST_F(ScreenTest, SubscriptionGroupsFollowTheScreensState)
{
    JournalScreen* screen = make("S", 5);
    screen->notificationsWhileActive = {"Active"};
    screen->notificationsWhileLoaded = {"Loaded"};
    screen->notificationsAlways = {"Always"};
    screen->objectTypesAlways = {"KaloGun"};
    const std::vector<std::string> me{"S"};
    const std::vector<std::string> nobody;

    screen->preLoad();
    EXPECT_EQ(subscribersOf("Active"), nobody) << "loaded but not in the stack";
    EXPECT_EQ(subscribersOf("Loaded"), me);
    EXPECT_EQ(subscribersOf("Always"), me);
    EXPECT_EQ(subscribersOf("UpdateNotification-KaloGun"), me);

    screen->show();
    EXPECT_EQ(subscribersOf("Active"), me);
    screen->hide();
    EXPECT_EQ(subscribersOf("Active"), nobody);
    EXPECT_EQ(subscribersOf("Loaded"), me);
    screen->unloadAll();
    EXPECT_EQ(subscribersOf("Loaded"), nobody);
    EXPECT_EQ(subscribersOf("Always"), me) << "the always group outlives an unload";
}

TEST_F(ScreenTest, NotificationsReachTheirSubscribersEvenWhenOneUnsubscribesOnTheWay)
{
    JournalScreen* first = make("First", 5);
    JournalScreen* second = make("Second", 6);
    for (JournalScreen* screen : {first, second}) {
        screen->notificationsAlways = {"Ping"};
        screen->objectTypesAlways = {"KaloGun"};
        screen->preLoad();
    }
    first->onNotification = [](JournalScreen& self) { self.unsubscribeToAll(); };
    nlohmann::json data = nlohmann::json::object();
    ZPScreen::sendScreenNotification("Ping", data);
    EXPECT_EQ(first->notifications, (std::vector<std::string>{"Ping"}));
    EXPECT_EQ(second->notifications, (std::vector<std::string>{"Ping"})) << "still served";
    ZPScreen::sendScreenNotification("Ping", data);
    EXPECT_EQ(first->notifications.size(), 1u);

    nlohmann::json update = nlohmann::json::parse(R"({"ModifiedKeys": ["Gun1"]})");
    ZPScreen::sendScreenNotification("UpdateNotification-KaloGun", update);
    EXPECT_EQ(second->notifications.back(), "update KaloGun [\"Gun1\"]");

    second->subscribeGroup({"UpdateNotification-Bad-Type"}, {});
    const size_t heard = second->notifications.size();
    nlohmann::json none = nlohmann::json::object();
    ZPScreen::sendScreenNotification("UpdateNotification-Bad-Type", none);
    EXPECT_EQ(second->notifications.size(), heard) << "a type with a \"-\" in it is delivered to nobody";
    nlohmann::json notAnObject = nlohmann::json::array();
    ZPScreen::sendScreenNotification("UpdateNotification-KaloGun", notAnObject);
    EXPECT_EQ(second->notifications.back(), "update KaloGun null") << "odd data is delivered as null, not thrown";
}

TEST_F(ScreenTest, NodeLookUpsAndTextNodes)
{
    JournalScreen* screen = make("S", 5);
    EXPECT_EQ(screen->nodeNamed("X", true, nullptr), nullptr) << "unloaded: null, no alert";
    EXPECT_TRUE(screen->allNodesNamed("X").empty());

    screen->preLoad();
    auto outer = addNode(*screen, "Base", "Same");
    auto inner = addNode(*screen, "Base", "Same", outer);
    auto label = addNode(*screen, "TextLabel", "Label");
    EXPECT_EQ(screen->nodeNamed("Same", false, nullptr), outer);
    EXPECT_EQ(screen->nodeNamed("Same", false, outer), inner) << "the start node itself is never the answer";
    screen->nodeController->getRootNode()->setName("Same");
    EXPECT_EQ(screen->allNodesNamed("Same").size(), 3u) << "the root counts too";
    EXPECT_EQ(screen->nodeNamed("Nope", true, nullptr), nullptr);

    EXPECT_NE(screen->setTextNode("Label", 42, true), nullptr);
    std::shared_ptr<NodeTextLabel> wrong;
    const std::string wrongLog = zptest::capturedStdout([&] { wrong = screen->setTextNode("Same", "text", true); });
    EXPECT_EQ(wrong, nullptr) << "a node of another class counts as missing";
    EXPECT_NE(wrongLog.find("is not of the expected type"), std::string::npos) << wrongLog;

    screen->templates = nlohmann::json::parse(R"({"Row": {"Type": "Base"}})");
    EXPECT_EQ(screen->templateNamed("Row")["Type"], "Base");
    EXPECT_TRUE(screen->templateNamed("Other").is_null());
}

TEST_F(ScreenTest, LazyLoadingAndTheTreesDelegate)
{
    JournalScreen* screen = make("S", 5);
    screen->render();
    screen->advanceByTime(0.1f);
    EXPECT_FALSE(screen->isScreenLoaded()) << "neither loaded nor in the stack: nothing happens";

    screen->show();
    screen->unloadAll();
    ASSERT_FALSE(screen->isScreenLoaded());
    screen->advanceByTime(0.1f);
    EXPECT_TRUE(screen->isScreenLoaded()) << "in the stack: loads itself";
    EXPECT_EQ(screen->nodeController->getDelegate().get(), static_cast<NodeDelegate*>(screen))
        << "the tree's activities go to its screen";
    auto node = addNode(*screen, "Base", "N");
    auto owner = std::make_shared<JournalScreen>();
    node->setDelegate(owner);
    EXPECT_EQ(node->getDelegate().lock(), owner) << "a node's own delegate stays its own";
}

TEST_F(ScreenTest, TheConfigurationCanSwapALayoutOnEveryFullLoad)
{
    zptest::FakeConfigManager config;
    config.install();
    config.screenResourceOverrides["S"] = "KaloMenu+Swapped";
    JournalScreen* screen = make("S", 5);
    screen->baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+Own");
    zptest::capturedStdout([&] { screen->preLoad(); });
    ASSERT_NE(screen->baseResourceInfo, nullptr);
    EXPECT_EQ(screen->baseResourceInfo->getBaseResourceID(), "KaloMenu+Swapped");
    EXPECT_TRUE(screen->isScreenLoaded()) << "a missing package still leaves a loaded screen";

    config.screenResourceOverrides["S"] = "KaloMenu+Again";
    zptest::capturedStdout([&] { screen->reload(); });
    EXPECT_EQ(screen->baseResourceInfo->getBaseResourceID(), "KaloMenu+Again");
}

} // namespace
