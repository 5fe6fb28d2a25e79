#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class NodeCollectionViewer;

// The best score one gun made on a range.
struct GunBestScore {
    std::string gunKey;
    std::int32_t score = 0;
};

// Closes a practice game on the range: records the score in the range's table on the device
// ("TopScores-<range>": the 50 best games and the best score per gun, checksummed), counts the
// finished range use, and shows the new score with both lists over the range screen. Its back
// button takes it and the range screen out together. Nothing is sent to a server.
//
// Registered as "TargetRangeLeaderboards" and kept for the process; modal, unloads when
// hidden. Main thread only.
class TargetRangeLeaderboards : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    static constexpr const char* kLayoutName = "KaloMenu+TargetRangeLeaderboards";
    static constexpr const char* kScoresViewerName = "TopThisArena";
    static constexpr const char* kPerGunViewerName = "TopPerGunThisArena";
    static constexpr const char* kCellType = "TopPerGunScore";
    static constexpr std::size_t kMaxScores = 50;
    static const std::vector<std::string> kCellNodeNames;

    TargetRangeLeaderboards();
    ~TargetRangeLeaderboards() override;

    static TargetRangeLeaderboards* screen();
    // Records, then lays the screen over the range screen.
    static void showForScore(int score, std::string gunKey, std::string rangeKey);
    // "TopScores-" + the range key.
    static std::string tableKeyForRange(const std::string& rangeKey);

    void recordScore(int score, std::string gunKey, std::string rangeKey);
    void populateLabels();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    std::string gunKey;
    std::string rangeKey;
    std::int32_t newScore = 0;
    nlohmann::json scoreTable;
    // Highest first; rebuilt by every recording.
    std::vector<GunBestScore> gunBests;
    std::string highScoreKey = "HighScore";
    std::string highScorePerGunKey = "HighScorePerGun";
};
