/*
 * Lets the player pick an attachment on the displayed gun, drag it along or between mounts, and
 * turns the result into a new item on the edit stack. A touch finds an attachment through
 * attachmentGroups and selects it, moves past a threshold shift it in the live node tree, and
 * finishActiveMove later builds an item from that tree. Attachments pushed aside by a drag are
 * marked as colliding and leave the tree at the commit. The groups hold node pointers, so they
 * must be rebuilt when nodes are exchanged. The highlights run over the same groups, advanced by
 * elapsed time.
 */
#include <cmath>
#include <map>

#include "Actions/ZPInterpolate.h"
#include "Customisation/AttachmentEditorScreen.h"
#include "Customisation/CustomizeGunScreen.h"
#include "Items/NodeAttach.h"
#include "Items/NodeMount.h"
#include "Items/ZPItem.h"
#include "Items/ZoomViewer.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPTouchController.h"

namespace attachment_placement_detail {
// Screen units a finger travels before a touch becomes a drag.
constexpr float kDragStart = 25.0f;
// Shared by every instance: the glow cycle of the groups and the selection's pulse.
float groupPulsePhase = 0.0f;
// Wraps at 1 second, separately from the group cycle's 3 seconds, so the selection pulses at its
// own pace.
float selectionPulsePhase = 0.0f;

std::string baseResourceIDOf(const NodeBase& node)
{
    if (auto info = node.getBaseResourceSpecification())
        return info->getBaseResourceID();
    // Empty when the node has no resource specification; selectAttachmentOnMount does nothing when
    // it is given such an ID.
    return std::string();
}

float screenScaleOf(const std::shared_ptr<ZPNodeController>& controller)
{
    if (controller)
        if (std::shared_ptr<ZPOpenGLTransformation> transform = controller->getTransform())
            return transform->getScreenScaleFactor();
    // A scale of 1 leaves finger distances unchanged while there is no transform to ask.
    return 1.0f;
}
}  // namespace attachment_placement_detail

zcore::Vec2 AttachmentEditorScreen::touchPointInWorld() const
{
    // Works on copies because transformTouchPoints changes its arguments in place; touchPoint must
    // stay in screen units for the deltas in followTouch. Without a gun transform the screen point
    // is returned as it is.
    float x = touchPoint.x, y = touchPoint.y;
    if (gunTransform)
        gunTransform->transformTouchPoints(x, y);
    return zcore::Vec2(x, y);
}

// ---- groups and picking ----

void AttachmentEditorScreen::rebuildAttachmentGroups()
{
    // Cleared before the checks, so that without a controller or root no pointers to old nodes
    // remain in the groups.
    attachmentGroups.clear();
    if (!gunController)
        return;
    if (std::shared_ptr<NodeRoot> root = gunController->getRootNode()) {
        std::vector<std::shared_ptr<NodeBase>> none;
        collectAttachmentGroups(root, attachmentGroups, none);
    }
}

// Splits the tree into one group per attachment: the attachment first, then the plain nodes below
// it. A nested attachment starts its own group and is not part of the outer one. If A holds a
// plain node p and an attachment B with a node q, the result is [B, q] and then [A, p], since a
// group is stored after its children are visited.
void AttachmentEditorScreen::collectAttachmentGroups(const std::shared_ptr<NodeBase>& node,
                                                     std::vector<std::vector<std::shared_ptr<NodeBase>>>& groups,
                                                     std::vector<std::shared_ptr<NodeBase>>& current)
{
    if (!node)
        return;
    if (node->amIOfType("NodeAttach")) {
        std::vector<std::shared_ptr<NodeBase>> group{node};
        for (const auto& child : node->getChildren())
            collectAttachmentGroups(child, groups, group);
        groups.push_back(std::move(group));
        return;
    }
    // An empty list means that no attachment lies above this node, so parts of the gun itself are
    // passed through and not recorded.
    if (!current.empty())
        current.push_back(node);
    for (const auto& child : node->getChildren())
        collectAttachmentGroups(child, groups, current);
}

