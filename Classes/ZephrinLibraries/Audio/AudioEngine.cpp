/*
 * Keeps the tables of live sound instances and forwards the audible work to the back end. play2d
 * checks the limits, gets an ID from the back end and enters it in the instance table, in the list
 * of its path and, where a profile applies, in that profile's list; stop, stopAll, uncache and
 * remove take it out of all three. Calls on one instance look its ID up first, so a stale ID gets
 * a default answer and does not reach the back end. lazyInit brings up the back end and the worker
 * pool, and end takes both down. The tables have no lock; only the pool's queue is guarded.
 */
#include "Audio/AudioEngine.h"

#include <algorithm>

#include "Audio/AudioEngineImpl.h"
#include "Foundation/Core/FileUtils.h"
#include "Foundation/Core/ZCLog.h"
#include "Platform/Host/HostClock.h"

namespace zcore::experimental {

const int AudioEngine::INVALID_AUDIO_ID = -1;
const float AudioEngine::TIME_UNKNOWN = -1.0f;

int AudioEngine::_maxInstances = AudioEngine::kMaxInstancesCap;
bool AudioEngine::_isEnabled = true;
// AudioInfo::path points at a key of this map. Such keys stay in place when the table grows, but
// an entry may be erased only together with the instances that point at it.
std::unordered_map<std::string, std::list<int>> AudioEngine::_audioPathIDMap;
// Instances hold pointers to these helpers, so entries stay once made, even through end.
std::unordered_map<std::string, AudioEngine::ProfileHelper> AudioEngine::_audioPathProfileHelperMap;
AudioEngine::ProfileHelper* AudioEngine::_defaultProfileHelper = nullptr;
std::unordered_map<int, AudioEngine::AudioInfo> AudioEngine::_audioIDInfoMap;
AudioEngineImpl* AudioEngine::_audioEngineImpl = nullptr;
AudioEngine::AudioEngineThreadPool* AudioEngine::s_threadPool = nullptr;

namespace audio_engine_detail {
constexpr int kLoadingWorkers = 4;

// Seconds since the epoch on the program's clock (virtual in headless runs and tests).
double nowSeconds()
{
    return zhost::HostClock::current()->wallNow();
}
}  // namespace audio_engine_detail

// ---------------------------------------------------------------------------------------
// Worker pool

AudioEngine::AudioEngineThreadPool::AudioEngineThreadPool(int threads)
{
    // Workers start in the body because they use the lock, the signal and the queue at once, and
    // these members are constructed by then.
    for (int i = 0; i < threads; ++i)
        workers.emplace_back(&AudioEngineThreadPool::threadFunc, this);
}

AudioEngine::AudioEngineThreadPool::~AudioEngineThreadPool()
{
    std::deque<Task> dropped;
    {
        // Setting the flag under the lock keeps a worker that has just tested the condition from
        // missing the wake-up. Emptying the queue in the same hold means no worker can start a
        // task that is about to be cancelled.
        std::lock_guard<std::mutex> guard(queueLock);
        stopping = true;
        dropped.swap(tasks);
    }
    taskSignal.notify_all();
    // A task already running is finished first, so destruction can block for as long as that task
    // takes.
    for (std::thread& worker : workers)
        worker.join();
    // Queued tasks do not run; whoever waits for one is told.
    for (Task& task : dropped)
        if (task.cancel)
            task.cancel();
}

void AudioEngine::AudioEngineThreadPool::addTask(const std::function<void()>& task, const std::function<void()>& cancel)
{
    {
        std::lock_guard<std::mutex> guard(queueLock);
        tasks.push_back(Task{task, cancel});
    }
    taskSignal.notify_one();
}

void AudioEngine::AudioEngineThreadPool::threadFunc()
{
    for (;;) {
        // Declared inside the loop so that whatever the task captured is released after its run,
        // not held while the worker sleeps.
        Task task;
        {
            std::unique_lock<std::mutex> guard(queueLock);
            taskSignal.wait(guard, [this] { return stopping || !tasks.empty(); });
            // Stopping wins over queued work.
            if (stopping)
                return;
            task = std::move(tasks.front());
            tasks.pop_front();
        }
        // Runs without the lock, so other workers can take tasks meanwhile. A task must not throw:
        // an exception leaving a thread's function terminates the program.
        task.run();
    }
}

// ---------------------------------------------------------------------------------------
// Engine

bool AudioEngine::lazyInit()
{
    // The pointer is set only after init succeeds, so a failed start leaves nothing behind and the
    // next call tries again.
    if (!_audioEngineImpl) {
        auto* impl = new AudioEngineImpl();
        if (!impl->init()) {
            delete impl;
            return false;
        }
        _audioEngineImpl = impl;
    }
    if (!s_threadPool)
        s_threadPool = new AudioEngineThreadPool(audio_engine_detail::kLoadingWorkers);
    return true;
}

void AudioEngine::end()
{
    // Every instance stops (without callbacks) and the tables empty first: a back end made
    // later numbers from 0 again.
    stopAll();
    _audioPathIDMap.clear();
    _audioIDInfoMap.clear();
    for (auto& entry : _audioPathProfileHelperMap)
        entry.second.liveIDs.clear();
    // The pool goes before the back end: its destructor joins the workers and runs the cancel
    // functions, so no pool task is still running when the back end is deleted.
    delete s_threadPool;
    s_threadPool = nullptr;
    delete _audioEngineImpl;
    _audioEngineImpl = nullptr;
    delete _defaultProfileHelper;
    _defaultProfileHelper = nullptr;
}

int AudioEngine::play2d(const std::string& filePath, bool loop, float volume, const AudioProfile* profile)
{
    // The order matters: a disabled engine does not bring up the back end just to refuse a play.
    if (!_isEnabled || !lazyInit() || !FileUtils::getInstance()->isFileExist(filePath))
        return INVALID_AUDIO_ID;

    ProfileHelper* helper = nullptr;
    // A caller's profile is copied into the helper of that name on each play, so its latest limit
    // and delay hold for the whole name, even if this play is then refused. The default profile is
    // recognised by address and used in place. Without a profile argument the default applies if
    // it has been created; otherwise helper stays null and only the global limit counts.
    if (profile && (!_defaultProfileHelper || profile != &_defaultProfileHelper->profile)) {
        helper = &_audioPathProfileHelperMap[profile->name];
        helper->profile.name = profile->name;
        helper->profile.instanceLimit = profile->instanceLimit;
        helper->profile.minimumDelay = profile->minimumDelay;
    } else {
        helper = _defaultProfileHelper;
    }

    // Paused and initializing instances count too.
    if (int(_audioIDInfoMap.size()) >= _maxInstances) {
        zcore::log("Fail to play %s cause by limited max instance of AudioEngine", filePath.c_str());
        return INVALID_AUDIO_ID;
    }
    const double now = audio_engine_detail::nowSeconds();
    if (helper) {
        if (helper->profile.instanceLimit != 0 && helper->liveIDs.size() >= helper->profile.instanceLimit) {
            zcore::log("Fail to play %s cause by limited max instance of AudioProfile", filePath.c_str());
            return INVALID_AUDIO_ID;
        }
        // The delay itself is still too soon: with a minimum of 0.5 s and a last play at 100.0, a
        // play at 100.5 is refused and one at 100.6 goes through.
        if (helper->profile.minimumDelay > 0.0001 && helper->lastPlayed > 0.0001 &&
            now - helper->lastPlayed <= helper->profile.minimumDelay) {
            zcore::log("Fail to play %s cause by limited minimum delay", filePath.c_str());
            return INVALID_AUDIO_ID;
        }
    }
    volume = std::clamp(volume, 0.0f, 1.0f);

    const int audioID = _audioEngineImpl->play2d(filePath, loop, volume);
    if (audioID == INVALID_AUDIO_ID)
        return INVALID_AUDIO_ID;

    // try_emplace keeps the list of a path that is already playing, so several instances share one
    // entry and one key.
    auto pathEntry = _audioPathIDMap.try_emplace(filePath).first;
    pathEntry->second.push_back(audioID);
    AudioInfo& info = _audioIDInfoMap[audioID];
    // A new instance is Initializing: until that changes, pause and resume pass it over, and
    // duration and position queries give their defaults.
    info = AudioInfo();
    info.volume = volume;
    info.loop = loop;
    info.path = &pathEntry->first;
    if (helper) {
        // Only a successful play moves the time, so refused attempts don't prolong the delay.
        helper->lastPlayed = now;
        helper->liveIDs.push_back(audioID);
    }
    info.helper = helper;
    return audioID;
}

void AudioEngine::setLoop(int audioID, bool loop)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it != _audioIDInfoMap.end() && it->second.loop != loop) {
        _audioEngineImpl->setLoop(audioID, loop);
        it->second.loop = loop;
    }
}

