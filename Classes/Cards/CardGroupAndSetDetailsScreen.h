#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/ZPRegisteredHook.h"
#include "ObjectStore/ZPRow.h"
#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class NodeTextLabel;
class NodeTouch;

// The leaderboard of a chart, registered by the profile boards' setup at launch. In a process
// that registers none the top-times button logs one line and does nothing.
class KaloTopTimesHook : public ZPRegisteredHook<KaloTopTimesHook> {
public:
    virtual ~KaloTopTimesHook() = default;
    // Loads the chart's top users under the spinner and shows them under the title.
    virtual void loadAndShow(const std::string& chart, const std::string& title) = 0;
};

// The card catalogue level by level: all sets, the groups of a set, the variants of a group,
// the cards of a variant. Each set, group and variant cell shows the distinct active cards the
// player owns out of those that exist and a badge of the completed, unclaimed set rewards
// beneath it. A breadcrumb trail across the top names the path and steps back when tapped.
// At the card level the reward panel of the variant and group slides in; the player claims
// the reward there ("ClaimSetReward"; the server locks the cards used until the deadline),
// opens a card's details or the fastest claims of the variant.
//
// Registered as "CardGroupAndSetDetailsScreen" and kept for the process; modal. Every showing
// loads the layout afresh and builds the list from the listed keys at once; hiding unloads it.
// The keys persist between showings; every opening call overwrites them. Main thread only.
class CardGroupAndSetDetailsScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    static constexpr const char* kLayoutName = "KaloMenu+CardGroupAndSetDetailsScreen";
    static constexpr const char* kShowRewardPanelAction = "KaloMenu+CardGroupAndSetDetailsScreen+ShowRewardPanel";
    static constexpr const char* kHideRewardPanelAction = "KaloMenu+CardGroupAndSetDetailsScreen+HideRewardPanel";
    static const std::vector<std::string> kSetCellNodeNames;
    static const std::vector<std::string> kCardCellNodeNames;

    CardGroupAndSetDetailsScreen();
    ~CardGroupAndSetDetailsScreen() override;

    static CardGroupAndSetDetailsScreen* screen();
    // Lists the keys (each may be empty; a group goes with a set, a variant with both) and
    // shows the screen: in place of `replacing` (slide up) when given, else laid down.
    static void showScreenForKeys(const std::string& setKey, const std::string& groupKey,
                                  const std::string& variantKey, ZPScreen* replacing);

    // ---- ZPScreen ----
    void didLoadAll() override;
    void unloadAll() override;
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;

    // ---- the viewer's delegate (only the flat index is used) ----
    void itemWasTapped(int item, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int item, int section, int indexInSection, std::string cellType, NodeVector& nodes,
                              NodeCollectionViewer* viewer) override;
    // Adopts the selected keys and lists their level; a set with one group lists its variants.
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    // ---- the trail ----
    void addBreadcrumb(const std::string& text, const std::string& kind);
    void addBreadcrumbArrow(const std::string& kind);
    void addBreadcrumbTouchArea(const std::shared_ptr<NodeBase>& label, const std::string& kind);
    // Remove the trail's tail up to and including the run of nodes named kind; "Sets" stays,
    // and stepping back to "Group" never takes the set's label.
    void popBreadcrumbLabels(const std::string& kind);
    void popBreadcrumbTouchAreas(const std::string& kind);

    // Shows the count of completed, unclaimed rewards of the keys (the variant compared only
    // with a group); hides the three nodes at 0. Nothing without all three nodes.
    void updateRewardBadge(const std::string& setKey, const std::string& groupKey, const std::string& variantKey,
                           const std::shared_ptr<NodeBase>& badge, const std::shared_ptr<NodeBase>& badgeShadow,
                           const std::shared_ptr<NodeBase>& badgeText);
    // In "Contest2021" and "Base2021" the group "Series 1" comes first.
    static void moveSeriesOneGroupFirst(const std::string& setKey, std::vector<ZPRow>& rows);

    // ---- the reward panel and the claim ----
    void showRewardPanelIfNeeded();
    void hideRewardPanel();
    void claimRewardIfPossible();
    // Runs onClaim at once without a deadline, asks first with one ahead, and does nothing
    // once it has passed.
    void warnAboutLockIfNeeded(std::function<void()> onClaim);
    // The listed group's member of the selected variant's rewards; null when there is none or
    // the text does not parse (alerted).
    nlohmann::json getGroupRewards();
    // The one key of a "CardList" of exactly one entry; "" otherwise.
    static std::string getRewardCardKey(const nlohmann::json& rewards);
    // The key of the first "KaloCollectableAvatars+<key>" of "ItemList"; "".
    static std::string getRewardAvatarKey(const nlohmann::json& rewards);
    // "Deadline" in milliseconds of server time; 0 for none.
    static double getRewardDeadline(const nlohmann::json& rewards);
    void updateDeadlineLabel(bool claimed, double deadline);
    void updateRewardAvatars(const std::string& avatarKey, const std::string& cardKey);
    void updateCollectLabel(const std::string& avatarKey, const std::string& cardKey);
    void updateClaimPanel(bool claimed, bool expired);
    void updateRewardPreview(const std::string& cardKey);

    // The rows of the current list, one per cell, in cell order.
    std::vector<ZPRow> listRows;
    // What the viewer lists; empty set key: all sets.
    std::string listedSetKey;
    std::string listedGroupKey;
    std::string listedVariantKey;
    // Chosen by a tap or an opening call; listed at the viewer's next rebuild.
    std::string selectedSetKey;
    std::string selectedGroupKey;
    std::string selectedVariantKey;
    // The listed variant's name; the word of the leaderboard's title.
    std::string variantDisplayName;
    float breadcrumbSpacing = 40.0f;
    // The trail's labels and arrows, in trail order.
    std::vector<std::shared_ptr<NodeTextLabel>> breadcrumbNodes;
    // The touch areas over the trail's labels, in trail order.
    std::vector<std::shared_ptr<NodeTouch>> breadcrumbTouchAreas;
    // Filled and slid in for the current card list.
    bool rewardPanelShown = false;
    // Every listed card owned, the reward neither claimed nor expired.
    bool canClaimReward = false;
    bool rewardExpired = false;
    // Seconds of server time; 0: none.
    double rewardDeadline = 0.0;
    bool rewardClaimed = false;

private:
    std::shared_ptr<NodeCollectionViewer> findViewer();
    void restartTransition();
    // The trail's back activities "Sets", "Set" and "Group"; false when nothing is selected
    // below the crumb.
    bool stepBack(const std::string& crumb);
    // Counts loads: a claim reply for an earlier load leaves this one alone.
    unsigned loadGeneration = 0;
};
