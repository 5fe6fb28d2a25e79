/*
 * Plays effects and music by resource ID on top of the file-path engine. Loading resolves an ID to
 * a path and counts its users; playing looks the path up and remembers the returned sound ID under
 * the resource, so that stopping can find it later. Volumes are kept as settings in the
 * environment manager and applied again at set-up and when music starts, while fades change only
 * the live volume, through scheduler timers. An ID has to be loaded before it is played, and
 * sounds have to be stopped before their paths are forgotten.
 */
#include "Audio/ZPAudioManager.h"
#include "Foundation/HostRandom.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Audio/SimpleAudioEngine.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPFileManager.h"
#include "Platform/ZPEnvironmentManager.h"

namespace zp_audio_manager_detail {

constexpr const char* kMusicVolumeKey = "ZP_Volume_Background_Music";
constexpr const char* kEffectsVolumeKey = "ZP_Volume_Sound_Effects";
constexpr const char* kDisableMusicKey = "ZP_Disable_Background_Music";
constexpr const char* kFadeInKey = "SchedulerFadeIn";
constexpr const char* kFadeOutKey = "SchedulerFadeOut";
constexpr const char* kInterruptionBegan = "AudioSessionInterruptionBegan";
constexpr const char* kInterruptionEnded = "AudioSessionInterruptionEnded";
constexpr const char* kSoundtrackFile = "Soundtrack.mp3";
constexpr int kSettingsLevel = 2;

zsound::SimpleAudioEngine* engine()
{
    return zsound::SimpleAudioEngine::getInstance();
}

zcore::Scheduler* scheduler()
{
    return zcore::Director::getInstance()->getScheduler();
}

// A missing or non-numeric setting reads as 0, which for music means stopped.
float storedFloat(const char* key)
{
    const nlohmann::json value = ZPEnvironmentManager::sharedManager()->getDataForKey(key);
    return value.is_number() ? value.get<float>() : 0.0f;
}

std::function<std::uint32_t()> systemRandom()
{
    return [] { return zhost::HostRandom::next(); };
}

}  // namespace zp_audio_manager_detail

using namespace zp_audio_manager_detail;

ZPAudioManager* ZPAudioManager::sharedManager()
{
    // Never destroyed: it lives for the whole process.
    static ZPAudioManager* const manager = new ZPAudioManager();
    return manager;
}

ZPAudioManager::ZPAudioManager() : randomSource(systemRandom()) {}

ZPAudioManager::~ZPAudioManager()
{
    removeAllEffects();
}

// An empty function selects the system source again, since calling an empty std::function would
// throw. A replacement has to vary its results, because randomIndex() draws until the index
// changes.
void ZPAudioManager::setRandomSource(std::function<std::uint32_t()> source)
{
    randomSource = source ? std::move(source) : systemRandom();
}

// ---------------------------------------------------------------------------------------
// Set-up and volumes

void ZPAudioManager::setupAudio()
{
    ZPNotificationManager* notifications = ZPNotificationManager::sharedManager();
    // Set-up runs again after every interruption, so earlier subscriptions are dropped first to
    // keep one notification from arriving twice.
    notifications->unsubscribeFromAllNotifications(this);
    notifications->subscribeToNotification(kInterruptionBegan, this);
    notifications->subscribeToNotification(kInterruptionEnded, this);

    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    // Defaults are written only when the key is absent, so a stored volume of 0 is kept as a
    // choice. Afterwards both keys exist and the reads below find a number.
    if (!environment->doesDataExistForKey(kMusicVolumeKey)) {
        setBackgroundMusicVolume(kDefaultBackgroundMusicVolume, true);
        environment->saveEnvironment();
    }
    if (!environment->doesDataExistForKey(kEffectsVolumeKey)) {
        setEffectsVolume(kDefaultEffectsVolume, true);
        environment->saveEnvironment();
    }
    setBackgroundMusicVolume(storedFloat(kMusicVolumeKey), true);
    setEffectsVolume(storedFloat(kEffectsVolumeKey), true);
}

void ZPAudioManager::setBackgroundMusicVolume(float volume)
{
    setBackgroundMusicVolume(volume, true);
}

