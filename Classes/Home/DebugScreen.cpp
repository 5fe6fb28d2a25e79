/*
 * Shows a menu layout named by the caller on a bare modal screen. screenForLayout swaps the
 * resource on the shared instance and hands it back for the caller to show. The constructor reads
 * the layer from the settings once, so a changed setting counts only for a newly constructed
 * screen.
 */
#include "Home/DebugScreen.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Rendering/ZPOpenGLTransformation.h"

DebugScreen::DebugScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    unloadOnStop = true;
    forgetOnReset = true;
    coversScreensBelow = true;
    passesTouchesThrough = false;
    screenLayer = layerFromSettings();
}

DebugScreen::~DebugScreen() = default;

DebugScreen* DebugScreen::screen()
{
    return sharedScreen<DebugScreen>("DebugScreen");
}

DebugScreen* DebugScreen::screenForLayout(const std::string& resourceID)
{
    DebugScreen* debug = screen();
    // The old info is freed before its pointer is replaced; delete accepts null, so a screen with
    // no layout yet is fine too.
    delete debug->baseResourceInfo;
    debug->baseResourceInfo = new ZPBaseResourceInfo(resourceID);
    return debug;
}

float DebugScreen::layerFromSettings()
{
    const ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    if (!environment->doesDataExistForKey(DebugScreenConstants::kLayerKey))
        return DebugScreenConstants::kDefaultLayer;
    const nlohmann::json value = environment->getDataForKey(DebugScreenConstants::kLayerKey);
    if (value.is_number() && std::isfinite(value.get<double>()))
        return value.get<float>();
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        char* end = nullptr;
        errno = 0;
        const float layer = std::strtof(text.c_str(), &end);
        // The whole text must parse: "12.5" gives 12.5, while "12px" stops at the p, and both an
        // empty text and "1e99" (out of float range) fall through to the log.
        if (!text.empty() && end == text.c_str() + text.size() && errno == 0 && std::isfinite(layer))
            return layer;
    }
    ZPLogMessage(std::string("DebugScreen: ") + DebugScreenConstants::kLayerKey + " is not a number (" + value.dump() +
                 "); the screen sits at layer 9");
    return DebugScreenConstants::kDefaultLayer;
}

bool DebugScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity != "backButtonTapped")
        return false;
    hide();
    return true;
}