bool AudioEngine::isLoop(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it != _audioIDInfoMap.end())
        return it->second.loop;
    zcore::log("AudioEngine::isLoop-->The audio instance %d is non-existent", audioID);
    return false;
}

void AudioEngine::setVolume(int audioID, float volume)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end())
        return;
    volume = std::clamp(volume, 0.0f, 1.0f);
    // Compared after clamping, so asking for 1.5 on an instance at 1.0 makes no back-end call.
    if (it->second.volume != volume) {
        _audioEngineImpl->setVolume(audioID, volume);
        it->second.volume = volume;
    }
}

float AudioEngine::getVolume(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it != _audioIDInfoMap.end())
        return it->second.volume;
    zcore::log("AudioEngine::getVolume-->The audio instance %d is non-existent", audioID);
    return 0.0f;
}

void AudioEngine::pause(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it != _audioIDInfoMap.end() && it->second.state == AudioInstanceState::Playing) {
        _audioEngineImpl->pause(audioID);
        it->second.state = AudioInstanceState::Paused;
    }
}

void AudioEngine::pauseAll()
{
    for (auto& entry : _audioIDInfoMap)
        if (entry.second.state == AudioInstanceState::Playing) {
            _audioEngineImpl->pause(entry.first);
            entry.second.state = AudioInstanceState::Paused;
        }
}