// The volume also controls playback: exactly 0 stops the music, and a positive value starts it
// when it is not playing. Going from 0.4 to 0 and then to 0.3 therefore starts the track again
// instead of raising a silent one. Pass store as false for temporary levels that must not replace
// the setting.
void ZPAudioManager::setBackgroundMusicVolume(float volume, bool store)
{
    engine()->setBackgroundMusicVolume(volume);
    if (volume == 0.0f)
        engine()->stopBackgroundMusic(false);
    if (volume > 0.0f && !engine()->isBackgroundMusicPlaying()) {
        // The music that was loaded, looped as music is; the soundtrack when none was.
        const std::string music = backgroundMusicPath.empty() ? std::string(kSoundtrackFile) : backgroundMusicPath;
        engine()->playBackgroundMusic(music.c_str(), true);
    }
    if (store)
        ZPEnvironmentManager::sharedManager()->setData(volume, kMusicVolumeKey, kSettingsLevel);
}

float ZPAudioManager::getBackgroundMusicVolume() const
{
    return engine()->getBackgroundMusicVolume();
}

void ZPAudioManager::setEffectsVolume(float volume)
{
    setEffectsVolume(volume, true);
}

void ZPAudioManager::setEffectsVolume(float volume, bool store)
{
    engine()->setEffectsVolume(volume);
    if (store)
        ZPEnvironmentManager::sharedManager()->setData(volume, kEffectsVolumeKey, kSettingsLevel);
}

float ZPAudioManager::getEffectsVolume() const
{
    return engine()->getEffectsVolume();
}

// ---------------------------------------------------------------------------------------
// Fades

bool ZPAudioManager::backgroundMusicDisabled() const
{
    // Music counts as enabled unless the setting is a boolean true; a missing value or another
    // type does not disable it.
    const nlohmann::json value = ZPEnvironmentManager::sharedManager()->getDataForKey(kDisableMusicKey);
    return value.is_boolean() && value.get<bool>();
}

void ZPAudioManager::fadeInBackgroundMusicToVolume(float target)
{
    if (backgroundMusicDisabled())
        return;
    // A running fade-out is cancelled first, or the two timers would pull the volume in opposite
    // directions.
    if (fadingOut) {
        scheduler()->unschedule(kFadeOutKey, this);
        fadingOut = false;
    }
    // The first step is taken at once. If it already reaches the target, fadingIn stays false and
    // no timer is needed.
    fadeStep(target, true);
    if (fadingIn)
        scheduler()->schedule([this, target](float) { fadeStep(target, true); }, this, kFadeStepSeconds, false,
                              kFadeInKey);
}

void ZPAudioManager::fadeOutBackgroundMusicToVolume(float target)
{
    if (backgroundMusicDisabled())
        return;
    if (fadingIn) {
        scheduler()->unschedule(kFadeInKey, this);
        fadingIn = false;
    }
    // This mirrors the fade-in: one immediate step, then a timer only if the target is still below
    // the next level.
    fadeStep(target, false);
    if (fadingOut)
        scheduler()->schedule([this, target](float) { fadeStep(target, false); }, this, kFadeStepSeconds, false,
                              kFadeOutKey);
}

// One geometric step. The step timer repeats every 0.125 s while the fade goes on and is
// removed by the last step, which sets the target exactly.
void ZPAudioManager::fadeStep(float target, bool in)
{
    // The level is read back from the engine at each step, so a volume set by someone else during
    // the fade becomes the new starting point. Fading out from 1.0 to 0.7 sets 0.9, 0.81 and
    // 0.729; the next value, 0.6561, would pass the target, so 0.7 is set and the fade ends.
    const double current = getBackgroundMusicVolume();
    double next = in ? current * 1.1 : current * 0.9;
    // Growth by a factor cannot leave 0, so a fade-in from silence needs a smallest level to start
    // from.
    if (in && next < kFadeInFloor)
        next = kFadeInFloor;
    // A reference, so the assignments below change the member flag of the direction in use.
    bool& fading = in ? fadingIn : fadingOut;
    const bool goOn = in ? next < target : next > target;
    if (goOn) {
        // Not stored: the saved setting must survive the fade, as the next start of music reads
        // it.
        setBackgroundMusicVolume(float(next), false);
        fading = true;
        return;
    }
    setBackgroundMusicVolume(target, false);
    // The flag is still false when the very first step reaches the target; no timer has been
    // scheduled by then, so there is none to remove.
    if (fading)
        scheduler()->unschedule(in ? kFadeInKey : kFadeOutKey, this);
    fading = false;
}

