#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Cards/CardCollectionState.h"
#include "ObjectStore/ZPRow.h"
#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class NodeCollectionViewer;

// Whose cards the caller of the filter popup lists: it names the ownership checkmarks and sets
// what a reset leaves out. None keeps the popup's current mode.
enum class CardFilterMode : int { None = 0, Collection = 1, Giving = 2, Getting = 3 };

// The shared card filter popup of the card screens: the player narrows a card list by the have
// and need sides, print and lock status, duplicates, awards, tier and rarity, and by sets and
// their groups. It filters nothing itself: every change that passes its rules goes at once to
// the caller's callback, which lists again and reports back through setCardsFound. The
// ownership, print and lock pairs never have both halves off.
//
// Registered as "SelectCardsFilterPopup" and kept for the process; settings and mode live
// across showings until a reset. Modal, layer 52, reloaded at each showing and unloaded when
// hidden; its layout's "RunHide" ends by sending "removeScreen". Main thread only.
class SelectCardsFilterPopup : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    static constexpr const char* kLayout = "KaloMenu+CardSelectFilterPopup";

    // A selected set with the group keys the catalogue lists for it.
    struct GroupSection {
        std::string setKey;
        std::string setName;
        std::vector<std::string> groupKeys;
    };

    SelectCardsFilterPopup();
    ~SelectCardsFilterPopup() override;

    static SelectCardsFilterPopup* screen();
    // Replaces the callback, takes a mode other than None and the caller's current count, and
    // shows the popup. The settings stay as they are.
    static void showPopup(std::function<void(FilterSettings)> callback, int cardsFound,
                          CardFilterMode mode = CardFilterMode::None);

    // The defaults of the mode; the callback is not called.
    void resetFilter(CardFilterMode newMode);
    FilterSettings getFilterSettings() const { return settings; }
    // "N Cards Found", yellow when nothing was found.
    void setCardsFound(int count);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    std::shared_ptr<NodeCollectionViewer> setList;
    std::shared_ptr<NodeCollectionViewer> groupList;
    CardFilterMode mode = CardFilterMode::None;
    FilterSettings settings;
    // Invariant: true from the start of "RunHide" to the next load; back is ignored meanwhile.
    bool isHiding = false;
    int cardsFound = 0;
    std::vector<ZPRow> setRows;
    std::vector<GroupSection> groupSections;
    std::function<void(FilterSettings)> filterChangedCallback;

private:
    // The group list's section when it holds a row at indexInSection, else null.
    const GroupSection* groupSectionWith(int section, int indexInSection) const;
    void refreshCheckmarks();
    void setCheckmark(const std::string& nodeName, bool visible);
    void loadSetList();
    void buildGroupSections();
    void runHide();
    void notifyChanged();
    bool toggleFlag(const std::string& activity);
};
