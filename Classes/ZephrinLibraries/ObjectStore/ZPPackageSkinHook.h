#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Foundation/ZPRegisteredHook.h"

class ZPResourcePackage;

// How resource packages reach item skins. The skinning code registers one hook; with none
// registered packages have no skins: no skin is recorded and skin changes do nothing.
// Skin values are the skinning code's own JSON records.
class ZPPackageSkinHook : public ZPRegisteredHook<ZPPackageSkinHook> {
public:
    virtual ~ZPPackageSkinHook() = default;

    // A copy of the skin recorded for the node instance (cluster ID), or empty.
    virtual std::shared_ptr<nlohmann::json> getCurrentSkinForInstanceID(const ZPResourcePackage& package,
                                                                        const std::string& instanceID) = 0;
    // Live skinning of the package switched on (make its texture-group skinner) or off.
    virtual void setActiveSkinMode(ZPResourcePackage& package, bool active) = 0;
    // Paints the package's skin zones with the skin; only called while skin mode is on.
    virtual void setCurrentlyDisplayedSkin(ZPResourcePackage& package, const nlohmann::json& skin) = 0;
    // Outside live skinning: paints the skin once into a skin texture of the package's sheet
    // under the instance ID (the nodes of that instance draw with it) and records it for the
    // instance. A hook without one paints nothing.
    virtual void applySkinForInstanceID(ZPResourcePackage&, const std::string&, const nlohmann::json&) {}
};
