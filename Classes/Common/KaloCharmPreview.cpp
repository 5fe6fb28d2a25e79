/*
 * Shows a charm over a screen in steps the caller strings together: packages first, then a node
 * tree in a controller of its own, then a draw each frame and pokes until release. The preview and
 * its camera are not kept here; the caller holds both and passes them back in. Poking, drawing and
 * releasing accept a null preview and do nothing, so a build that gave none needs no special
 * handling.
 */
#include "Common/KaloCharmPreview.h"

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "Foundation/ZPMessages.h"
#include "Items/NodeMount.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPPackageDependency.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPTouchController.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Screens/ZPScreen.h"

namespace KaloCharmPreview {

void installPackages(ZPItem& charm, std::function<void()> installed)
{
    const float ppm = charm.getPPMWithViewportSize(ZPOpenGLManager::sharedManager()->getScreenSize());
    std::vector<ZPPackageDependency> dependencies = charm.getDependenciesAtPPM(ppm);
    // The spinner goes up before the installer is called, so either callback finds it there to
    // remove, even one that runs at once.
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    ZPPackageDependencyInstaller::verifyOrInstallDependencyList(
        dependencies, true, false,
        [installed = std::move(installed)](const nlohmann::json&) {
            // Taken down before installed() runs, so what the caller does next is not covered by
            // the spinner.
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            if (installed)
                installed();
        },
        [](const nlohmann::json&, const std::string& error) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(error, "ERROR");
        });
}

std::shared_ptr<ZPNodeController> build(const std::weak_ptr<ZPScreen>& screen,
                                        const std::shared_ptr<ZPOpenGLTransformation>& camera,
                                        const nlohmann::json& mountDescription, const std::shared_ptr<ZPItem>& charm)
{
    std::shared_ptr<ZPNodeController> preview = ZPNodeController::createNodeController();
    // Without a camera the new controller is returned bare, with no screen, mount or charm
    // attached, so a non-null result does not prove that a charm is there.
    if (!preview || !camera)
        return preview;
    preview->setTransform(camera);
    preview->setScreen(screen);
    ZPOpenGLManager::sharedManager()->setStartThreadState();
    std::shared_ptr<NodeMount> mount =
        ZPNodeFactory::createAndLoad<NodeMount>("MountPoint", preview->getRootNode(), mountDescription);
    if (charm && mount)
        charm->generateInNodeController(preview, mount, true, "");
    return preview;
}

void poke(const std::shared_ptr<ZPNodeController>& preview)
{
    if (!preview)
        return;
    // Parsed on the first poke only; later pokes reuse the same description.
    static const nlohmann::json swing = nlohmann::json::parse(R"({"ActionType": "Poke", "Nodes": ["#FireRecoil"]})");
    if (std::shared_ptr<ZPActionController> actions = preview->getActionController())
        actions->runAction(swing, std::weak_ptr<NodeBase>(preview->getRootNode()), "", 0.0f, false);
}

void switchOffSecondLight()
{
    ZPOpenGLManager::sharedManager()->setUniformFloat("light2Intensity", 0.0f);
}

void draw(const std::shared_ptr<ZPOpenGLTransformation>& camera, const std::shared_ptr<ZPNodeController>& preview)
{
    if (!preview)
        return;
    if (camera)
        camera->applyOpenGLTransformation();
    preview->render();
}

void release(std::shared_ptr<ZPNodeController>& preview)
{
    if (!preview)
        return;
    // The reset below drops just this caller's reference. Another holder could keep the controller
    // alive, so its touch areas are removed explicitly first.
    if (std::shared_ptr<ZPTouchController> touches = preview->getTouchController())
        touches->removeAllTouchableObjects();
    preview.reset();
}

}  // namespace KaloCharmPreview

void KaloCharmPreview::renderOver(ZPScreen& screen, const std::shared_ptr<ZPOpenGLTransformation>& camera,
                                  const std::shared_ptr<ZPNodeController>& preview)
{
    // The light goes off before the layout draws. The preview comes after drawScreen to land on
    // top, and before setPostDrawState so that it still draws within the screen's own state.
    switchOffSecondLight();
    screen.setPreDrawState();
    screen.loadProjection();
    screen.drawScreen();
    draw(camera, preview);
    screen.setPostDrawState();
}
