/*
 * Runs the screen for adding, removing and repairing attachments on a gun. The opened item is
 * copied into an edited item, which is loaded as a node tree into a separate gun controller drawn
 * beneath the screen's own controls. Some edits change the item and reload the tree, while a
 * removal detaches nodes from the live tree; both then rebuild the attachment groups, refit the
 * camera and refresh the buttons. Removals, internal changes and repairs are also pushed to the
 * customise screen as edit steps. A caller wanting the result goes through getValidatedItem, which
 * first finishes any move in progress and yields null while the node tree is not legal.
 */
#include "Customisation/AttachmentEditorScreen.h"

#include <algorithm>
#include <utility>

#include "Actions/ZPActionController.h"
#include "Common/KaloStyleHelper.h"
#include "Customisation/AttachmentSelectionScreen.h"
#include "Customisation/CustomisationContestLinks.h"
#include "Customisation/CustomizeGunScreen.h"
#include "Customisation/HubEditorOptions.h"
#include "Customisation/SelectedAttachmentDetails.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPNotificationManager.h"
#include "Items/NodeAttach.h"
#include "Items/NodeMount.h"
#include "Items/ZPItem.h"
#include "Items/ZPModification.h"
#include "Items/ZoomViewer.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPTouchController.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Screens/ZPTutorialManager.h"
#include "Widgets/NodeButton.h"

using nlohmann::json;

namespace attachment_editor_detail {
const char* const kScreenName = "AttachmentEditorScreen";
const char* const kLayout = "KaloMenu+AttachmentEditorScreen";
const char* const kConfigurationUpdated = "gunConfigurationDidUpdate";
// Checked before the selection screen opens, so 12 attachments still allow one more and 13 are
// refused. The popup text in addAttachmentTapped spells the number out, so the two must change
// together.
constexpr uint32_t kMaxExternalAttachments = 13;

// A null node or one that is not a button fails the cast and is ignored, which lets updateButtons
// pass its button fields without checking them.
void styleButton(const std::shared_ptr<NodeBase>& node, int style)
{
    if (auto button = std::dynamic_pointer_cast<NodeButton>(node))
        setButtonStyle(button, style);
}

void pushToHub(const std::shared_ptr<ZPItem>& item)
{
    CustomizeGunScreen::screen()->pushEditWithItem(item, ZPItemEditStack::EditType::Attachment);
}
}  // namespace attachment_editor_detail

AttachmentEditorScreen::AttachmentEditorScreen()
{
    using namespace attachment_editor_detail;
    screenLayer = 20.1f;
    coversScreensBelow = true;
    passesTouchesThrough = false;
    baseResourceInfo = new ZPBaseResourceInfo(kLayout);
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    gunTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 400), 0.0f, 0.0f, false, false);
    // The manager is handed a plain pointer to this screen, so the destructor has to unsubscribe
    // under the same name.
    ZPNotificationManager::sharedManager()->subscribeToNotification(kConfigurationUpdated, this);
}

AttachmentEditorScreen::~AttachmentEditorScreen()
{
    ZPNotificationManager::sharedManager()->unsubscribeToNotification(attachment_editor_detail::kConfigurationUpdated,
                                                                      this);
}

AttachmentEditorScreen* AttachmentEditorScreen::screen()
{
    return sharedScreen<AttachmentEditorScreen>(attachment_editor_detail::kScreenName);
}

void AttachmentEditorScreen::showForItem(std::shared_ptr<ZPItem> item, std::shared_ptr<KaloContest> contest,
                                         const json& options)
{
    AttachmentEditorScreen* shown = screen();
    // The item and contest must be in place before show(), because start() queues the load that
    // reads openedItem.
    shown->openedItem = std::move(item);
    shown->contest = std::move(contest);
    shown->show();
    // A true result switches standardMode to 0. addAttachmentTapped then passes its options on and
    // applies no contest limit rows, even if a contest is set.
    if (mergeHubEditorOptions(shown->screenData, options))
        shown->standardMode = 0;
}

