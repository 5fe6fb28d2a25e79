#pragma once

#include <cstdint>

#include "Actions/ZPOneShotAction.h"

// Plays a sound effect, or one picked at random from a list, through the audio manager, its pitch
// scaled by the action controller's time multiplier. A bare name ("Ding.wav") belongs to the
// target node's package. With a duration the sound starts at the first update and is stopped at
// the end; with none it starts at the end and rings out. An action object plays at most once.
// The stop is sent for the resource that actually played (also for a list), and a looping
// effect of a timed action is stopped on cancel too, so it cannot loop on after its sequence.
class ActionPlaySound : public ZPOneShotAction {
public:
    ActionPlaySound(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                    std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                    float initialPercent);

    std::string getType() const override;
    bool amIOfType(const std::string& type) const override;
    void willCancel() override;
    void update() override;
    void end() override;

    void playSound();

    nlohmann::json getSound() const { return sound; }
    void setSound(nlohmann::json value) { sound = std::move(value); }
    float getPitch() const { return pitch; }
    void setPitch(float value) { pitch = value; }
    float getVolume() const { return volume; }
    void setVolume(float value) { volume = value; }
    bool getLoops() const { return loops; }
    void setLoops(bool value) { loops = value; }
    bool getRandomPitch() const { return randomPitch; }
    void setRandomPitch(bool value) { randomPitch = value; }
    bool getIgnoreControllerSpeed() const { return ignoreControllerSpeed; }
    void setIgnoreControllerSpeed(bool value) { ignoreControllerSpeed = value; }
    std::uint32_t getSoundID() const { return soundID; }
    bool getPlayed() const { return played; }
    // The resource ID of the effect started ("" before a play, or when nothing could play).
    std::string getPlayedResourceID() const { return playedResourceID; }

private:
    void stopPlayedEffect();

    std::uint32_t soundID = 0;
    bool played = false;
    nlohmann::json sound;
    float pitch = 1.0f;
    float volume = 1.0f;
    bool loops = false;
    bool randomPitch = true;
    bool ignoreControllerSpeed = false;
    std::string playedResourceID;
};
