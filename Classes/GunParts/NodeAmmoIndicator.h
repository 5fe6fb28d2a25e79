#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Foundation/Core/Mat4.h"
#include "SceneGraph/NodeBase.h"

class NodeFrame;
class NodeMagazine;
class NodeShell;
class ZPFont;

// The on-screen ammunition box: one small shell icon per round of the magazine, grouped by
// section, or a single icon with an "x<count>" counter when the icons would not fit. It learns
// the magazine and its shell from their "present" notices and follows the gun through notify
// keys only; the icons are clusters its own layout's stored actions add, move and remove.
class NodeAmmoIndicator : public NodeBase {
public:
    enum DisplayMode : int { NotLaidOut = 0, Counter = 1, PerRound = 2 };

    NodeAmmoIndicator(const nlohmann::json& description, std::string name,
                      const std::shared_ptr<ZPBaseResourceInfo>& baseResource, std::string spriteMapResourceID,
                      std::string clusterID);
    ~NodeAmmoIndicator() override;

    ZP_NODE_TYPE(NodeAmmoIndicator, NodeBase)
    nlohmann::json getJSONValueForKey(const std::string& key) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parent) override;
    void overrideDefaults() override;
    void onChildLoaded(NodeBase& child) override;
    zcore::Rect getRenderBoundingRect() const override;
    void render() override;
    void renderBackgroundBox() override;
    void notify(const std::string& message, NodeBase& sender) override;

    // The x offsets of the icon slots from the first at 0; returns the last (0 without a magazine).
    float computeSlotPositions();
    void layoutShells();
    void markShellSpent();
    void dropShell();
    void advanceSection();
    void recedeSection();
    void setSection(int section);
    void clearShells(bool dropAll);

    // ---- state, for tests ----
    int getDisplayMode() const { return displayMode; }
    int getCurrentSection() const { return currentSection; }
    int getDisplayedRoundCount() const { return displayedRoundCount; }
    int getMissingRoundCount() const { return missingRoundCount; }
    int getPendingShellLoads() const { return pendingShellLoads; }
    float getBoxWidth() const { return boxWidth; }
    float getShellSpacing() const { return shellSpacing; }
    const zcore::Mat4& getBoxMatrix() const { return boxMatrix; }
    const std::vector<float>& getSlotPositions() const { return slotPositions; }
    const std::vector<std::vector<std::shared_ptr<NodeBase>>>& getSections() const { return sections; }
    std::shared_ptr<NodeBase> getCounterShell() const { return counterShell; }
    std::shared_ptr<NodeBase> getKeptChamberShell() const { return keptChamberShell; }
    // The counter text of counter mode.
    std::string counterText() const;
    const ZPFont* getCounterFont() const { return counterFont.get(); }

private:
    void setupAmmoBox(NodeBase* icon);
    void emitShells();
    // The icon side of a DropShell notice (the shown count is left alone).
    void dropIcon();
    void placeArrivingIcon(NodeBase& icon);
    void emitTemplateIcon();
    // Runs a stored action of the indicator's layout on target (its controller's action controller).
    void runOn(const std::shared_ptr<NodeBase>& target, const nlohmann::json& action, const std::string& resourceID);
    void offsetIcon(const std::shared_ptr<NodeBase>& icon, float x, const std::string& resourceID);
    void dropAndRemove(const std::shared_ptr<NodeBase>& icon);
    void removeIcon(std::shared_ptr<NodeBase>& icon);
    std::string ownResourceID() const;
    bool hasActionController() const;
    // The magazine's "NumSections" and "NumRoundsPerSection" (0 when unreadable).
    int magazineValue(const std::string& key) const;
    std::string shellType() const;

    int loadedSlotCount = 0;
    int pendingShellLoads = 0;
    int pendingSpentShells = 0;
    int pendingDroppedShells = 0;
    int displayedRoundCount = 0;
    int currentSection = 0;
    int missingRoundCount = 0;
    float shellSpacing = 0.0f;
    float BetweenSectionPad = 4.0f;
    float AmmoBoxScreenWidthPercentage = 0.0f;
    float boxWidth = 0.0f;
    float FontSize = 1.0f;
    float FontXOffset = 0.0f;
    float FontYOffset = 0.0f;
    int displayMode = NotLaidOut;
    zcore::Mat4 boxMatrix;
    std::string Font = "Standard";
    std::vector<float> slotPositions;
    std::unique_ptr<ZPFont> counterFont;
    std::weak_ptr<NodeMagazine> magazine;
    std::weak_ptr<NodeFrame> frame;
    std::weak_ptr<NodeShell> shell;
    std::shared_ptr<NodeBase> counterShell;
    std::shared_ptr<NodeBase> keptChamberShell;
    std::vector<std::vector<std::shared_ptr<NodeBase>>> sections;
};