// The edited copy wins once there is one; until then the item the screen was opened with stands
// in.
std::shared_ptr<ZPItem> AttachmentEditorScreen::getCurrentItem()
{
    return editedItem ? editedItem : openedItem;
}

// ---- life cycle ----

bool AttachmentEditorScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                                const NodeActivityData& data)
{
    if (activity == "addAttachmentTapped") {
        addAttachmentTapped();
        return true;
    }
    if (activity == "removeSelectedAttachmentTapped") {
        removeSelectedAttachmentTapped();
        return true;
    }
    return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
}

void AttachmentEditorScreen::start()
{
    ZPScreen::start();
    ZPTutorialManager::sharedManager()->reachedTrigger("AttachmentScreenEntered");
    // Empties the gun tree at once, so that nodes from an earlier showing are not drawn while the
    // new load waits for the next frame.
    if (gunController)
        gunController->removeAllNodes();
    ZPQuickStatusScreen::addQuickStatusScreenWithTitle("LOADING");
    // Loading is put off by one frame so the LOADING status can appear before the work begins. The
    // status is taken down first, then the tree is built from openedItem.
    runBlockNextFrame([this] {
        ZPQuickStatusScreen::removeQuickStatusScreen();
        showZPItem(openedItem, [] {});
        updateButtons();
    });
}

void AttachmentEditorScreen::stop() { ZPScreen::stop(); }

void AttachmentEditorScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    addButton = nodeNamed("ButtonAdd", true, nullptr);
    removeButton = nodeNamed("ButtonRemove", true, nullptr);
    // Nothing is selected yet, so the remove button starts in the same style updateButtons gives
    // it without a selection.
    attachment_editor_detail::styleButton(removeButton, 2);
    gunController = ZPNodeController::createNodeController();
    // The controller and the zoom viewer share this one transform, so a camera change made through
    // gunTransform reaches both.
    gunController->setTransform(gunTransform);
    gunController->setScreen(weak_from_this());
    // The gun takes no touches of its own: the editor's touch handling does all of it.
    if (std::shared_ptr<ZPTouchController> touches = gunController->getTouchController())
        touches->removeAllTouchableObjects();
    gunController->setTouchController(nullptr);
    // Move and camera state is reset on each load, since these fields outlive the nodes they
    // describe.
    touchTakenByControls = false;
    cameraMargin = 0.0f;
    closestMount = nullptr;
    dragStartRailPosition = 0.0f;
    dragRailPosition = 0.0f;
    attachmentMoved = false;
    attachmentAdded = false;
    zoomViewer = std::make_shared<ZoomViewer>(gunTransform);
}

void AttachmentEditorScreen::unloadAll()
{
    ZPScreen::unloadAll();
    if (gunController) {
        if (std::shared_ptr<ZPTouchController> touches = gunController->getTouchController())
            touches->removeAllTouchableObjects();
        gunController = nullptr;
    }
    zoomViewer = nullptr;
    openedItem = nullptr;
    addButton = nullptr;
    removeButton = nullptr;
    attachmentGroups.clear();
    // Clears options merged by showForItem, such as TestGun and UseMaxBounds, so they do not carry
    // over to the next opening.
    screenData = json();
}

void AttachmentEditorScreen::advanceByTime(float seconds)
{
    ZPScreen::advanceByTime(seconds);
    // The gun controller and zoom viewer are created in didLoadAll and dropped in unloadAll, hence
    // the checks here and in render.
    if (gunController)
        gunController->advanceByTime(seconds);
    if (gunTransform)
        gunTransform->advanceTime(seconds);
    if (zoomViewer)
        zoomViewer->advanceByTime(seconds);
    updateAttachmentHighlights(seconds);
}