// ---------------------------------------------------------------------------------------
// Loading

bool ZPAudioManager::loadEffectWithResourceID(std::string resourceID)
{
    // Repeated loads only raise the count. Each successful load needs its own remove: after three
    // loads, two removes lower the count to 1 and the third unloads the file.
    if (auto found = effectRetainCounts.find(resourceID); found != effectRetainCounts.end()) {
        ++found->second;
        return true;
    }
    const std::string path = ZPFileManager::getPathForResourceID(resourceID);
    if (path.empty()) {
        ZPLogMessage("ZPAudioManager loadEffectWithResourceID: File not found for resource id " + resourceID + "!");
        return false;
    }
    resourcePaths[resourceID] = path;
    engine()->preloadEffect(path.c_str());
    effectRetainCounts[resourceID] = 1;
    // True means that a path was found. The preload returns nothing, so a file that fails to
    // decode is not noticed here.
    return true;
}

void ZPAudioManager::removeEffectWithResourceID(std::string resourceID)
{
    auto found = effectRetainCounts.find(resourceID);
    if (found == effectRetainCounts.end()) {
        ZPLogMessage("ZPAudioManager removeEffectWithResourceID: Attempted to release non-existing sound resource "
                     + resourceID);
        return;
    }
    if (found->second > 1) {
        --found->second;
        return;
    }
    // The path is needed for the unload, so its entry is erased only afterwards. The remembered
    // sound IDs go too, and with them the means to stop those sounds through this class.
    engine()->unloadEffect(resourcePaths[resourceID].c_str());
    effectRetainCounts.erase(found);
    playingSoundIDs.erase(resourceID);
    resourcePaths.erase(resourceID);
}

bool ZPAudioManager::loadBackgroundMusicWithResourceID(std::string resourceID)
{
    const std::string path = ZPFileManager::getPathForResourceID(resourceID);
    if (path.empty()) {
        ZPLogMessage("ZPAudioManager loadBackgroundMusicWithResourceID: File not found for resource id " + resourceID
                     + "!");
        return false;
    }
    engine()->preloadBackgroundMusic(path.c_str());
    // Music is entered in the same maps as effects, and playBackgroundMusicWithResourceID() takes
    // its path from there.
    effectRetainCounts[resourceID] = 1;
    resourcePaths[resourceID] = path;
    // Remembered so that raising the volume from 0 can start this track, even if it has not been
    // played by ID yet.
    backgroundMusicPath = path;
    return true;
}

// ---------------------------------------------------------------------------------------
// Playing

unsigned int ZPAudioManager::playEffectWithResourceID(std::string resourceID, bool loop)
{
    return playEffectWithResourceID(std::move(resourceID), 1.0f, 1.0f, loop);
}

unsigned int ZPAudioManager::playEffectWithResourceID(std::string resourceID, float pitch, float gain, bool loop)
{
    if (!isEffectLoaded(resourceID)) {
        ZPLogMessage("ZPAudioManager playEffectWithResourceID:andPitch:andVolume: Sound resource not loaded for resourceID "
                     + resourceID + "!");
        return kInvalidSoundID;
    }
    // IDs of ended sounds are dropped before each play, which keeps the list from growing with
    // every short effect.
    pruneSoundIDs(resourceID);
    // The engine takes loop first and gain last, a different order from this method's parameters;
    // the 0.0f between pitch and gain is a centred pan.
    const unsigned int soundID = engine()->playEffect(resourcePaths[resourceID].c_str(), loop, pitch, 0.0f, gain);
    playingSoundIDs[resourceID].push_back(soundID);
    return soundID;
}

