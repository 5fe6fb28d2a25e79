/*
 * Holds one shared preloader for the process and forwards each request to whichever one is
 * registered at that moment.
 */
#include "SceneGraph/ZPEffectPreloader.h"

#include <utility>

namespace {

std::shared_ptr<ZPEffectPreloader>& registered()
{
    static std::shared_ptr<ZPEffectPreloader> preloader;
    return preloader;
}

}  // namespace

void ZPEffectPreloader::registerPreloader(std::shared_ptr<ZPEffectPreloader> preloader)
{
    registered() = std::move(preloader);
}

std::shared_ptr<ZPEffectPreloader> ZPEffectPreloader::registeredPreloader()
{
    return registered();
}

void ZPEffectPreloader::loadEffect(const std::string& resourceID)
{
    // The local reference keeps the preloader alive through the call, even if that call registers
    // another one.
    if (auto preloader = registered())
        preloader->loadEffectWithResourceID(resourceID);
}

void ZPEffectPreloader::removeEffect(const std::string& resourceID)
{
    if (auto preloader = registered())
        preloader->removeEffectWithResourceID(resourceID);
}
