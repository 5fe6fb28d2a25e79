#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Platform/ZPProductNodeFactoryBase.h"
#include "SceneGraph/ZPNodeFactory.h"

// The game's node factory: builds the game's node classes by their exact layout type name and
// hands every other name to the engine's factory. Resource packages reach it through the
// product node factory hook, which sharedManager() installs on every call.
class ZPProductNodeFactory : public ZPNodeFactory, public ZPProductNodeFactoryBase {
public:
    // The one instance (never destroyed), installed as the product node factory hook.
    static ZPProductNodeFactory* sharedManager();

    std::shared_ptr<NodeBase> createNode(std::string type, nlohmann::json data, std::string name,
                                         const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo,
                                         std::string spriteMapResourceID, std::string clusterID,
                                         std::weak_ptr<NodeBase> parent) override;
    std::shared_ptr<NodeBase> createSharedNode(std::string type, std::shared_ptr<const nlohmann::json> data,
                                               std::string name,
                                               const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo,
                                               std::string spriteMapResourceID, std::string clusterID,
                                               std::weak_ptr<NodeBase> parent) override;

    // Whether createNode builds type itself rather than passing it on.
    static bool isProductType(const std::string& type);
};
