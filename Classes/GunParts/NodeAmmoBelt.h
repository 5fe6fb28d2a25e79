#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Vec3.h"
#include "Foundation/Core/Vec4.h"
#include "GunParts/RecoilOscillator.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPTransformation.h"

class NodeMagazine;
class NodeRenderProxy;

enum class AmmoBeltType : int { Disintegrating = 0, NonDisintegrating = 1 };

// One round (shell) or one empty link of a belt: drawn by the belt itself, not a scene node.
struct AmmoBeltComponentData {
    float currentFrame = 0.0f;  // a fractional index into frames
    std::string name;           // "<number>_Shell" or "<number>_Link"
    std::vector<std::string> frames;
    ZPTransformation transformation;
    zcore::Vec4 colour{1.0f, 1.0f, 1.0f, 1.0f};
};

// A linear tween of one component's position and colour.
struct AmmoBeltComponentAction {
    float duration = 0.0f;
    float elapsed = 0.0f;
    zcore::Vec3 startPosition;
    zcore::Vec3 endPosition;
    zcore::Vec4 startColour{1.0f, 1.0f, 1.0f, 1.0f};
    zcore::Vec4 endColour{1.0f, 1.0f, 1.0f, 1.0f};
    std::shared_ptr<AmmoBeltComponentData> component;

    // The first step starts from wherever the component is when its turn comes.
    void step(float dt);
};

// The cartridge belt of a belt-fed gun under its magazine: a row of rounds that moves on one
// place per shot and, on a non-disintegrating belt, the chain of empty links the shots leave.
// Rounds and links are light components with their own tweens and sway; the belt draws the
// first rounds itself and the later rounds and the links through two render proxies.
class NodeAmmoBelt : public NodeBase {
public:
    using NodeBase::NodeBase;

    ZP_NODE_TYPE(NodeAmmoBelt, NodeBase)
    nlohmann::json getJSONValueForKey(const std::string& key) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parent) override;
    void overrideDefaults() override;
    void onClusterLoaded() override;
    void advanceByTime(float seconds) override;
    zcore::Rect getRenderBoundingRect() const override;
    void render() override;
    void renderProxy(float layer, std::shared_ptr<NodeRenderProxy> proxy) override;

    // The magazine's operations: one place on per shot, and the three reload animations.
    void advanceBelt();
    void resetInitialShells();
    void animateInitialShells();
    void resetInitialLinks();

    void setBeltType(const std::string& text);
    void addLink();
    void createComponentOscillator(const AmmoBeltComponentData& component, float max, float decay, float frequency,
                                   float phase);
    void rippleStep();
    void stepComponent(AmmoBeltComponentData& component, float dt);
    void drawInitialShells();
    void drawLinks();
    void drawSubsequentShells();
    void drawComponent(AmmoBeltComponentData& component, const std::string& spriteMapID);

    const std::vector<std::shared_ptr<AmmoBeltComponentData>>& getShells() const { return shells; }
    const std::vector<std::shared_ptr<AmmoBeltComponentData>>& getLinks() const { return links; }
    const std::vector<std::shared_ptr<AmmoBeltComponentAction>>& getComponentActions() const
    {
        return componentActions;
    }
    const std::vector<int>& getShellRipples() const { return shellRipples; }
    const std::vector<int>& getLinkRipples() const { return linkRipples; }
    bool isRippleActive() const { return rippleActive; }
    // The oscillator of a component; null when it has none.
    const RecoilOscillator* getOscillator(const std::string& componentName) const;
    int getCapacity() const { return capacity; }
    int getMaxShellsToGenerate() const { return maxShellsToGenerate; }
    AmmoBeltType getBeltType() const { return beltType; }
    std::string getLinkMapResourceID() const { return linkMapResourceID; }
    float getLinkPixelsPerMillimeter() const { return linkPixelsPerMillimeter; }
    std::shared_ptr<NodeRenderProxy> getLinksRenderProxy() const { return linksRenderProxy; }
    std::shared_ptr<NodeRenderProxy> getSubsequentShellRenderProxy() const { return subsequentShellRenderProxy; }

