#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "SceneGraph/ZPNodeFactory.h"

class NodeBase;
class ZPBaseResourceInfo;

// The type table behind ZPNodeFactory::createNode. The factory lists the node classes of the
// scene graph and rendering; a layer above that brings node classes of its own (the widgets)
// registers them here when the engine library loads, so the scene graph needs none of its
// headers.
namespace ZPNodeTypes {

using Maker = std::shared_ptr<NodeBase> (*)(std::shared_ptr<const nlohmann::json> data, std::string name,
                                            const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo,
                                            std::string spriteMapResourceID, std::string clusterID,
                                            std::weak_ptr<NodeBase> parent);

// Adds (or replaces) the class made for a description type name. Register before nodes are
// made on other threads.
void registerType(const std::string& typeName, Maker maker);

// The maker of class T: ZPNodeFactory::createShared<T>.
template <class T>
std::shared_ptr<NodeBase> make(std::shared_ptr<const nlohmann::json> data, std::string name,
                               const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo,
                               std::string spriteMapResourceID, std::string clusterID, std::weak_ptr<NodeBase> parent)
{
    return ZPNodeFactory::createShared<T>(std::move(data), std::move(name), baseResourceInfo,
                                          std::move(spriteMapResourceID), std::move(clusterID), std::move(parent));
}

// The description merged over defaults for run-time children: only an object is merged (keys
// of data win); any other value would not fit into an object and is reported and ignored. An
// object handed over by move is filled in where it stands, without a copy.
nlohmann::json descriptionOverDefaults(nlohmann::json defaults, nlohmann::json data);

} // namespace ZPNodeTypes
