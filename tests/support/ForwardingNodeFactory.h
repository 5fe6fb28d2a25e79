#pragma once

// The product node factory of engine tests: the game's own factory is not part of them, so
// every type goes to the engine's node factory.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/ZPProductNodeFactoryBase.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeFactory.h"

namespace zptest {

class ForwardingNodeFactory : public ZPProductNodeFactoryBase {
public:
    std::shared_ptr<NodeBase> createNode(std::string type, const nlohmann::json& data, std::string name,
                                         const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo,
                                         std::string spriteMapResourceID, std::string clusterID,
                                         std::weak_ptr<NodeBase> parent) override
    {
        return ZPNodeFactory::sharedManager()->createNode(type, data, name, baseResourceInfo, spriteMapResourceID,
                                                          clusterID, parent);
    }
};

}  // namespace zptest
