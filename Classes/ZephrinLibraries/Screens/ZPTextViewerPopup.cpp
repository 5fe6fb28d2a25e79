/*
 * Keeps the latest title and text on one shared popup and copies them into its layout nodes. A
 * popup that is not loaded gets them through didLoadAll once its nodes exist, while one already up
 * is filled at once. Showing a file reads its text first and then takes the same path.
 */
#include "Screens/ZPTextViewerPopup.h"

#include "Foundation/ZPString.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPProductManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Widgets/NodeTextMultiLine.h"

ZPTextViewerPopup::ZPTextViewerPopup()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo(ZPProductManager::sharedManager()->menuPackageType + "+ZPTextViewerPopup");
    unloadOnStop = true;
    passesTouchesThrough = false;
    screenLayer = 99.5f;
}

ZPTextViewerPopup* ZPTextViewerPopup::screen()
{
    return sharedScreen<ZPTextViewerPopup>("ZPTextViewerPopup");
}

void ZPTextViewerPopup::showPopup(std::string title, std::string text)
{
    ZPTextViewerPopup* popup = screen();
    // The texts must be stored before the show, because didLoadAll reads them from these fields.
    popup->viewerText = std::move(text);
    popup->viewerTitle = std::move(title);
    // Already up: the show below does nothing, so the latest texts go in here.
    if (popup->isScreenActive() && popup->isScreenLoaded())
        popup->fillPopup();
    popup->showWithTransition(ZPTransitionType::LayDown);
}

void ZPTextViewerPopup::showPopupWithFile(std::string title, std::string fileName)
{
    // Stays empty when the name is refused or the read fails, so the popup never keeps the
    // previous call's text under the new title.
    std::string text;
    // Only the app's resources are shown: an absolute path would reach any file.
    if (!fileName.empty() && fileName.front() == '/') {
        report("ZPTextViewerPopup showPopupWithFile: not a resource name (" + fileName + ")");
    } else {
        text = ZPString::readFromFile(fileName);
        if (text.empty())
            report("ZPTextViewerPopup showPopupWithFile: no text in (" + fileName + ")");
    }
    showPopup(std::move(title), std::move(text));
}

void ZPTextViewerPopup::didLoadAll()
{
    // The base class finishes its loading first, then the nodes are filled.
    ZPScreen::didLoadAll();
    fillPopup();
}

void ZPTextViewerPopup::fillPopup()
{
    // If the Details node is not found, its text is skipped but the title is still set.
    if (auto details = typedNodeNamed<NodeTextMultiLine>("Details", "ZPTextViewerPopup didLoadAll", true))
        details->setText(viewerText);
    setTextNode("Title", viewerTitle, true);
}

bool ZPTextViewerPopup::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity != "backButtonTapped")
        return false;
    hideWithTransition(ZPTransitionType::PickUp);
    return true;
}
