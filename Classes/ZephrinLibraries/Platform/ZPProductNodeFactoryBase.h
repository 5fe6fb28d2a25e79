#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Platform/ZPProductHook.h"

class NodeBase;
class ZPBaseResourceInfo;

// The game's node factory. Resource packages create every node through the instance the
// product manager holds; the game's factory builds its own node types and hands every
// other type to the engine's factory.
class ZPProductNodeFactoryBase : public ZPProductHook<ZPProductNodeFactoryBase> {
public:
    virtual std::shared_ptr<NodeBase> createNode(std::string type, nlohmann::json data, std::string name,
                                                 const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo,
                                                 std::string spriteMapResourceID, std::string clusterID,
                                                 std::weak_ptr<NodeBase> parent) = 0;
    // The same from a description shared with other nodes, which must keep it as it is. A
    // factory that takes only its own copies builds from one through createNode.
    virtual std::shared_ptr<NodeBase> createSharedNode(std::string type, std::shared_ptr<const nlohmann::json> data,
                                                       std::string name,
                                                       const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo,
                                                       std::string spriteMapResourceID, std::string clusterID,
                                                       std::weak_ptr<NodeBase> parent);

protected:
    ZPProductNodeFactoryBase() = default;
    ZPProductNodeFactoryBase(const ZPProductNodeFactoryBase&) = default;
    ZPProductNodeFactoryBase& operator=(const ZPProductNodeFactoryBase&) = default;
    // Instances live until the process ends and are never deleted through the hook.
    ~ZPProductNodeFactoryBase() = default;
};
