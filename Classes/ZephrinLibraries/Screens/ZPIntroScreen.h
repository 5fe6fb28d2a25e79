#pragma once

#include <functional>
#include <memory>

#include "Screens/ZPScreen.h"

class NodeProgressIndicator;
class NodeTextMultiLine;

// The screen after the splash: a layout with a progress bar and a tip while start-up logs in
// and synchronises; it leaves through the layout's "ExitSequence".
class ZPIntroScreen : public ZPScreen {
public:
    ZPIntroScreen();
    static ZPIntroScreen* screen();

    void didLoadAll() override;
    void unloadAll() override;
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    // Stops covering the screens below and runs the layout's exit sequence.
    void loadFinished();
    void introSequenceDidFinish();
    void exitSequenceDidFinish();

    std::function<void()> introFinishedBlock;
    std::function<void()> exitFinishedBlock;
    std::shared_ptr<NodeProgressIndicator> progressBar;
    std::shared_ptr<NodeBase> tipIcon;
    std::shared_ptr<NodeTextMultiLine> tipText;
};