int AttachmentEditorScreen::findGroupAtPoint(zcore::Vec2 point)
{
    int found = -1;
    float bestLayer = -9999999.0f;
    for (size_t i = 0; i < attachmentGroups.size(); ++i)
        for (const auto& node : attachmentGroups[i]) {
            if (!node || !node->getRenderBoundingRect().containsPoint(point))
                continue;
            // The highest render layer under the point wins. On equal layers the later group is
            // taken, which puts an outer attachment ahead of one nested in it.
            if (node->getRenderLayer() >= bestLayer) {
                bestLayer = node->getRenderLayer();
                found = static_cast<int>(i);
            }
        }
    return found;
}

int AttachmentEditorScreen::findGroupOfAttachment(const std::shared_ptr<NodeBase>& node) const
{
    // Compares just the front node, which collectAttachmentGroups makes the attachment itself. A
    // child node of an attachment therefore gives -1.
    for (size_t i = 0; i < attachmentGroups.size(); ++i)
        if (!attachmentGroups[i].empty() && attachmentGroups[i].front() == node)
            return static_cast<int>(i);
    return -1;
}

std::shared_ptr<NodeAttach> AttachmentEditorScreen::getAttachmentAtTouch()
{
    if (!gunTransform)
        return nullptr;
    const int group = findGroupAtPoint(touchPointInWorld());
    if (group < 0)
        return nullptr;
    // The cast result can be null if the front node is of another class, so callers test the
    // pointer.
    return std::dynamic_pointer_cast<NodeAttach>(attachmentGroups[static_cast<size_t>(group)].front());
}

// ---- selection ----

void AttachmentEditorScreen::selectAttachment(std::shared_ptr<NodeAttach> node)
{
    // Runs first because it hides the mounts of the previous selection; once selectedAttachment is
    // replaced, those mounts could no longer be found from here.
    deselectAttachment();
    attachmentMoved = false;
    attachmentAdded = false;
    selectedAttachment = node;
    if (gunController && node) {
        // Loads the variants of this attachment for the mount orientations, keyed by orientation
        // name. moveRailAttachment switches to one of them when a drag reaches a rail of another
        // orientation.
        orientedAttachments.clear();
        for (auto& [orientation, variant] : gunController->loadOrientedAttachments(
                 attachment_placement_detail::baseResourceIDOf(*node), node->getName()))
            if (auto attach = std::dynamic_pointer_cast<NodeAttach>(variant))
                orientedAttachments[orientation] = attach;
        node->calculateAttachmentSegments();
        node->updateAttachmentSegments();
        for (const auto& mount : node->getValidMounts())
            if (mount)
                mount->setRenderEnabled(true);
        gunController->invalidateOrderAndPosition();
    }
    updateButtons();
}

void AttachmentEditorScreen::deselectAttachment()
{
    if (selectedAttachment) {
        // The valid mounts are asked of the selection, so they must be hidden before the pointer
        // is cleared.
        for (const auto& mount : selectedAttachment->getValidMounts())
            if (mount)
                mount->setRenderEnabled(false);
        if (gunController)
            gunController->invalidateOrderAndPosition();
        selectedAttachment = nullptr;
        orientedAttachments.clear();
    }
    updateButtons();
}

void AttachmentEditorScreen::selectAttachmentOnMount(const std::string& nodeName, const std::string& baseResourceID,
                                                     std::shared_ptr<NodeMount> mount, float railPosition)
{
    if (!gunController || !mount || nodeName.empty() || baseResourceID.empty())
        return;
    if (std::shared_ptr<NodeAttach> child = mount->getChildAttachment(nodeName, baseResourceID, railPosition))
        selectAttachment(child);
}

