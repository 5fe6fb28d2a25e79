#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

class ZPRow;

// The screens of other areas that the collectable card screen reaches. Each area's setup fills
// its slots at launch; in a process that installs none an empty slot logs one line and does
// nothing.
struct CollectableCardLinks {
    // Trading: puts the card on the wanted list and shows the trade partner picker.
    std::function<void(const std::string& cardKey, std::function<void()> onDone, std::function<void()> onCancel)>
        startTradeForCard;
    // Season pass: the current month (0 to 11) and the gold pass popup of a month.
    std::function<int()> currentSeasonMonth;
    std::function<void(int month, std::function<void()> onClosed, std::function<void(std::string)> onPurchased)>
        showSeasonPassForMonth;
    // Collection: the charm details of a charm card.
    std::function<void(const std::string& cardKey)> showCharmDetailsForCard;
    // Collection: the cards-to-collect screen; when it is active it leaves together with this
    // screen as the gun card comes in.
    std::function<ZPScreen*()> cardsToCollectScreen;
};

// One collectable card in detail: its picture, name, rarity in its colour, set, the copies the
// player owns and the copies all players hold, and a scrolling list of card statistics that
// goes on with the gun's details for a gun card. From here the player locks or unlocks the
// card against trading (the server stores the flag), starts a trade for it, opens the gun card
// or the charm details of its item, the card's set and group details, or the gun's wiki page.
//
// Registered as "CollectableCardScreen" and kept for the process; modal. Every showing loads
// the layout afresh (V8 with the market shown), reading the rows anew; hiding unloads it.
// While loaded only the owned count follows updates of the owned-card table. Main thread only.
class CollectableCardScreen : public ZPScreen {
public:
    static constexpr const char* kLayout = "KaloMenu+CollectableCardScreen";
    static constexpr const char* kMarketLayout = "KaloMenu+V8_CollectableCardScreen";

    CollectableCardScreen();
    ~CollectableCardScreen() override;

    static CollectableCardScreen* screen();
    static CollectableCardLinks& links();
    // Stores the key and lays the screen down; the rest happens when it loads.
    static void showScreenForCardKey(const std::string& cardKey);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void loadAll() override;
    void didLoadAll() override;
    void gotZephrinObjectUpdateForType(const std::string& type, nlohmann::json& modifiedKeys) override;

    void fillCardLabels(const ZPRow& card, const ZPRow& set, const ZPRow& owned);
    void buildStatistics(const ZPRow& card, const ZPRow& set, const ZPRow& variant, const ZPRow& owned,
                         const ZPRow& gun);
    void setupButtons(bool gunCard, bool charm, bool owned);
    void updateLockIcon(bool isLocked);
    // "%B %d, %Y" in local time ("March 05, 2021") of whole seconds since 1970.
    static std::string formatCardDate(double milliseconds);

    std::string cardKey;
    std::string setKey;
    std::string groupKey;
    std::string variantKey;
    // The owned row's "locked" is exactly "1".
    bool locked = false;

private:
    void linkButtonTapped();
    void wikiButtonTapped();
    void openItemTapped();
    void tradeButtonTapped();
    void lockButtonTapped();

    // Counts loads: a lock reply for an earlier load leaves the state of this one alone.
    unsigned loadGeneration = 0;
};
