/*
 * Picks the gun mount on which a newly chosen attachment starts out. The constructor only stores
 * its arguments; selectInitialMount then reads the gun's attach nodes through the controller and
 * sets mount, mountOrientation and railPosition together.
 */
#include "Customisation/SelectedAttachmentDetails.h"

#include <utility>
#include <vector>

#include "Foundation/ZPMessages.h"
#include "Items/NodeAttach.h"
#include "Items/NodeMount.h"
#include "SceneGraph/ZPNodeController.h"

SelectedAttachmentDetails::SelectedAttachmentDetails(std::shared_ptr<ZPNodeController> nodeController, bool isExternal,
                                                     std::string attachNodeName, std::string baseResourceID,
                                                     std::string gunBaseResourceID, std::string attachMountName)
    : isExternal(isExternal),
      attachMountName(std::move(attachMountName)),
      attachNodeName(std::move(attachNodeName)),
      baseResourceID(std::move(baseResourceID)),
      gunBaseResourceID(std::move(gunBaseResourceID)),
      nodeController(std::move(nodeController))
{
}

void SelectedAttachmentDetails::selectInitialMount()
{
    // Candidates keep the order in which the controller returns the attach nodes, and that order
    // decides which free mount wins.
    std::vector<std::shared_ptr<NodeMount>> candidates;
    if (nodeController) {
        for (const auto& [orientation, node] : nodeController->loadOrientedAttachments(baseResourceID, attachNodeName)) {
            auto attach = std::dynamic_pointer_cast<NodeAttach>(node);
            if (!attach)
                continue;
            for (const auto& valid : attach->getValidMounts())
                candidates.push_back(valid);
        }
    }
    if (candidates.empty()) {
        ZPLogMessage("SelectedAttachmentDetails selectInitialMount: No valid mounts detected for " + baseResourceID +
                     "+" + attachNodeName + ".");
        return;
    }
    mount.reset();
    // A mount without children holds nothing yet, so the first such mount is taken.
    for (const auto& candidate : candidates)
        if (candidate && candidate->getChildren().empty()) {
            mount = candidate;
            break;
        }
    // With every mount occupied the first candidate is used anyway. It can be null, as the list is
    // filled unchecked, hence the second test before the mount is asked for its orientation.
    if (!mount)
        mount = candidates.front();
    if (!mount)
        return;
    mountOrientation = NodeMount::getMountOrientationNameFromMountOrientation(mount->getMountOrientation());
    railPosition = 0.5f;
}
