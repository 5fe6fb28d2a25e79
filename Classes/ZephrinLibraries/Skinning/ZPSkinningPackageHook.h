#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

#include "ObjectStore/ZPPackageSkinHook.h"

class ZPTextureGroupSkinner;

// How resource packages skin their sprite sheets: live skin mode gives a package a
// texture-group skinner over its loaded sprite sheet that shows every change in rendering,
// and the skins recorded for node instances are kept here. The game installs it at launch.
class ZPSkinningPackageHook : public ZPPackageSkinHook {
public:
    // Registers a new hook for every resource package.
    static std::shared_ptr<ZPSkinningPackageHook> install();

    std::shared_ptr<nlohmann::json> getCurrentSkinForInstanceID(const ZPResourcePackage& package,
                                                                const std::string& instanceID) override;
    void setActiveSkinMode(ZPResourcePackage& package, bool active) override;
    void setCurrentlyDisplayedSkin(ZPResourcePackage& package, const nlohmann::json& skin) override;
    void applySkinForInstanceID(ZPResourcePackage& package, const std::string& instanceID,
                                const nlohmann::json& skin) override;

    // Records the skin (item skin JSON) of a node instance of the package; null forgets it.
    void recordSkinForInstanceID(const ZPResourcePackage& package, const std::string& instanceID,
                                 const nlohmann::json& skin);
    // The package's live skinner; null when skin mode is off.
    std::shared_ptr<ZPTextureGroupSkinner> skinnerForPackage(const ZPResourcePackage& package) const;

private:
    // A skinner over the package's loaded sprite sheet; null when none is loaded.
    static std::shared_ptr<ZPTextureGroupSkinner> skinnerOverSheet(const ZPResourcePackage& package);
    static std::string recordKey(const ZPResourcePackage& package, const std::string& instanceID);

    mutable std::mutex recordsMutex;
    std::unordered_map<std::string, std::shared_ptr<nlohmann::json>> records;
    // Keyed by the package object: only dereferenced through the package the caller passes.
    std::unordered_map<const ZPResourcePackage*, std::shared_ptr<ZPTextureGroupSkinner>> skinners;
};
