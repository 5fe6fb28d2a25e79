/*
 * Reads two optional strings when built and does its work in end(). The package supplies three
 * things to the target node in order: pixel density, sprite map and the scale derived from that
 * density. The sprite name is set last, on whichever map the node then has.
 */
#include "Actions/ActionSetSprite.h"

#include "Actions/ZPActionData.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeController.h"

ActionSetSprite::ActionSetSprite(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                                 std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID,
                                 float initialPercent)
    : ZPOneShotAction(data, std::move(callingNode), std::move(prioritizedBaseResourceIDs), std::move(baseResourceID),
                      initialPercent)
{
    const std::string who = "ActionSetSprite ActionSetSprite";
    sprite = ZPActionData::readString(data, "Sprite", "", who);
    spriteResourceID = ZPActionData::readString(data, "SpriteResourceID", "", who);
}

std::string ActionSetSprite::getType() const { return "ActionSetSprite"; }

bool ActionSetSprite::amIOfType(const std::string& type) const
{
    return type == "ActionSetSprite" || ZPAction::amIOfType(type);
}

void ActionSetSprite::end()
{
    // The node is held only weakly; if it is gone, there is nothing to change.
    const std::shared_ptr<NodeBase> target = getTargetNode().lock();
    if (!target)
        return;
    const std::shared_ptr<ZPNodeController> controller = target->getController().lock();
    if (controller && !spriteResourceID.empty()) {
        const std::shared_ptr<ZPResourcePackage> package =
            controller->loadOrGetResourcePackageInCacheForBaseResourceID(spriteResourceID);
        // A missing package and a package without a specification both give a null info and take
        // the same reporting branch.
        const std::shared_ptr<ZPBaseResourceInfo> info = package ? package->getBaseResourceSpecification() : nullptr;
        if (!info) {
            ZPActionData::report("ActionSetSprite end: package " + spriteResourceID +
                                 " could not be loaded; the node keeps its sprite map");
        } else {
            target->setSpriteResourcePPM(info->getPixelsPerMillimeter());
            target->setSpriteMapResourceID(package->getLoadedSpriteResourceID());
            // A package without a density scales by 1, as node set-up does.
            const float ppm = target->getSpriteResourcePPM();
            // For example, a density of 4 gives a scale of 0.25. A node that does not scale for
            // density gets 1.
            target->getTransformation().ppmScale = target->getScaleForPPM() && ppm > 0.0f ? 1.0f / ppm : 1.0f;
        }
    }
    // Runs in every case with a live node, even after a failed package load.
    target->setSprite(sprite);
}
