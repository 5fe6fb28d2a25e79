#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ObjectStore/ZPRow.h"
#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class NodeCollectionViewer;

// The screens of other areas that the cards-to-collect screen asks about. Each area's setup
// fills its slot at launch; in a process that installs none an empty slot logs one line and
// counts as a screen that is not showing.
struct CardsToCollectLinks {
    // The gold pass offer screen: when it is active, opening swaps it out.
    std::function<ZPScreen*()> unlockAllGunsScreen;
};

// The collectable cards of one gun in two sections, the ones the player holds a copy of
// ("COLLECTED") and the ones still missing ("UNCOLLECTED"), highest rarity first, each with
// its picture and rarity icon; a tap opens the card's own screen. A gun without any card row
// gets the "NO CARDS FOR THIS GUN" popup instead.
//
// Registered as "CardsToCollectScreen", forgotten on a reset; modal. Every showing loads the
// layout and reads the cards afresh; hiding unloads it. Main thread only.
class CardsToCollectScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    static constexpr const char* kLayout = "KaloMenu+CardsToCollectScreen";
    static constexpr const char* kBackgroundName = "Background";
    static constexpr const char* kBackActivity = "backButtonTapped";
    static constexpr const char* kCellType = "CollectionSmall";
    static inline const std::vector<std::string> kCellNodeNames = {"CardWebImage", "CardRarityIcon"};

    CardsToCollectScreen();
    ~CardsToCollectScreen() override;

    static CardsToCollectScreen* screen();
    static CardsToCollectLinks& links();
    // Shows the cards of the gun: swapping out an active gun card or gold pass offer screen,
    // else laid over the current screen.
    static void showScreenForGun(const std::string& gunKey);
    // The rarity icon of a card's "rarity" text; "general_card" for anything outside 0..5.
    static std::string raritySpriteFor(const std::string& rarity);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    void updateHeader();

    std::string gunKey;
    std::shared_ptr<NodeBase> backgroundNode;
    std::shared_ptr<NodeBase> headerLabel;
    std::shared_ptr<NodeCollectionViewer> collectionViewer;
    std::vector<ZPRow> collectedCards;
    std::vector<ZPRow> uncollectedCards;
    // The lists behind the viewer's sections, in section order.
    std::vector<const std::vector<ZPRow>*> sectionRows;

private:
    const ZPRow* cardAt(int section, int indexInSection) const;
};
