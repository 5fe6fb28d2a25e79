#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Screens/ZPScreen.h"
#include "Season/EventItem.h"

class KaloRewardDefinition;
class ZPItem;
class ZPNodeController;
class ZPOpenGLTransformation;
class ZPRow;

// What the purchase popup opens in areas built after it: the crate odds popup and the card
// legend. An empty slot logs one line and the tap does nothing.
struct EventBuyItemLinks {
    // The odds popup on a copy of a crate's reward; the three display options as given, and the
    // store item key under which the draw protection is counted.
    std::function<void(std::shared_ptr<KaloRewardDefinition> definition, int option1, int showDrawProtection,
                       int option3, const std::string& storeItemKey)>
        showOddsForDefinition;
    // The legend of one collectable card.
    std::function<void(const std::string& cardKey)> showCardLegend;
};

// The popup in which the player buys one item of the running event's store with event
// currency: a banner, a title, a card, a crate of cards or a charm. Each kind lays out its own
// content; the buy button shows the price with the event's currency icon, the balance is checked
// here and the server charges its own price. A charm swings as a live model, drawn after the
// layout through a camera of its own, every 3.5 s and at a tap.
//
// Registered as "EventBuyItemScreen" and kept for the process; modal, at layer 49.5. Each
// showing reloads the layout and rebuilds the content from the item; hiding unloads it and
// drops the charm's tree. Main thread only.
class EventBuyItemScreen : public ZPScreen {
public:
    static constexpr const char* kLayout = "KaloMenu+EventBuyItemScreen";
    static constexpr float kPokeInterval = 3.5f;

    EventBuyItemScreen();
    ~EventBuyItemScreen() override;

    static EventBuyItemScreen* screen();
    static EventBuyItemLinks& links();

    // Opens the popup for the item (the event store's entry). An owned banner or title is
    // refused with a message; a charm's packages are installed first behind the quick spinner.
    static void startWithItem(EventItem& item);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;
    void advanceByTime(float seconds) override;
    void render() override;

    void fillBanner();
    void fillTitle();
    void fillCard();
    void fillCrate();
    void fillCharm();
    void fillCardBoxes();
    void setupCharmPreview();
    void fillBuyButton();
    void buyTapped();
    void buyInfoTapped();
    void swingCharm();

    EventItem item;
    std::shared_ptr<ZPItem> charmItem;
    std::shared_ptr<ZPNodeController> previewController;
    std::shared_ptr<ZPOpenGLTransformation> previewCamera;
    // Not reset by a new item: a later charm goes on from where the last one stopped.
    float pokeTimer = 2.75f;

private:
    // The store row of the item, or the content row it needs; false (with the message shown)
    // when either is missing.
    bool requireRows(const ZPRow& storeRow, const ZPRow* contentRow);
    void setRarityCard(const std::string& nodeName, const ZPRow& row);
};
