#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Profile/ProfileItemGroup.h"
#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

// Where the player picks how their own profile looks: an avatar, a banner and a left and a
// right title. Collected items come first ("OWNED"), the others dimmed in rarity groups from
// Mythical down; the choice is previewed beside the player's name and sent with "SetProfile"
// when the player leaves after tapping any item. Registered as "AvatarSelectScreen" and kept
// for the process; modal, and every showing loads the layout afresh from the player's record.
// Main thread only.
class AvatarSelectScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    static constexpr const char* kLayoutName = "KaloMenu+AvatarSelectScreen";
    static constexpr int kAvatarTab = 0;
    static constexpr int kBannerTab = 1;
    static constexpr int kTitleTab = 2;
    // The title lists' clauses. A row without a "position" reads it as the empty text, so
    // such a title is offered on both sides.
    static constexpr const char* kLeftTitleClause = "coalesce(position, '') != 'Right'";
    static constexpr const char* kRightTitleClause = "coalesce(position, '') != 'Left'";

    AvatarSelectScreen();
    ~AvatarSelectScreen() override;

    static AvatarSelectScreen* screen();
    // The home screen's and the own profile's entry: shows the screen with LayDown.
    static void showScreen();

    // Fills `groups` from the table's usable rows (all of them when `whereClause` is empty):
    // the collected group first, always, then the non-empty rarity groups 5 down to 0; an
    // uncollected row whose rarity is not 0-5 is left out.
    static void buildProfileItemGroups(const std::string& table, const std::string& whereClause,
                                       std::vector<ProfileItemGroup>& groups);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void populateTitleCellWithItem(int section, std::string cellType, std::string title, NodeVector& nodes,
                                   NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    void setAvatar(const std::string& key);
    void setBanner(const std::string& key);
    // "NONE" chooses no title.
    void setLeftTitle(const std::string& key);
    void setRightTitle(const std::string& key);
    void updatePlayerTitle();

    std::vector<ProfileItemGroup> avatarGroups;
    std::vector<ProfileItemGroup> bannerGroups;
    std::vector<ProfileItemGroup> leftTitleGroups;
    std::vector<ProfileItemGroup> rightTitleGroups;
    // Set by any tap on an item, also a refused one: leaving then sends the choice.
    bool profileChanged = false;
    std::string chosenAvatar;
    std::string chosenBanner;
    std::string chosenLeftTitle;   // empty for none
    std::string chosenRightTitle;  // empty for none
    // Invariant: the viewers hold the contents of shownTab; selectedTab moves at the tap and
    // shownTab follows when the first viewer rebuilds in the middle of its transition.
    int shownTab = kAvatarTab;
    int selectedTab = kAvatarTab;

private:
    void selectTab(int tab);
    void colourTabCaptions();
    void restartTransitions();
    void runBackgroundAction(const char* action);
    void leave();
    const std::vector<ProfileItemGroup>* groupsFor(const std::string& viewerName, int tab) const;
};
