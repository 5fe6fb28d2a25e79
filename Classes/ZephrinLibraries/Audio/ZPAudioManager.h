#pragma once

// The one service through which the engine and the game make sound: effects and background
// music by resource ID, the two volumes kept in the environment settings, fades of the music,
// random pitch and random effects, retain counts of shared effects and the sound IDs of the
// effects it started. Resource IDs become file paths once, at load time. Main thread only,
// fade steps included (they run on the director's scheduler).

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Foundation/ZPNotificationManager.h"

class ZPAudioManager : public ZPNotificationConsumer {
public:
    // The sound ID of a play of a resource that is not loaded.
    static constexpr unsigned int kInvalidSoundID = 0xFFFFFFFF;
    static constexpr float kDefaultBackgroundMusicVolume = 0.25f;
    static constexpr float kDefaultEffectsVolume = 1.0f;
    static constexpr float kFadeStepSeconds = 0.125f;
    // Where a fade-in from silence starts: a geometric rise from 0 would never leave it.
    static constexpr float kFadeInFloor = 0.01f;

    // Created on first use, never destroyed.
    static ZPAudioManager* sharedManager();

    // Subscriptions, and the stored volumes (written with their defaults when absent).
    void setupAudio();

    void setBackgroundMusicVolume(float volume);
    // 0 stops the music; above 0 with no music playing restarts the loaded music, looped.
    void setBackgroundMusicVolume(float volume, bool store);
    float getBackgroundMusicVolume() const;
    void setEffectsVolume(float volume);
    void setEffectsVolume(float volume, bool store);
    float getEffectsVolume() const;

    // One step now, then one every 0.125 s until the target; the stored setting stays.
    void fadeInBackgroundMusicToVolume(float target);
    void fadeOutBackgroundMusicToVolume(float target);

    // False (logged) when the resource has no file.
    bool loadEffectWithResourceID(std::string resourceID);
    void removeEffectWithResourceID(std::string resourceID);
    bool loadBackgroundMusicWithResourceID(std::string resourceID);

    unsigned int playEffectWithResourceID(std::string resourceID, bool loop);
    // The engine's sound ID, or kInvalidSoundID (logged) when the resource is not loaded.
    unsigned int playEffectWithResourceID(std::string resourceID, float pitch, float gain, bool loop);
    unsigned int playRandomlyPitchedEffectWithResourceID(std::string resourceID, float gain, bool loop,
                                                         float basePitch);
    // Never picks the index picked last (from any list of two or more); an empty list is
    // logged and gives kInvalidSoundID.
    unsigned int playRandomEffectWithResourceIDs(std::vector<std::string> const& resourceIDs, float pitch, float gain,
                                                 bool loop);
    unsigned int playRandomlyPitchedRandomEffectWithResourceIDs(std::vector<std::string> const& resourceIDs,
                                                                float gain, bool loop, float basePitch);

    // A stop reaches the engine only while that sound still plays this resource's sound.
    void stopEffectWithResourceID(std::string resourceID, unsigned int soundID);
    void stopAllEffectsWithResourceID(std::string resourceID);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();

    bool playBackgroundMusicWithResourceID(std::string resourceID);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();

    void removeAllEffects();
    void reset();

    void receiveNotification(std::string name, void* data) override;

    // ---- state, for callers that show it ----
    bool isEffectLoaded(const std::string& resourceID) const { return effectRetainCounts.count(resourceID) != 0; }
    int retainCountOf(const std::string& resourceID) const;
    // The remembered sound IDs of a resource, in play order.
    std::vector<unsigned int> playingSoundIDsOf(const std::string& resourceID) const;
    bool isFadingIn() const { return fadingIn; }
    bool isFadingOut() const { return fadingOut; }

    // Unsigned 32-bit random numbers for pitch and choice; the default is seeded from the
    // system. An empty function restores it.
    void setRandomSource(std::function<std::uint32_t()> source);

    ZPAudioManager(const ZPAudioManager&) = delete;
    ZPAudioManager& operator=(const ZPAudioManager&) = delete;

private:
    ZPAudioManager();
    ~ZPAudioManager();

    float randomPitch(float basePitch);
    int randomIndex(std::size_t count);
    bool backgroundMusicDisabled() const;
    void fadeStep(float target, bool in);
    // Drops the remembered IDs of the resource whose sounds have ended or moved on.
    void pruneSoundIDs(const std::string& resourceID);
    bool soundStillPlays(const std::string& resourceID, unsigned int soundID) const;

    std::unordered_map<std::string, std::int32_t> effectRetainCounts;
    std::unordered_map<std::string, std::vector<unsigned int>> playingSoundIDs;
    std::unordered_map<std::string, std::string> resourcePaths;
    std::int32_t lastRandomIndex = -1;
    bool fadingIn = false;
    bool fadingOut = false;
    // The music loaded last, restarted when the volume rises with no music playing.
    std::string backgroundMusicPath;
    std::function<std::uint32_t()> randomSource;
};
