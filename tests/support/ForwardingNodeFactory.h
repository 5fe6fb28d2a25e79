#pragma once

// The product node factory of engine tests: the game's own factory is not part of them, so
// every type goes to the engine's node factory, except the one engine node that the game's
// factory makes itself ("CollectionViewer").

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/ZPProductNodeFactoryBase.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/NodeCollectionViewer.h"

namespace zptest {

class ForwardingNodeFactory : public ZPProductNodeFactoryBase {
public:
    std::shared_ptr<NodeBase> createNode(std::string type, const nlohmann::json& data, std::string name,
                                         const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo,
                                         std::string spriteMapResourceID, std::string clusterID,
                                         std::weak_ptr<NodeBase> parent) override
    {
        if (type == "CollectionViewer")
            return ZPNodeFactory::create<NodeCollectionViewer>(data, std::move(name), baseResourceInfo,
                                                               std::move(spriteMapResourceID), std::move(clusterID),
                                                               std::move(parent));
        return ZPNodeFactory::sharedManager()->createNode(type, data, name, baseResourceInfo, spriteMapResourceID,
                                                          clusterID, parent);
    }
};

}  // namespace zptest
