/*
 * Builds message popups inside one shared, layout-driven screen and reports which button closed
 * them. A request is validated, any window already up is faded out and renamed, and a fresh window
 * is added, filled with title, text and buttons, and faded in. The layout's own activities come
 * back through handleNodeActivity: one opens the screen for input, one hides it when no window is
 * left, and a button press removes the window and runs the callback. currentWindow marks the live
 * popup, and readyForInput blocks presses until its transition has finished.
 */
#include "Screens/ZPEasyPopupScreen.h"

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPConfirmPromptHook.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPProductManager.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"

namespace easy_popup_detail {

const std::string kWho = "ZPEasyPopupScreen";

// Must match the window's node name in the layout, since it is used both to look the window up and
// to aim the stored actions at it.
const std::string kWindowName = "MainContainer";

// A colour list counts per entry (array or object), anything else as one; null or empty as none.
bool noColors(const nlohmann::json& colors) { return colors.is_null() || (colors.is_structured() && colors.empty()); }

// { action: { "Nodes": [ prefix + window ] } }: a stored action of the layout aimed at the window.
nlohmann::json aimedAt(const char* action, const char* prefix, const std::string& window)
{
    nlohmann::json nodes = nlohmann::json::array();
    nodes.push_back(prefix + window);
    nlohmann::json targets = nlohmann::json::object();
    targets["Nodes"] = std::move(nodes);
    nlohmann::json aimed = nlohmann::json::object();
    aimed[action] = std::move(targets);
    return aimed;
}

// The actions a popup runs, built once: every shown window has the same name.
struct WindowActions {
    const nlohmann::json addWindow = nlohmann::json("AddWindow");
    const nlohmann::json startScreen = nlohmann::json("StartScreen");
    const nlohmann::json stopScreen = nlohmann::json("StopScreen");
    const nlohmann::json fadeIn = aimedAt("FadeInNodes", ".@", kWindowName);
    const nlohmann::json moveIn = aimedAt("MoveInNode", "@", kWindowName);
    // The window with everything under it, then the window itself.
    const nlohmann::json fadeOutAll = aimedAt("FadeOutAndRemoveNodes", ".@", kWindowName);
    const nlohmann::json fadeOut = aimedAt("FadeOutAndRemoveNodes", "@", kWindowName);
};

// The function-local static is built on the first call and shared by reference afterwards, so no
// JSON is rebuilt for the usual window name.
const WindowActions& windowActions()
{
    static const WindowActions actions;
    return actions;
}

// The identity manager's questions (the factory reset's) are asked through this popup.
class EasyPopupConfirmPrompt : public ZPConfirmPromptHook {
public:
    void showPopupScreenWithTitle(const std::string& title, const std::string& message,
                                  const std::vector<std::string>& buttons, std::function<void(int)> onButton) override
    {
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(title, message, buttons, std::move(onButton));
    }
};

// The initialiser exists for its side effect: the hook is registered during static initialisation.
// Only the small adapter object is made then, and the screen itself is not requested until a
// question is asked.
const bool kConfirmPromptRegistered = [] {
    ZPConfirmPromptHook::registerHook(std::make_shared<EasyPopupConfirmPrompt>());
    return true;
}();

}  // namespace easy_popup_detail

ZPEasyPopupScreen::ZPEasyPopupScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(ZPProductManager::sharedManager()->menuPackageType + "+ZPEasyPopupScreen");
    // Kept as a member because runLayoutAction passes it with every stored action.
    layoutID = baseResourceInfo->getBaseResourceID();
    screenLayer = 101.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

ZPEasyPopupScreen* ZPEasyPopupScreen::screen() { return sharedScreen<ZPEasyPopupScreen>("ZPEasyPopupScreen"); }

