/*
 * Supplies the fallback for building a node from a shared description, by copying the JSON and
 * handing everything to the factory's own createNode.
 */
#include "Platform/ZPProductNodeFactoryBase.h"

#include <nlohmann/json.hpp>

// The hook lives in ZPProductHook; this file keeps the one-pair-per-class layout.

std::shared_ptr<NodeBase> ZPProductNodeFactoryBase::createSharedNode(
    std::string type, std::shared_ptr<const nlohmann::json> data, std::string name,
    const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo, std::string spriteMapResourceID, std::string clusterID,
    std::weak_ptr<NodeBase> parent)
{
    // The deep copy lets createNode change its data without touching other holders' description; a
    // null pointer becomes a JSON null.
    return createNode(std::move(type), data ? nlohmann::json(*data) : nlohmann::json(), std::move(name), baseResourceInfo,
                      std::move(spriteMapResourceID), std::move(clusterID), std::move(parent));
}
