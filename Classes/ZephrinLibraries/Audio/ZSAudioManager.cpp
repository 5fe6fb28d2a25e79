/*
 * Owns the process-wide audio manager, which ties the platform audio session to the sound engine
 * and two long audio sources, the first of them for background music. The mode picks the session
 * category and whether music may play. Interruptions deactivate the session and detach the OpenAL
 * context; their end reactivates it, with retries on the scheduler, and then puts the context
 * back. Losing and regaining the foreground pauses or stops the channels and later resumes those
 * it paused. A mutex guards the shared pointer, its state and the configured mode, but not the
 * manager's own members.
 */
#include "Audio/ZSAudioManager.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <mutex>
#include <thread>

#include "Audio/ZSSoundEngine.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/ZPMessages.h"
#include "Platform/Host/HostAudio.h"
#include "Platform/Host/HostNotificationCenter.h"

namespace zs_audio_manager_detail {

// A function-local static is built on first use, so the lock also works for a call made while
// other files' globals are still being initialised.
std::mutex& classLock()
{
    static std::mutex lock;
    return lock;
}

ZSAudioManager* g_sharedManager = nullptr;
bool g_configured = false;
int g_configuredMode = EffectsAndMusicUnlessOtherAudio;
// 0 before any creation, 1 once initAsynchronously() has claimed it, 2 when the manager has been
// built.
int g_sharedManagerState = 0;

constexpr const char* kActivationRetryKey = "ZSAudioManagerActivationRetry";
constexpr const char* kWillResignActive = "UIApplicationWillResignActiveNotification";
constexpr const char* kDidBecomeActive = "UIApplicationDidBecomeActiveNotification";
constexpr const char* kWillTerminate = "UIApplicationWillTerminateNotification";

}  // namespace zs_audio_manager_detail

using namespace zs_audio_manager_detail;

// ---------------------------------------------------------------------------------------
// The shared manager

ZSAudioManager* ZSAudioManager::sharedManager()
{
    bool created = false;
    ZSAudioManager* manager = nullptr;
    {
        std::lock_guard<std::mutex> lock(classLock());
        if (!g_sharedManager) {
            // The constructor runs with classLock() held, and that mutex is not recursive: nothing
            // called from the constructor may come back to sharedManager(), existingManager() or
            // configure() on this thread, or it would deadlock.
            g_sharedManager = new ZSAudioManager(g_configured ? g_configuredMode : EffectsAndMusicUnlessOtherAudio);
            g_sharedManagerState = 2;
            created = true;
        }
        manager = g_sharedManager;
    }
    // Posted after the lock is released, so an observer may call sharedManager() itself. The local
    // flag limits the post to the call that built the manager.
    if (created)
        zhost::HostNotificationCenter::defaultCenter().postNotification(kZSN_AudioManagerInitialised);
    return manager;
}

ZSAudioManager* ZSAudioManager::existingManager()
{
    std::lock_guard<std::mutex> lock(classLock());
    return g_sharedManager;
}

int ZSAudioManager::sharedManagerState()
{
    std::lock_guard<std::mutex> lock(classLock());
    return g_sharedManagerState;
}

// The mode is read when the manager is constructed; one that already exists keeps its own until
// setMode() is called.
void ZSAudioManager::configure(int mode)
{
    std::lock_guard<std::mutex> lock(classLock());
    g_configuredMode = mode;
    g_configured = true;
}

void ZSAudioManager::initAsynchronously(int mode)
{
    {
        std::lock_guard<std::mutex> lock(classLock());
        // Check and claim happen under one lock, so of two simultaneous calls one starts the
        // thread and the other returns. The mode is stored before the thread starts, because
        // sharedManager() reads it there.
        if (g_sharedManagerState != 0)
            return;
        g_sharedManagerState = 1;
        g_configuredMode = mode;
        g_configured = true;
    }
    std::thread([] { ZSAudioManager::sharedManager(); }).detach();
}

void ZSAudioManager::end()
{
    ZSAudioManager* manager = nullptr;
    {
        std::lock_guard<std::mutex> lock(classLock());
        manager = g_sharedManager;
        // The pointer is cleared under the lock and the object deleted outside it, so
        // existingManager() already gives null while the destructor runs, and the teardown does
        // not hold the lock.
        g_sharedManager = nullptr;
    }
    delete manager;
}