// Every rejected request also removes the popup on screen, so a bad call never leaves an older
// message standing. The checks come before anything is loaded or stored.
void ZPEasyPopupScreen::showPopupScreenWithTitle(std::string title, std::string message,
                                                 std::vector<std::string> buttonTexts, nlohmann::json textColors,
                                                 std::vector<std::string> iconNames, nlohmann::json buttonSpriteColors,
                                                 std::function<void(int)> callback)
{
    using namespace easy_popup_detail;
    // Only the ASCII letters a to z change, so "Level 2" becomes "LEVEL 2" and the bytes of
    // multi-byte UTF-8 characters stay intact.
    for (char& c : title)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    if (buttonTexts.size() > 3) {
        ZPAlertMessage("ZPEasyPopupScreen only supports 3 buttons at a time");
        removeCurrentPopup();
        return;
    }
    // No button would index the layout table before its first row.
    if (buttonTexts.empty()) {
        ZPAlertMessage("ZPEasyPopupScreen needs at least 1 button");
        removeCurrentPopup();
        return;
    }
    if (!iconNames.empty() && iconNames.size() != buttonTexts.size()) {
        ZPAlertMessage("ZPEasyPopupScreen requires same number of icons and text in array");
        removeCurrentPopup();
        return;
    }
    // This only compares counts: two colours for three buttons fail here. A lone string with one
    // button passes and is turned down by the list check further on.
    if (!noColors(textColors)) {
        const size_t count = textColors.is_structured() ? textColors.size() : 1;
        if (count != buttonTexts.size()) {
            ZPAlertMessage("ZPEasyPopupScreen requires same number of textColor and text in array");
            removeCurrentPopup();
            return;
        }
    }
    // Colours are taken per button by index, which only a list gives.
    if ((!noColors(textColors) && !textColors.is_array()) ||
        (!noColors(buttonSpriteColors) && (!buttonSpriteColors.is_array() || buttonSpriteColors.size() != buttonTexts.size()))) {
        ZPAlertMessage("ZPEasyPopupScreen requires button colours as a list with one colour per button");
        removeCurrentPopup();
        return;
    }
    // Input is closed before the old window goes, so a press during the change of windows is
    // ignored until transitionFinished reopens it.
    readyForInput = false;
    if (!nodeController)
        show();
    // The old window has to be faded and renamed before the new one is added, or the later lookup
    // by name could find the wrong one.
    if (currentWindow)
        removeCurrentPopup();
    std::shared_ptr<NodeBase> background = layoutNode("Background");
    if (nodeController)
        if (std::shared_ptr<ZPActionController> actions = nodeController->getActionController())
            actions->runAction(windowActions().addWindow, background, "", 0.0f, false);
    // The callback is replaced only after the old window has been removed. From here on a press
    // belongs to the new popup.
    buttonCallback = std::move(callback);
    // backgroundNode is set by didLoadAll, so a null here means the layout has not been loaded or
    // has no such node, and there is nothing to fill.
    if (!backgroundNode)
        return;
    // Fetched after AddWindow has run, since that action is what supplies the new window. The
    // title, text and button steps all work under this node, so it must be set before them.
    currentWindow = layoutNode(kWindowName);
    if (!currentWindow)
        return;
    addTitleToPanel(title);
    addTextToPanel(message);
    addButtonsToPanelWithText(buttonTexts, iconNames, textColors, buttonSpriteColors);
    fadeInCurrentWindow();
}

void ZPEasyPopupScreen::showPopupScreenWithTitle(std::string title, std::string message,
                                                 std::vector<std::string> buttonTexts, std::function<void(int)> callback)
{
    // Empty arrays count as no colours and the empty icon list skips the icon check, so the
    // buttons keep the look the layout gives them.
    showPopupScreenWithTitle(std::move(title), std::move(message), std::move(buttonTexts), nlohmann::json::array(), {},
                             nlohmann::json::array(), std::move(callback));
}

void ZPEasyPopupScreen::showPopupNotification(std::string title, std::string message)
{
    // The empty callback makes the single button do nothing beyond closing the popup.
    showPopupScreenWithTitle(std::move(title), std::move(message), {"OK"}, [](int) {});
}

void ZPEasyPopupScreen::showErrorWithMessage(std::string message)
{
    showPopupScreenWithTitle("ERROR", std::move(message), {"OK"}, [](int) {});
}

// Tries the controller's name index first and falls back to the full tree search whenever the
// index gives no single, attached answer.
std::shared_ptr<NodeBase> ZPEasyPopupScreen::layoutNode(const std::string& nodeName)
{
    if (!nodeController)
        return nullptr;
    // Windows taken out stay under the background while they fade (and pile up when no frame
    // runs between shows), so the tree is walked only when the name index cannot tell.
    const std::shared_ptr<NodeRoot> root = nodeController->getRootNode();
    std::shared_ptr<NodeBase> only;
    size_t live = 0;
    for (const std::weak_ptr<NodeBase>& entry : nodeController->getNodesWithName(nodeName))
        if (std::shared_ptr<NodeBase> node = entry.lock()) {
            // A second live node with the name makes the index ambiguous, so counting stops there
            // and the tree order decides.
            if (++live > 1)
                break;
            only = std::move(node);
        }
    // The entry must still carry the name, because a renamed window could remain listed. It must
    // also hang under the root, as a live node may already be detached. The parent walk proves
    // that.
    if (live == 1 && root && only != root && only->getName() == nodeName) {
        for (std::shared_ptr<NodeBase> up = only->getParent().lock(); up; up = up->getParent().lock())
            if (up == root)
                return only;
    }
    return nodeNamed(nodeName, true, nullptr);
}