void AttachmentEditorScreen::render()
{
    if (!loadLazily())
        return;
    setPreDrawState();
    ZPOpenGLManager::sharedManager()->setUniformFloat("light2Intensity", 0.0f);
    // Draw order matters: the gun goes first under its own transform, then loadProjection sets up
    // the projection for drawScreen, which puts the controls over the gun.
    if (gunTransform)
        gunTransform->applyOpenGLTransformation();
    if (gunController)
        gunController->render();
    loadProjection();
    drawScreen();
    setPostDrawState();
    if (zoomViewer)
        zoomViewer->drawZoomAtScreenPoint(touchPoint, [this] {
            if (gunController)
                gunController->render();
        });
}

void AttachmentEditorScreen::receiveNotification(std::string name, void* /*payload*/)
{
    if (name != attachment_editor_detail::kConfigurationUpdated)
        return;
    rebuildAttachmentGroups();
    // Zeroing the stored margin forces the refit, because fitCameraToGun ignores a call whose
    // margin equals the last one.
    cameraMargin = 0.0f;
    fitCameraToGun(0.1f, 1.3f);
}

// ---- the gun tree ----

void AttachmentEditorScreen::showZPItem(std::shared_ptr<ZPItem> item, std::function<void()> completion)
{
    // Holding the source in a local keeps it alive when the caller passes editedItem itself, which
    // is replaced below by a new copy. Afterwards, pointers to the former editedItem no longer
    // refer to the item being edited.
    std::shared_ptr<ZPItem> source = item ? std::move(item) : openedItem;
    if (!source) {
        ZPAlertMessage("AttachmentEditorScreen showZPItem: There is no ZPItem to show!");
        return;
    }
    // The selection lives in the tree about to go; it is looked up again in the new one.
    std::string selectedPath, selectedName, selectedID;
    // Path, name and resource ID are saved as strings because the node itself belongs to the old
    // tree. They must be read before deselectAttachment and before the nodes are removed.
    if (selectedAttachment) {
        selectedPath = selectedAttachment->getItemPath();
        selectedName = selectedAttachment->getName();
        if (auto info = selectedAttachment->getBaseResourceSpecification())
            selectedID = info->getBaseResourceID();
        deselectAttachment();
    }
    editedItem = std::make_shared<ZPItem>(*source);
    if (gunController) {
        gunController->removeSkinsForLoadedPackages();
        gunController->removeAllNodes();
    }
    if (!gunTransform)
        return;
    // The camera is saved by value and put back once loading succeeds, so the refit in
    // onItemLoaded starts from the view the player had.
    const ZPTransformState camera = gunTransform->getCurrentTransform();
    if (!editedItem || !gunController)
        return;
    std::weak_ptr<ZPScreen> weakSelf = weak_from_this();
    editedItem->loadIntoNodeController(
        gunController,
        [this, weakSelf, camera, completion = std::move(completion), selectedPath, selectedName,
         selectedID](const json&) {
            // The callback may run after the screen is gone. The weak pointer is tested before any
            // use of the captured this pointer.
            if (weakSelf.expired())
                return;
            if (gunTransform)
                gunTransform->setCurrentTransform(camera);
            onItemLoaded();
            // The order is fixed: onItemLoaded rebuilds the groups for the new nodes, then the old
            // selection is looked up, then the caller's completion runs and may select something
            // else. With nothing selected before, the name is empty and the lookup is skipped.
            if (!selectedName.empty())
                reresolveSelection(selectedPath, selectedName, selectedID);
            if (completion)
                completion();
        },
        [this, weakSelf](const json&, const std::string&) {
            if (!weakSelf.expired())
                onItemLoaded();
        });
}

void AttachmentEditorScreen::onItemLoaded()
{
    if (gunController) {
        if (std::shared_ptr<NodeRoot> root = gunController->getRootNode())
            for (const auto& frame : root->getAllDescendantsMatching("NodeFrame", "", "", "", "", ""))
                frame->setNodeValue(true, "PreventGunActions");
    }
    rebuildAttachmentGroups();
    cameraMargin = 0.0f;
    fitCameraToGun(0.1f, 1.3f);
    updateButtons();
}

