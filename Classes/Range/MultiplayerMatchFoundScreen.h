#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class NodeCollectionViewer;
class RealtimeGameConnection;

// The match lobby over the range screen: the matched players with their card, gun and level
// vote, a roulette that stops on a player whose vote is the rolled level, and the countdown to
// the shooting. No buttons; the range screen brings it in and takes it out.
//
// Registered as "MultiplayerMatchFoundScreen" and kept for the process; modal, unloads when
// hidden. Main thread only.
class MultiplayerMatchFoundScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    static constexpr const char* kLayoutName = "KaloMenu+MultiplayerMatchFound";
    static constexpr const char* kTing = "KaloMenu+TargetRangeScreen+ting.wav";
    static constexpr const char* kTick = "KaloMenu+DailySpinner+tick.wav";
    static const std::vector<std::string> kCellNodeNames;

    MultiplayerMatchFoundScreen();
    ~MultiplayerMatchFoundScreen() override;

    static MultiplayerMatchFoundScreen* screen();
    static void setMatchData(const nlohmann::json& userData, std::string rolledRangeKey);
    void setConnection(std::shared_ptr<RealtimeGameConnection> shared);

    void didLoadAll() override;
    void unloadAll() override;
    void advanceByTime(float dt) override;
    void advanceRoulette(float dt);

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    std::shared_ptr<RealtimeGameConnection> connection;
    std::shared_ptr<NodeBase> loadingLabel;
    nlohmann::json matchUserData = nlohmann::json::object();
    std::vector<std::string> playerKeys;
    std::shared_ptr<NodeCollectionViewer> collectionViewer;
    const float tickInterval = 0.07f;
    std::int32_t highlightedIndex = 0;
    std::int32_t ticksLeft = 0;
    float tickTime = 0.0f;
    std::string rolledRangeKey;
    bool rouletteStopped = false;

    // One for every instance, never reset on load.
    static float countdownRefreshTime;

private:
    // The "VotedForLabel" size of the layout, so "SELECTED" never grows on a refill.
    float votedForTemplateSize = 0.0f;
};
