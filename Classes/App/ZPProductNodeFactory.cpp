/*
 * Turns the type name of a layout node into an object of the matching class. Both create methods
 * end in createSharedNode, which looks the name up in one constant table of maker functions and
 * otherwise passes the request to the engine's factory. A name that neither side knows is logged
 * once on the way. The table and the set of reported names are the shared state; the table is only
 * read after it is built and the set is guarded by a mutex, because nodes are made on more than
 * one thread.
 */
#include "App/ZPProductNodeFactory.h"

#include <mutex>
#include <set>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "ClanEmblems/NodeEmblem.h"
#include "Contests/NodeContestEntryCarousel.h"
#include "Foundation/ZPMessages.h"
#include "GunParts/NodeAmmoBelt.h"
#include "GunParts/NodeAmmoIndicator.h"
#include "GunParts/NodeBolt.h"
#include "GunParts/NodeChargingHandle.h"
#include "GunParts/NodeCharm.h"
#include "GunParts/NodeCylinder.h"
#include "GunParts/NodeFlippable.h"
#include "GunParts/NodeMagazine.h"
#include "GunParts/NodeMultiState.h"
#include "GunParts/NodeReloadButton.h"
#include "GunParts/NodeReloadCylinder.h"
#include "GunParts/NodeRingSpawn.h"
#include "GunParts/NodeShell.h"
#include "GunParts/NodeSlide.h"
#include "GunParts/NodeSlideCatch.h"
#include "GunParts/NodeStickerPack.h"
#include "Guns/NodeFireActivator.h"
#include "Guns/NodeFiringModeIndicator.h"
#include "Guns/NodeFiringModeSelectorSwitch.h"
#include "Guns/NodeFrame.h"
#include "Guns/NodeFrameBoltAction.h"
#include "Guns/NodeFrameClosedBolt.h"
#include "Guns/NodeFrameOpenBolt.h"
#include "Guns/NodeFramePistol.h"
#include "Guns/NodeFrameRevolver.h"
#include "Guns/NodeFrameSimple.h"
#include "Guns/NodeHammer.h"
#include "Guns/NodeMuzzle.h"
#include "Guns/NodeTrigger.h"
#include "Range/NodeTarget.h"
#include "Widgets/NodeCollectionViewer.h"

namespace product_node_factory_detail {
using Maker = std::shared_ptr<NodeBase> (*)(std::shared_ptr<const nlohmann::json>, std::string,
                                            const std::shared_ptr<ZPBaseResourceInfo>&, std::string, std::string,
                                            std::weak_ptr<NodeBase>);

// Gives every node class a maker with the same signature, so that plain function pointers fit into
// one table. A class added to the table must be constructible from these six arguments. The values
// taken by copy are moved on, so the JSON data itself is shared and not duplicated.
template <class T>
std::shared_ptr<NodeBase> make(std::shared_ptr<const nlohmann::json> data, std::string name,
                               const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo,
                               std::string spriteMapResourceID, std::string clusterID, std::weak_ptr<NodeBase> parent)
{
    return ZPNodeFactory::createShared<T>(std::move(data), std::move(name), baseResourceInfo,
                                          std::move(spriteMapResourceID), std::move(clusterID), std::move(parent));
}

// Exact, case-sensitive whole names of the game's node classes; any other name reaches the
// engine's factory. The engine's collection viewer is listed here: the engine's own factory
// does not know it.
const std::unordered_map<std::string, Maker>& table()
{
    // Built on the first call. The language makes that initialisation safe when two threads arrive
    // together, and since the map is const afterwards, look-ups need no lock.
    static const std::unordered_map<std::string, Maker> types = {
        {"AmmoBelt", &make<NodeAmmoBelt>},
        {"AmmoIndicator", &make<NodeAmmoIndicator>},
        {"Bolt", &make<NodeBolt>},
        {"ChargingHandle", &make<NodeChargingHandle>},
        {"Charm", &make<NodeCharm>},
        {"ContestEntryCarousel", &make<NodeContestEntryCarousel>},
        {"CollectionViewer", &make<NodeCollectionViewer>},
        {"Cylinder", &make<NodeCylinder>},
        {"Emblem", &make<NodeEmblem>},
        {"FireActivator", &make<NodeFireActivator>},
        {"FiringModeIndicator", &make<NodeFiringModeIndicator>},
        {"FiringModeSelectorSwitch", &make<NodeFiringModeSelectorSwitch>},
        {"Flippable", &make<NodeFlippable>},
        {"Frame", &make<NodeFrame>},
        {"FrameBoltAction", &make<NodeFrameBoltAction>},
        {"FrameClosedBolt", &make<NodeFrameClosedBolt>},
        {"FrameOpenBolt", &make<NodeFrameOpenBolt>},
        {"FramePistol", &make<NodeFramePistol>},
        {"FrameRevolver", &make<NodeFrameRevolver>},
        {"FrameSimple", &make<NodeFrameSimple>},
        {"Hammer", &make<NodeHammer>},
        {"Magazine", &make<NodeMagazine>},
        {"MultiState", &make<NodeMultiState>},
        {"Muzzle", &make<NodeMuzzle>},
        {"ReloadButton", &make<NodeReloadButton>},
        {"ReloadCylinder", &make<NodeReloadCylinder>},
        {"RingSpawn", &make<NodeRingSpawn>},
        {"Shell", &make<NodeShell>},
        {"Slide", &make<NodeSlide>},
        {"SlideCatch", &make<NodeSlideCatch>},
        {"StickerPack", &make<NodeStickerPack>},
        {"Target", &make<NodeTarget>},
        {"Trigger", &make<NodeTrigger>},
    };
    return types;
}

// A type name that neither table knows is a typing error in a layout (or a node of a package
// newer than the game): a plain node stands in, and the first one of each name says so. Nodes
// are also built on the preview thread.
void reportUnbuiltType(const std::string& type)
{
    // An empty name and "Base" pass without a message, and so does any name the engine's factory
    // knows. Names from the game's own table do not get here, as createSharedNode has already
    // returned for them.
    if (type.empty() || type == "Base" || ZPNodeFactory::isKnownType(type))
        return;
    static std::mutex mutex;
    static std::set<std::string> reported;
    {
        // The lock covers only the set, not the logging after it. insert reports whether the name
        // was new, so test and entry are one step: a misspelt "Triger" on forty nodes gives one
        // message, even when two threads meet it at once.
        const std::lock_guard<std::mutex> lock(mutex);
        if (!reported.insert(type).second)
            return;
    }
    ZPLogMessage("ZPProductNodeFactory createNode: the node type \"" + type +
                 "\" is not known; a plain node stands in");
}
} // namespace product_node_factory_detail

