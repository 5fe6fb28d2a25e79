#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// The legend of one collectable card: its picture, name, rarity (in the rarity's colour), series
// (the card's group), the count all players hold, the player's own count and its set. Opened by
// the screens that list cards when one is tapped; it reads the store once per showing and shows
// the layout's own texts for what it cannot find.
//
// Registered as "CardLegendScreen" and kept for the process; modal, reloaded at each showing
// and unloaded when hidden. Main thread only.
class CardLegendScreen : public ZPScreen {
public:
    static constexpr const char* kLayoutName = "KaloMenu+CardLegendScreen";

    CardLegendScreen();
    ~CardLegendScreen() override;

    static CardLegendScreen* screen();
    // Lays the legend of the card down over the current screens.
    static void showScreenForCardKey(const std::string& cardKey);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    // The key of the KaloCollectableCards row shown; set before the screen shows.
    std::string cardKey;
};
