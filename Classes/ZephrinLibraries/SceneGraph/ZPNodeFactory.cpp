#include "SceneGraph/ZPNodeFactory.h"

#include <atomic>
#include <unordered_map>

#include "Actions/ZPActionController.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/NodeBlurBuffer.h"
#include "Rendering/NodeLight.h"
#include "Rendering/NodeParticleEmitter.h"
#include "Rendering/NodeShaderSettings.h"
#include "Rendering/NodeSkybox.h"
#include "Rendering/NodeSkyboxBounds.h"
#include "Rendering/NodeSpine.h"
#include "SceneGraph/NodePoint.h"
#include "SceneGraph/NodeRenderProxy.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Widgets/NodeTouch.h"
#include "Widgets/NodeWaiting.h"

using json = nlohmann::json;

namespace {

using NodeMaker = ZPNodeFactory::NodeMaker;

template <class T>
std::shared_ptr<NodeBase> makeNode(const json& data, std::string name,
                                   const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo,
                                   std::string spriteMapResourceID, std::string clusterID,
                                   std::weak_ptr<NodeBase> parent)
{
    return ZPNodeFactory::create<T>(data, std::move(name), baseResourceInfo, std::move(spriteMapResourceID),
                                    std::move(clusterID), std::move(parent));
}

// A tree's top node takes nothing from a description: its creator gives it a controller.
std::shared_ptr<NodeBase> makeRoot(const json&, std::string, const std::shared_ptr<ZPBaseResourceInfo>&, std::string,
                                   std::string, std::weak_ptr<NodeBase>)
{
    return std::make_shared<NodeRoot>();
}

// Type names of node descriptions and the class each one makes. Only classes that exist are
// listed; a subsystem that brings a node class adds its row here. Names are compared exactly.
const std::unordered_map<std::string, NodeMaker>& typeTable()
{
    static const std::unordered_map<std::string, NodeMaker> table = {
        {"Base", &makeNode<NodeBase>},
        {"Root", &makeRoot},
        {"Point", &makeNode<NodePoint>},
        {"Touch", &makeNode<NodeTouch>},
        {"Waiting", &makeNode<NodeWaiting>},
        {"RenderProxy", &makeNode<NodeRenderProxy>},
        {"Light", &makeNode<NodeLight>},
        {"ShaderSettings", &makeNode<NodeShaderSettings>},
        {"ParticleEmitter", &makeNode<NodeParticleEmitter>},
        {"BlurBuffer", &makeNode<NodeBlurBuffer>},
        {"Spine", &makeNode<NodeSpine>},
        {"Skybox", &makeNode<NodeSkybox>},
        {"SkyboxBounds", &makeNode<NodeSkyboxBounds>},
    };
    return table;
}

// Type names registered by higher layers; filled while the library loads, read afterwards.
std::unordered_map<std::string, NodeMaker>& registeredTypes()
{
    static std::unordered_map<std::string, NodeMaker> table;
    return table;
}

NodeMaker findMaker(const std::string& type)
{
    const auto& table = typeTable();
    if (const auto found = table.find(type); found != table.end())
        return found->second;
    const auto& registered = registeredTypes();
    if (const auto found = registered.find(type); found != registered.end())
        return found->second;
    return nullptr;
}

// Spinners made for a live parent so far; atomic because another thread (the preview
// renderer) may build nodes too, and two spinners must never share a name.
std::atomic<int> waitingCounter{0};

// The description merged over defaults: only an object is merged (keys of data win); any
// other value would not fit into an object and is ignored.
json mergedDescription(json defaults, const json& data)
{
    if (data.is_object())
        ZPJSON::merge(defaults, data);
    else if (!data.is_null())
        ZPAlertMessage("ZPNodeFactory::createAndLoad: node data is not an object; using the defaults");
    return defaults;
}

} // namespace

ZPNodeFactory* ZPNodeFactory::sharedManager()
{
    // Never destroyed: nodes may still be made while the process ends.
    static ZPNodeFactory* const instance = new ZPNodeFactory();
    return instance;
}

