#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Cards/KaloCollectableCardManager.h"
#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class NodeProgressIndicator;
class NodeTextLabel;

// After a reward brought new cards: one row for every variant and group whose count of
// distinct owned cards rose, with the set and variant names, a bar, a count and a percentage.
// The rows run one after another from the count before the reward to the count after it;
// once they have all arrived a tap on a row or on the back button closes the screen, and the
// special offers get the chance to offer a finisher for a group now one or two cards short
// (else the "NewCardsFound" trigger fires). Opened by the reward reveal screen, which waits
// until this one is no longer active. Registered as "RewardsReceivedProgressScreen"; modal,
// unloads when hidden (emptying its rows). Main thread only.
class RewardsReceivedProgressScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    using ProgressChanges = std::map<std::string, CollectionProgressUpgrade>;

    RewardsReceivedProgressScreen();
    ~RewardsReceivedProgressScreen() override;

    static RewardsReceivedProgressScreen* screen();
    // Keys are "<variant>+<group>" as the card manager builds them; rows follow byte order.
    static void showScreenWithProgressChanges(const ProgressChanges& progressChanges);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;
    void advanceByTime(float seconds) override;

    // Any row closes, once finished.
    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    // nodes: the cell's root, then its nodes of the five cell node names. Rows without a
    // variant or set row keep the layout's texts and are never animated.
    void populateProgressCell(int rowIndex, const NodeVector& nodes);
    // fraction: 0 shows the count before the reward, 1 the count after it.
    void animateRow(int rowIndex, float fraction);
    // Nothing until finished; then hides and lets the special offers look at the groups.
    void closeIfFinished();

    static constexpr float kStartDelay = 0.4f;
    static constexpr float kBarDuration = 0.6f;
    static constexpr float kRowStagger = 0.2f;
    static constexpr const char* kLayoutName = "KaloMenu+RewardsReceivedProgressScreen";
    static constexpr const char* kViewerNodeName = "CollectionViewer";
    static constexpr const char* kCloseActivity = "backButtonTapped";
    static constexpr const char* kCellType = "Progress";
    static const std::vector<std::string> kCellNodeNames;

    // Seconds since the layout loaded.
    float elapsed = 0.0f;
    // Set on load: the last row arrives kRowStagger before it.
    float endTime = 3.0f;
    // Set on the first step strictly after endTime; only then does a tap close.
    bool finished = false;
    std::shared_ptr<NodeCollectionViewer> viewer;
    // Row i shows rowKeys[i]; filled from changes on load.
    std::vector<std::string> rowKeys;
    ProgressChanges changes;
    // The nodes last filled for each row; the animation writes only these.
    std::unordered_map<int, std::shared_ptr<NodeTextLabel>> countLabels;
    std::unordered_map<int, std::shared_ptr<NodeTextLabel>> percentLabels;
    std::unordered_map<int, std::shared_ptr<NodeProgressIndicator>> bars;
};