// Finds an attachment again by its identity instead of by pointer, and selects the first match. If
// nothing matches, the present selection is left as it is.
void AttachmentEditorScreen::reresolveSelection(const std::string& itemPath, const std::string& nodeName,
                                                const std::string& baseResourceID)
{
    if (!gunController || nodeName.empty())
        return;
    std::shared_ptr<NodeRoot> root = gunController->getRootNode();
    if (!root)
        return;
    // Every internal attachment of the gun shares one item path: name and package tell them apart.
    for (const auto& node : root->getAllDescendantsMatching("NodeAttach", baseResourceID, "", nodeName, "", itemPath))
        if (auto attach = std::dynamic_pointer_cast<NodeAttach>(node)) {
            selectAttachment(attach);
            return;
        }
}

void AttachmentEditorScreen::selectAttachmentWithItemPath(const std::string& path)
{
    if (!gunController || path.empty() || !gunController->getRootNode())
        return;
    // Uses the name and package stored along with the path by touchBegin, so the three reselect
    // fields have to be set and cleared together.
    reresolveSelection(path, reselectNodeName, reselectBaseResourceID);
}

// ---- touches ----

bool AttachmentEditorScreen::touchBegin(float x, float y, long count)
{
    touchActive = true;
    selectionChangedThisTouch = false;
    fingerDown = true;
    dragging = false;
    touchBeginPoint = touchPoint = previousTouchPoint = zcore::Vec2(x, y);
    touchDelta = zcore::Vec2(0.0f, 0.0f);
    touchPhase = 0;
    railDragDistance = 0.0f;
    if (touchController) {
        // The buttons get the touch first. If they take it, nothing is picked, and later moves and
        // the end are passed on to them as well.
        touchTakenByControls = touchController->touchBegin(x, y, count);
        if (touchTakenByControls)
            return true;
    }
    if (zoomViewer)
        zoomViewer->show();
    closestMount = nullptr;
    std::shared_ptr<NodeAttach> node = getAttachmentAtTouch();
    // Touching the attachment that is already selected changes nothing here, so a drag can start
    // on it and touchEnd can treat a plain tap as a deselection.
    if (node && node != selectedAttachment) {
        if (!selectedAttachment) {
            selectAttachment(node);
        } else {
            // Another attachment is selected, so its move has to be finished before the new one
            // takes over. The touched node is remembered by path, name and package because
            // finishActiveMove looks it up in the tree as it stands after the commit.
            reselectItemPath = node->getItemPath();
            reselectNodeName = node->getName();
            reselectBaseResourceID = attachment_placement_detail::baseResourceIDOf(*node);
            finishActiveMove();
        }
        selectionChangedThisTouch = true;
    }
    fingerDown = true;
    if (selectedAttachment) {
        // Taken after the selection may have changed, so the drag starts from the values of the
        // attachment that will actually move.
        dragStartPosition = selectedAttachment->getTransformation().position;
        dragStartRailPosition = dragRailPosition = selectedAttachment->getRailMountLocationPercentage();
        dragStartMount = std::dynamic_pointer_cast<NodeMount>(selectedAttachment->getParent().lock());
    }
    return true;
}

bool AttachmentEditorScreen::followTouch(float x, float y, int phase)
{
    if (!touchActive) {
        fingerDown = false;
        dragging = false;
        return false;
    }
    previousTouchPoint = touchPoint;
    touchPoint = zcore::Vec2(x, y);
    // The vertical part is reversed because touch coordinates grow downwards. A move from (100,
    // 200) to (110, 190) gives (10, 10).
    touchDelta = zcore::Vec2(x - previousTouchPoint.x, previousTouchPoint.y - y);
    touchPhase = phase;
    return true;
}