private:
    std::shared_ptr<AmmoBeltComponentData> createShell(int index);
    std::shared_ptr<AmmoBeltComponentAction> queueTween(const std::shared_ptr<AmmoBeltComponentData>& component,
                                                        float duration);
    std::shared_ptr<NodeRenderProxy> createRenderProxy(const std::string& suffix, float layer);
    // The shell or link reload walk ("resetInitialShells" and friends).
    void resetInitialComponents(const std::vector<std::shared_ptr<AmmoBeltComponentData>>& components,
                                const nlohmann::json& positions, const nlohmann::json& colours,
                                const std::vector<std::string>& initialFrames, float lineY, float lineYOffset,
                                const char* alert);
    // One ripple step along rounds (direction 1) or links (-1).
    void advanceRipples(std::vector<int>& ripples, const std::vector<std::shared_ptr<AmmoBeltComponentData>>& components,
                        const nlohmann::json& initialPositions, int direction, float damping, float baseAmplitude);
    // The layout's float keys, by name.
    float* floatField(const std::string& key);
    const float* floatField(const std::string& key) const;
    // Its frames, at the middle frame.
    static void useRippleFrames(AmmoBeltComponentData& component, const std::vector<std::string>& frames);
    float componentPPMScale(float pixelsPerMillimeter) const;

    bool rippleActive = false;
    int componentCounter = 0;
    int capacity = 1;
    int maxShellsToGenerate = 100;
    float rippleTimer = 0.0f;
    float componentActionDuration = 0.025f;
    float animateBeltInDuration = 0.1f;
    float animateBeltOutDuration = 0.1f;
    float linkPixelsPerMillimeter = 1.0f;
    float linksLayerField = 0.0f;
    AmmoBeltType beltType = AmmoBeltType::Disintegrating;
    std::string linkMapResourceID;
    std::unordered_map<std::string, std::unique_ptr<RecoilOscillator>> oscillators;
    std::shared_ptr<NodeRenderProxy> subsequentShellRenderProxy;
    std::shared_ptr<NodeRenderProxy> linksRenderProxy;
    float shellRecoilMax = 100.0f;
    float shellRecoilBaseAmplitude = 1.0f;
    float shellRecoilDecayFactor = 1.0f;
    float shellRecoilOscillationFrequency = 6.2831855f;
    float shellRecoilPhaseShift = -1.5707964f;
    float shellPhysicsTimeInterval = 0.016666668f;
    float shellPhysicsInitialShellDampingFactor = 0.5f;
    std::vector<int> shellRipples;
    std::vector<std::string> rippleFrames;
    float linkRecoilMax = 100.0f;
    float linkRecoilBaseAmplitude = 1.0f;
    float linkRecoilDecayFactor = 1.0f;
    float linkRecoilOscillationFrequency = 6.2831855f;
    float linkRecoilPhaseShift = -1.5707964f;
    float linkPhysicsInitialLinkDampingFactor = 0.5f;
    std::vector<int> linkRipples;
    std::vector<std::string> linkRippleFrames;
    float subsequentShellY = 0.0f;
    float subsequentShellYOffset = 0.0f;
    float subsequentShellLayerField = 0.0f;
    std::vector<std::string> initialShellFrames;
    nlohmann::json initialShellPositions;
    nlohmann::json initialShellColors;
    float subsequentLinkY = 0.0f;
    float subsequentLinkYOffset = 0.0f;
    std::vector<std::string> initialLinkFrames;
    nlohmann::json initialLinkPositions;
    nlohmann::json initialLinkColors;
    std::vector<std::shared_ptr<AmmoBeltComponentData>> shells;
    std::vector<std::shared_ptr<AmmoBeltComponentData>> links;
    std::vector<std::shared_ptr<AmmoBeltComponentAction>> componentActions;
    std::weak_ptr<NodeMagazine> magazine;
};
