#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Screens/ZPScreen.h"

// The last step of making or accepting an offer: the cards the player receives and gives,
// grouped by card with copy counts, each with its rarity frame, award mark, out-of-print flag
// and global count, and, when asked, the warning that the partner could flag the request as
// unfair. Confirm and back go to one callback (true confirms); the screen never hides itself.
//
// Registered as "ConfirmTradeScreen" and kept for the process; modal on layer 52; unloaded when
// it stops, so every showing builds the page afresh. Main thread only.
class ConfirmTradeScreen : public ZPScreen {
public:
    static constexpr const char* kLayout = "KaloMenu+ConfirmTradeScreen";
    // Card places per side.
    static constexpr int kPlaces = 6;

    ConfirmTradeScreen();

    static ConfirmTradeScreen* screen();
    // Replaces the lists and the callback of an earlier showing and lays the screen down.
    static void showScreenForTrade(std::vector<std::string> receiving, std::vector<std::string> giving,
                                   bool fairnessWarning, std::function<void(bool)> callback);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    std::vector<std::string> receivingCards;
    std::vector<std::string> givingCards;
    std::vector<std::pair<std::string, int>> receivingGroups;
    std::vector<std::pair<std::string, int>> givingGroups;
    std::function<void(bool)> callback;
    bool fairnessWarning = false;

private:
    // The places of one side: "_A"/"Getting"/"ReceiveBox" for receiving, "_B"/"Giving"/"GiveBox".
    void fillSide(const std::vector<std::pair<std::string, int>>& groups, const std::string& suffix,
                  const std::string& side, const std::string& box);
    void showRejectionWarning();
};
