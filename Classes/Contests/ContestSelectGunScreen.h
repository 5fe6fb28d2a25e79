#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Collection/GunPickerSearch.h"
#include "ObjectStore/ZPRow.h"
#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class KaloContest;
class ZPItem;

// The step of entering a contest in which the player picks the gun: the topic's title over a
// collection of the guns the topic allows, "COLLECTED GUNS" (bright, with the card's medal
// stars, tappable) and "UNCOLLECTED GUNS" (dimmed, not selectable), with a name search. A tap
// opens the gun in the customisation screen with "SUBMIT"; the accepted design is checked,
// named, optionally saved into a loadout and sent to the contest. Registered as
// "ContestSelectGunScreen" on first use and reused for every contest; modal; unloads when
// hidden, and every load rebuilds the lists from the object store. Main thread only.
class ContestSelectGunScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    // Rows of allowedGunRows; rebuilt together with it.
    using GunList = std::vector<const ZPRow*>;

    ContestSelectGunScreen();
    ~ContestSelectGunScreen() override;

    static ContestSelectGunScreen* screen();
    // Keeps the key and shows the screen in place of the calling one.
    static ContestSelectGunScreen* showScreenForContestKey(const std::string& contestKey, ZPScreen* callingScreen);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;

    // Section 0 the collected guns, section 1 the uncollected ones.
    void itemWasTapped(int flatIndex, int section, int index, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int index, std::string cellType, NodeVector& nodes,
                              NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellTypes,
                              NodeNameLists& titleTypes, NodeCollectionViewer* viewer) override;

    // Filters both sections by a part of the gun's name (any letter case); a text without a
    // match keeps the lists and says so.
    void searchForGun(std::string text);

    // The entry: the gun's plain item into the customisation screen, then the checks below.
    void startContestWithGunKey(std::string gunKey);
    // Refuses a stock design, confirms a new rare or legendary sticker, asks for the name.
    void submitContestIfValid(std::shared_ptr<ZPItem> item, std::shared_ptr<KaloContest> contest, std::string gunKey);
    // Offers the loadout save and sends the design.
    void submitNamedContest(std::shared_ptr<ZPItem> item, std::shared_ptr<KaloContest> contest, std::string gunKey);

    std::string contestKey;
    std::shared_ptr<NodeCollectionViewer> collectionViewer;
    bool isSearching = false;
    std::vector<ZPRow> allowedGunRows;
    GunList collectedGuns;
    GunList uncollectedGuns;
    GunList filteredCollectedGuns;
    GunList filteredUncollectedGuns;
    GunList shownCollectedGuns;
    GunList shownUncollectedGuns;

private:
    void buildGunLists();
    void showFilterIcons(bool filtered);
    GunPickerSearch<const ZPRow*> nameSearch();
};