void AudioEngine::resume(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it != _audioIDInfoMap.end() && it->second.state == AudioInstanceState::Paused) {
        _audioEngineImpl->resume(audioID);
        it->second.state = AudioInstanceState::Playing;
    }
}

void AudioEngine::resumeAll()
{
    // Nothing records who paused an instance, so this also wakes those paused one by one before a
    // pauseAll.
    for (auto& entry : _audioIDInfoMap)
        if (entry.second.state == AudioInstanceState::Paused) {
            _audioEngineImpl->resume(entry.first);
            entry.second.state = AudioInstanceState::Playing;
        }
}

void AudioEngine::stop(int audioID)
{
    if (_audioIDInfoMap.count(audioID) == 0)
        return;
    _audioEngineImpl->stop(audioID);
    // Harmless if the back end has already removed the instance, as remove returns on an unknown
    // ID.
    remove(audioID);
}

void AudioEngine::remove(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end())
        return;
    if (it->second.helper)
        it->second.helper->liveIDs.remove(audioID);
    if (it->second.path) {
        auto pathEntry = _audioPathIDMap.find(*it->second.path);
        if (pathEntry != _audioPathIDMap.end())
            pathEntry->second.remove(audioID);
    }
    // Erased last, since the helper and path pointers used above live in this entry. The path
    // keeps its entry even when its list becomes empty.
    _audioIDInfoMap.erase(it);
}

void AudioEngine::stopAll()
{
    if (!_audioEngineImpl)
        return;
    _audioEngineImpl->stopAll();
    // The helpers are reachable through the instance table, so their lists are cleaned before it
    // is cleared; a leftover ID would use up a profile's limit for good.
    for (auto& entry : _audioIDInfoMap)
        if (entry.second.helper)
            entry.second.helper->liveIDs.remove(entry.first);
    _audioPathIDMap.clear();
    _audioIDInfoMap.clear();
}

void AudioEngine::uncache(const std::string& filePath)
{
    auto pathEntry = _audioPathIDMap.find(filePath);
    if (pathEntry != _audioPathIDMap.end() && _audioEngineImpl) {
        // A copy, because remove edits the original list and the walk must hold if an ID is
        // removed while it is being stopped.
        const std::list<int> ids = pathEntry->second;
        for (int audioID : ids) {
            _audioEngineImpl->stop(audioID);
            auto info = _audioIDInfoMap.find(audioID);
            if (info != _audioIDInfoMap.end()) {
                if (info->second.helper)
                    info->second.helper->liveIDs.remove(audioID);
                _audioIDInfoMap.erase(info);
            }
        }
        // Goes only after the loop has erased the instances whose path points at this key.
        _audioPathIDMap.erase(filePath);
    }
    // Also done when nothing is playing the file, since preloaded data may be cached.
    if (_audioEngineImpl)
        _audioEngineImpl->uncache(filePath);
}

