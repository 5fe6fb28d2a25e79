#pragma once

// The stand-alone audio engine: plays sound files by path as numbered instances, each with
// its own volume, loop flag, state, optional profile and finish callback; limits how many
// instances live at once (globally and per profile) and how soon a profile may play again;
// preloads files on a pool of loading workers. Static operations, main thread only. The
// back end (OpenAL, decoding, streaming) is AudioEngineImpl, created on first use.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace zcore::experimental {

class AudioEngineImpl;

struct AudioProfile {
    std::string name;
    // Most live instances under the profile; 0 means no limit.
    unsigned int instanceLimit = 0;
    // Least seconds between two plays under the profile; 0.0001 or less means none.
    double minimumDelay = 0.0;
};

class AudioEngine {
public:
    enum class AudioInstanceState : std::int32_t {
        Error = -1,  // only as the answer for an ID that is not live
        Initializing = 0,
        Playing = 1,
        Paused = 2,
    };

    static const int INVALID_AUDIO_ID;
    static const float TIME_UNKNOWN;
    static constexpr int kMaxInstancesCap = 24;

    static bool lazyInit();
    // Stops every instance (without callbacks), clears the tables and releases the pool, the
    // back end and the default profile. A later call brings up new ones.
    static void end();

    static int play2d(const std::string& filePath, bool loop = false, float volume = 1.0f,
                      const AudioProfile* profile = nullptr);
    static void setLoop(int audioID, bool loop);
    static bool isLoop(int audioID);
    static void setVolume(int audioID, float volume);
    static float getVolume(int audioID);
    static void pause(int audioID);
    static void pauseAll();
    static void resume(int audioID);
    static void resumeAll();
    static void stop(int audioID);
    static void stopAll();
    static void uncache(const std::string& filePath);
    static void uncacheAll();
    static float getDuration(int audioID);
    static bool setCurrentTime(int audioID, float seconds);
    static float getCurrentTime(int audioID);
    static void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback);
    static AudioInstanceState getState(int audioID);
    static AudioProfile* getProfile(int audioID);
    static AudioProfile* getProfile(const std::string& profileName);
    static AudioProfile* getDefaultProfile();
    static bool setMaxAudioInstance(int maxInstances);
    static int getMaxAudioInstance() { return _maxInstances; }
    static int getPlayingAudioCount();
    static void setEnabled(bool isEnabled);
    static bool isEnabled();
    static void preload(const std::string& filePath, std::function<void(bool)> callback = nullptr);

    // For the back end: queues a loading task on the pool; dropped when there is none.
    static void addTask(const std::function<void()>& task);
    // For the back end: forgets a live instance.
    static void remove(int audioID);

    // The pool of loading workers. Stopping drops the tasks still queued; a task carries an
    // optional cancel function that then runs instead, so nothing waits for a dropped task.
    class AudioEngineThreadPool {
    public:
        explicit AudioEngineThreadPool(int threads = 4);
        ~AudioEngineThreadPool();
        void addTask(const std::function<void()>& task, const std::function<void()>& cancel = nullptr);
        int workerCount() const { return int(workers.size()); }

    private:
        struct Task {
            std::function<void()> run;
            std::function<void()> cancel;
        };
        void threadFunc();

        std::vector<std::thread> workers;
        std::deque<Task> tasks;
        std::mutex queueLock;
        std::condition_variable taskSignal;
        bool stopping = false;
    };

    // For the back end: a loading task with what to do if the pool drops it.
    static void addTask(const std::function<void()>& task, const std::function<void()>& cancel);
    // The back end and pool while the engine is up (tests and diagnostics).
    static AudioEngineImpl* backEnd() { return _audioEngineImpl; }
    static AudioEngineThreadPool* threadPool() { return s_threadPool; }

protected:
    struct ProfileHelper {
        AudioProfile profile;
        std::list<int> liveIDs;
        double lastPlayed = 0.0;  // wall seconds; 0 = never
    };

    struct AudioInfo {
        const std::string* path = nullptr;  // the key of its _audioPathIDMap entry
        ProfileHelper* helper = nullptr;
        float volume = 1.0f;
        bool loop = false;
        float duration = -1.0f;
        AudioInstanceState state = AudioInstanceState::Initializing;
    };

    static int _maxInstances;
    static bool _isEnabled;
    static std::unordered_map<std::string, std::list<int>> _audioPathIDMap;
    static std::unordered_map<std::string, ProfileHelper> _audioPathProfileHelperMap;
    static ProfileHelper* _defaultProfileHelper;
    static std::unordered_map<int, AudioInfo> _audioIDInfoMap;
    static AudioEngineImpl* _audioEngineImpl;
    static AudioEngineThreadPool* s_threadPool;

    friend class AudioEngineImpl;
};

}  // namespace zcore::experimental