// The result starts at 95 % of the base and rises with the draw. With a base of 1, a draw of 0
// gives 0.95, 2^30 gives 1.0 and 2^31 gives 1.05; larger draws continue towards 1.15.
float ZPAudioManager::randomPitch(float basePitch)
{
    const float r = float(randomSource());
    return float(double(basePitch) * 0.95 + double(basePitch) * 0.1 * (double(r) * (1.0 / 2147483648.0)));
}

int ZPAudioManager::randomIndex(std::size_t count)
{
    // A single entry has to return here: the loop below could never find an index other than 0
    // once 0 was the last one.
    if (count < 2)
        return 0;
    int index = 0;
    do {
        // Draws that repeat the previous index are thrown away. With three entries and a last
        // index of 1, a draw of 7 gives 1 and is rejected, then 8 gives 2 and is returned. The
        // last index is shared by all lists, so a choice from one list also rules out that
        // position in the next.
        index = int(randomSource() % std::uint32_t(count));
    } while (index == lastRandomIndex);
    lastRandomIndex = index;
    return index;
}

unsigned int ZPAudioManager::playRandomlyPitchedEffectWithResourceID(std::string resourceID, float gain, bool loop,
                                                                     float basePitch)
{
    return playEffectWithResourceID(std::move(resourceID), randomPitch(basePitch), gain, loop);
}

unsigned int ZPAudioManager::playRandomEffectWithResourceIDs(std::vector<std::string> const& resourceIDs, float pitch,
                                                             float gain, bool loop)
{
    if (resourceIDs.empty()) {
        ZPLogMessage("ZPAudioManager playRandomEffectWithResourceIDs: no resource IDs to choose from");
        return kInvalidSoundID;
    }
    // The choice is made from all the given IDs; if the chosen one is not loaded, the call fails
    // and no other is tried.
    return playEffectWithResourceID(resourceIDs[std::size_t(randomIndex(resourceIDs.size()))], pitch, gain, loop);
}

unsigned int ZPAudioManager::playRandomlyPitchedRandomEffectWithResourceIDs(std::vector<std::string> const& resourceIDs,
                                                                            float gain, bool loop, float basePitch)
{
    // The pitch is drawn before the index, which matters to a random source that supplies a fixed
    // sequence.
    return playRandomEffectWithResourceIDs(resourceIDs, randomPitch(basePitch), gain, loop);
}

// ---------------------------------------------------------------------------------------
// Stopping. A remembered ID names a source, which may by now play another resource's
// sound: the engine is asked first, and ended sounds are forgotten.

bool ZPAudioManager::soundStillPlays(const std::string& resourceID, unsigned int soundID) const
{
    // Without a path there is nothing to compare the source with, so a resource that was removed
    // counts as not playing.
    const auto path = resourcePaths.find(resourceID);
    return path != resourcePaths.end() && engine()->isEffectPlaying(soundID, path->second.c_str());
}

void ZPAudioManager::pruneSoundIDs(const std::string& resourceID)
{
    auto list = playingSoundIDs.find(resourceID);
    if (list == playingSoundIDs.end())
        return;
    std::erase_if(list->second, [&](unsigned int id) { return !soundStillPlays(resourceID, id); });
}

void ZPAudioManager::stopEffectWithResourceID(std::string resourceID, unsigned int soundID)
{
    if (!isEffectLoaded(resourceID)) {
        ZPLogMessage("ZPAudioManager stopEffectWithResourceID:withAudioID: Sound resource not loaded for resourceID "
                     + resourceID + "!");
        return;
    }
    // Stopping unasked could silence another resource's sound that now uses the same source. The
    // ID is forgotten either way.
    if (soundStillPlays(resourceID, soundID))
        engine()->stopEffect(soundID);
    if (auto list = playingSoundIDs.find(resourceID); list != playingSoundIDs.end())
        std::erase(list->second, soundID);
}

