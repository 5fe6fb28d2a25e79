#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Screens/ZPScreen.h"

class ZPNodeController;

// The contests still taking entries, one row per contest built in code (title, description,
// "ENTER" or "ENTERED", the countdown to judging), and the checks before the player starts an
// entry. Reads only the object store. Registered as "ContestsListScreen" on first use and kept;
// unloads when hidden, so every showing reads the store afresh. Main thread only.
class ContestsListScreen : public ZPScreen {
public:
    ContestsListScreen();
    ~ContestsListScreen() override;

    static ContestsListScreen* screen();

    // "enterContestWithKey--<key>" and "closeButtonTapped"; true after the close and after the
    // reputation popup.
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;
    void advanceByTime(float seconds) override;

    // The checks after the reputation gate: a free results slot, not entered yet, a usable gun.
    void enterContestWithKey(std::string contestKey);
    float getRowHeightWithNodeController(std::shared_ptr<ZPNodeController> controller);
    void buildContestRows();
    void removeContestRows();
    void addContestRow(std::shared_ptr<NodeBase> row, std::string contestKey);
    void updateCountdowns();

    // Brought back when the list closes; the contests hub when nobody set it.
    std::vector<ZPScreen*> screensToShowOnClose;
    std::shared_ptr<NodeBase> scrollBox;
    std::vector<std::shared_ptr<NodeBase>> contestRows;
    std::vector<std::string> contestRowKeys;

    // Seconds since the last countdown refresh; one screen, so one clock.
    static float countdownClock;
};
