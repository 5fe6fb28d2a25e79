#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Screens/ZPScreen.h"

// Lets the player pick, among a few cards, those to lock against trading, and stores the locks
// on the server in one request. It only locks: a card left unpicked keeps its state. Whether
// or not a request went out, it calls the opener's completion exactly once per "done" and
// hides itself; leaving any other way is not offered.
//
// Registered as "GroupCardLockScreen" and kept for the process; modal, reloaded at each
// showing (so no pick carries over) and unloaded when hidden. Main thread only.
class GroupCardLockScreen : public ZPScreen {
public:
    static constexpr const char* kLayoutName = "KaloMenu+GroupCardLockScreen";
    // The layout's card slots "Card1" .. "Card8".
    static constexpr std::size_t kMaxCards = 8;

    GroupCardLockScreen();
    ~GroupCardLockScreen() override;

    static GroupCardLockScreen* screen();
    // Lays the screen down for the cards, in the opener's order. Only the first eight fit:
    // the rest are reported and left out.
    static void showScreenForCards(const std::vector<std::string>& cardKeys, std::function<void()> onDone);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    // Card k (from 1) is shown in "Card" + k; never more than kMaxCards.
    std::vector<std::string> cardKeys;
    std::function<void()> onDone;
    std::array<bool, kMaxCards> lockChoices{};

private:
    // The sender's parent is "CardBacking" + k; false when its number does not read.
    bool cardTapped(const std::shared_ptr<NodeBase>& sender);
    void doneTapped();
};
