#pragma once

// The sound effect engine: short sounds through OpenAL. Buffers are addressed by a sound ID
// (the index in the buffer table); at most 32 sources, divided into source groups, are handed
// out round-robin. A play returns the OpenAL name of its source, or one of the refusal codes.
// OpenAL headers stay in the .cpp: OpenAL names are plain unsigned ints here.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Audio/ZSAudioInterruptTargetGroup.h"

class ZSSoundSource;
struct ZSBufferLoadRequest;

// The sound was refused (disabled, OpenAL down, no such buffer, blocked group).
constexpr unsigned int ZSMuteSoundID = 0x0FEEDBAB;
// No source could be had, or the source did not start.
constexpr unsigned int ZSNoSourceSoundID = 0x0FEEDFAC;

// Posted through the platform notification centre when a source fails to start and no OpenAL
// context is current.
constexpr const char* kZSN_BadAlContext = "kZSN_BadAlContext";

class ZSSoundEngine : public ZSAudioInterruptTarget {
public:
    static constexpr int kMaxSources = 32;
    static constexpr int kInitialBufferTotal = 64;
    static constexpr int kBufferGrowth = 16;
    static constexpr float kDefaultMixerSampleRate = 44100.0f;

    // Opens the output device; null means failure. Tests hand in a loopback device here.
    // The default opens the default device.
    using DeviceFactory = std::function<void*()>;
    static void setDeviceFactory(DeviceFactory factory);
    // Attributes for the context (zero-terminated pairs); empty for none.
    static void setContextAttributes(std::vector<int> attributes);

    // The rate for the next OpenAL start (used only where the mixer-rate extension exists).
    static void setMixerSampleRate(float rate);

    ZSSoundEngine();
    ~ZSSoundEngine() override;
    ZSSoundEngine(const ZSSoundEngine&) = delete;
    ZSSoundEngine& operator=(const ZSSoundEngine&) = delete;

    // ---- buffers ----
    // Reads the file (ZSGetOpenALAudioData) and loads its data into the buffer.
    bool loadBuffer(int soundId, const std::string& filePath);
    // Copies the PCM data into buffer soundId; null data marks the buffer failed. Any thread.
    bool loadBufferFromData(int soundId, const void* soundData, int format, int size, int freq);
    bool unloadBuffer(int soundId);
    // Loads the requests in order on a background thread; "kZSN_AsynchLoadComplete" at the end.
    void loadBuffersAsynchronously(std::vector<std::shared_ptr<ZSBufferLoadRequest>> requests);
    bool validateBufferId(int soundId) const;
    float bufferDurationInSeconds(int soundId) const;
    int bufferSizeInBytes(int soundId) const;
    int bufferFrequencyInHertz(int soundId) const;
    int bufferTotal() const { return int(buffers_.size()); }
    // The OpenAL buffer name of a table entry, 0 outside the table.
    unsigned int alBufferName(int soundId) const;

    // ---- source groups ----
    void defineSourceGroups(const std::vector<int>& sizes);
    unsigned int sourceGroupTotal() const { return unsigned(sourceGroups_.size()); }
    void setSourceGroupNonInterruptible(int group, bool nonInterruptible);
    // True blocks the group (and stops it); the name is the engine's own.
    void setSourceGroupEnabled(int group, bool enabled);
    bool sourceGroupEnabled(int group) const;

    // ---- playing ----
    unsigned int playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    // A source locked to the caller for the object's life; null when none can be had.
    std::shared_ptr<ZSSoundSource> soundSourceForSound(int soundId, int sourceGroupId);
    void stopSound(unsigned int handle);
    void pauseSound(unsigned int handle);
    void resumeSound(unsigned int handle);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();
    void stopSourceGroup(int group);
    // The buffer the engine last attached to the source with this OpenAL name, 0 for none.
    unsigned int boundBufferOfSource(unsigned int handle) const;
    // Whether the source with this OpenAL name is playing now.
    bool isSourcePlaying(unsigned int handle) const;
    // Playing or paused.
    bool isSourceActive(unsigned int handle) const;

    // ---- gain, mute, enabled ----
    float masterGain() const;
    void setMasterGain(float gain);
    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

    void* openALContext() const { return context_; }
    int lastErrorCode() const { return lastErrorCode_; }
    bool functioning() const { return functioning_; }
    float asynchLoadProgress() const { return asynchLoadProgress_; }
    void setAsynchLoadProgress(float progress) { asynchLoadProgress_ = progress; }
    bool getGainWorks() const { return getGainWorks_; }
    int sourceTotal() const { return sourceTotal_; }
    void _dumpSourceGroupsInfo() const {}

private:
    friend class ZSSoundSource;

    struct BufferRecord {
        unsigned int alBuffer = 0;
        int loadState = 0;  // 0 empty, 1 loaded, 2 failed
        void* retainedData = nullptr;
        int alFormat = 0;
        int byteCount = 0;
        int sampleRate = 0;
    };
    struct SourceRecord {
        bool available = false;
        unsigned int alSource = 0;
        unsigned int boundBuffer = 0;
    };
    struct SourceGroup {
        int nextPosition = 0;
        int lastPosition = 0;
        bool blocked = false;
        bool protectPlaying = false;
        std::vector<int> entries;  // source index << 1, bit 0 set while locked
    };

    void lazyInitOpenAL();
    bool initOpenAL();
    bool generateBuffers(std::size_t from, std::size_t to);
    void generateSources();
    void testGetGain();
    bool growBufferTable(int soundId);
    bool unloadBufferLocked(int soundId);
    void setUpSourceGroups(const std::vector<int>& sizes);
    // The source index found in the group, or -1.
    int findSourceInGroup(int group);
    int sourceIndexOf(unsigned int handle) const;
    void lockSource(int sourceIndex, bool lock);
    bool attachBuffer(int sourceIndex, int soundId);
    void soundSourcePreRelease(int sourceIndex);

    std::vector<BufferRecord> buffers_;
    SourceRecord sources_[kMaxSources];
    std::vector<SourceGroup> sourceGroups_;
    void* context_ = nullptr;
    float preMuteGain_ = 1.0f;
    mutable std::recursive_mutex mutexBufferLoad_;
    std::mutex engineLock_;
    bool mute_ = false;
    bool enabled_ = true;
    int lastErrorCode_ = 0;
    bool functioning_ = false;
    std::atomic<float> asynchLoadProgress_{0.0f};  // written by the background loader, polled
    bool getGainWorks_ = false;
    int sourceTotal_ = 0;
};
