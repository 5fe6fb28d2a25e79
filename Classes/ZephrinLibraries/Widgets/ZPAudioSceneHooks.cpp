/*
 * Plugs the shared audio manager into the two places where the scene graph asks for sound, as an
 * adapter object for preloading and a lambda for taps.
 */
#include "Widgets/ZPAudioSceneHooks.h"

#include <memory>
#include <string>

#include "Audio/ZPAudioManager.h"
#include "SceneGraph/ZPEffectPreloader.h"
#include "Widgets/NodeTouch.h"

namespace zp_audio_scene_hooks_detail {

// Holds no state: the shared manager is looked up at each call, not stored at install time.
class AudioManagerPreloader : public ZPEffectPreloader {
public:
    void loadEffectWithResourceID(const std::string& resourceID) override
    {
        ZPAudioManager::sharedManager()->loadEffectWithResourceID(resourceID);
    }
    void removeEffectWithResourceID(const std::string& resourceID) override
    {
        ZPAudioManager::sharedManager()->removeEffectWithResourceID(resourceID);
    }
};

}  // namespace zp_audio_scene_hooks_detail

void ZPAudioSceneHooks::install()
{
    ZPEffectPreloader::registerPreloader(std::make_shared<zp_audio_scene_hooks_detail::AudioManagerPreloader>());
    NodeTouch::setEffectPlayer([](const std::string& resourceID) {
        ZPAudioManager::sharedManager()->playEffectWithResourceID(resourceID, false);
    });
}

void ZPAudioSceneHooks::uninstall()
{
    // Null in both places clears the hooks, including ones that other code set.
    ZPEffectPreloader::registerPreloader(nullptr);
    NodeTouch::setEffectPlayer(nullptr);
}
