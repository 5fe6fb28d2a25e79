#pragma once

#include <array>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "GunParts/RecoilOscillator.h"
#include "SceneGraph/NodeBase.h"

// The swinging axes of a charm, in the order the charm kicks and steps them.
enum class CharmAxis : int { ChainZ = 0, ChainY = 1, TrinketZ = 2, TrinketY = 3, TrinketX = 4 };

struct CharmAxisParameters {
    float max = 90.0f;                          // degrees
    float baseAmplitude = 1.0f;                 // degrees
    float decayFactor = 1.0f;                   // per second
    float oscillationFrequency = 6.2831855f;    // radians per second
    float phaseShift = -1.5707964f;             // radians
    float random = 5.0f;                        // spread of the amplitude, degrees
};

// A trinket on a chain hung from a gun. Asked through "RunPhysics", it swings: the chain about Y
// and Z and the trinket about all three axes, each axis a damped oscillator. It finds the chain
// and the trinket among its descendants by the tags "Charm_Chain" and "Charm_Trinket".
class NodeCharm : public NodeBase {
public:
    static constexpr int kAxisCount = 5;
    // Values closer to 0 than this count as at rest.
    static constexpr float kDeadBand = 0.01f;

    using NodeBase::NodeBase;

    ZP_NODE_TYPE(NodeCharm, NodeBase)
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parent) override;
    void onClusterLoaded() override;
    void advanceByTime(float seconds) override;

    bool getRunPhysics() const { return runPhysics; }
    bool isAtRest() const { return atRest; }
    const RecoilOscillator& getAxisOscillator(CharmAxis axis) const { return axisOscillators[index(axis)]; }
    const CharmAxisParameters& getAxisParameters(CharmAxis axis) const { return axisParameters[index(axis)]; }
    std::shared_ptr<NodeBase> getChainNode() const { return chainNode; }
    std::shared_ptr<NodeBase> getTrinketNode() const { return trinketNode; }

private:
    static std::size_t index(CharmAxis axis) { return static_cast<std::size_t>(axis); }
    void kickAllAxes();

    bool runPhysics = false;
    bool atRest = true;
    std::array<RecoilOscillator, kAxisCount> axisOscillators{};
    std::array<CharmAxisParameters, kAxisCount> axisParameters{};
    std::shared_ptr<NodeBase> chainNode;
    std::shared_ptr<NodeBase> trinketNode;
};
