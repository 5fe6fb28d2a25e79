#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Core/Types.h"
#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class KaloRewardDefinition;

// One line of the odds popup.
struct ProbabilityLine {
    // 0 Common .. 5 Mythical.
    int rarity = 0;
    // The variant's name.
    std::string label;
    // The odds: "1:20", "2x GUARANTEED", "1:20 (Guaranteed in 13)", or a base share "12.50%".
    std::string value;

    bool operator==(const ProbabilityLine&) const = default;
};

// What the odds popup asks of the store above it; the store's set-up fills it at launch. Empty,
// the guaranteed lines are white like the others, with one log line.
struct ProbabilitiesPopupLinks {
    // The colour of the lines whose odds are guaranteed.
    std::function<zcore::Color4F()> guaranteedColor;
};

// The popup that discloses what a card pack, crate or event item draws: the variants drawn by
// chance with their odds (and, with draw protection, how many draws until an Epic or rarer one
// is guaranteed, from the player's bad-luck counters read at showing), then the base set's
// variants with their shares. Saves nothing.
//
// Registered as "CollectableProbabilitiesPopupScreen"; modal at layer 56; unloads when hidden,
// so every showing rebuilds the lines; forgotten on reset. Main thread only.
class CollectableProbabilitiesPopupScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    static constexpr const char* kLayoutName = "KaloMenu+ProbabilitiesPopup";
    static constexpr const char* kViewerNodeName = "CollectionViewer";
    static constexpr const char* kLineCellType = "ProbabilityItem";
    static constexpr const char* kDisclosureCellType = "DisclosureItem";
    static constexpr const char* kDrawProtectionTitle = "Draw Protection";
    static const std::vector<std::string> kLineNodeNames;

    CollectableProbabilitiesPopupScreen();
    ~CollectableProbabilitiesPopupScreen() override;

    static CollectableProbabilitiesPopupScreen* screen();
    static ProbabilitiesPopupLinks& links();

    // Stores the definition and options and shows the popup (LayDown). An event item passes its
    // event key, which picks the event's counters for the draw protection.
    static CollectableProbabilitiesPopupScreen* showPopupForDefinition(std::shared_ptr<KaloRewardDefinition> definition,
                                                                       bool excludeAboveEpic, bool showDrawProtection,
                                                                       int storeIndex, const std::string& eventKey);

    // n less the player's bad-luck count of the variant ("Store-<index>-<variant>", or
    // "Event-<event>-<index>-<variant>" with an event key); n without a counter.
    int getDrawsUntilGuaranteed(const std::string& variantKey, int n, int storeIndex) const;

    // Both line lists and titles from the definition; empty without a card part.
    void rebuildLines();

    // ---- ZPScreen ----
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    // ---- NodeCollectionViewerDelegate ----
    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    std::shared_ptr<KaloRewardDefinition> rewardDefinition;
    // Section 0.
    std::vector<ProbabilityLine> chanceLines;
    // Section 1.
    std::vector<ProbabilityLine> baseVariantLines;
    std::string chanceSectionTitle;
    std::string baseVariantSectionTitle;
    std::string eventKey;
    bool showDrawProtection = false;
    int storeIndex = 0;
    bool excludeAboveEpic = false;

private:
    void buildChanceLines();
    void buildBaseVariantLines();
};
