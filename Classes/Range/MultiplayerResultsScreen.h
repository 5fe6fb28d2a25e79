#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Range/RealtimeGameConnection.h"
#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

// One entry of the rating list the results work out.
struct SkillRating {
    std::string playerId;
    std::int32_t place = 0;
    std::int32_t rating = 0;
    std::int32_t newRating = 0;
    std::int32_t change = 0;
};

// The outcome of a real-time range match: each player's place, score, accuracy and skill with
// its change. The changes shown are worked out here; the server keeps its own, which the
// closing user data refresh brings in.
//
// Registered as "MultiplayerResultsScreen" and kept for the process; modal, unloads when
// hidden. Main thread only.
class MultiplayerResultsScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    static constexpr const char* kLayoutName = "KaloMenu+MultiplayerResults";
    static constexpr float kSecondRefreshDelay = 6.0f;
    static const std::vector<std::string> kCellNodeNames;

    MultiplayerResultsScreen();
    ~MultiplayerResultsScreen() override;

    static MultiplayerResultsScreen* screen();
    static void setResults(const std::unordered_map<std::string, RealtimePlayer>& table, const std::string& rangeKey,
                           const std::string& gunKey);
    // Dense places over rows sorted best first (500, 500, 300 give 1, 1, 2).
    static void assignPlaces(std::vector<RealtimePlayer>& rows);
    // Elo per opponent, 32 / (N - 1) each, every pairing rounded on its own.
    static void updateRatings(std::vector<SkillRating>& ratings);
    // "66%" for 2 of 3; "0%" without shots.
    static std::string accuracyText(std::int32_t targetsHit, std::int32_t shotsFired);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    std::vector<RealtimePlayer> results;
    std::int32_t newSkill = 0;
    bool won = false;
    bool eventMode = false;
};