bool AttachmentEditorScreen::touchMove(float x, float y)
{
    using namespace attachment_placement_detail;
    if (!followTouch(x, y, 1))
        return false;
    // Summed up from the first move, before the drag threshold is passed, so a rail attachment
    // catches up with the finger when the drag begins.
    railDragDistance += touchDelta.x * screenScaleOf(gunController);
    fingerDown = true;
    if (!dragging) {
        // The comparison is strict and made for each axis: from x = 100, a move to 125 is still a
        // tap and a move to 126 starts the drag.
        if (std::fabs(x - touchBeginPoint.x) > kDragStart || std::fabs(y - touchBeginPoint.y) > kDragStart) {
            dragging = true;
            if (zoomViewer && zoomViewer->getCurrentState() == ZoomViewer::Waiting)
                zoomViewer->setLocked(true);
        }
        // Also clears the delta of the move that starts the drag, so a point attachment does not
        // jump by the distance covered so far.
        touchDelta = zcore::Vec2(0.0f, 0.0f);
    }
    if (touchTakenByControls) {
        if (touchController)
            touchController->touchMove(x, y);
        return true;
    }
    float margin = 0.1f;
    if (fingerDown && dragging) {
        const float height = ZPOpenGLManager::sharedManager()->GetHardwareHeight();
        // Near the top or bottom edge the camera gets a wider margin. On a height of 1000, y = 30
        // gives 0.03 and a margin of 0.4, y = 80 gives 0.08 and 0.2, and y = 500 keeps 0.1. An
        // unknown height counts as the middle.
        const float r = height > 0.0f ? y / height : 0.5f;
        if (r < 0.05f || r > 0.95f)
            margin = 0.4f;
        else if (r < 0.1f || r > 0.9f)
            margin = 0.2f;
    }
    fitCameraToGun(margin, 0.3f);
    if (selectedAttachment && dragging) {
        // Marks the change for finishActiveMove; the move itself is not committed until the
        // selection is changed or dropped.
        attachmentMoved = true;
        selectedAttachment->beginDragging();
        updateButtons();
        dragSelectedAttachment();
    }
    return dragging;
}

bool AttachmentEditorScreen::touchEnd(float x, float y)
{
    if (!followTouch(x, y, 2))
        return false;
    int magnifierState = ZoomViewer::Hidden;
    if (zoomViewer) {
        // Read before the viewer is unlocked and hidden, because the state decides below whether
        // the release picks an attachment.
        magnifierState = zoomViewer->getCurrentState();
        zoomViewer->setLocked(false);
        zoomViewer->hide();
    }
    fingerDown = false;
    if (touchTakenByControls) {
        if (touchController)
            touchController->touchEnd(x, y);
        touchTakenByControls = false;
        dragging = false;
        return touchActive;
    }
    bool picked = false;
    // With the magnifier open and nothing selected, lifting the finger selects what lies under it.
    // The picked flag then keeps the block below from treating the same release as a tap that
    // deselects.
    if (magnifierState == ZoomViewer::Shown && !selectedAttachment) {
        if (std::shared_ptr<NodeAttach> node = getAttachmentAtTouch()) {
            selectAttachment(node);
            picked = true;
        }
    }
    if (selectedAttachment && !picked) {
        selectedAttachment->endDragging();
        if (selectedAttachment->getMountType() == NodeMount::MountTypePoint) {
            // While dragged, a point attachment floats with the finger; on release it returns to
            // the origin of the mount it now hangs on.
            selectedAttachment->getTransformation().position = zcore::Vec3(0.0f, 0.0f, 0.0f);
            selectedAttachment->updatePosition();
        }
        if (dragging) {
            // Both the mount the drag started on and the present one have their external item
            // paths reset, since the attachment may have left one and joined the other.
            if (dragStartMount) {
                dragStartMount->resetExternalAttachmentItemPaths();
                if (auto present = std::dynamic_pointer_cast<NodeMount>(selectedAttachment->getParent().lock()))
                    present->resetExternalAttachmentItemPaths();
            }
        } else if (!selectionChangedThisTouch) {
            // A tap that neither dragged nor changed the selection ends it. With an empty path
            // finishActiveMove commits a pending change but selects nothing afterwards.
            reselectItemPath.clear();
            reselectNodeName.clear();
            reselectBaseResourceID.clear();
            finishActiveMove();
            deselectAttachment();
        }
    }
    touchTakenByControls = false;
    dragging = false;
    touchActive = false;
    return true;
}

