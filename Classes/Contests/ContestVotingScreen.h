#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Foundation/Core/Geometry.h"
#include "Screens/ZPScreen.h"

class KaloBallot;

// Where the player ranks a ballot: four entries shown as previews and three medals (0 gold,
// 1 silver, 2 bronze) dragged or tapped onto them; once all three lie on three entries, a touch
// on an emptied medal box sends the vote. Takes every touch itself (its nodes get none).
// Registered as "ContestVotingScreen"; unloads when hidden, so every ballot starts afresh.
// Main thread only.
class ContestVotingScreen : public ZPScreen {
public:
    ContestVotingScreen();
    ~ContestVotingScreen() override;

    static ContestVotingScreen* screen();
    // Called by the vote loading screen before it shows this one.
    static void setBallot(std::shared_ptr<KaloBallot> ballot);

    void didLoadAll() override;
    bool touchBegin(float x, float y, long count) override;
    bool touchEnd(float x, float y) override;
    bool touchMove(float x, float y) override;
    bool touchCancelled(float x, float y) override;

    void setupContent();
    // Needs all three medals placed; otherwise shows the drag hint and sends nothing.
    void voteButtonTapped();
    // Entry indices holding gold, silver, bronze and no medal; empty unless all four exist.
    std::vector<int> getVoteOrder() const;
    void captureTouchRects();
    void runMedalAction(const std::shared_ptr<NodeBase>& medal, const std::string& actionName);
    void moveNodeToNode(const std::shared_ptr<NodeBase>& node, const std::shared_ptr<NodeBase>& target);
    void cancelActionGroup(const std::string& group);
    void TransitionNodeToNode(const std::shared_ptr<NodeBase>& node, zcore::Vec2 target, const std::string& group,
                              float duration);
    void TransitionNodeToScale(const std::shared_ptr<NodeBase>& node, float scale);
    static void showDragMedalsHint();
    // Marks each emptied medal box as the vote button ("<Box>Vote" reads "VOTE"), gold once
    // all three medals are placed and the tap would send the vote, grey before.
    void showVoteMarks();

    // A drag starts once the touch has travelled more than this many world units.
    static constexpr float kDragThreshold = 7.0f;

    std::array<zcore::Rect, 4> entryRects{};
    std::array<zcore::Rect, 3> medalBoxRects{};
    std::shared_ptr<KaloBallot> ballot;
    std::array<std::shared_ptr<NodeBase>, 3> medalNodes{};
    std::array<std::shared_ptr<NodeBase>, 3> medalBoxNodes{};
    std::array<std::shared_ptr<NodeBase>, 3> voteMarkNodes{};
    std::array<std::shared_ptr<NodeBase>, 4> entryBoxNodes{};
    std::array<std::shared_ptr<NodeBase>, 4> entryNodes{};
    std::array<int, 4> entryMedal{-1, -1, -1, -1};
    int selectedMedal = -1;
    int selectedFromEntry = -1;
    bool moved = false;
    float baseScale = 1.0f;
    bool pickedFromBox = false;
    zcore::Vec2 touchStart{0.0f, 0.0f};
    zcore::Vec2 touchCurrent{0.0f, 0.0f};

private:
    bool medalIsPlaced(int medal) const;
    int firstEntryAt(zcore::Vec2 point) const;
    int firstUnplacedMedal() const;
    void runActionJSON(const nlohmann::json& action, const std::shared_ptr<NodeBase>& callingNode);
};
