/*
 * Plays one long file through a platform player and keeps volume, mute, loops and the paused and
 * stopped flags itself, so they outlive a change of player. load() must come before the playing
 * calls, since without a player these only change flags. The player's events come back through the
 * private delegate methods, which pass the end of playing on and restart playback after an
 * interruption.
 */
#include "Audio/ZSLongAudioSource.h"

#include "Audio/ZSAudioData.h"
#include "Audio/ZSAudioManager.h"

ZSLongAudioSource::~ZSLongAudioSource()
{
    // The player holds a plain pointer to this object, so it is cleared first.
    if (player_)
        player_->setDelegate(nullptr);
}

void ZSLongAudioSource::load(const std::string& path)
{
    if (state_ == 1 && path == filePath_) {
        pause();
        rewind();
    } else {
        if (player_)
            player_->setDelegate(nullptr);
        player_.reset();
        filePath_ = path;
        player_ = zhost::HostAudioPlayer::open(ZSUtilities::fullPathFromRelativePath(path));
        if (player_) {
            player_->prepareToPlay();
            player_->setDelegate(this);
            if (delegate_)
                delegate_->zsAudioSourceFileDidChange(this);
        }
    }
    // A new player knows nothing of the settings made earlier, so they are applied again here.
    if (player_) {
        player_->setVolume(mute_ ? 0.0f : volume_);
        player_->setNumberOfLoops(numberOfLoops_);
    }
    state_ = 1;
}

void ZSLongAudioSource::play()
{
    if (!enabled_)
        return;
    systemPaused_ = false;
    paused_ = false;
    stopped_ = false;
    if (player_)
        player_->play();
}

void ZSLongAudioSource::stop()
{
    paused_ = false;
    stopped_ = true;
    if (player_)
        player_->stop();
}

void ZSLongAudioSource::pause()
{
    paused_ = true;
    if (player_)
        player_->pause();
}

void ZSLongAudioSource::rewind()
{
    paused_ = false;
    if (player_) {
        player_->setCurrentTime(0.0);
        player_->play();
    }
    stopped_ = false;
}

void ZSLongAudioSource::resume()
{
    // A stopped source needs play() or rewind(), which clear the flag; resume() only continues a
    // paused one.
    if (stopped_)
        return;
    paused_ = false;
    if (player_)
        player_->play();
}

bool ZSLongAudioSource::isPlaying() const
{
    if (state_ == 0 || !player_)
        return false;
    return player_->isPlaying();
}

void ZSLongAudioSource::setVolume(float volume)
{
    // While muted the volume is only remembered; setMute(false) then hands it to the player.
    volume_ = volume;
    if (player_ && !mute_)
        player_->setVolume(volume);
}

void ZSLongAudioSource::setMute(bool mute)
{
    if (mute == mute_)
        return;
    if (player_)
        player_->setVolume(mute ? 0.0f : volume_);
    mute_ = mute;
}

void ZSLongAudioSource::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    // Rewinding would play again: a disabled source goes back to the start and stays paused.
    if (!enabled) {
        pause();
        if (player_)
            player_->setCurrentTime(0.0);
    }
}

void ZSLongAudioSource::setNumberOfLoops(int loops)
{
    if (player_)
        player_->setNumberOfLoops(loops);
    numberOfLoops_ = loops;
}

void ZSLongAudioSource::audioPlayerDidFinishPlaying(bool)
{
    if (delegate_)
        delegate_->zsAudioSourceDidFinishPlaying(this);
}

void ZSLongAudioSource::audioPlayerBeginInterruption() {}

void ZSLongAudioSource::audioPlayerEndInterruption()
{
    // Music stays silent after an interruption when the manager says it will not play; with no
    // manager it starts again, as other sources do.
    if (backgroundMusic_) {
        ZSAudioManager* manager = ZSAudioManager::existingManager();
        if (manager && !manager->willPlayBackgroundMusic())
            return;
    }
    if (player_)
        player_->play();
}