std::shared_ptr<NodeBase> ZPEasyPopupScreen::windowPart(const std::string& partName) const
{
    if (!currentWindow)
        return nullptr;
    // The search starts at the current window and not at the root, so equally named parts of
    // windows that are still fading out are not picked up.
    std::shared_ptr<NodeBase> part = currentWindow->getFirstDescendantMatching("", "", "", partName, "", "");
    if (!part)
        ZPAlertMessage("ZPEasyPopupScreen: the window has no node " + partName);
    return part;
}

void ZPEasyPopupScreen::addTitleToPanel(std::string title)
{
    std::shared_ptr<NodeBase> part = windowPart("TitleLabel");
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(part))
        label->setText(std::move(title));
    else if (part)
        reportWrongNodeType("TitleLabel", easy_popup_detail::kWho);
}

void ZPEasyPopupScreen::addTextToPanel(std::string message)
{
    std::shared_ptr<NodeBase> part = windowPart("ContentText");
    if (auto text = std::dynamic_pointer_cast<NodeTextMultiLine>(part))
        text->setText(std::move(message));
    else if (part)
        reportWrongNodeType("ContentText", easy_popup_detail::kWho);
}

void ZPEasyPopupScreen::addButtonsToPanelWithText(std::vector<std::string> buttonTexts, std::vector<std::string>,
                                                  nlohmann::json textColors, nlohmann::json buttonSpriteColors)
{
    using namespace easy_popup_detail;
    const size_t n = buttonTexts.size();
    if (n < 1 || n > 3)
        return;
    std::shared_ptr<NodeBase> container = windowPart("ButtonContainer");
    if (!container)
        return;
    for (size_t i = 0; i < n; ++i) {
        const nlohmann::json button = buttonDescription(n, i, buttonTexts[i], textColors, buttonSpriteColors);
        // The names PopupButton0 to PopupButton2 are a contract with handleNodeActivity, which
        // recovers the callback index from them.
        ZPNodeFactory::createAndLoad<NodeButton>("PopupButton" + std::to_string(i), container, button);
    }
}

nlohmann::json ZPEasyPopupScreen::buttonDescription(size_t count, size_t index, const std::string& text,
                                                   const nlohmann::json& textColors,
                                                   const nlohmann::json& buttonSpriteColors)
{
    using namespace easy_popup_detail;
    // These bounds keep the index into the six prepared shapes valid, and bad input gives an empty
    // object.
    if (count < 1 || count > 3 || index >= count)
        return nlohmann::json::object();
    // Each button's place and look depend on its count and index only: made once, copied per button.
    static const std::vector<nlohmann::json> shapes = [] {
        const nlohmann::json table = nlohmann::json::parse(R"([
            {"X": [0], "Width": "40%PSW"},
            {"X": ["28.333%PL", "28.333%PR"], "Width": "40%PSW"},
            {"X": ["16.66%PL", 0, "16.66%PR"], "Width": "30%PSW"}])");
        const nlohmann::json nineSprites = nlohmann::json::array({"button_TL", "button_TC", "button_TR", "button_CL",
                                                                  "button_CC", "button_CR", "button_BL", "button_BC",
                                                                  "button_BR"});
        std::vector<nlohmann::json> made;
        for (const nlohmann::json& row : table)
            for (const nlohmann::json& x : row["X"]) {
                nlohmann::json shape = nlohmann::json::object();
                // nlohmann::json reads a braced list of pairs that start with a string as an
                // object, so this yields Position with X and Y. The sprite names above use
                // json::array to stay a list.
                shape["Transformation"] = {{"Position", {{"X", x}, {"Y", "50.0%PB"}}}};
                shape["NineSpriteWidth"] = row["Width"];
                shape["NineSpriteHeight"] = "75%PSH";
                shape["NineSprites"] = nineSprites;
                shape["FontSize"] = "27%PSH";
                shape["TextAlignment"] = 1u;
                made.push_back(std::move(shape));
            }
        return made;
    }();
    // Rows of 1, 2 and 3 buttons follow one another.
    nlohmann::json button = shapes[count * (count - 1) / 2 + index];
    button["Text"] = text;
    // The method is public and static, so it checks the lists again itself. Reading a const JSON
    // array past its end would be undefined behaviour.
    if (!noColors(textColors) && textColors.is_array() && index < textColors.size())
        button["TextColor"] = textColors[index];
    if (!noColors(buttonSpriteColors) && buttonSpriteColors.is_array() && index < buttonSpriteColors.size())
        button["ButtonSpriteColor"] = buttonSpriteColors[index];
    return button;
}

