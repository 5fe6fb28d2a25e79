#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Geometry.h"
#include "Foundation/ZPSimpleTimer.h"
#include "Screens/ZPScreen.h"

class ZPTutorialStep;
class TutorialText;

// Shows one tutorial step over the game: darkens all but the step's touch areas, points arrows
// at them, writes the texts, adds a button when needed and waits for the tap that ends the step.
class ZPTutorialScreen : public ZPScreen {
public:
    enum State { Idle = 0, Showing = 1, Ready = 2, Closing = 3 };

    ZPTutorialScreen();
    ~ZPTutorialScreen() override;
    static ZPTutorialScreen* screen();
    // Installs this screen as the tutorial manager's presenter.
    static void installAsStepPresenter();

    void showTutorialStep(std::shared_ptr<ZPTutorialStep> step);
    void finishTrigger();
    void screenFinishedStart();
    void removeScreen();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void start() override;
    void stop() override;
    void didLoadAll() override;
    void advanceByTime(float seconds) override;
    bool touchBegin(float x, float y, long count) override;
    bool touchEnd(float x, float y) override;
    bool touchMove(float x, float y) override;

    std::shared_ptr<NodeBase> mountPoint;
    ZPSimpleTimer stepTimer;
    int state = Idle;
    int mountPointCount = 0;
    ZPScreen* stepScreen = nullptr;
    std::shared_ptr<ZPTutorialStep> currentStep;
    std::vector<std::shared_ptr<NodeBase>> blackBoxes;
    int blackBoxCount = 0;
    std::string blackBoxName;
    int clickCount = 0;
    bool lastTouchTaken = false;

    zcore::Rect getContainingBoxFromStep(const ZPTutorialStep& step) const;

private:
    void removeOldIfNeeded();
    void screenActivate(const std::shared_ptr<ZPTutorialStep>& step);
    void fadeOutCurrentBlackBoxes();
    std::vector<std::shared_ptr<NodeBase>> createBlackBoxesWithStep(const std::shared_ptr<ZPTutorialStep>& step);
    std::vector<std::shared_ptr<NodeBase>> getBlackBoxNodesAround(const zcore::Rect& box, const zcore::Rect& screenRect);
    std::shared_ptr<NodeBase> createBlackNodeWithRect(const zcore::Rect& rect, const zcore::Rect& screenRect);
    void fadeInCurrentBoxes();
    void createNewMountPoint();
    void createTextNodes(const std::vector<std::shared_ptr<TutorialText>>& texts);
    void createArrowsAround(const zcore::Rect& rect);
    void createButtonIfNeeded();
    void fadeInNew();
    void screenDeactivate();
    // Runs an action on this screen's controller with the layout's stored actions; false when
    // there is no action controller or root to run it on.
    bool runTutorialAction(const nlohmann::json& action);
    zcore::Rect coverArea();
};