void ZPAudioManager::stopAllEffectsWithResourceID(std::string resourceID)
{
    if (!isEffectLoaded(resourceID)) {
        ZPLogMessage("ZPAudioManager stopAllEffectsWithResourceID: Sound resource not loaded for resourceID "
                     + resourceID + "!");
        return;
    }
    auto list = playingSoundIDs.find(resourceID);
    if (list == playingSoundIDs.end())
        return;
    for (unsigned int soundID : list->second)
        if (soundStillPlays(resourceID, soundID))
            engine()->stopEffect(soundID);
    list->second.clear();
}

// Reaches only the sounds this class remembers, whereas pauseAllEffects() hands the request to the
// engine as a whole.
void ZPAudioManager::stopAllEffects()
{
    for (const auto& [resourceID, list] : playingSoundIDs)
        for (unsigned int soundID : list)
            if (soundStillPlays(resourceID, soundID))
                engine()->stopEffect(soundID);
    playingSoundIDs.clear();
}

void ZPAudioManager::pauseAllEffects()
{
    engine()->pauseAllEffects();
}

void ZPAudioManager::resumeAllEffects()
{
    engine()->resumeAllEffects();
}

// ---------------------------------------------------------------------------------------
// Music

bool ZPAudioManager::playBackgroundMusicWithResourceID(std::string resourceID)
{
    if (backgroundMusicDisabled())
        return false;
    if (!isEffectLoaded(resourceID)) {
        ZPLogMessage("ZPAudioManager playEffectWithResourceID:andPitch:andVolume: Sound resource not loaded for resourceID "
                     + resourceID + "!");
        return false;
    }
    backgroundMusicPath = resourcePaths[resourceID];
    // The play comes before the volumes because the engine ignores volume changes until a first
    // preload or play. Reapplying the settings also undoes the level a fade left behind.
    engine()->playBackgroundMusic(backgroundMusicPath.c_str(), true);
    setBackgroundMusicVolume(storedFloat(kMusicVolumeKey), true);
    setEffectsVolume(storedFloat(kEffectsVolumeKey), true);
    // Also returned when the stored volume is 0, in which case the music just started has been
    // stopped again.
    return true;
}

void ZPAudioManager::pauseBackgroundMusic()
{
    engine()->pauseBackgroundMusic();
}

void ZPAudioManager::resumeBackgroundMusic()
{
    if (!backgroundMusicDisabled())
        engine()->resumeBackgroundMusic();
}

// Each file is unloaded once, whatever its count, so users that still hold a load lose it too.
void ZPAudioManager::removeAllEffects()
{
    for (const auto& entry : effectRetainCounts)
        engine()->unloadEffect(resourcePaths[entry.first].c_str());
    resourcePaths.clear();
    effectRetainCounts.clear();
    playingSoundIDs.clear();
}

void ZPAudioManager::reset()
{
    // Has to come first: soundStillPlays() needs the paths that removeAllEffects() clears. The
    // music is only paused and its path is kept, so a later positive volume can start it again.
    stopAllEffects();
    engine()->pauseBackgroundMusic();
    removeAllEffects();
}

void ZPAudioManager::receiveNotification(std::string name, void*)
{
    if (name == kInterruptionBegan) {
        engine()->pauseAllEffects();
        engine()->pauseBackgroundMusic();
    } else if (name == kInterruptionEnded) {
        // Set-up can start the music when the stored volume is positive, so the pauses have to
        // follow it. After an interruption everything stays paused until a resume is called.
        setupAudio();
        engine()->pauseAllEffects();
        engine()->pauseBackgroundMusic();
    }
}

int ZPAudioManager::retainCountOf(const std::string& resourceID) const
{
    // find() leaves the map untouched, where operator[] would add an entry with count 0 for an
    // unknown ID.
    const auto found = effectRetainCounts.find(resourceID);
    return found == effectRetainCounts.end() ? 0 : found->second;
}

// Returns a copy that may still hold IDs of ended sounds, since the list is pruned only when the
// resource is played again.
std::vector<unsigned int> ZPAudioManager::playingSoundIDsOf(const std::string& resourceID) const
{
    const auto found = playingSoundIDs.find(resourceID);
    return found == playingSoundIDs.end() ? std::vector<unsigned int>{} : found->second;
}
