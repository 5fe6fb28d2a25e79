#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Screens/ZPScreen.h"

// The general message popup: an upper-case title, a message and one to three buttons built
// here; one callback hears the index of the button that dismissed it. A new popup replaces
// the one on screen (whose callback is dropped).
class ZPEasyPopupScreen : public ZPScreen {
public:
    ZPEasyPopupScreen();
    static ZPEasyPopupScreen* screen();

    void showPopupScreenWithTitle(std::string title, std::string message, std::vector<std::string> buttonTexts,
                                  nlohmann::json textColors, std::vector<std::string> iconNames,
                                  nlohmann::json buttonSpriteColors, std::function<void(int)> callback);
    void showPopupScreenWithTitle(std::string title, std::string message, std::vector<std::string> buttonTexts,
                                  std::function<void(int)> callback);
    void showPopupNotification(std::string title, std::string message);
    void showErrorWithMessage(std::string message);
    void removeCurrentPopup();
    void removeIfReady();
    void transitionFinished();

    void addTitleToPanel(std::string title);
    void addTextToPanel(std::string message);
    void addButtonsToPanelWithText(std::vector<std::string> buttonTexts, std::vector<std::string> iconNames,
                                   nlohmann::json textColors, nlohmann::json buttonSpriteColors);
    void fadeInCurrentWindow();
    void fadeOutCurrentWindow();

    // The description of button index of count (1 to 3) that the popup creates.
    static nlohmann::json buttonDescription(size_t count, size_t index, const std::string& text,
                                            const nlohmann::json& textColors, const nlohmann::json& buttonSpriteColors);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;

    bool readyForInput = false;
    std::shared_ptr<NodeBase> currentWindow;
    std::shared_ptr<NodeBase> backgroundNode;
    std::function<void(int)> buttonCallback;

private:
    void runLayoutAction(const nlohmann::json& data);
    // The layout's ID, the package the window actions are stored under.
    std::string layoutID;
    std::shared_ptr<NodeBase> windowPart(const std::string& partName) const;
    // The first node of the tree with that name, as ZPScreen::nodeNamed finds it (reported
    // when missing).
    std::shared_ptr<NodeBase> layoutNode(const std::string& nodeName);
};
