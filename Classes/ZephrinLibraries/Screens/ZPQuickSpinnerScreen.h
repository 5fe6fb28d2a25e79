#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

class NodeTextLabel;

// The modal busy indicator: every request start adds one and every request end removes one;
// it comes in on the first and leaves through the layout's "EndScreen" after the last.
class ZPQuickSpinnerScreen : public ZPScreen {
public:
    ZPQuickSpinnerScreen();
    static ZPQuickSpinnerScreen* screen();

    static void addQuickSpinnerScreen();
    static void removeQuickSpinnerScreen();
    void setStatus(std::string text);

    void start() override;
    void stop() override;
    void loadAll() override;
    void unloadAll() override;
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;

    // Outstanding adds less removes; below zero after over-removal.
    int requestCount = 0;
    std::shared_ptr<NodeTextLabel> statusLabel;
    // "EndScreen" is running and the spinner is still in the stack.
    bool closing = false;

private:
    void runStoredAction(const std::string& actionName);
};

// A plain modal status panel with one line of text, shown and hidden directly (not counted).
class ZPQuickStatusScreen : public ZPScreen {
public:
    ZPQuickStatusScreen();
    static ZPQuickStatusScreen* screen();

    static void addQuickStatusScreenWithTitle(std::string title);
    static void removeQuickStatusScreen();
    void setStatus(std::string text);

    void loadAll() override;
    void unloadAll() override;

    std::shared_ptr<NodeTextLabel> statusLabel;
    std::string statusText;
};