ZPProductNodeFactory* ZPProductNodeFactory::sharedManager()
{
    static ZPProductNodeFactory* const instance = new ZPProductNodeFactory();
    // Outside the static's initialiser, so it runs on each call and puts this factory back as the
    // hook if another one was set in between. The instance itself is made only once.
    ZPProductNodeFactoryBase::setSharedManager(instance);
    return instance;
}

// Answers from the same table that createSharedNode uses, so the two cannot disagree. "Bolt" is a
// product type; "bolt" and "Base" are not.
bool ZPProductNodeFactory::isProductType(const std::string& type)
{
    return product_node_factory_detail::table().count(type) != 0;
}

std::shared_ptr<NodeBase> ZPProductNodeFactory::createNode(std::string type, nlohmann::json data,
                                                           std::string name,
                                                           const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo,
                                                           std::string spriteMapResourceID, std::string clusterID,
                                                           std::weak_ptr<NodeBase> parent)
{
    // JSON null becomes a null pointer, not a pointer to a null value, so createSharedNode gets
    // "no data" in a single form from here. Other data is moved into the shared object without a
    // deep copy.
    std::shared_ptr<const nlohmann::json> shared =
        data.is_null() ? nullptr : std::make_shared<const nlohmann::json>(std::move(data));
    // The qualified name bypasses virtual dispatch: a subclass that overrides createSharedNode
    // would not be reached from here.
    return ZPProductNodeFactory::createSharedNode(std::move(type), std::move(shared), std::move(name), baseResourceInfo,
                                                  std::move(spriteMapResourceID), std::move(clusterID),
                                                  std::move(parent));
}

std::shared_ptr<NodeBase> ZPProductNodeFactory::createSharedNode(
    std::string type, std::shared_ptr<const nlohmann::json> data, std::string name,
    const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo, std::string spriteMapResourceID, std::string clusterID,
    std::weak_ptr<NodeBase> parent)
{
    const auto& types = product_node_factory_detail::table();
    const auto found = types.find(type);
    // The game's table is asked first, so a name listed there wins even if the engine's factory
    // knew it as well.
    if (found != types.end())
        return found->second(std::move(data), std::move(name), baseResourceInfo, std::move(spriteMapResourceID),
                             std::move(clusterID), std::move(parent));
    // Has to come before the call below, which moves type away and leaves nothing reliable to
    // report. It only logs; the node is still made by the engine's factory.
    product_node_factory_detail::reportUnbuiltType(type);
    // Straight to the engine's implementation: the virtual slot would lead back here.
    return ZPNodeFactory::createSharedNode(std::move(type), std::move(data), std::move(name), baseResourceInfo,
                                           std::move(spriteMapResourceID), std::move(clusterID), std::move(parent));
}
