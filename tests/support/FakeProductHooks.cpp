/*
 * Puts each fake into its hook's shared slot as a plain pointer, and the destructor takes it out
 * again. The test keeps ownership, so a fake must live as long as code may call the hook. In
 * between, the fakes log what they are asked and answer from public members that the test sets
 * beforehand.
 */
#include "FakeProductHooks.h"

namespace zptest {

namespace {
// Clears the hook when the fake going away is still the installed one.
template <class Hook>
void uninstallIfInstalled(Hook* fake)
{
    // The comparison matters when two fakes of one hook overlap: if B was installed after A,
    // destroying A leaves B in place.
    if (Hook::sharedManagerIfInstalled() == fake)
        Hook::setSharedManager(nullptr);
}
}  // namespace

FakeUserManager::~FakeUserManager()
{
    uninstallIfInstalled<ZPProductUserManagerBase>(this);
}

void FakeUserManager::install()
{
    ZPProductUserManagerBase::setSharedManager(this);
}

void FakeUserManager::ingestNewUserData(nlohmann::json& data)
{
    // Stored before the type check, so a null or array record is still listed and still replaces
    // userData, while the separate fields keep their values.
    ingested.push_back(data);
    if (data.is_object()) {
        // Passing the current value as the default makes partial records work: {"name": "Ann"}
        // changes the name and keeps the email. A key present with a type that cannot be converted
        // makes value() throw, which leaves userData at the previous record.
        name = data.value("name", name);
        email = data.value("email", email);
        unconfirmedEmail = data.value("unconfirmedEmail", unconfirmedEmail);
        dateCreated = data.value("dateCreated", dateCreated);
    }
    userData = data;
}

FakePlatformHook::~FakePlatformHook()
{
    uninstallIfInstalled<ZPProductPlatformBase>(this);
}

void FakePlatformHook::install()
{
    ZPProductPlatformBase::setSharedManager(this);
}

std::string FakePlatformHook::getChatAuthorizeURL()
{
    calls.push_back("getChatAuthorizeURL");
    return chatAuthorizeURL;
}

void FakePlatformHook::setPushSubscribedTag(bool subscribed)
{
    // The flag is spelled out as text, giving "setPushSubscribedTag:true" or
    // "setPushSubscribedTag:false".
    calls.push_back(std::string("setPushSubscribedTag:") + (subscribed ? "true" : "false"));
}

std::string FakePlatformHook::getPendingPushText()
{
    calls.push_back("getPendingPushText");
    return pendingPushText;
}

FakeConfigManager::~FakeConfigManager()
{
    uninstallIfInstalled<ZPProductConfigManagerBase>(this);
}

void FakeConfigManager::install()
{
    ZPProductConfigManagerBase::setSharedManager(this);
}

nlohmann::json FakeConfigManager::getConfiguration(int key)
{
    // Uses find() because operator[] would add an empty section for each key asked about.
    auto found = configurations.find(key);
    return found == configurations.end() ? nlohmann::json() : found->second;
}

std::vector<std::string> FakeConfigManager::getScreenResourceOverrideIDs()
{
    std::vector<std::string> ids;
    // The map is sorted by screen name, so the IDs come in that order and not in order of
    // insertion. Two screens sharing a resource yield its ID twice.
    for (const auto& entry : screenResourceOverrides)
        ids.push_back(entry.second);
    return ids;
}

std::string FakeConfigManager::getScreenResourceOverride(std::string screenName)
{
    auto found = screenResourceOverrides.find(screenName);
    return found == screenResourceOverrides.end() ? std::string() : found->second;
}

FakeNodeFactory::~FakeNodeFactory()
{
    uninstallIfInstalled<ZPProductNodeFactoryBase>(this);
}

void FakeNodeFactory::install()
{
    ZPProductNodeFactoryBase::setSharedManager(this);
}

std::shared_ptr<NodeBase> FakeNodeFactory::createNode(std::string type, nlohmann::json data, std::string name,
                                                      const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo,
                                                      std::string spriteMapResourceID, std::string clusterID,
                                                      std::weak_ptr<NodeBase> parent)
{
    (void)data;
    (void)name;
    (void)baseResourceInfo;
    (void)spriteMapResourceID;
    (void)clusterID;
    (void)parent;
    // The type is logged before the null return, so a test can check what was requested although
    // no node results.
    createdTypes.push_back(std::move(type));
    return nullptr;
}

}  // namespace zptest
