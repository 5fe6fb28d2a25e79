#pragma once

// The stand-in for the phone's player of one long audio file (the background music): the file
// is decoded piece by piece and streamed through three OpenAL buffers on a source of its own,
// in an OpenAL context of its own on the output device, so the effects' master gain does not
// reach it. A worker thread keeps the queue full; the delegate hears of the end of playing and
// of audio-session interruptions on the main thread (HostRunLoop::main()).

#include <memory>
#include <string>

namespace zhost {

class HostAudioPlayerDelegate {
public:
    virtual ~HostAudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(bool successfully) = 0;
    virtual void audioPlayerBeginInterruption() = 0;
    virtual void audioPlayerEndInterruption() = 0;
};

class HostAudioPlayer {
public:
    // Null when the file cannot be decoded (or has more than 2 channels) or no OpenAL context
    // is current to find the output device by. Main thread.
    static std::unique_ptr<HostAudioPlayer> open(const std::string& path);
    ~HostAudioPlayer();
    HostAudioPlayer(const HostAudioPlayer&) = delete;
    HostAudioPlayer& operator=(const HostAudioPlayer&) = delete;

    // Not owned; null for none. Calls already posted to a delegate that was replaced are dropped.
    void setDelegate(HostAudioPlayerDelegate* delegate);

    // Fills the queue so that play starts at once.
    bool prepareToPlay();
    // Plays from the current time; at the end it loops numberOfLoops more times (-1: until
    // stopped), then stops at time 0 and tells the delegate.
    bool play();
    void pause();
    // Stops playing; the current time stays.
    void stop();
    bool isPlaying() const;

    double currentTime() const;
    void setCurrentTime(double seconds);
    double duration() const;

    // 0..1 (clamped).
    void setVolume(float volume);
    float volume() const;
    void setNumberOfLoops(int loops);
    int numberOfLoops() const;

    // Tops up the queue of every playing player now, on this thread. A device that mixes only
    // when told (a headless run's recording) calls it before each piece it mixes, so the
    // players keep up however fast the mixing runs.
    static void serviceAllNow();

    struct State;

private:
    HostAudioPlayer() = default;
    std::shared_ptr<State> state_;
};

}  // namespace zhost
