#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Screens/ZPScreen.h"

// One merge group: each of its merge rows with the copies the player holds against what one
// merge needs, a manual merge (pick the cards, confirm, one "MergeCards") and a bulk merge that
// picks ten merges itself from spare unlocked copies, asks once and sends them in one batch,
// holding the reward reveal until the last reply so the player sees one combined reward.
//
// Registered as "MergeGroupScreen" and kept for the process; its layout is the group's package
// "KaloMergeGroup+<key>", installed by downloadAndShow. Modal on layer 10.1, unloaded when
// hidden, so every showing counts again from the store. Main thread only.
class MergeGroupScreen : public ZPScreen {
public:
    MergeGroupScreen();
    ~MergeGroupScreen() override;

    static MergeGroupScreen* screen();
    // Installs the group's package and lays the screen down; showNow shows it at once first.
    // A failed installation shows its message ("ERROR").
    static void downloadAndShow(const std::string& groupKey, bool showNow);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    // The quantity labels "held/needed" and the two buttons' looks of every merge row.
    void populateRows();
    // Each row's badge with its number of bulk merges, moved out of view at 0.
    void setNotificationCircles();
    void promptForCardsForMerge(const std::string& mergeKey);
    void bulkMergeForRow(const std::string& mergeKey, int merges);
    // Empty when the row cannot give that many merges (the player is told why).
    std::vector<std::vector<std::string>> getBulkMergeCardsForRow(const std::string& mergeKey, int merges);

    // The merges of one bulk merge, and the least number of possible ones that enables it.
    const int bulkMergeCount = 10;
    std::string groupKey;

private:
    void setLayout(const std::string& resourceID);
    // The group row's "merges"; false when the row is missing or the list cannot be read.
    bool readMergeKeys(std::vector<std::string>& keys, bool& rowFound) const;
};
