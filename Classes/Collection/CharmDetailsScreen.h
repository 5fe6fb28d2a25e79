#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

class ZPItem;
class ZPNodeController;
class ZPOpenGLTransformation;

// A charm card's charm by itself: its name, its rarity in the rarity's colour, and the charm's
// own node tree hung from a mount, drawn after the layout through a camera of its own (410
// units wide). The charm is poked every 3.5 s and at every tap, so its package's poke reactors
// swing it.
//
// Registered as "CharmDetailsScreen" and kept for the process; modal, at layer 60. Opening
// reads the card, installs the charm's packages behind the quick spinner and lays the screen
// down; hiding unloads it and releases the charm's tree. Main thread only.
class CharmDetailsScreen : public ZPScreen {
public:
    static constexpr const char* kLayout = "KaloMenu+CharmDetailsScreen";
    // Seconds between automatic pokes.
    static constexpr float kPokeInterval = 3.5f;

    CharmDetailsScreen();
    ~CharmDetailsScreen() override;

    static CharmDetailsScreen* screen();
    // The only entry: reads the card (refusals show their message and nothing else happens),
    // then installs the charm's packages and shows the screen.
    static void showScreenForCharmCardKey(const std::string& cardKey);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;
    void advanceByTime(float seconds) override;
    void render() override;

    // Fills the card data from cardKey; false (with its message shown) when the card is not a
    // usable charm card.
    bool loadCardData();
    void setupLabels();
    void setupCharm();
    void pokeCharm();

    std::string cardKey;
    std::string itemKey;
    std::string charmName;
    int rarity = 0;
    std::shared_ptr<ZPItem> item;
    std::shared_ptr<ZPNodeController> charmController;
    std::shared_ptr<ZPOpenGLTransformation> charmTransform;
    // Not reset by showing again: a later opening goes on from where the last one stopped.
    float pokeTimer = 2.75f;
};
