#pragma once

// Recording stand-ins for the game's product hooks. Each one is installed by install();
// when it goes while still the installed instance, the hook is cleared again so no later
// code in the same process reaches a dead object.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/ZPProductConfigManagerBase.h"
#include "Platform/ZPProductNodeFactoryBase.h"
#include "Platform/ZPProductPlatformBase.h"
#include "Platform/ZPProductUserManagerBase.h"

namespace zptest {

// Ingesting a record keeps it whole as userData and takes name, email, unconfirmedEmail and
// dateCreated from it when present.
class FakeUserManager : public ZPProductUserManagerBase {
public:
    FakeUserManager() = default;
    ~FakeUserManager();
    FakeUserManager(const FakeUserManager&) = delete;
    FakeUserManager& operator=(const FakeUserManager&) = delete;

    void install();
    using ZPProductUserManagerBase::ingestNewUserData;
    void ingestNewUserData(nlohmann::json& data) override;

    std::vector<nlohmann::json> ingested;
};

// Records every call; the getters answer with the public values below.
class FakePlatformHook : public ZPProductPlatformBase {
public:
    FakePlatformHook() = default;
    ~FakePlatformHook();
    FakePlatformHook(const FakePlatformHook&) = delete;
    FakePlatformHook& operator=(const FakePlatformHook&) = delete;

    void install();

    void openChatApp(std::string url) override { calls.push_back("openChatApp:" + url); }
    std::string getChatAuthorizeURL() override;
    void logCrashlytics(std::string line) override { crashLines.push_back(std::move(line)); }
    void setCrashReportUserID(std::string userID) override { calls.push_back("setCrashReportUserID:" + userID); }
    void loginPushUser(std::string userID) override { calls.push_back("loginPushUser:" + userID); }
    void setPushEmail(std::string email) override { calls.push_back("setPushEmail:" + email); }
    void setPushSubscribedTag(bool subscribed) override;
    void setPushSplitTestTag(std::string splitTest) override { calls.push_back("setPushSplitTestTag:" + splitTest); }
    void openWriteReviewPage() override { calls.push_back("openWriteReviewPage"); }
    std::string getPendingPushText() override;
    void setup() override { calls.push_back("setup"); }
    void productSpecificSetup() override { calls.push_back("productSpecificSetup"); }
    void productSpecificSetupAfterLaunchOnce() override { calls.push_back("productSpecificSetupAfterLaunchOnce"); }

    // Every logCrashlytics line, in order.
    std::vector<std::string> crashLines;
    // Every other call as "name" or "name:argument", in order.
    std::vector<std::string> calls;
    std::string chatAuthorizeURL;
    std::string pendingPushText;
};

// A configuration hook that is also a recording lifecycle system.
class FakeConfigManager : public ZPProductConfigManagerBase {
public:
    FakeConfigManager() = default;
    ~FakeConfigManager();
    FakeConfigManager(const FakeConfigManager&) = delete;
    FakeConfigManager& operator=(const FakeConfigManager&) = delete;

    void install();

    void reset() override { ++resets; }
    bool startup() override
    {
        ++startups;
        return startupResult;
    }
    void completeWithoutErrors() override { ++completions; }
    void didEnterBackground() override { ++backgrounds; }
    void willEnterForegroundWithoutReset() override { ++foregrounds; }

    std::string getSplitTestName() override { return splitTestName; }
    // The stored section for the key, null when there is none.
    nlohmann::json getConfiguration(int key) override;
    int getProductTargetIndex() override { return productTargetIndex; }
    std::vector<std::string> getScreenResourceOverrideIDs() override;
    // The stored override for the screen, "" when there is none.
    std::string getScreenResourceOverride(std::string screenName) override;

    int productTargetIndex = 0;
    bool startupResult = true;
    std::string splitTestName;
    std::map<int, nlohmann::json> configurations;
    // Screen name -> resource ID.
    std::map<std::string, std::string> screenResourceOverrides;
    int resets = 0;
    int startups = 0;
    int completions = 0;
    int backgrounds = 0;
    int foregrounds = 0;
};

// Records the type names it is asked for and creates nothing (null nodes) until the scene
// graph exists.
class FakeNodeFactory : public ZPProductNodeFactoryBase {
public:
    FakeNodeFactory() = default;
    ~FakeNodeFactory();
    FakeNodeFactory(const FakeNodeFactory&) = delete;
    FakeNodeFactory& operator=(const FakeNodeFactory&) = delete;

    void install();

    std::shared_ptr<NodeBase> createNode(std::string type, nlohmann::json data, std::string name,
                                         const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo,
                                         std::string spriteMapResourceID, std::string clusterID,
                                         std::weak_ptr<NodeBase> parent) override;

    std::vector<std::string> createdTypes;
};

}  // namespace zptest
