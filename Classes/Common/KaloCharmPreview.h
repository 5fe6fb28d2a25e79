#pragma once

#include <functional>
#include <memory>

#include <nlohmann/json_fwd.hpp>

class ZPItem;
class ZPNodeController;
class ZPOpenGLTransformation;
class ZPScreen;

// A charm shown live over a screen: its packages installed first, then its node tree hung from
// a mount in a node controller of its own, drawn after the screen's layout through a camera of
// its own and swung by poking its recoil reactors. The screens that show one keep the
// controller and the camera. Main thread only.
namespace KaloCharmPreview {

// Verifies or installs the charm's packages at the density at which it fits the screen, behind
// the quick spinner; then installed(), or the installer's text in a message titled "ERROR".
void installPackages(ZPItem& charm, std::function<void()> installed);
// A new controller drawn through camera, whose activities go to the screen, with the charm's
// tree under the mount "MountPoint" that mountDescription describes. Null when no controller
// could be made; without a charm or a mount the controller stays empty.
std::shared_ptr<ZPNodeController> build(const std::weak_ptr<ZPScreen>& screen,
                                        const std::shared_ptr<ZPOpenGLTransformation>& camera,
                                        const nlohmann::json& mountDescription, const std::shared_ptr<ZPItem>& charm);
// Swings the charm: pokes the nodes "#FireRecoil" selects.
void poke(const std::shared_ptr<ZPNodeController>& preview);
// Turns the second light off before the screen draws, so the charm is lit like the layout.
void switchOffSecondLight();
// Draws the preview through its camera (nothing without a preview).
void draw(const std::shared_ptr<ZPOpenGLTransformation>& camera, const std::shared_ptr<ZPNodeController>& preview);
// The screen's frame with the preview drawn over its layout, the second light off.
void renderOver(ZPScreen& screen, const std::shared_ptr<ZPOpenGLTransformation>& camera,
                const std::shared_ptr<ZPNodeController>& preview);
// Drops the preview and its touch areas.
void release(std::shared_ptr<ZPNodeController>& preview);

}  // namespace KaloCharmPreview
