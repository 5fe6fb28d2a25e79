#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

#include "Season/EventItem.h"

class NodeButton;

// Places the event screen reaches in areas built elsewhere. An empty slot logs one line and
// does nothing.
struct EventScreenLinks {
    // The range lobby in event mode (TargetRangePrepScreen::setEventMode), then opened once
    // its ranges are installed (openAfterRangesAreDownloaded).
    std::function<void(bool eventMode)> setRangeEventMode;
    std::function<void()> openRangeLobbyAfterDownload;
    // The trivia game, fetched from the server first.
    std::function<void()> startTrivia;
    // The purchase popup of an item bought with event currency.
    std::function<void(const EventItem& item)> showBuyItem;
};

// The running event's screen: how long the event (or its closing store) lasts, the balance of
// event currency, a button per event game with its wait, and the event store (items for event
// currency and offers of event currency for real money). The layout is the event's own
// package "KaloEvent+<key>", installed at each opening. Modal; registered as "EventScreen";
// unloads whenever hidden, so every opening builds the then running event afresh. Main thread
// only.
class EventScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    EventScreen();
    ~EventScreen() override;

    static EventScreen* screen();
    static EventScreenLinks& links();
    // Opens the running event's screen once its package is installed; tells the player when
    // no event runs or the package cannot be had.
    static void showCurrentScreen();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void loadAll() override;
    void didLoadAll() override;
    void unloadAll() override;
    void advanceByTime(float seconds) override;
    void gotZephrinObjectUpdateForType(const std::string& type, nlohmann::json& modifiedKeys) override;

    void updateTimeRemaining();
    void updateCurrencyValue();
    void updateGameButtons();

    // ---- the store (EventScreenStore.cpp) ----
    // Lists the running event's items the player may buy and, with more than an hour left, its
    // currency offers that have a price; then arranges them.
    void populateStore();
    // Sorts storeItems (compareEventItems) and makes one section per run of one type.
    void arrangeStore();
    // SetSpecialOffer, then the store purchase of the offer's product; closes the screen after
    // a purchase.
    void buyCurrencyForItem(const EventItem& item);

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    struct StoreSection {
        std::string typeName;
        int itemCount = 0;
    };

    std::shared_ptr<NodeButton> rangeButton;
    std::shared_ptr<NodeButton> triviaButton;
    std::string eventKey;
    std::vector<StoreSection> storeSections;
    std::vector<EventItem> storeItems;

private:
    void gameTapped(double wait, const std::function<void()>& play);
};

// True when a is listed before b: by type, then cost, Currency offers by the number after
// "salebundle" in their product (unreadable last); remaining ties by key, so the order is
// total whatever the rows hold.
bool compareEventItems(const EventItem& a, const EventItem& b);
