#pragma once

// The game's command queue against the loopback game server: real TLS and libcurl, the real
// object store of the app's configuration, and the host's virtual clock for the scheduler's
// timers.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Product/ZPProductCommandQueue.h"
#include "FakeServices.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/ZPNotificationManager.h"
#include "Foundation/ZPThreading.h"
#include "GameQueueWaits.h"
#include "LoopbackGameServer.h"
#include "MainThreadPump.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPLocalGameServer.h"
#include "Networking/ZPServerCommandBatch.h"
#include "Networking/ZPServerCommandObject.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStoreFixture.h"
#include "Platform/Host/HostClock.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace command_queue_kit {

using json = nlohmann::json;

// Every answer a command received, in order: "success <reply>" or "failure <message>".
struct Answers {
    std::vector<std::string> list;
    std::vector<json> replies;  // the JSON argument of each answer

    std::shared_ptr<ZPServerCommandObject> command(const std::string& name, json parameters = json())
    {
        return ZPServerCommandObject::createServerCommand(
            name, std::move(parameters),
            [this](const json& reply) {
                list.push_back("success " + reply.dump());
                replies.push_back(reply);
            },
            [this](const json& reply, const std::string& message) {
                list.push_back("failure " + message);
                replies.push_back(reply);
            });
    }
};

// Records the payloads of the table-update notifications of the tables it is given.
class TableUpdateListener : public ZPNotificationConsumer {
public:
    explicit TableUpdateListener(const std::vector<std::string>& tables)
    {
        for (const std::string& table : tables)
            ZPNotificationManager::sharedManager()->subscribeToNotification("UpdateNotification-" + table, this);
    }
    ~TableUpdateListener() { ZPNotificationManager::sharedManager()->unsubscribeFromAllNotifications(this); }
    void receiveNotification(std::string name, void* payload) override
    {
        received.emplace_back(name, *static_cast<json*>(payload));
        if (onReceive)
            onReceive(name);
    }
    std::vector<std::pair<std::string, json>> received;
    std::function<void(const std::string&)> onReceive;
};

class QueueWithGameServer : public ::testing::Test {
protected:
    QueueWithGameServer() = default;
    // The server serving another content folder than the shipped one.
    explicit QueueWithGameServer(const std::string& contentFolder) : server(contentFolder) {}

    void SetUp() override
    {
        ZPThreading::setMainThreadToCurrentThread();
        zhost::HostClock::setCurrent(clock);
        std::string error;
        ASSERT_TRUE(ZPLocalGameServer::useDescriptorFile(server.descriptorPath(), error)) << error;
        queue = ZPProductCommandQueue::sharedManager();
    }
    void TearDown() override
    {
        ZPZephrinObjectConfig::setCommandEndpointOverride("");
        zhost::HostClock::setCurrent(nullptr);
    }

    void setSwitches(const zpgameserver::TestSwitches& switches) { server.logic().setSwitches(switches); }

    // Runs the main thread until the queue holds nothing and has no call in flight.
    bool waitUntilIdle() { return zptest::waitUntilQueueIdle(); }

    // Lets the time pass in 60 Hz frames of the virtual clock, each running the scheduler as
    // the app's frame loop does (a new timer starts counting at the frame after it was made).
    void advance(double seconds)
    {
        constexpr double kFrame = 1.0 / 60.0;
        for (double passed = 0.0; passed < seconds - 1e-9; passed += kFrame) {
            clock->advance(kFrame);
            zcore::Director::getInstance()->getScheduler()->update(static_cast<float>(kFrame));
        }
    }

    // A new account, registered with the server through the queue.
    void registerUser() { ASSERT_EQ(zptest::registerNewAccount(), ""); }

    // Sends the batch and waits until the queue is idle again.
    void send(std::vector<std::shared_ptr<ZPServerCommandObject>> commands, int cacheRetries = 3)
    {
        queue->addCommandBatch(std::make_shared<ZPServerCommandBatch>(std::move(commands), cacheRetries));
        ASSERT_TRUE(waitUntilIdle());
    }

    std::vector<std::string> bodies() { return server.logic().requestBodies(); }

    // The answer of one command sent alone; its reply is kept in last.
    std::string answerOf(const std::string& name, json parameters = json())
    {
        Answers answers;
        send({answers.command(name, std::move(parameters))});
        EXPECT_EQ(answers.list.size(), 1u);
        last = answers.replies.empty() ? json() : answers.replies.back();
        return answers.list.empty() ? std::string() : answers.list.back();
    }
    json last;

    zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(
        zptest::readFile(zptest::sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
    zptest::FakeServices services = zptest::FakeServices::install();
    std::shared_ptr<zhost::HostClock> clock = zhost::HostClock::createVirtual();
    zptest::InProcessGameServer server;
    ZPProductCommandQueue* queue = nullptr;
};

}  // namespace command_queue_kit