// Does nothing while the screen has no node controller, which lets removeCurrentPopup be called
// before anything is loaded.
void ZPEasyPopupScreen::runLayoutAction(const nlohmann::json& data)
{
    if (!nodeController || !baseResourceInfo)
        return;
    std::shared_ptr<ZPActionController> actions = nodeController->getActionController();
    std::shared_ptr<NodeBase> root = nodeController->getRootNode();
    if (actions && root)
        actions->runAction(data, root, layoutID, 0.0f, false);
}

void ZPEasyPopupScreen::fadeInCurrentWindow()
{
    using namespace easy_popup_detail;
    const WindowActions& built = windowActions();
    runLayoutAction(built.startScreen);
    // The prepared actions fit only the standard name. A window with another name gets actions
    // built for it on the spot.
    const std::string window = currentWindow ? currentWindow->getName() : kWindowName;
    if (window == kWindowName) {
        runLayoutAction(built.fadeIn);
        runLayoutAction(built.moveIn);
        return;
    }
    runLayoutAction(aimedAt("FadeInNodes", ".@", window));
    runLayoutAction(aimedAt("MoveInNode", "@", window));
}

void ZPEasyPopupScreen::fadeOutCurrentWindow()
{
    using namespace easy_popup_detail;
    const WindowActions& built = windowActions();
    // StopScreen runs even when no window is up, so it is sent before the check.
    runLayoutAction(built.stopScreen);
    // Without a current window there is nothing to fade out.
    if (!currentWindow)
        return;
    const std::string window = currentWindow->getName();
    runLayoutAction(window == kWindowName ? built.fadeOutAll : aimedAt("FadeOutAndRemoveNodes", ".@", window));
    runLayoutAction(window == kWindowName ? built.fadeOut : aimedAt("FadeOutAndRemoveNodes", "@", window));
}

// The order matters: the fade actions find the window by its present name, so it is renamed only
// afterwards. The new name keeps it from being taken for the next popup's window while it fades.
// Resetting the pointer drops this screen's hold on it and marks that no popup is up.
void ZPEasyPopupScreen::removeCurrentPopup()
{
    fadeOutCurrentWindow();
    if (currentWindow)
        currentWindow->setName("OldContainer");
    currentWindow.reset();
}

// If another popup was opened while the old one was fading, currentWindow is set and the screen
// stays. Otherwise the whole screen is hidden.
void ZPEasyPopupScreen::removeIfReady()
{
    if (!currentWindow)
        hide();
}

void ZPEasyPopupScreen::transitionFinished() { readyForInput = true; }

bool ZPEasyPopupScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node, const NodeActivityData&)
{
    if (activity == "removeIfReady") {
        screen()->removeIfReady();
        return false;
    }
    if (activity == "transitionFinished") {
        transitionFinished();
        return false;
    }
    if (activity != "ButtonPressed")
        return false;
    // The press is consumed but has no effect while a window is still moving in, or after a first
    // press has been accepted.
    if (!readyForInput)
        return true;
    // Closing input first means a quick double tap runs the callback once.
    readyForInput = false;
    // The window goes before the callback runs, because the callback may open another popup and a
    // later removal would take that one away.
    removeCurrentPopup();
    // A copy is called because the callback may show a new popup, which assigns buttonCallback and
    // would destroy the function while it is running.
    const std::function<void(int)> callback = buttonCallback;
    const std::string pressed = node ? node->getName() : std::string();
    // The pressed node's name gives the index, so "PopupButton1" calls back with 1. A null node or
    // another name closes the popup without a call.
    for (int i = 0; i < 3; ++i)
        if (callback && pressed == "PopupButton" + std::to_string(i))
            callback(i);
    return true;
}

void ZPEasyPopupScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    backgroundNode = nodeNamed("Background", true, nullptr);
}

// The node pointers are dropped so that the screen does not keep unloaded nodes alive, and so that
// the next request does not try to fade a window from the old tree.
void ZPEasyPopupScreen::unloadAll()
{
    ZPScreen::unloadAll();
    backgroundNode.reset();
    currentWindow.reset();
}
