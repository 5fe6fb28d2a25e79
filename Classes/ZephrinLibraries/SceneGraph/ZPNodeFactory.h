#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "SceneGraph/NodeBase.h"

class ZPBaseResourceInfo;
class NodeTouch;
class NodeWaiting;

// Turns a node type name from a node description into a node. The product's factory derives
// from this class and ZPProductNodeFactoryBase, handles its own type names and hands every
// other name to ZPNodeFactory::createNode. Engine code that makes run-time children (touch
// areas, spinners, anchor markers) calls this class directly.
class ZPNodeFactory {
public:
    // The shared instance, made on first use and never destroyed.
    static ZPNodeFactory* sharedManager();

    ZPNodeFactory() = default;
    virtual ~ZPNodeFactory() = default;

    // The node of the type table for type (case-sensitive, whole text); "Root" is a default
    // NodeRoot whatever the other arguments are; any name outside the table is a plain
    // NodeBase built from data, without a report. No onClusterLoaded is sent.
    virtual std::shared_ptr<NodeBase> createNode(std::string type, nlohmann::json data, std::string name,
                                                 const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo,
                                                 std::string spriteMapResourceID, std::string clusterID,
                                                 std::weak_ptr<NodeBase> parent);

    // createNode from a description shared with other nodes, which keep it as it is.
    virtual std::shared_ptr<NodeBase> createSharedNode(std::string type, std::shared_ptr<const nlohmann::json> data,
                                                       std::string name,
                                                       const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo,
                                                       std::string spriteMapResourceID, std::string clusterID,
                                                       std::weak_ptr<NodeBase> parent);

    // Whether createNode has a class of its own for type (false for the plain-NodeBase fallback).
    static bool isKnownType(const std::string& type);

    // Constructs one T from its description arguments and sets it up under parent. The node
    // keeps data as its nodeData and is set up from it, so data is copied at most once.
    template <class T>
    static std::shared_ptr<T> create(nlohmann::json data, std::string name,
                                     const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo,
                                     std::string spriteMapResourceID, std::string clusterID,
                                     std::weak_ptr<NodeBase> parent)
    {
        std::shared_ptr<T> node = std::make_shared<T>(std::move(data), std::move(name), baseResourceInfo,
                                                      std::move(spriteMapResourceID), std::move(clusterID));
        if (node)
            node->setupWithParent(node->getNodeData(), parent);
        return node;
    }

    // create from a shared description: the node keeps the same one, no copy is made. A class
    // with a description constructor of its own is built from a copy of the description.
    template <class T>
    static std::shared_ptr<T> createShared(std::shared_ptr<const nlohmann::json> data, std::string name,
                                           const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo,
                                           std::string spriteMapResourceID, std::string clusterID,
                                           std::weak_ptr<NodeBase> parent)
    {
        std::shared_ptr<T> node;
        if constexpr (std::is_constructible_v<T, std::shared_ptr<const nlohmann::json>, std::string,
                                              const std::shared_ptr<ZPBaseResourceInfo>&, std::string, std::string>)
            node = std::make_shared<T>(std::move(data), std::move(name), baseResourceInfo, std::move(spriteMapResourceID),
                                       std::move(clusterID));
        else
            node = std::make_shared<T>(data ? *data : NodeBase::nullNodeData(), std::move(name), baseResourceInfo,
                                       std::move(spriteMapResourceID), std::move(clusterID));
        if (node)
            node->setupWithParent(node->getNodeData(), parent);
        return node;
    }

    // A child of class T for parent, with the parent's resource identity, sent onClusterLoaded.
    // Unnamed children are called "<parent name>_Child"; with the parent gone the node is
    // "Null_Child" (or name) built from an empty description and an empty resource identity.
    // NodeTouch and NodeWaiting have forms of their own (below). Hand data over by move when
    // the caller is done with it: the node keeps it as its description.
    template <class T>
    static std::shared_ptr<T> createAndLoad(std::string name, std::weak_ptr<NodeBase> parent, nlohmann::json data)
    {
        std::shared_ptr<T> node;
        if (std::shared_ptr<NodeBase> live = parent.lock()) {
            if (name.empty())
                name = live->getName() + "_Child";
            node = create<T>(std::move(data), std::move(name), live->getBaseResourceSpecification(), live->getSpriteMapResourceID(),
                             live->getClusterID(), parent);
        } else {
            node = createOrphan<T>(nlohmann::json::object(), std::move(name), "Null_Child", parent);
        }
        if (node)
            node->onClusterLoaded();
        return node;
    }

    // How many unnamed-or-named spinners with a live parent createAndLoad<NodeWaiting> made so
    // far in this process (the suffix of the last "Waiting_" name it would give).
    static int waitingNodesCreated();

private:
    // A new default ZPBaseResourceInfo (kept out of line so this header needs only a declaration).
    static std::shared_ptr<ZPBaseResourceInfo> newDefaultResourceInfo();

    // A node for a parent that is gone: name (or fallbackName) and an empty resource identity.
    template <class T>
    static std::shared_ptr<T> createOrphan(const nlohmann::json& data, std::string name, const char* fallbackName,
                                           std::weak_ptr<NodeBase> parent)
    {
        if (name.empty())
            name = fallbackName;
        return create<T>(data, std::move(name), newDefaultResourceInfo(), std::string(), std::string(),
                         std::move(parent));
    }
};

// The touch area of a widget: sized like its parent unless data says otherwise; unnamed
// areas are called "<parent name>_Touch" ("Null_Touch" with the parent gone).
template <>
std::shared_ptr<NodeTouch> ZPNodeFactory::createAndLoad<NodeTouch>(std::string name, std::weak_ptr<NodeBase> parent,
                                                                   nlohmann::json data);

// The loading spinner: half-transparent white, tagged "ToSpin", named "Waiting_<n>" from a
// process-wide count when unnamed, and set spinning through the controller's actions.
template <>
std::shared_ptr<NodeWaiting> ZPNodeFactory::createAndLoad<NodeWaiting>(std::string name,
                                                                       std::weak_ptr<NodeBase> parent,
                                                                       nlohmann::json data);
