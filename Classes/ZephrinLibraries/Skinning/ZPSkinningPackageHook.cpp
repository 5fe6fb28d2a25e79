/*
 * Keeps the skins recorded for node instances and turns them into pictures by way of texture-group
 * skinners. Live mode holds one skinner per package in a map, and setActiveSkinMode has to put it
 * there before setCurrentlyDisplayedSkin does anything. Applying a skin for an instance instead
 * records it, paints it with a short-lived skinner and hands the picture over under the instance
 * ID. The mutex guards the records alone, not the map of live skinners.
 */
#include "Skinning/ZPSkinningPackageHook.h"

#include <nlohmann/json.hpp>

#include <GLES2/gl2.h>

#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "Skinning/ItemSkinValue.h"
#include "Skinning/ZPTextureGroupSkinner.h"

using nlohmann::json;

std::shared_ptr<ZPSkinningPackageHook> ZPSkinningPackageHook::install()
{
    auto hook = std::make_shared<ZPSkinningPackageHook>();
    ZPPackageSkinHook::registerHook(hook);
    return hook;
}

std::string ZPSkinningPackageHook::recordKey(const ZPResourcePackage& package, const std::string& instanceID)
{
    const auto info = package.getBaseResourceSpecification();
    // The line break keeps the pair apart: resource "ab" with instance "c" and resource "a" with
    // instance "bc" would otherwise share the key "abc".
    return (info ? info->getBaseResourceID() : std::string()) + "\n" + instanceID;
}

std::shared_ptr<json> ZPSkinningPackageHook::getCurrentSkinForInstanceID(const ZPResourcePackage& package,
                                                                         const std::string& instanceID)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    auto found = records.find(recordKey(package, instanceID));
    if (found == records.end() || !found->second)
        return nullptr;
    // A copy, so the caller can read or change it after the lock is gone without touching the
    // record.
    return std::make_shared<json>(*found->second);
}

void ZPSkinningPackageHook::recordSkinForInstanceID(const ZPResourcePackage& package, const std::string& instanceID,
                                                    const json& skin)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    if (skin.is_null())
        records.erase(recordKey(package, instanceID));
    else
        records[recordKey(package, instanceID)] = std::make_shared<json>(skin);
}

std::shared_ptr<ZPTextureGroupSkinner> ZPSkinningPackageHook::skinnerOverSheet(const ZPResourcePackage& package)
{
    const std::string sheet = package.getLoadedSpriteResourceID();
    if (sheet.empty()) {
        ZPLogMessage("ZPSkinningPackageHook: no sprite sheet loaded to skin");
        return nullptr;
    }
    // Null zones make the skinner work the zones out from the sheet's "-SkinInfo" texture.
    json zones;
    return std::make_shared<ZPTextureGroupSkinner>(package.getScreenPPM(), nullptr, zones, sheet, false);
}

void ZPSkinningPackageHook::setActiveSkinMode(ZPResourcePackage& package, bool active)
{
    if (!active) {
        skinners.erase(&package);
        return;
    }
    if (skinners.count(&package) != 0)
        return;
    auto skinner = skinnerOverSheet(package);
    if (!skinner)
        return;
    skinner->setShowChangesInRender(true);
    skinners[&package] = std::move(skinner);
}

void ZPSkinningPackageHook::setCurrentlyDisplayedSkin(ZPResourcePackage& package, const json& skin)
{
    auto found = skinners.find(&package);
    if (found == skinners.end())
        return;
    // Shown live, never handed over: no skin tag.
    found->second->setNewSkin(std::make_shared<ItemSkinValue>(skin, nullptr), std::string(),
                              ZPTextureGroupSkinner::ZPSkinModeNormal);
}

void ZPSkinningPackageHook::applySkinForInstanceID(ZPResourcePackage& package, const std::string& instanceID,
                                                   const json& skin)
{
    recordSkinForInstanceID(package, instanceID, skin);
    // A skinner for this one skin: its picture becomes the sheet's skin texture under the
    // instance ID, which the sprite batch binds for that instance's nodes, and it goes away.
    auto skinner = skinnerOverSheet(package);
    if (!skinner)
        return;
    skinner->setNewSkin(std::make_shared<ItemSkinValue>(skin, nullptr), instanceID,
                        ZPTextureGroupSkinner::ZPSkinModeNormal);
    skinner->addSkinTexturesForTag(instanceID);
    // If packages are still being installed, the pending callback holds its own reference, so the
    // skinner outlives this reset, paints later and then hands the picture over.
    skinner.reset();
    // Painting happens while a tree is built; what is drawn next expects the standard blend.
    glEnable(GL_BLEND);
    // Alpha gets its own factors so that an opaque target stays opaque: source alpha 0.5 over 1
    // gives 0.5 + 1 * 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

std::shared_ptr<ZPTextureGroupSkinner> ZPSkinningPackageHook::skinnerForPackage(const ZPResourcePackage& package) const
{
    auto found = skinners.find(&package);
    return found == skinners.end() ? nullptr : found->second;
}