bool AttachmentEditorScreen::touchCancelled(float /*x*/, float /*y*/)
{
    fingerDown = false;
    dragging = false;
    // Remembers the old state for the result, so a second cancel returns false. Once touchActive
    // is cleared, followTouch turns down further moves of this touch.
    const bool was = touchActive;
    touchActive = false;
    return was;
}

// ---- drags ----

void AttachmentEditorScreen::dragSelectedAttachment()
{
    if (!selectedAttachment)
        return;
    selectedAttachment->setUserModified(true);
    switch (selectedAttachment->getMountType()) {
    case NodeMount::MountTypePoint:
        movePointAttachment();
        break;
    case NodeMount::MountTypeRail:
        moveRailAttachment();
        break;
    default:
        break;
    }
}

void AttachmentEditorScreen::movePointAttachment()
{
    using namespace attachment_placement_detail;
    const zcore::Vec2 p = touchPointInWorld();
    if (!selectedAttachment)
        return;
    // Keeps the mount of the previous move, whose occupant must be released once the attachment
    // goes on to another mount.
    std::shared_ptr<NodeMount> previous = closestMount;
    closestMount = selectedAttachment->getValidMountClosestToPoint(p);
    // Nowhere to go: the attachment stays where it is.
    if (!closestMount)
        return;
    std::shared_ptr<NodeBase> parent = selectedAttachment->getParent().lock();
    if (parent && parent != closestMount) {
        // The attachment already on the target mount is marked as colliding. This must come before
        // the dragged one is attached, or the search could return the dragged one instead.
        if (auto occupant = std::dynamic_pointer_cast<NodeAttach>(
                closestMount->getFirstDescendantMatching("NodeAttach", "", "", "", "", "")))
            occupant->collide();
        parent->detachChild(*selectedAttachment);
        selectedAttachment->setParent(closestMount);
        selectedAttachment->getTransformation().position = zcore::Vec3(0.0f, 0.0f, 0.0f);
        selectedAttachment->updatePosition();
        dragStartPosition = selectedAttachment->getTransformation().position;
        selectedAttachment->calculateAttachmentSegments();
        // Leaving a mount gives its occupant its place back. The dragged attachment has been
        // detached from it by now, so the search can no longer find that one here.
        if (previous && previous != closestMount)
            if (auto occupant = std::dynamic_pointer_cast<NodeAttach>(
                    previous->getFirstDescendantMatching("NodeAttach", "", "", "", "", "")))
                occupant->uncollide(false);
    }
    if (gunController) {
        const float s = screenScaleOf(gunController);
        zcore::Vec3& position = selectedAttachment->getTransformation().position;
        // Adds the finger's step to the position reached so far, and the result becomes the start
        // of the next step. With a scale of 2 a delta of 3 moves the attachment by 6; its depth is
        // kept.
        position = zcore::Vec3(dragStartPosition.x + s * touchDelta.x, dragStartPosition.y + s * touchDelta.y,
                               dragStartPosition.z);
        selectedAttachment->updatePosition();
        dragStartPosition = position;
    }
}