// ---------------------------------------------------------------------------------------
// Life

ZSAudioManager::ZSAudioManager(int mode)
{
    zhost::HostNotificationCenter& center = zhost::HostNotificationCenter::defaultCenter();
    center.addObserver(this, zhost::kAudioSessionInterruptionNotification, [this](const void* info) {
        if (const auto* interruption = static_cast<const zhost::AudioInterruption*>(info))
            handleInterruption(interruption->type);
    });
    mode_ = mode;
    // Chooses the session category before the sound engine is created.
    setMode(mode);
    soundEngine_ = std::make_unique<ZSSoundEngine>();
    for (int channel = 0; channel < 2; ++channel) {
        auto source = std::make_unique<ZSLongAudioSource>();
        source->setBackgroundMusic(channel == 0);
        audioSourceChannels_.push_back(std::move(source));
    }
    // A plain pointer into the list that owns the source. It stays valid until the destructor
    // clears the list, since the sources live on the heap and do not move when the vector grows.
    backgroundMusic_ = audioSourceChannels_[0].get();
    backgroundMusic_->setDelegate(this);
    center.addObserver(this, kZSN_BadAlContext, [this](const void*) { badAlContextHandler(); });
}

ZSAudioManager::~ZSAudioManager()
{
    // The pending retry's lambda holds this object, so it must be cancelled before anything is
    // torn down.
    zcore::Director::getInstance()->getScheduler()->unschedule(kActivationRetryKey, this);
    stopBackgroundMusic();
    // The long sources' players use the engine's device: they go before the engine closes it.
    backgroundMusic_ = nullptr;
    audioSourceChannels_.clear();
    soundEngine_.reset();
    zhost::HostNotificationCenter::defaultCenter().removeObserver(this);
    audioSessionSetActive(false);
}

// ---------------------------------------------------------------------------------------
// Session

void ZSAudioManager::setMode(int mode)
{
    // Keeps the requested mode rather than the outcome, so that applicationDidBecomeActive() can
    // make the choice again.
    mode_ = mode;
    switch (mode) {
    case EffectsOnly:
        audioSessionCategory_ = zhost::kAudioCategoryAmbient;
        willPlayBackgroundMusic_ = false;
        break;
    case EffectsAndMusic:
        audioSessionCategory_ = zhost::kAudioCategorySoloAmbient;
        willPlayBackgroundMusic_ = true;
        break;
    case MediaPlayback:
        audioSessionCategory_ = zhost::kAudioCategoryPlayback;
        willPlayBackgroundMusic_ = true;
        break;
    case PlayAndRecord:
        audioSessionCategory_ = zhost::kAudioCategoryPlayAndRecord;
        willPlayBackgroundMusic_ = true;
        break;
    // EffectsAndMusicUnlessOtherAudio and unknown values land here. If the user's own music is
    // playing, the category becomes ambient and background music is held back; otherwise the game
    // takes solo ambient and may play its own.
    default:
        if (isOtherAudioPlaying()) {
            audioSessionCategory_ = zhost::kAudioCategoryAmbient;
            willPlayBackgroundMusic_ = false;
        } else {
            audioSessionCategory_ = zhost::kAudioCategorySoloAmbient;
            willPlayBackgroundMusic_ = true;
        }
        break;
    }
    audioSessionSetCategory(audioSessionCategory_);
}

bool ZSAudioManager::isOtherAudioPlaying() const
{
    return zhost::HostAudioSession::shared().isOtherAudioPlaying();
}

bool ZSAudioManager::isDeviceMuted() const
{
    const std::optional<std::string> route = zhost::HostAudioSession::shared().currentRoute();
    // A missing or empty output route counts as muted.
    return !route || route->empty();
}

bool ZSAudioManager::audioSessionSetActive(bool active)
{
    const bool ok = zhost::HostAudioSession::shared().setActive(active);
    // A refused change leaves the flag at the last state the session accepted.
    if (ok)
        audioSessionActive_ = active;
    return ok;
}

