#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

// The page between the contests list and the gun choice: the contest's topic (title and
// description), the reward crates of the four placement tiers with their details, and the
// start button, which makes sure of a permanent username and goes on to the gun choice. A
// subscriber sees a second, grey crate behind each tier's. Registered as "ContestStartScreen"
// on first use; modal; unloads when hidden, so each showing rebuilds it for the current
// contest. Main thread only.
class ContestStartScreen : public ZPScreen {
public:
    ContestStartScreen();
    ~ContestStartScreen() override;

    static ContestStartScreen* screen();
    // Keeps the key and slides the page in from the right.
    static void showScreenForContestKey(std::string key);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    void setupContent();
    void startButtonTapped();

    std::string contestKey;
    std::shared_ptr<NodeBase> mainContainer;

private:
    void setupRewardCrates(bool subscriber);
};
