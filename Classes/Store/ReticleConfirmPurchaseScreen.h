#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// The range lobby and its reticle choice, whose setup fills the slots at launch; in a process
// that installs none an empty slot's step logs one line and is skipped (the choice then counts
// as not showing).
struct ReticlePurchaseLinks {
    // TargetRangePrepScreen::setActiveReticle: the range lobby's active reticle.
    std::function<void(const std::string& reticleKey)> setActiveReticle;
    // Hides the range lobby (TargetRangePrepScreen).
    std::function<void()> hideRangeLobby;
    // Whether the reticle choice (ReticleSelectScreen) is showing, and hiding it.
    std::function<bool()> isReticleSelectActive;
    std::function<void()> hideReticleSelect;
};

// The modal popup that sells one range reticle for rubies: its name, its preview and its price
// on the buy button. With too few rubies it offers the rubies in the store; otherwise it sends
// "BuyReticle" behind the quick spinner and, when the server agrees, makes the reticle the
// range lobby's active one and closes itself and the reticle choice. The rubies and the owned
// row change only through the server's reply.
//
// Registered as "ReticleConfirmPurchaseScreen" and kept for the process; reloaded at each
// showing and unloaded when hidden. Main thread only.
class ReticleConfirmPurchaseScreen : public ZPScreen {
public:
    static constexpr const char* kLayout = "KaloMenu+ReticleConfirmPurchasePopup";

    ReticleConfirmPurchaseScreen();

    static ReticleConfirmPurchaseScreen* screen();
    static ReticlePurchaseLinks& links();
    // Keeps the key and lays the popup down; the load checks the key.
    static void showScreenForReticleKey(const std::string& key);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    std::string reticleKey;
    // Rubies, from the reticle's row at each load.
    std::int32_t price = 100;

private:
    void buyTapped();
    void openRubies();
};
