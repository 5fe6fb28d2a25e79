/*
 * Turns the sound settings in the data into one call to the audio manager, at a moment that
 * depends on the duration. A timed action plays from update, and its end then stops the effect;
 * with a duration of 0, update leaves the sound alone and end does the playing. The played flag
 * joins these paths, and the resource ID and sound ID kept by playSound are what a later stop
 * needs.
 */
#include "Actions/ActionPlaySound.h"

#include <algorithm>

#include "Actions/ZPActionController.h"
#include "Actions/ZPActionData.h"
#include "Audio/ZPAudioManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/NodeBase.h"

using nlohmann::json;

namespace action_play_sound_detail {
// An empty list passes too, as all_of is true when there are no entries.
bool isSoundValue(const json& value)
{
    if (value.is_string())
        return true;
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const json& entry) { return entry.is_string(); });
}
} // namespace action_play_sound_detail

ActionPlaySound::ActionPlaySound(const json& data, std::weak_ptr<NodeBase> callingNode,
                                 std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                                 float initialPercent)
    : ZPOneShotAction(data, std::move(callingNode), std::move(prioritizedBaseResourceIDs), std::move(baseResourceID),
                      initialPercent)
{
    const std::string who = "ActionPlaySound ActionPlaySound";
    // A missing or mistyped "Sound" leaves the member null, which playSound reports when the
    // moment to play comes.
    if (ZPActionData::has(data, "Sound")) {
        if (action_play_sound_detail::isSoundValue(data["Sound"]))
            sound = data["Sound"];
        else
            ZPActionData::report(who + ": key Sound has the wrong type (" + data["Sound"].dump() +
                                 "); it must be a text or a list of texts");
    }
    pitch = ZPActionData::readFloat(data, "Pitch", 1.0f, who);
    volume = ZPActionData::readFloat(data, "Volume", 1.0f, who);
    loops = ZPActionData::readBool(data, "Loops", false, who);
    randomPitch = ZPActionData::readBool(data, "RandomPitch", true, who);
    ignoreControllerSpeed = ZPActionData::readBool(data, "IgnoreControllerSpeed", false, who);
}

std::string ActionPlaySound::getType() const { return "ActionPlaySound"; }

bool ActionPlaySound::amIOfType(const std::string& type) const
{
    return type == "ActionPlaySound" || ZPAction::amIOfType(type);
}

void ActionPlaySound::willCancel()
{
    // A one-shot rings out; a loop would otherwise play on for good.
    if (played && loops && getDuration() != 0.0f)
        stopPlayedEffect();
    ZPAction::willCancel();
}

void ActionPlaySound::update()
{
    ZPAction::update();
    if (!played && getDuration() != 0.0f)
        playSound();
}

// played is still false here for an action without a duration, and for a timed one that ends
// before an update could start its sound.
void ActionPlaySound::end()
{
    if (played)
        stopPlayedEffect();
    else
        playSound();
}

void ActionPlaySound::stopPlayedEffect()
{
    if (!playedResourceID.empty())
        ZPAudioManager::sharedManager()->stopEffectWithResourceID(playedResourceID, soundID);
}

void ActionPlaySound::playSound()
{
    const std::shared_ptr<NodeBase> target = getTargetNode().lock();
    if (!target) {
        played = true;
        return;
    }
    // Set before the value is checked, so a sound that cannot be played is reported once and not
    // tried again at each update.
    played = true;
    if (!action_play_sound_detail::isSoundValue(sound)) {
        ZPActionData::report("ActionPlaySound playSound: Sound needs to be of type string or array.");
        return;
    }
    const std::shared_ptr<ZPBaseResourceInfo> info = target->getBaseResourceSpecification();
    const std::string base = info ? info->getBaseResourceID() : std::string();
    auto resolve = [&base](const std::string& name) {
        // A '+' marks a name that already has its package: with the base "Pack", "Ding.wav"
        // becomes "Pack+Ding.wav", while "Other+Ding.wav" stays as it is.
        return name.find('+') != std::string::npos ? name : base + "+" + name;
    };
    std::vector<std::string> ids;
    if (sound.is_string()) {
        // The full ID is written back, so getSound returns it in place of the bare name after a
        // play.
        sound = resolve(sound.get<std::string>());
    } else {
        for (json& entry : sound) {
            entry = resolve(entry.get<std::string>());
            ids.push_back(entry.get<std::string>());
        }
    }

    float factor = 1.0f;
    if (!ignoreControllerSpeed)
        if (const std::shared_ptr<ZPActionController> controller = getActionController().lock())
            if (!controller->soundsIgnoreTimeMultiplier)
                factor = controller->getTimeMultiplier();
    // A time multiplier of 2 and a pitch of 0.5 give 1.0. The factor stays 1 when the controller
    // is gone or either ignore flag is set.
    const float effectivePitch = factor * pitch;

    ZPAudioManager* audio = ZPAudioManager::sharedManager();
    if (sound.is_string()) {
        playedResourceID = sound.get<std::string>();
        soundID = randomPitch ? audio->playRandomlyPitchedEffectWithResourceID(playedResourceID, volume, loops,
                                                                               effectivePitch)
                              : audio->playEffectWithResourceID(playedResourceID, effectivePitch, volume, loops);
        return;
    }
    soundID = randomPitch ? audio->playRandomlyPitchedRandomEffectWithResourceIDs(ids, volume, loops, effectivePitch)
                          : audio->playRandomEffectWithResourceIDs(ids, effectivePitch, volume, loops);
    // The manager answers with the sound only; the entry it picked is the one that now lists it last.
    playedResourceID.clear();
    // This must directly follow the play call, since a later start of the same resource would take
    // the last place. If no entry matches, the ID stays empty and stopPlayedEffect sends nothing.
    for (const std::string& id : ids) {
        const std::vector<unsigned int> playing = audio->playingSoundIDsOf(id);
        if (!playing.empty() && playing.back() == soundID) {
            playedResourceID = id;
            break;
        }
    }
}