void AudioEngine::uncacheAll()
{
    if (!_audioEngineImpl)
        return;
    stopAll();
    _audioEngineImpl->uncacheAll();
}

float AudioEngine::getDuration(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end() || it->second.state == AudioInstanceState::Initializing)
        return TIME_UNKNOWN;
    // Asked once and then remembered; an answer of TIME_UNKNOWN is not kept as final, so the next
    // call asks again.
    if (it->second.duration == TIME_UNKNOWN)
        it->second.duration = _audioEngineImpl->getDuration(audioID);
    return it->second.duration;
}

bool AudioEngine::setCurrentTime(int audioID, float seconds)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end() || it->second.state == AudioInstanceState::Initializing)
        return false;
    return _audioEngineImpl->setCurrentTime(audioID, seconds);
}

float AudioEngine::getCurrentTime(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end() || it->second.state == AudioInstanceState::Initializing)
        return 0.0f;
    return _audioEngineImpl->getCurrentTime(audioID);
}

void AudioEngine::setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback)
{
    // For an ID that is not live the callback is dropped without being called.
    if (_audioIDInfoMap.count(audioID) != 0)
        _audioEngineImpl->setFinishCallback(audioID, callback);
}

AudioEngine::AudioInstanceState AudioEngine::getState(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    return it == _audioIDInfoMap.end() ? AudioInstanceState::Error : it->second.state;
}

AudioProfile* AudioEngine::getProfile(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end() || !it->second.helper)
        return nullptr;
    return &it->second.helper->profile;
}

// Knows the names that play2d has seen. Changes made through the pointer last until the next play
// that passes a separate profile of the same name, which overwrites them.
AudioProfile* AudioEngine::getProfile(const std::string& profileName)
{
    auto it = _audioPathProfileHelperMap.find(profileName);
    return it == _audioPathProfileHelperMap.end() ? nullptr : &it->second.profile;
}

AudioProfile* AudioEngine::getDefaultProfile()
{
    // Creating it has an effect: from then on, plays without a profile are counted and limited
    // under it. The pointer is valid until end.
    if (!_defaultProfileHelper)
        _defaultProfileHelper = new ProfileHelper();
    return &_defaultProfileHelper->profile;
}

bool AudioEngine::setMaxAudioInstance(int maxInstances)
{
    if (maxInstances < 1 || maxInstances > kMaxInstancesCap)
        return false;
    // Lowering the limit stops nothing. With 10 live instances and a new limit of 5, plays are
    // refused until only 4 are left.
    _maxInstances = maxInstances;
    return true;
}

int AudioEngine::getPlayingAudioCount()
{
    return int(_audioIDInfoMap.size());
}

void AudioEngine::setEnabled(bool isEnabled)
{
    if (_isEnabled == isEnabled)
        return;
    _isEnabled = isEnabled;
    // Stopped instances are forgotten, so enabling the engine again does not bring them back.
    if (!_isEnabled)
        stopAll();
}

bool AudioEngine::isEnabled()
{
    return _isEnabled;
}

void AudioEngine::preload(const std::string& filePath, std::function<void(bool)> callback)
{
    if (!_isEnabled) {
        if (callback)
            callback(false);
        return;
    }
    lazyInit();
    if (!_audioEngineImpl)
        return;
    // A missing file is answered at once on this thread and never reaches the back end.
    if (!FileUtils::getInstance()->isFileExist(filePath)) {
        if (callback)
            callback(false);
        return;
    }
    _audioEngineImpl->preload(filePath, std::move(callback));
}

void AudioEngine::addTask(const std::function<void()>& task)
{
    addTask(task, nullptr);
}

void AudioEngine::addTask(const std::function<void()>& task, const std::function<void()>& cancel)
{
    // Without a pool, cancel runs at once on the calling thread, so a waiter is released just as
    // when the pool drops a queued task.
    lazyInit();
    if (_audioEngineImpl && s_threadPool)
        s_threadPool->addTask(task, cancel);
    else if (cancel)
        cancel();
}

}  // namespace zcore::experimental