void AttachmentEditorScreen::moveRailAttachment()
{
    const zcore::Vec2 p = touchPointInWorld();
    if (!selectedAttachment)
        return;
    closestMount = selectedAttachment->getValidMountClosestToPoint(p);
    auto parent = std::dynamic_pointer_cast<NodeMount>(selectedAttachment->getParent().lock());
    if (selectedAttachment->getMountType() == NodeMount::MountTypeRail && parent && closestMount) {
        std::shared_ptr<NodeMount> target = closestMount;
        const float width = closestMount->getWidth();
        // The start fraction is turned into a distance on the target rail and the finger's travel
        // is added. With a width of 200, a start of 0.25 and a travel of 30, the distance passed
        // is 80 of 200.
        const float f = NodeTouch::getFingerMovedDeltaPercent(railDragDistance + width * dragStartRailPosition, width);
        if (closestMount == parent) {
            dragRailPosition = f;
        } else {
            // Read before selectedAttachment may be replaced, so the variant for the new
            // orientation can carry on under the same instance ID.
            const std::string instanceID = selectedAttachment->getInstanceID();
            const std::string from = NodeMount::getMountOrientationNameFromMountOrientation(parent->getMountOrientation());
            const std::string to =
                NodeMount::getMountOrientationNameFromMountOrientation(closestMount->getMountOrientation());
            // The old node has to leave its rail before the swap below, because afterwards
            // selectedAttachment may point to a different node.
            parent->detachChild(*selectedAttachment);
            if (from != to) {
                const auto variant = orientedAttachments.find(to);
                if (variant != orientedAttachments.end() && variant->second) {
                    selectedAttachment = variant->second;
                    selectedAttachment->runBlockOnTree([&instanceID](NodeBase& node) { node.setInstanceID(instanceID); });
                }
            }
            closestMount->attachNodeAsChild(*selectedAttachment);
            // The swap may have put another node into the tree, and the groups would still point
            // to the old one, so picking and highlights need them rebuilt.
            rebuildAttachmentGroups();
            cameraMargin = 0.0f;
            fitCameraToGun(0.1f, 1.3f);
            // On arrival at a new rail, a finger beyond one of its ends places the attachment at
            // that end: 1 past the right endpoint, 0 past the left.
            if (p.x > closestMount->getRightEndpoint().x)
                dragRailPosition = 1.0f;
            else if (p.x < closestMount->getLeftEndpoint().x)
                dragRailPosition = 0.0f;
            else
                dragRailPosition = f;
        }
        selectedAttachment->updateRailMount(target, dragRailPosition);
    }
    selectedAttachment->calculateAttachmentSegments();
    selectedAttachment->updateAttachmentSegments();
}

// ---- commits ----

void AttachmentEditorScreen::finishActiveMove()
{
    if (!selectedAttachment)
        return;
    if ((attachmentMoved || attachmentAdded) && editedItem) {
        // The flags are cleared before the commit, so a call made again during it, or later
        // without a new change, does not commit the same move twice.
        attachmentMoved = false;
        attachmentAdded = false;
        commitAttachmentMove(selectedAttachment, editedItem);
    }
    // Runs even when nothing had to be committed, since touchBegin relies on it to switch from one
    // attachment to the next.
    selectAttachmentWithItemPath(reselectItemPath);
}

// Builds a new item from the node tree and pushes it onto the edit stack. The order matters: read
// the moved attachment's data, detach what it displaced, build the item, then add the
// modifications. The item comes in by value, so it stays alive when editedItem is replaced at the
// end.
void AttachmentEditorScreen::commitAttachmentMove(std::shared_ptr<NodeAttach> node, std::shared_ptr<ZPItem> item)
{
    std::shared_ptr<ZPItem> current = editedItem ? editedItem : openedItem;
    std::string parentPath;
    std::vector<std::shared_ptr<ZPModification>> moved;
    if (node) {
        if (std::shared_ptr<NodeBase> parent = node->getParent().lock()) {
            parentPath = parent->getItemPath();
            // Internal attachments need their move written down as modifications of the parent's
            // item.
            if (node->isInternal())
                moved = node->getZPModifications(false);
        }
    }
    std::map<std::string, std::vector<std::shared_ptr<ZPModification>>> removals;
    if (gunController) {
        if (std::shared_ptr<NodeRoot> root = gunController->getRootNode()) {
            for (const auto& found : root->getAllDescendantsMatching("NodeAttach", "", "", "", "", "")) {
                auto attach = std::dynamic_pointer_cast<NodeAttach>(found);
                if (!attach || !attach->isColliding())
                    continue;
                std::shared_ptr<NodeBase> parent = attach->getParent().lock();
                if (!parent)
                    continue;
                // The parent's path is the key under which the removal is applied later, so it is
                // recorded before detachChild breaks the link to the parent.
                if (attach->isInternal())
                    removals[parent->getItemPath()].push_back(attach->getRemoveZPModification());
                parent->detachChild(*attach);
            }
        }
    }
    if (!gunController)
        return;
    // Created after the colliding attachments are detached, so the new item is built from a tree
    // without them.
    auto fresh = std::make_shared<ZPItem>(gunController, gunController->getRootNode());
    if (item)
        fresh->itemName = item->itemName;
    if (current)
        fresh->internalModifications = current->internalModifications;
    // The tree holds no skin the editor did not draw: the paint of the design stays.
    if (current && !fresh->skin)
        fresh->skin = current->skin;
    if (node && !moved.empty())
        if (std::shared_ptr<ZPItem> owner = fresh->itemAtItemPath(parentPath)) {
            // Earlier moves recorded under the same name are dropped first; otherwise the old
            // place would stay in the item next to the new one.
            owner->removeModsOfType(ZPItemModificationType::Move, node->getName());
            for (const auto& mod : moved)
                owner->addInternalModIfNeeded(mod);
        }
    for (const auto& [path, mods] : removals)
        if (std::shared_ptr<ZPItem> owner = fresh->itemAtItemPath(path))
            for (const auto& mod : mods)
                owner->addInternalModIfNeeded(mod);
    // Stored before the push, so editedItem already refers to the new design while the edit stack
    // handles it.
    editedItem = fresh;
    CustomizeGunScreen::screen()->pushEditWithItem(editedItem, ZPItemEditStack::EditType::Attachment);
}