void AttachmentEditorScreen::updateButtons()
{
    using namespace attachment_editor_detail;
    if (addButton)
        addButton->setRenderEnabled(true);
    if (removeButton)
        removeButton->setRenderEnabled(true);
    styleButton(addButton, 0);
    styleButton(removeButton, selectedAttachment ? 0 : 2);
    // The result is not needed here; the call is made for the inoperable marks it puts on mounts
    // when the tree is illegal.
    checkForFunctionalGun();
}

// Moves the camera to frame the whole gun, and skips the work when the margin is unchanged. After
// a fit with 0.1, another call with 0.1 returns at once; callers that need a refit set
// cameraMargin to 0 first, so that 0.1 differs from it.
void AttachmentEditorScreen::fitCameraToGun(float margin, float duration)
{
    if (margin == cameraMargin)
        return;
    cameraMargin = margin;
    if (screenData.is_object()) {
        const auto found = screenData.find("UseMaxBounds");
        // Only an explicit false turns the fit off; a missing or non-boolean value leaves it on.
        // The margin has already been stored by then.
        if (found != screenData.end() && found->is_boolean() && !found->get<bool>())
            return;
    }
    if (gunTransform && gunController)
        gunTransform->transitionToRect(gunController->getBoundingRectForRootTree(), margin, duration);
}

// ---- adding ----

void AttachmentEditorScreen::addAttachmentTapped()
{
    using namespace attachment_editor_detail;
    // A move in progress is finished first, so the count and the item handed to the selection
    // screen include it.
    finishActiveMove();
    bool unlockAll = false;
    if (screenData.is_object()) {
        const auto found = screenData.find("TestGun");
        if (found != screenData.end() && found->is_boolean())
            unlockAll = found->get<bool>();
    }
    const json options{{"AllowPurchases", allowPurchases}, {"UnlockAllAttachments", unlockAll}};
    if (!editedItem || !openedItem)
        return;
    if (editedItem->numExternalAttachments() >= kMaxExternalAttachments) {
        ZPFadingTextPopup::showText("You can only add 13 attachments to your gun!");
        return;
    }
    json passedData;
    std::vector<ZPRow> allowedRows;
    // Three cases: mode 0 passes the options without limits, a contest in another mode passes the
    // options plus its limit rows, and otherwise both stay empty.
    if (standardMode == 0) {
        passedData = options;
    } else if (contest) {
        passedData = options;
        allowedRows = getAttachmentLimitRowsForContest(contest);
    }
    AttachmentSelectionScreen::showForItem(
        gunController, openedItem->itemKey, editedItem, passedData, allowedRows,
        [](std::shared_ptr<SelectedAttachmentDetails> details) {
            AttachmentEditorScreen::screen()->receiveSelectedAttachment(std::move(details));
        });
}

void AttachmentEditorScreen::receiveSelectedAttachment(std::shared_ptr<SelectedAttachmentDetails> details)
{
    // Clearing the selection first leaves showZPItem no old selection to restore, so the new
    // attachment becomes the selected one. Null details still deselect and refit the camera, but
    // add nothing.
    deselectAttachment();
    if (details) {
        addAttachmentWithDetails(std::move(details));
        ZPTutorialManager::sharedManager()->reachedTrigger("NewAttachmentSelected");
    }
    cameraMargin = 0.0f;
    fitCameraToGun(0.1f, 0.3f);
}

