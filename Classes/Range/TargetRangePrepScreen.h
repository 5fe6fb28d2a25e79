#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ObjectStore/ZPRow.h"
#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class NodeCollectionViewer;

// What a find-match search hands the matchmaking screen: the fields of its search request.
struct TargetRangeMatchSearch {
    std::string card;
    std::string reticle;
    std::string range;
    std::string matchType;  // "event" or "standard"
};

// The real-time match's screens the lobby reaches. An empty slot logs one line and does nothing.
struct TargetRangePrepLinks {
    // The match results screen follows the lobby's mode.
    std::function<void(bool eventMode)> setResultsEventMode;
    // The matchmaking screen takes the search and replaces the lobby.
    std::function<void(const TargetRangeMatchSearch& search, ZPScreen* lobby)> replaceWithMatchSearch;
};

// The range lobby in front of every range game: the loadout (a collectable gun card and its best
// rarity), the reticle, the player's skill, the levels of the mode with the selected level's
// overview and, in standard mode, a marker per spent free use. Starts practice or a match search.
// Standard mode offers the "Standard" levels and every owned gun card; event mode the running
// event's levels and guns, without practice. Other screens reach it through the static entries.
//
// Registered as "TargetRangePrepScreen" and kept for the process; modal, unloads when hidden, so
// every opening rebuilds it from the store. Main thread only.
class TargetRangePrepScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    static constexpr const char* kLayoutName = "KaloMenu+TargetRangePrepScreen";
    static constexpr const char* kScreenName = "TargetRangePrepScreen";
    static constexpr const char* kCardKey = "ActiveRangeCardKey";
    static constexpr const char* kReticleKey = "ActiveRangeReticleKey";
    static constexpr const char* kDefaultReticle = "CrossDot";
    static constexpr const char* kFallbackGun = "ACR";
    static constexpr const char* kCellType = "Levels";
    static const std::vector<std::string> kCellNodeNames;

    using DownloadSuccess = std::function<void(const nlohmann::json& result)>;
    using DownloadFailure = std::function<void(const nlohmann::json& result, const std::string& message)>;

    TargetRangePrepScreen();
    ~TargetRangePrepScreen() override;

    static TargetRangePrepScreen* screen();
    static TargetRangePrepLinks& links();
    // Fills the slots of the gun card screen and the event screen that lead here,
    // and those through which the reticle purchase reaches the lobby and its reticle picker.
    static void install();

    // Installs the packages of every level of the current mode; onSuccess runs on a later frame,
    // a failure shows "ERROR" and calls onFailure at once.
    static void downloadAllRanges(DownloadSuccess onSuccess, DownloadFailure onFailure);
    static void openAfterRangesAreDownloaded();
    // Refused while the lobby is in the screen stack.
    static void setEventMode(bool enabled);
    // Refused while the lobby is not in the screen stack.
    static void setActiveReticle(const std::string& reticleKey);
    static void setActiveCard(const std::string& cardKey);
    // The gun of a gun card; "ACR" (with a message) for any other key.
    static std::string getGunKeyForCard(const std::string& cardKey);
    // The owned gun cards the lobby may pick from, best rarity first; the event limit goes
    // inside parentheses, so it can only narrow the gun cards with copies left.
    static std::string cardQuery(bool eventMode, const std::string& limit);
    // The level's picture and package key: "proxyTo" when it holds two or more characters.
    static std::string imageKeyForLevel(const ZPRow& level);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    bool eventMode = false;
    std::int32_t selectedLevelIndex = 0;
    std::vector<ZPRow> levels;
    std::string activeCardKey;
    std::string activeReticleKey;
    std::string selectedLevelKey;

private:
    void updateLoadoutDisplay();
    void updateReticleDisplay();
    void setupMatchButtons();
    void restoreActiveSelections();
    void startPractice();
    void startMatchSearch();
    // Installs the active card's gun package behind the spinner, then runs onInstalled next frame.
    void installGunThen(std::function<void()> onInstalled);
};
