#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Foundation/Core/Vec2.h"
#include "SceneGraph/NodeBase.h"

class NodeAmmoBelt;
class NodeFrame;
class NodeShell;
class NodeTouch;

// The gun part that holds the ammunition in one or more sections (one per barrel), answers the
// frame before and after each shot, is pulled out with a drag to reload and drives the reload
// through the gun's stored actions and the notify keys they send back.
class NodeMagazine : public NodeBase {
public:
    enum class MagazineType : int { Standard = 0, IndividualShell = 1, Belt = 2, Rocket = 3 };

    using NodeBase::NodeBase;

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    ZP_NODE_TYPE(NodeMagazine, NodeBase)
    nlohmann::json getJSONValueForKey(const std::string& key) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parent) override;
    void onClusterLoaded() override;
    void onChildLoaded(NodeBase& child) override;
    void completedAction(const std::shared_ptr<const ZPAction>& action) override;
    void notify(const std::string& message, NodeBase& sender) override;
    std::string toString() const override;

    // Starts a reload: announces it and runs the gun's "ReloadWeapon".
    virtual void reloadWeapon();
    // Whether the last reloadWeapon got its reload sequence running.
    bool didReloadStart() const { return reloadStarted; }

    bool hasRoundInCurrentSection() const;
    int getRoundsInSection(int index) const;
    bool isEmpty() const;
    bool isFull() const;
    int getRoundCount() const;
    int getCapacity() const;
    bool isSectionEmpty(int index) const;
    int getLoadedSectionCount() const;
    // Takes a round from the current section; false when there was none.
    bool useRound();
    // Volley fire: one round from every loaded section; false when none had one.
    bool useRoundFromEachSection();
    void advanceSection();
    void setMagazineChamber(int section);
    void reloadSection(int index);
    void fillAllSections();

    int getNumSections() const { return numSections; }
    int getCurrentSection() const { return currentSection; }
    int getLastUsedSection() const { return lastUsedSection; }
    bool isUnlimitedAmmo() const { return unlimitedAmmo; }
    bool isReloading() const { return reloading; }
    MagazineType getMagazineType() const { return magazineType; }
    void setMagazineType(const std::string& text);
    std::shared_ptr<NodeShell> getFullMagShell() const { return fullMagShell; }
    std::shared_ptr<NodeTouch> getTouchNode() const { return touchNode; }
    std::shared_ptr<NodeFrame> getFrame() const { return frameNode.lock(); }
    std::shared_ptr<NodeAmmoBelt> getAmmoBelt() const { return ammoBelt; }

protected:
    void sendCrossMessage(const std::string& message, const std::string& target);
    // Runs an action with the magazine's and the frame's resource IDs (needs the frame).
    std::shared_ptr<ZPAction> runWithFrame(const nlohmann::json& action);
    // Runs an action under the magazine's own resource ID.
    std::shared_ptr<ZPAction> runOwn(const nlohmann::json& action);
    void setReloadStarted(bool started) { reloadStarted = started; }

private:
    void hideFullMagShellWhenEmpty();
    void handleDrag(const TouchInformation& touch);
    void reloadShells();
    void emitSpentShells();
    int sectionEntry(int index) const;

    bool fullMagShellAlwaysVisible = false;
    bool fullMagShellRequested = false;
    bool unlimitedAmmo = false;
    bool reloading = false;
    bool hasNumberedReloadShells = false;
    bool reloadStarted = false;
    int numSections = 1;
    int numRoundsPerSection = 0;
    int currentSection = 0;
    int lastUsedSection = 0;
    int magShellLayerField = 0;
    int reloadShellsEmitted = 0;
    zcore::Vec2 fingerTravel{0.0f, 0.0f};
    MagazineType magazineType = MagazineType::Standard;
    std::vector<int> sectionRounds;
    std::shared_ptr<NodeTouch> touchNode;
    std::weak_ptr<NodeFrame> frameNode;
    std::shared_ptr<NodeShell> fullMagShell;
    std::shared_ptr<NodeAmmoBelt> ammoBelt;
};