bool ZSAudioManager::audioSessionSetCategory(const std::string& category)
{
    return zhost::HostAudioSession::shared().setCategory(category);
}

// ---------------------------------------------------------------------------------------
// Interruptions

void ZSAudioManager::handleInterruption(int type)
{
    if (type == zhost::kAudioInterruptionEnded)
        audioSessionResumed();
    else if (type == zhost::kAudioInterruptionBegan)
        audioSessionInterrupted();
    else
        ZPLogMessage("Audio Session Interruption Notification case default.");
}

void ZSAudioManager::audioSessionInterrupted()
{
    // A second begin without an end between them is ignored, as the session and context are
    // already released.
    if (interrupted_)
        return;
    interrupted_ = true;
    // A resume still retrying belongs to the interruption that ended before this one.
    zcore::Director::getInstance()->getScheduler()->unschedule(kActivationRetryKey, this);
    audioSessionSetActive(false);
    if (alcGetCurrentContext()) {
        // With no current context, OpenAL calls have nothing to act on until restoreContext() sets
        // the engine's context again.
        alcMakeContextCurrent(nullptr);
        alGetError();
    }
}

void ZSAudioManager::audioSessionResumed()
{
    if (!interrupted_)
        return;
    // Cleared before the first attempt, so a new interruption that arrives during the retries is
    // accepted and cancels them.
    interrupted_ = false;
    tryActivation(kActivationRetries);
}

// Retries wait on the scheduler, never by sleeping on the main thread.
void ZSAudioManager::tryActivation(int retriesLeft)
{
    // The context comes back on success and also when the retries run out, so a session that keeps
    // refusing does not leave the engine without one. Starting with 2 retries left, attempts are
    // made at 2, 1 and 0, three in all.
    if (audioSessionSetActive(true) || retriesLeft <= 0) {
        restoreContext();
        return;
    }
    // A timer may not set itself up again from its own callback: the next attempt gets a new one.
    zcore::Scheduler* scheduler = zcore::Director::getInstance()->getScheduler();
    scheduler->unschedule(kActivationRetryKey, this);
    // The remaining count travels in the lambda, so no member has to be reset when a retry is
    // cancelled.
    scheduler->schedule(
        [this, retriesLeft](float) { tryActivation(retriesLeft - 1); }, this, 0.0f, 0, kActivationRetryDelay, false,
        kActivationRetryKey);
}

void ZSAudioManager::restoreContext()
{
    // A context that is already current is left alone.
    if (!alcGetCurrentContext() && soundEngine_) {
        alcMakeContextCurrent(static_cast<ALCcontext*>(soundEngine_->openALContext()));
        alGetError();
    }
}

void ZSAudioManager::badAlContextHandler()
{
    // Treats a bad context during an interruption as a sign that it is over, and resumes even
    // though no end was reported. Outside an interruption, or with a context current, the report
    // is ignored.
    if (interrupted_ && !alcGetCurrentContext())
        audioSessionResumed();
}

// ---------------------------------------------------------------------------------------
// Music and channels

ZSLongAudioSource* ZSAudioManager::audioSourceForChannel(int channel)
{
    if (channel < 0 || std::size_t(channel) >= audioSourceChannels_.size())
        return nullptr;
    return audioSourceChannels_[std::size_t(channel)].get();
}

ZSLongAudioSource* ZSAudioManager::audioSourceLoad(const std::string& path, int channel)
{
    ZSLongAudioSource* source = audioSourceForChannel(channel);
    // An unknown channel loads nothing and gives null, so callers must check the result.
    if (source)
        source->load(path);
    return source;
}

bool ZSAudioManager::isBackgroundMusicPlaying() const
{
    return backgroundMusic_ && backgroundMusic_->isPlaying();
}

void ZSAudioManager::preloadBackgroundMusic(const std::string& path)
{
    backgroundMusic_->load(path);
}

void ZSAudioManager::playBackgroundMusic(const std::string& path, bool loop)
{
    backgroundMusic_->load(path);
    backgroundMusic_->setNumberOfLoops(loop ? -1 : 0);
    // When the mode or mute forbids music, the file is still loaded and its looping set; it is
    // just not started.
    if (willPlayBackgroundMusic_ && !mute_)
        backgroundMusic_->play();
}

