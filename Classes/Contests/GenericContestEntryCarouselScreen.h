#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

class NodeContestEntryCarousel;
class ZPItem;

// A full-screen modal carousel of contest entries. Whoever shows it hands over the fill that
// puts the entries into the carousel (the profile's entry and favourite lists). On the focused
// entry the player votes up or down, marks a favourite or copies the design into a loadout.
// Registered as "GenericContestEntryCarouselScreen" on first use and kept; unloads when hidden,
// which drops the fill.
class GenericContestEntryCarouselScreen : public ZPScreen {
public:
    using Fill = std::function<void(std::shared_ptr<NodeContestEntryCarousel>)>;

    GenericContestEntryCarouselScreen();
    ~GenericContestEntryCarouselScreen() override;

    static GenericContestEntryCarouselScreen* screen();
    // Replaces the fill and shows the screen with LayDown.
    static void showWithItems(Fill fill);

    // The vote and favourite taps act on the focused entry and are handled; "saveItemTapped"
    // and "backButtonTapped" act but report unhandled.
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    // Takes the layout's "Carousel" (a contest carousel; another type counts as missing),
    // empties it, then fills it.
    void didLoadAll() override;
    void unloadAll() override;

    // Opens the loadouts to save a copy of the design; a design with stickers asks first and
    // copies it without them.
    static void saveCarouselZPItem(const std::shared_ptr<ZPItem>& item);

    std::shared_ptr<NodeContestEntryCarousel> carousel;
    Fill fillCarousel;
};
