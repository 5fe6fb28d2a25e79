#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Screens/ZPScreen.h"

// Shows the cards picked for one manual merge, a copy count on each card seen more than once,
// and asks to confirm. The answer goes to the caller's callback (true confirms); the screen
// never hides itself, the caller does.
//
// Registered as "ConfirmMergeScreen" and kept for the process; modal on layer 52, over the card
// selection; reloaded at each showing and unloaded when hidden. Main thread only.
class ConfirmMergeScreen : public ZPScreen {
public:
    static constexpr const char* kLayout = "KaloMenu+ConfirmMergeScreen";
    // Card slots that carry a copy count.
    static constexpr int kQuantitySlots = 6;

    ConfirmMergeScreen();
    ~ConfirmMergeScreen() override;

    static ConfirmMergeScreen* screen();
    // Replaces the cards and the callback of an earlier showing and lays the screen down.
    static void showForCards(std::vector<std::string> cardKeys, std::function<void(bool)> onDone);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void setQuantityCircles();

    // One entry per copy, in the order picked.
    std::vector<std::string> cards;
    // cards grouped by key in first-seen order; rebuilt at every load.
    std::vector<std::pair<std::string, int>> groupedCards;
    std::function<void(bool)> onDone;
};