std::shared_ptr<NodeBase> ZPNodeFactory::createNode(std::string type, const json& data, std::string name,
                                                    const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo,
                                                    std::string spriteMapResourceID, std::string clusterID,
                                                    std::weak_ptr<NodeBase> parent)
{
    NodeMaker maker = findMaker(type);
    if (!maker)
        maker = &makeNode<NodeBase>;
    return maker(data, std::move(name), baseResourceInfo, std::move(spriteMapResourceID), std::move(clusterID),
                 std::move(parent));
}

bool ZPNodeFactory::isKnownType(const std::string& type)
{
    return findMaker(type) != nullptr;
}

void ZPNodeFactory::registerNodeType(const std::string& type, NodeMaker maker)
{
    if (!maker || typeTable().count(type) != 0) {
        ZPLogMessage("ZPNodeFactory registerNodeType: refused type " + type);
        return;
    }
    registeredTypes()[type] = maker;
}

int ZPNodeFactory::waitingNodesCreated()
{
    return waitingCounter.load();
}

std::shared_ptr<ZPBaseResourceInfo> ZPNodeFactory::newDefaultResourceInfo()
{
    return std::make_shared<ZPBaseResourceInfo>();
}

template <>
std::shared_ptr<NodeTouch> ZPNodeFactory::createAndLoad<NodeTouch>(std::string name, std::weak_ptr<NodeBase> parent,
                                                                   const json& data)
{
    std::shared_ptr<NodeTouch> node;
    if (std::shared_ptr<NodeBase> live = parent.lock()) {
        if (name.empty())
            name = live->getName() + "_Touch";
        // Sized like the parent unless the caller's data names a size.
        const zcore::Size size = live->getSpriteSize();
        const json description = mergedDescription({{"Height", size.height}, {"Width", size.width}}, data);
        node = create<NodeTouch>(description, std::move(name), live->getBaseResourceSpecification(),
                                 live->getSpriteMapResourceID(), live->getClusterID(), parent);
    } else {
        node = createOrphan<NodeTouch>(data, std::move(name), "Null_Touch", parent);
    }
    if (node)
        node->onClusterLoaded();
    return node;
}

template <>
std::shared_ptr<NodeWaiting> ZPNodeFactory::createAndLoad<NodeWaiting>(std::string name,
                                                                       std::weak_ptr<NodeBase> parent,
                                                                       const json& data)
{
    std::shared_ptr<NodeBase> live = parent.lock();
    if (!live) {
        std::shared_ptr<NodeWaiting> node = createOrphan<NodeWaiting>(data, std::move(name), "Null_Waiting", parent);
        if (node)
            node->onClusterLoaded();
        return node;
    }

    // Every call with a live parent counts, named or not.
    const int count = waitingCounter.fetch_add(1) + 1;
    if (name.empty())
        name = "Waiting_" + std::to_string(count);

    std::shared_ptr<ZPBaseResourceInfo> resourceInfo = live->getBaseResourceSpecification();
    if (data.is_object()) {
        const auto spriteMap = data.find(NodeBaseConstants::PropertySpriteMapBaseResourceID);
        if (spriteMap != data.end()) {
            if (spriteMap->is_string())
                resourceInfo = std::make_shared<ZPBaseResourceInfo>(spriteMap->get<std::string>());
            else
                ZPAlertMessage("ZPNodeFactory::createAndLoad: \"SpriteMapBaseResourceID\" of a waiting node must be "
                               "text; using the parent's resources");
        }
    }

    const json description =
        mergedDescription({{"Color", json::array({1.0, 1.0, 1.0, 0.5})}, {"Tags", json::array({"ToSpin"})}}, data);
    std::shared_ptr<NodeWaiting> node = create<NodeWaiting>(description, std::move(name), resourceInfo,
                                                            live->getSpriteMapResourceID(), live->getClusterID(), parent);
    if (!node)
        return node;
    node->onClusterLoaded();

    std::shared_ptr<ZPNodeController> controller = node->getController().lock();
    std::shared_ptr<ZPActionController> actions = controller ? controller->getActionController() : nullptr;
    if (actions)
        actions->runAction(NodeWaiting::spinAction(node->getNodeID(), node->getName()), node, std::string(), 0.0f,
                           false);
    return node;
}