void AttachmentEditorScreen::addAttachmentWithDetails(std::shared_ptr<SelectedAttachmentDetails> details)
{
    using namespace attachment_editor_detail;
    if (editedItem && details) {
        if (details->isExternal) {
            std::string type, key;
            ZPZephrinObjectManager::getPackageKeyAndTypeForBaseResourceID(details->baseResourceID, type, key);
            const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(type, key);
            if (!row.exists) {
                ZPShowMessage("Could not find attachment in database?", "Error");
                return;
            }
            // This return is silent, unlike the other two. All three leave the item untouched and
            // skip both the reload and the sound.
            if (!row.isColored())
                return;
            // Hung nowhere, the add would still reach the history through the next commit.
            std::shared_ptr<ZPItem> owner;
            // The new part belongs to the item that carries the mount, which may itself be an
            // attachment, so the owner is found by the mount's path within editedItem.
            if (details->mount)
                owner = editedItem->itemAtItemPath(details->mount->getItemPath());
            if (!owner) {
                ZPFadingTextPopup::showText("No free mount for this attachment");
                return;
            }
            auto attachment = std::make_shared<ZPItem>(type, key);
            // The placement is stored as a Move modification on the attachment itself. A rail
            // position of 0.25 is saved as positionPercent 0.25, and the same 0.25 is used to
            // select the part after the reload.
            auto placement = std::make_shared<ZPModification>(json());
            placement->modType = ZPItemModificationType::Move;
            placement->nodeName = details->attachNodeName;
            placement->baseResourceID = details->baseResourceID;
            placement->positionPercent = details->railPosition;
            placement->mountNodeName = details->mount->getName();
            attachment->addMod(placement);
            owner->addExternalAttachment(attachment);
        } else {
            // An internal choice first drops the earlier internal modifications for that node
            // name, then is pushed to the hub at once. The external branch makes no push here; it
            // only leads to attachmentAdded being set after the load.
            editedItem->removeAllInternalModsForInternalAttachment(details->attachNodeName);
            pushToHub(editedItem);
        }
        showZPItem(editedItem, [this, details] {
            if (!gunController || !details->mount)
                return;
            std::shared_ptr<NodeRoot> root = gunController->getRootNode();
            if (!root)
                return;
            // This mount belongs to the tree that was just replaced, so its counterpart must be
            // found in the new one before anything is selected on it.
            const std::shared_ptr<NodeMount>& wanted = details->mount;
            std::shared_ptr<NodeBase> found;
            // At the root path "/" the mount is matched by resource ID and name. Deeper mounts are
            // matched by item path alone, taking the first hit.
            if (wanted->getItemPath() == "/") {
                std::string wantedID;
                if (auto info = wanted->getBaseResourceSpecification())
                    wantedID = info->getBaseResourceID();
                found = root->getFirstDescendantMatching("NodeMount", wantedID, "", wanted->getName(), "", "");
            } else {
                const auto all = root->getAllDescendantsMatching("NodeMount", "", "", "", "", wanted->getItemPath());
                if (!all.empty())
                    found = all.front();
            }
            selectAttachmentOnMount(details->attachNodeName, details->baseResourceID,
                                    std::dynamic_pointer_cast<NodeMount>(found), details->railPosition);
            attachmentAdded = true;
        });
    }
    // The sound runs through the screen's own controller, since the button is not part of the gun
    // tree.
    if (addButton && nodeController) {
        if (std::shared_ptr<ZPActionController> actions = nodeController->getActionController())
            actions->runAction(json{{"ActionType", "PlaySound"},
                                    {"Nodes", json::array({addButton->getNodeID()})},
                                    {"Sound", "AttachmentOn.wav"}},
                               addButton, std::string(), 0.0f, false);
    }
}

// ---- removing ----

void AttachmentEditorScreen::removeSelectedAttachmentTapped()
{
    if (!selectedAttachment)
        return;
    // A local reference keeps the node available for the steps after the deselection.
    std::shared_ptr<NodeAttach> node = selectedAttachment;
    deselectAttachment();
    if (!editedItem)
        return;
    // The item is changed first and the node then detached from the live tree, so a removal needs
    // no reload through showZPItem.
    editedItem->removeNodeAttach(*node);
    detachAttachmentNodes({node});
    attachment_editor_detail::pushToHub(editedItem);
}

