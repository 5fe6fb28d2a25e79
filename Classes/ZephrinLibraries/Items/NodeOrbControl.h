#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Core/Geometry.h"
#include "Foundation/Core/Vec3.h"
#include "Items/NodeArc.h"
#include "SceneGraph/NodeBase.h"

class NodeTouch;
class ZoneSkinValue;

// The owner of an orb (the skin editor) learns of selection changes and of the orb's arrival.
class OrbDelegate {
public:
    // The selected zone's skin (the object itself) and its path; the root and an empty path
    // when no arc is selected.
    virtual void orbSelectionChanged(std::shared_ptr<ZoneSkinValue> zoneSkin, const std::vector<std::string>& zonePath) = 0;
    virtual void orbBecameActive() = 0;
    virtual void orbBecameInactive() = 0;

protected:
    ~OrbDelegate() = default;
};

// The orb with which the player picks the zone of a skin to paint. At rest it is small; a tap
// brings it to its active place, where rings of arcs, one per zone and nested as the skin's
// zones nest, grow around it. Tapping an arc selects its zone; dragging moves the selected
// pattern. Its face is painted with the root skin through its package's zone "16".
class NodeOrbControl : public NodeBase, public ArcDelegate {
public:
    enum OrbState : int32_t { Initial = 0, GoingInactive = 1, Inactive = 2, Active = 3, Moving = 4 };
    enum ArcState : int32_t { Idle = 0, Building = 1, Built = 2, Hiding = 3 };

    NodeOrbControl(const nlohmann::json& description, std::string name,
                   const std::shared_ptr<ZPBaseResourceInfo>& baseResource, std::string spriteMapResourceID,
                   std::string clusterID);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node, const NodeActivityData& data) override;
    std::string getType() const override;
    bool amIOfType(const std::string& type) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void onClusterLoaded() override;
    void advanceByTime(float seconds) override;
    void render() override;
    void completedAction(const std::shared_ptr<const ZPAction>& action) override;
    void arcActionComplete(std::shared_ptr<NodeArc> arc, std::shared_ptr<const ZPAction> action) override;

    // ---- skin and selection (NodeOrbControl.cpp) ----
    void setRootAlphaTo(float alpha);
    void setRootGlossTo(float gloss);
    void setSelectedSkinValueTo(std::shared_ptr<ZoneSkinValue> value, bool keepArcs);
    void setSelectedParentSkinValueTo(std::shared_ptr<ZoneSkinValue> value, bool keepArcs);
    void setOrbToSkinValue(std::shared_ptr<ZoneSkinValue> value, bool keepArcs);
    void refreshSelectedPositionRender();
    void refreshOrbAndArcColors();
    void refreshArcTextures();
    std::shared_ptr<ZoneSkinValue> getNonCopiedSlectedSkinValue();
    std::shared_ptr<ZoneSkinValue> getSelectedSkinValue();
    std::shared_ptr<ZoneSkinValue> getSelectedParentsSkinValue();
    std::shared_ptr<ZoneSkinValue> getRootSkinValue() const;
    std::shared_ptr<ZoneSkinValue> getNonCopiedSlectedParentsSkinValue();
    bool selectedIsRoot() const { return !selectedArc; }
    int32_t getSelectedDepth() const { return selectedArc ? static_cast<int32_t>(selectedPath.size()) : 0; }
    void clearSelected();
    float getOrbRadius() const;
    void updateDelegateWithInfo();
    int32_t getNumRingsForSkinValue(const std::shared_ptr<ZoneSkinValue>& zone) const;
    void determineControlScale();
    float getMaxControlRadiusWithRingCount(int ringCount) const;
    void createOrUpdateTouchNode();
    void addArcsAtRing(int ring, std::shared_ptr<ZoneSkinValue> zone, float startAngle, float endAngle,
                       std::shared_ptr<NodeArc> parentArc);
    std::shared_ptr<NodeArc> addArcAtRing(int ring, float startAngle, float endAngle, bool animate, float timeOffset,
                                          std::shared_ptr<ZoneSkinValue> zone);
    void storeArc(std::shared_ptr<NodeArc> arc, int ring);
    void removeArc(std::shared_ptr<NodeArc> arc);
    void removeAllArcs();
    void setArc(std::shared_ptr<NodeArc> arc, std::vector<std::string>& path, std::shared_ptr<ZoneSkinValue> value,
                bool keepArcs);
    // The names of a zone's sub-zones in the order their arcs go round a ring.
    static std::vector<std::string> orderedSubZoneNames(const ZoneSkinValue& zone);

    // ---- states, motion and touches (NodeOrbControlMotion.cpp) ----
    void goActive();
    void goInactive();
    bool isActive() const { return orbState == Active; }
    bool isInActive() const { return orbState != Active; }
    void runMoveToActiveAction();
    void runMoveToInactiveAction();
    void scaleToActive();
    void scaleToInActive();
    void moveToActive();
    void moveToInActive();
    void manageOrbArcControlStates();
    void manageOrbControlState();
    bool hideOuterRing();
    void hideAllArcs();

    // Held weakly: the owner (a screen) holds the tree the orb lives in.
    std::weak_ptr<OrbDelegate> delegate;
    std::shared_ptr<ZoneSkinValue> rootSkinValue;

    int32_t getOrbState() const { return orbState; }
    int32_t getArcState() const { return arcState; }
    float getControlScale() const { return controlScale; }
    float getPixelsPerUnit() const { return pixelsPerUnit; }
    int32_t getPendingArcCount() const { return pendingArcCount; }
    const std::vector<std::vector<std::shared_ptr<NodeArc>>>& getRings() const { return rings; }
    std::shared_ptr<NodeArc> getSelectedArc() const { return selectedArc; }
    const std::vector<std::string>& getSelectedPath() const { return selectedPath; }
    std::shared_ptr<NodeTouch> getTouchNode() const { return touchNode; }
    zcore::Vec3 getActivePosition() const { return activePosition; }
    zcore::Vec3 getInactivePosition() const { return inactivePosition; }
    float getArcThickness() const { return arcThickness; }