// ---- highlights ----

void AttachmentEditorScreen::updateAttachmentHighlights(float dt)
{
    using namespace attachment_placement_detail;
    groupPulsePhase += dt;
    if (groupPulsePhase >= 3.0f)
        groupPulsePhase -= 3.0f;
    for (const auto& group : attachmentGroups)
        for (const auto& node : group) {
            // Every group starts from no glow, so one whose turn is over, or a former selection,
            // does not keep its colour.
            node->setGlowPercent(0.0f);
            node->setColorHighlight(zcore::Vec4(0.0f, 0.0f, 0.0f, 0.0f));
        }
    const size_t n = attachmentGroups.size();
    for (size_t i = 0; i < n; ++i) {
        // Spreads the starts over 2.5 seconds of the 3 second cycle, with half a second of glow
        // for each group. With 5 groups they start at 0, 0.5, 1, 1.5 and 2; with 10 they start
        // 0.25 apart and neighbours overlap.
        const float c = 2.5f / static_cast<float>(n) * static_cast<float>(i);
        if (!(c < groupPulsePhase && groupPulsePhase < c + 0.5f))
            continue;
        // Stretches the half second to the range 0 to 1: with a start of 0.5 and a phase of 0.75
        // the input is 0.5.
        const float v = ZPInterpolate::GetInterpolatedValue((groupPulsePhase - c) * 2.0f, IN_SSLoop);
        for (const auto& node : attachmentGroups[i]) {
            node->setGlowPercent(v);
            node->setColorHighlight(zcore::Vec4(1.0f, 0.0f, 0.0f, 1.0f));
        }
    }
    if (!selectedAttachment)
        return;
    const int selected = findGroupOfAttachment(selectedAttachment);
    if (selected < 0)
        return;
    selectionPulsePhase += dt;
    if (selectionPulsePhase >= 1.0f)
        selectionPulsePhase -= 1.0f;
    // Keeps the selection lit throughout its pulse: an interpolated 0 gives a glow of 0.5 and 1
    // gives the full 1. As this runs after the group cycle, blue replaces the red on the selected
    // group.
    const float glow = 0.5f * ZPInterpolate::GetInterpolatedValue(selectionPulsePhase, IN_SSLoop) + 0.5f;
    for (const auto& node : attachmentGroups[static_cast<size_t>(selected)]) {
        node->setGlowPercent(glow);
        node->setColorHighlight(zcore::Vec4(0.0f, 0.0f, 1.0f, 1.0f));
    }
}
