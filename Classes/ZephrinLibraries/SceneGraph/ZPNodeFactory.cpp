/*
 * Turns type names from node descriptions into nodes through one process-wide table of maker
 * functions guarded by a mutex. Both creation calls end in the same lookup, which falls back to a
 * plain NodeBase, and layers above can add or replace entries while the program runs. Static
 * initialisation also registers a hook that hands out the shared factory. A separate helper merges
 * a description over its defaults.
 */
#include "SceneGraph/ZPNodeFactory.h"

#include <mutex>
#include <unordered_map>

#include "Foundation/ZPMessages.h"
#include "Platform/ZPPlatformHooks.h"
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
#include "SceneGraph/ZPNodeTypes.h"

using json = nlohmann::json;

namespace node_factory_detail {

using ZPNodeTypes::make;

// A tree's top node takes nothing from a description: its creator gives it a controller.
std::shared_ptr<NodeBase> makeRoot(std::shared_ptr<const json>, std::string, const std::shared_ptr<ZPBaseResourceInfo>&,
                                   std::string, std::string, std::weak_ptr<NodeBase>)
{
    return std::make_shared<NodeRoot>();
}

// Type names of node descriptions and the class each one makes. Only classes that exist are
// listed; layers above the scene graph register theirs (ZPNodeTypes). Names are compared exactly.
struct TypeTable {
    // Guards makers: registering, creating and the known-type query each take it before touching
    // the map.
    std::mutex mutex;
    std::unordered_map<std::string, ZPNodeTypes::Maker> makers = {
        {"Base", &make<NodeBase>},
        {"Root", &makeRoot},
        {"Point", &make<NodePoint>},
        {"RenderProxy", &make<NodeRenderProxy>},
        {"Light", &make<NodeLight>},
        {"ShaderSettings", &make<NodeShaderSettings>},
        {"ParticleEmitter", &make<NodeParticleEmitter>},
        {"BlurBuffer", &make<NodeBlurBuffer>},
        {"Spine", &make<NodeSpine>},
        {"Skybox", &make<NodeSkybox>},
        {"SkyboxBounds", &make<NodeSkyboxBounds>},
    };
};

// Built on the first call, so a registration made during another source file's static
// initialisation finds a complete table whatever the initialisation order.
TypeTable& typeTable()
{
    // Never destroyed: nodes may still be made while the process ends.
    static TypeTable* const table = new TypeTable();
    return *table;
}

} // namespace node_factory_detail

void ZPNodeTypes::registerType(const std::string& typeName, Maker maker)
{
    node_factory_detail::TypeTable& table = node_factory_detail::typeTable();
    const std::lock_guard<std::mutex> lock(table.mutex);
    // The last registration wins: registering "Point" again replaces the built-in maker for later
    // calls, while nodes already made keep their class.
    table.makers[typeName] = maker;
}

json ZPNodeTypes::descriptionOverDefaults(json defaults, json data)
{
    // Only top-level keys are merged. Defaults {"a":1,"b":{"x":1}} with data {"b":{"y":2}} give
    // {"a":1,"b":{"y":2}}: b is not merged inside. A key that data sets to null counts as present
    // and stays null.
    if (data.is_object()) {
        // The defaults fill in what data leaves out: the shallow merge of data over them.
        if (defaults.is_object())
            for (auto& [key, value] : defaults.items())
                if (!data.contains(key))
                    data[key] = std::move(value);
        return data;
    }
    // Null means no description was given and takes the defaults quietly; an array, string or
    // number takes them too, but with an alert.
    if (!data.is_null())
        ZPAlertMessage("ZPNodeFactory::createAndLoad: node data is not an object; using the defaults");
    return defaults;
}

ZPNodeFactory* ZPNodeFactory::sharedManager()
{
    // Never destroyed: nodes may still be made while the process ends.
    static ZPNodeFactory* const instance = new ZPNodeFactory();
    return instance;
}

namespace node_factory_detail {
// The product manager's default node factory is this one.
class DefaultNodeFactory : public ZPDefaultNodeFactoryHook {
public:
    ZPNodeFactory* defaultNodeFactory() override { return ZPNodeFactory::sharedManager(); }
};

// The value itself carries nothing; its initialiser runs the registration.
const bool kDefaultNodeFactoryRegistered = [] {
    ZPDefaultNodeFactoryHook::registerHook(std::make_shared<DefaultNodeFactory>());
    return true;
}();
} // namespace node_factory_detail

std::shared_ptr<NodeBase> ZPNodeFactory::createNode(std::string type, json data, std::string name,
                                                    const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo,
                                                    std::string spriteMapResourceID, std::string clusterID,
                                                    std::weak_ptr<NodeBase> parent)
{
    // A JSON null reaches the maker as a null pointer, but an empty object as a pointer to {}.
    std::shared_ptr<const json> shared = data.is_null() ? nullptr : std::make_shared<const json>(std::move(data));
    // The qualified name bypasses virtual dispatch, so a derived factory that forwards here does
    // not get the call back through its own createSharedNode.
    return ZPNodeFactory::createSharedNode(std::move(type), std::move(shared), std::move(name), baseResourceInfo,
                                           std::move(spriteMapResourceID), std::move(clusterID), std::move(parent));
}

std::shared_ptr<NodeBase> ZPNodeFactory::createSharedNode(std::string type, std::shared_ptr<const json> data,
                                                          std::string name,
                                                          const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo,
                                                          std::string spriteMapResourceID, std::string clusterID,
                                                          std::weak_ptr<NodeBase> parent)
{
    // Stays in place when the lookup misses: "point" does not match "Point" and gives a NodeBase.
    ZPNodeTypes::Maker maker = &ZPNodeTypes::make<NodeBase>;
    {
        node_factory_detail::TypeTable& table = node_factory_detail::typeTable();
        // Held only while the pointer is copied out, since a registration can rehash the map and
        // invalidate the iterator. The maker runs after release: the mutex is not recursive, so a
        // maker that creates further nodes through the table would otherwise lock up.
        const std::lock_guard<std::mutex> lock(table.mutex);
        const auto found = table.makers.find(type);
        if (found != table.makers.end())
            maker = found->second;
    }
    return maker(std::move(data), std::move(name), baseResourceInfo, std::move(spriteMapResourceID), std::move(clusterID),
                 std::move(parent));
}

bool ZPNodeFactory::isKnownType(const std::string& type)
{
    node_factory_detail::TypeTable& table = node_factory_detail::typeTable();
    const std::lock_guard<std::mutex> lock(table.mutex);
    // "Base" counts as known, although it makes the same class as the fallback.
    return table.makers.count(type) != 0;
}

std::shared_ptr<ZPBaseResourceInfo> ZPNodeFactory::newDefaultResourceInfo()
{
    // A new object on each call, so nodes made for a lost parent do not share one identity.
    return std::make_shared<ZPBaseResourceInfo>();
}
