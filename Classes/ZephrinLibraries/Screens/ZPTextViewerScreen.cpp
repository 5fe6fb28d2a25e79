#include "Screens/ZPTextViewerScreen.h"

#include <nlohmann/json.hpp>

#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPProductManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"

ZPTextViewerScreen::ZPTextViewerScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo(ZPProductManager::sharedManager()->menuPackageType + "+ZPTextViewerScreen");
    unloadOnStop = true;
    passesTouchesThrough = false;
    screenLayer = 99.5f;
}

ZPTextViewerScreen* ZPTextViewerScreen::screen()
{
    return sharedScreen<ZPTextViewerScreen>("ZPTextViewerScreen");
}

void ZPTextViewerScreen::showPopup(std::string title, std::string text)
{
    ZPTextViewerScreen* viewer = screen();
    viewer->viewerText = std::move(text);
    viewer->viewerTitle = std::move(title);
    // Already up: the show below does nothing, so the latest texts go in here.
    if (viewer->isScreenActive() && viewer->isScreenLoaded())
        viewer->fillViewer();
    viewer->showWithTransition(ZPTransitionType::LayDown);
}

void ZPTextViewerScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // A fresh tree: a text node of an earlier showing went with the old one.
    textNode.reset();
    fillViewer();
}

void ZPTextViewerScreen::fillViewer()
{
    if (std::shared_ptr<NodeBase> previous = textNode.lock()) {
        if (nodeController)
            nodeController->removeNode(previous);
        textNode.reset();
    }
    nlohmann::json description = nlohmann::json::parse(R"({
        "FontSize": "1%PSW",
        "Leading": "2.5%PSW",
        "MaxLength": "90%PSW",
        "Transformation": {"Position": {"X": "4%PL", "Y": "10%PT"}}})");
    description["Text"] = viewerText;
    // Without the scroll box the text would belong to no tree and never show.
    if (std::shared_ptr<NodeBase> scrollBox = nodeNamed("ScrollBox", true, nullptr))
        textNode = ZPNodeFactory::createAndLoad<NodeTextMultiLine>(viewerText, scrollBox, description);
    if (auto title = typedNodeNamed<NodeTextLabel>("TitleText", "ZPTextViewerScreen didLoadAll", true))
        title->setText(viewerTitle);
}

bool ZPTextViewerScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity != "backButtonTapped")
        return false;
    hideWithTransition(ZPTransitionType::PickUp);
    return true;
}
