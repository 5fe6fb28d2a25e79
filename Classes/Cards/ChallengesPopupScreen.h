#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class NodeCollectionViewer;

// One row of the challenges list: a season pass task or a set reward group.
struct ChallengeEntry {
    // The task's key; empty for a collection challenge.
    std::string taskKey;
    std::string iconSprite;
    std::string label;
    // The set reward group's keys; empty for a task.
    std::string setKey;
    std::string groupKey;
    std::string variantKey;
    bool isCollection = false;
    std::int32_t goal = 0;
    std::int32_t progress = 0;

    // A goal of 0 (or below) is met at once.
    bool isComplete() const { return progress >= goal; }
    // progress / goal in single precision; 1 for a goal of 0 or below, so it is always a number.
    float completionRatio() const;
};

// The player's current challenges in one list: the season pass tasks not yet done (weekly,
// then daily) and the set reward groups started and not yet claimed that hold at least a tenth
// of their cards, most complete first. A tap on a completed row goes where it is claimed (the
// season pass, or the set details in place of the popup); an unfinished one only says so. The
// popup sends nothing itself.
//
// Registered as "ChallengesPopupScreen" and kept for the process; modal, the list rebuilt at
// every load and not followed while shown; unloads when hidden. Main thread only.
class ChallengesPopupScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    static constexpr const char* kLayoutName = "KaloMenu+V11_ChallengesPopupScreen";
    static constexpr const char* kViewerNodeName = "ChallengeCollectionViewer";
    static constexpr const char* kCellType = "ChallengeItem";
    static constexpr const char* kNotCompletedText = "You Have Not Completed This Challenge";
    // A group with less than this share of its cards owned is not listed.
    static constexpr float kMinimumCollectionRatio = 0.1f;
    static const std::vector<std::string> kCellNodeNames;

    ChallengesPopupScreen();
    ~ChallengesPopupScreen() override;

    static ChallengesPopupScreen* screen();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    // Weekly tasks, daily tasks, completed groups, open groups; then sorted by completion
    // ratio, highest first, equal ratios keeping that order.
    void rebuildChallenges();

    std::vector<ChallengeEntry> challenges;
    // Null while unloaded or when the layout has no viewer.
    std::shared_ptr<NodeCollectionViewer> viewer;
};