void ZSAudioManager::stopBackgroundMusic()
{
    if (backgroundMusic_)
        backgroundMusic_->stop();
}

void ZSAudioManager::pauseBackgroundMusic()
{
    backgroundMusic_->pause();
}

void ZSAudioManager::resumeBackgroundMusic()
{
    // Acts on a paused source alone; music that was stopped or never started has to go through
    // playBackgroundMusic().
    if (willPlayBackgroundMusic_ && !mute_ && backgroundMusic_->paused())
        backgroundMusic_->resume();
}

void ZSAudioManager::rewindBackgroundMusic()
{
    backgroundMusic_->rewind();
}

void ZSAudioManager::setBackgroundMusicCompletionListener(std::function<void()> listener)
{
    backgroundMusicCompletionListener_ = std::move(listener);
}

// The source is not examined, because the background music is the one channel given this object as
// delegate.
void ZSAudioManager::zsAudioSourceDidFinishPlaying(ZSLongAudioSource*)
{
    if (backgroundMusicCompletionListener_)
        backgroundMusicCompletionListener_();
}

void ZSAudioManager::setMute(bool mute)
{
    if (mute == mute_)
        return;
    mute_ = mute;
    soundEngine_->setMute(mute);
    // Background music is channel 0, so this loop covers it as well.
    for (const auto& channel : audioSourceChannels_)
        channel->setMute(mute);
}

void ZSAudioManager::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    soundEngine_->setEnabled(enabled);
    for (const auto& channel : audioSourceChannels_)
        channel->setEnabled(enabled);
}

// ---------------------------------------------------------------------------------------
// Resign behaviour

void ZSAudioManager::setResignBehavior(int behavior, bool autoHandle)
{
    // The flag keeps a second call from registering the handlers twice. Passing false later does
    // not remove them, but the new behaviour still takes effect.
    if (autoHandle && !isObservingAppEvents_) {
        zhost::HostNotificationCenter& center = zhost::HostNotificationCenter::defaultCenter();
        center.addObserver(this, kWillResignActive, [this](const void*) { applicationWillResignActive(); });
        center.addObserver(this, kDidBecomeActive, [this](const void*) { applicationDidBecomeActive(); });
        center.addObserver(this, kWillTerminate, [this](const void*) { stopBackgroundMusic(); });
        isObservingAppEvents_ = true;
    }
    resignBehavior_ = behavior;
}

void ZSAudioManager::applicationWillResignActive()
{
    resigned_ = true;
    audioSessionSetCategory(zhost::kAudioCategoryAmbient);
    if (resignBehavior_ == ResignStop) {
        for (const auto& channel : audioSourceChannels_)
            channel->stop();
    } else if (resignBehavior_ == ResignPauseAndResume) {
        for (const auto& channel : audioSourceChannels_) {
            // A channel already paused by the system keeps its mark; looking at it again would
            // find it not playing and stop it, and it would then not be resumed.
            if (channel->systemPaused())
                continue;
            if (channel->isPlaying()) {
                // The mark is what applicationDidBecomeActive() goes by. With music on channel 0
                // and channel 1 idle, 0 is marked and paused, 1 is stopped, and on return 0 alone
                // resumes.
                channel->setSystemPaused(true);
                channel->pause();
            } else {
                channel->setSystemPaused(false);
                channel->stop();
            }
        }
    }
}

void ZSAudioManager::applicationDidBecomeActive()
{
    // Becoming active without a resign before it, as at launch, changes nothing.
    if (!resigned_)
        return;
    resigned_ = false;
    // Undoes the ambient category set on resigning. It must come before the test below, as it may
    // change willPlayBackgroundMusic_: if the user started other audio meanwhile, the default mode
    // now holds the music back.
    setMode(mode_);
    if (resignBehavior_ != ResignPauseAndResume || !willPlayBackgroundMusic_)
        return;
    for (const auto& channel : audioSourceChannels_) {
        if (channel->systemPaused()) {
            channel->resume();
            channel->setSystemPaused(false);
        }
    }
}
