/*
 * Makes a hanging charm swing on five axes, two for its chain and three for its trinket. Setting
 * RunPhysics requests one kick; the next advanceByTime gives each oscillator a new amplitude, then
 * steps them and writes their values into the rotations of the two nodes. Layout values have to be
 * in place when setupWithParent scales them and initializes the oscillators. atRest carries over
 * from one step to the next and tells a new kick whether to continue the swing.
 */
#include "GunParts/NodeCharm.h"
#include "Foundation/HostRandom.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

#include "GunParts/GunRecoilScale.h"

namespace node_charm_detail {
// The position of a prefix is its index in axisParameters and axisOscillators, and advanceByTime
// reads the results through CharmAxis, so the order has to match that enumeration.
const char* const kAxisPrefixes[NodeCharm::kAxisCount] = {"ChainZ", "ChainY", "TrinketZ", "TrinketY", "TrinketX"};

// The field of an axis that a layout key names ("<Axis>Recoil<Field>"); null for other keys.
float* charmAxisField(std::array<CharmAxisParameters, NodeCharm::kAxisCount>& parameters, const std::string& key)
{
    for (std::size_t axis = 0; axis < parameters.size(); ++axis) {
        const std::string prefix = std::string(kAxisPrefixes[axis]) + "Recoil";
        if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0)
            continue;
        // The key ChainYRecoilMax, for example, gives axis 1 and the field Max.
        const std::string field = key.substr(prefix.size());
        CharmAxisParameters& p = parameters[axis];
        if (field == "Max") return &p.max;
        if (field == "BaseAmplitude") return &p.baseAmplitude;
        if (field == "DecayFactor") return &p.decayFactor;
        if (field == "OscillationFrequency") return &p.oscillationFrequency;
        if (field == "PhaseShift") return &p.phaseShift;
        if (field == "Random") return &p.random;
        // No prefix starts another, so no later axis can match; a key with an unknown field goes
        // on to NodeBase.
        return nullptr;
    }
    return nullptr;
}

// n = 2 x random cut to an unsigned count (negative gives 0, huge values saturate).
std::uint32_t spreadCount(float random)
{
    const double n = 2.0 * static_cast<double>(random);
    // Written as a negation so that NaN also gives 0.
    if (!(n > 0.0))
        return 0;
    // Tested before the cast, because converting a double beyond the range of the target type is
    // undefined. A random of 2.7 gives 5.4 and so 5.
    if (n >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(n);
}

float deadBanded(float value)
{
    return value > -NodeCharm::kDeadBand && value < NodeCharm::kDeadBand ? 0.0f : value;
}
} // namespace node_charm_detail

bool NodeCharm::setNodeValue(const nlohmann::json& value, const std::string& key)
{
    if (key == "RunPhysics") {
        if (value.is_boolean())
            runPhysics = value.get<bool>();
        else
            report("NodeCharm setNodeValue: Invalid value for key RunPhysics.");
        return true;
    }
    // The pointer leads into axisParameters, so a good value is stored in place. Anything but a
    // finite number is reported and the old value stays.
    if (float* field = node_charm_detail::charmAxisField(axisParameters, key)) {
        if (value.is_number() && std::isfinite(value.get<double>()))
            *field = value.get<float>();
        else
            report("NodeCharm setNodeValue: Invalid value for key " + key + ".");
        return true;
    }
    return NodeBase::setNodeValue(value, key);
}

void NodeCharm::setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parentNode)
{
    NodeBase::setupWithParent(description, parentNode);
    const double scale = horizontalRecoilScale();
    for (std::size_t axis = 0; axis < axisParameters.size(); ++axis) {
        CharmAxisParameters& p = axisParameters[axis];
        // Scaled in place: with a scale of 0.5 a max of 10 becomes 5, and a second pass over the
        // same value would make it 2.5. random is not scaled.
        p.max = static_cast<float>(static_cast<double>(p.max) * scale);
        p.baseAmplitude = static_cast<float>(static_cast<double>(p.baseAmplitude) * scale);
        axisOscillators[axis].init(p.max, p.decayFactor, p.oscillationFrequency, p.phaseShift);
    }
}

void NodeCharm::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    chainNode = getFirstDescendantMatching("", "", "", "", "Charm_Chain", "");
    trinketNode = getFirstDescendantMatching("", "", "", "", "Charm_Trinket", "");
}

void NodeCharm::kickAllAxes()
{
    for (std::size_t axis = 0; axis < axisParameters.size(); ++axis) {
        const CharmAxisParameters& p = axisParameters[axis];
        const std::uint32_t n = node_charm_detail::spreadCount(p.random);
        // With random 3 and base amplitude 10, n is 6, and a draw of 4 gives 10 + (4 - 3) = 11.
        // For n of 0 or 1 nothing is drawn and k is 0, so random 0.5 gives 9.5.
        const std::uint32_t k = n > 1 ? zhost::HostRandom::below(n) : 0;
        const float amplitude = p.baseAmplitude + (static_cast<float>(k) - p.random);
        // A charm still swinging goes on from where each axis is in its cycle.
        axisOscillators[axis].reset(!atRest, amplitude);
    }
    runPhysics = false;
}

void NodeCharm::advanceByTime(float seconds)
{
    NodeBase::advanceByTime(seconds);
    // The kick comes before the stepping, so it takes effect in this same call, and it uses atRest
    // as the previous call left it.
    if (runPhysics)
        kickAllAxes();
    std::array<float, kAxisCount> values{};
    bool allZero = true;
    for (std::size_t axis = 0; axis < axisOscillators.size(); ++axis) {
        axisOscillators[axis].step(seconds);
        // The band is applied to a copy; the oscillator keeps its own value and swings on through
        // zero.
        values[axis] = node_charm_detail::deadBanded(axisOscillators[axis].value);
        allZero = allZero && values[axis] == 0.0f;
    }
    if (chainNode) {
        zcore::Vec3& rotation = chainNode->getTransformation().rotation;
        // The chain has no oscillator for x, so its present x rotation is kept.
        rotation = zcore::Vec3(rotation.x, values[index(CharmAxis::ChainY)], values[index(CharmAxis::ChainZ)]);
    }
    if (trinketNode)
        trinketNode->getTransformation().rotation =
            zcore::Vec3(values[index(CharmAxis::TrinketX)], values[index(CharmAxis::TrinketY)],
                        values[index(CharmAxis::TrinketZ)]);
    // One axis outside the band is enough to count as still swinging.
    atRest = allZero;
}
