#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

class NodeBase;
class ZPBaseResourceInfo;

// The game's node factory. Resource packages create every node through the instance the
// product manager holds; the game's factory builds its own node types and hands every
// other type to the engine's factory.
class ZPProductNodeFactoryBase {
public:
    // Stores the instance; a later call replaces it (the earlier one is neither freed nor told).
    static void setSharedManager(ZPProductNodeFactoryBase* instance);
    // The installed instance. Read before one is installed, it reports "Out of order init
    // for manager. Crash is likely" and throws std::logic_error with that text.
    static ZPProductNodeFactoryBase* sharedManager();
    // The installed instance or null, without a report (for code that can do without it).
    static ZPProductNodeFactoryBase* sharedManagerIfInstalled();

    virtual std::shared_ptr<NodeBase> createNode(std::string type, const nlohmann::json& data, std::string name,
                                                 const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo,
                                                 std::string spriteMapResourceID, std::string clusterID,
                                                 std::weak_ptr<NodeBase> parent) = 0;

protected:
    ZPProductNodeFactoryBase() = default;
    ZPProductNodeFactoryBase(const ZPProductNodeFactoryBase&) = default;
    ZPProductNodeFactoryBase& operator=(const ZPProductNodeFactoryBase&) = default;
    // Instances live until the process ends and are never deleted through the hook.
    ~ZPProductNodeFactoryBase() = default;
};