private:
    void runOrbAction(const nlohmann::json& action);
    // An eased move or scale of the orb itself to `end`.
    void runOrbTransition(const char* actionName, const char* property, nlohmann::json end);
    // Repaints zone "16" of the orb's package with the root skin.
    void renderOrbFace();
    // The zone path walked from the root; false at the first missing name. trail receives
    // the zone before each step.
    bool walkPath(const std::vector<std::string>& path, std::shared_ptr<ZoneSkinValue>& reached,
                  std::vector<std::shared_ptr<ZoneSkinValue>>* trail);
    void handleTap(zcore::Vec2 d, float distance, float drawnWidth);
    void handleDrag(zcore::Vec2 delta);

    zcore::Vec3 activePosition{0.0f, 0.0f, 0.0f};
    zcore::Vec3 inactivePosition{0.0f, 0.0f, 0.0f};
    zcore::Size controlSize{0.0f, 0.0f};
    float pixelsPerUnit = 1.0f;
    float controlScale = 1.0f;
    int32_t pendingArcCount = 0;
    float inactiveScale = 0.3f;
    float activeScale = 0.3f;
    float arcThickness = 20.0f;
    float activePositionTransitionTime = 0.3f;
    float arcShowHideTransitionTime = 0.3f;
    float arcShowHideTimeOffset = 0.7f;
    int32_t orbState = Initial;
    int32_t arcState = Idle;
    std::vector<std::vector<std::shared_ptr<NodeArc>>> rings;
    std::shared_ptr<NodeArc> selectedArc;
    std::vector<std::string> selectedPath;
    std::shared_ptr<NodeTouch> touchNode;
};