void AttachmentEditorScreen::detachAttachmentNodes(const std::vector<std::shared_ptr<NodeAttach>>& nodes)
{
    for (const auto& node : nodes) {
        // Null entries and nodes whose parent is already gone are skipped. The shared refresh
        // below still runs, even for an empty list.
        if (!node)
            continue;
        if (std::shared_ptr<NodeBase> parent = node->getParent().lock())
            parent->detachChild(*node);
    }
    rebuildAttachmentGroups();
    cameraMargin = 0.0f;
    fitCameraToGun(0.1f, 1.3f);
    updateButtons();
}

// ---- the working check ----

bool AttachmentEditorScreen::checkForFunctionalGun()
{
    if (!gunController)
        return false;
    if (gunController->verifyNodeTreeIsLegal())
        return true;
    if (std::shared_ptr<NodeRoot> root = gunController->getRootNode()) {
        for (const auto& node : root->getAllDescendantsMatching("NodeMount", "", "", "", "", "")) {
            auto mount = std::dynamic_pointer_cast<NodeMount>(node);
            if (!mount)
                continue;
            // Clearing the mark first gives each mount a fresh verdict, so one that has been
            // filled since the last pass loses it. Only internal mounts that are not operational
            // get it back; external mounts end up unmarked.
            mount->setInoperable(false);
            if (!mount->isOperational() && mount->isInternal())
                mount->setInoperable(true);
        }
    }
    ZPLogMessage("AttachmentEditorScreen checkForFunctionalGun: Illegal mount on gun.");
    return false;
}

// Returns the current item if the gun tree is legal. Otherwise it offers the repair popup and
// returns null without waiting for the answer, so the caller has to ask again later. A missing gun
// controller also counts as not functional.
std::shared_ptr<ZPItem> AttachmentEditorScreen::getValidatedItem()
{
    finishActiveMove();
    if (checkForFunctionalGun())
        return editedItem ? editedItem : openedItem;
    handleNonFunctionalGun();
    return nullptr;
}

void AttachmentEditorScreen::handleNonFunctionalGun()
{
    if (!openedItem)
        return;
    const json white = json::array({json::array({1, 1, 1, 1}), json::array({1, 1, 1, 1})});
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "Non-Functional Gun",
        "This gun is missing required attachments!\nUnless you cancel all of your changes, you will not be able to "
        "leave this screen while the gun is in an invalid state.\n\nAutomatically fix the issues?",
        {"NO THANKS", "FIX"}, white, {"x", "checkmark"}, white, [this](int button) {
            // Buttons are numbered in label order: 0 is NO THANKS and changes nothing, 1 is FIX.
            if (button != 1)
                return;
            fixNonFunctionalGun();
            // The repair edits only the item's data, so the tree is reloaded to bring the restored
            // parts into view.
            showZPItem(editedItem ? editedItem : openedItem, [] {});
        });
}

// Repairs by undoing removals: for each internal mount that is not operational, it looks for a
// Remove modification naming that mount and erases it. Mounts without such an entry are left as
// they are.
void AttachmentEditorScreen::fixNonFunctionalGun()
{
    std::shared_ptr<ZPItem> item = editedItem ? editedItem : openedItem;
    if (!gunController || !item)
        return;
    std::shared_ptr<NodeRoot> root = gunController->getRootNode();
    if (!root)
        return;
    for (const auto& node : root->getAllDescendantsMatching("NodeMount", "", "", "", "", "")) {
        auto mount = std::dynamic_pointer_cast<NodeMount>(node);
        if (!mount || mount->isOperational() || !mount->isInternal())
            continue;
        auto& mods = item->internalModifications;
        std::shared_ptr<ZPModification> found;
        for (const auto& mod : mods)
            if (mod && mod->modType == ZPItemModificationType::Remove && mod->mountNodeName == mount->getName()) {
                found = mod;
                break;
            }
        if (!found)
            continue;
        // The value to erase is a separate shared pointer rather than a reference into the list,
        // so it stays intact while std::remove shifts the elements.
        mods.erase(std::remove(mods.begin(), mods.end(), found), mods.end());
        // Pushed once per repaired mount, so two restored parts make two pushes.
        attachment_editor_detail::pushToHub(item);
    }
}
