/*
 * Runs a session on one item, whose working copy in currentItem passes between a skin, an
 * attachment and a sticker editor. startCustomizeWithItem checks its input, stores copies and
 * callbacks and shows the screen; start() then begins the undo history and opens the first editor.
 * Changing tabs reads the open editor's item into currentItem, hides that editor and opens the
 * next, while undo and redo take currentItem from the history and bring the editor in line. Accept
 * and cancel hand the item to the opener. The skin editor is called directly, the other two
 * through slots in links() that are tested before use.
 */
#include "Customisation/CustomizeGunScreen.h"

#include "Actions/ZPActionController.h"
#include "Collection/KaloCatalogueRows.h"
#include "Common/KaloStyleHelper.h"
#include "Contests/KaloContest.h"
#include "Customisation/CustomisationContestLinks.h"
#include "Customisation/SkinEditorScreen.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPProductPlatformBase.h"
#include "Rendering/ZPDynamicTextureDrawer.h"
#include "Rendering/ZPOpenGLManager.h"
#include "SceneGraph/ZPNodeController.h"
#include "Skinning/ItemSkinValue.h"
#include "Screens/ZPOverlayScreen.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextLabel.h"

using nlohmann::json;

namespace customize_gun_detail {

constexpr const char* kScreenName = "CustomizeGunScreen";
constexpr const char* kLayout = "KaloMenu+CustomizeGunScreen";
constexpr const char* kPreviewChanged = "PreviewChanged";
// The ids must stay consecutive from 1: colorTabs loops over them and uses id - 1 as an array
// index, and processUndoRedo uses 0 for "no editor".
constexpr int kSkinEditor = 1;
constexpr int kAttachmentEditor = 2;
constexpr int kStickerEditor = 3;
// Inactive look of the undo and redo buttons (still tappable).
constexpr int kButtonNormal = 0;
constexpr int kButtonInactive = 2;
const zcore::Vec4 kSelectedTab(0.69f, 0.137f, 0.137f, 1.0f);
const zcore::Vec4 kOtherTab(0.35f, 0.35f, 0.35f, 1.0f);

// Just logs; the caller itself carries out the fallback that the effect text describes.
void linkMissing(const std::string& what, const std::string& effect)
{
    ZPLogMessage("CustomizeGunScreen: no link is installed for " + what + "; " + effect);
}

// The item's JSON with its skin, rebuilt: nothing is shared with the original.
std::shared_ptr<ZPItem> deepCopy(const std::shared_ptr<ZPItem>& item)
{
    // The copy goes through JSON, so an edit to it cannot reach the opener's object. A null item
    // gives null.
    return item ? std::make_shared<ZPItem>(item->flatten(true), nullptr) : nullptr;
}

bool isEmptyOptions(const json& options)
{
    // A scalar such as false or "" is not empty here and would still be merged.
    return options.is_null() || ((options.is_array() || options.is_object()) && options.empty());
}

bool attachmentEditorBuilt()
{
    // Tests the opening slot alone. The editor's other slots can still be empty, so each is tested
    // again where it is called.
    return static_cast<bool>(CustomizeGunScreen::links().attachmentEditor.showForItem);
}

bool stickerEditorBuilt()
{
    return static_cast<bool>(CustomizeGunScreen::links().stickerEditor.showForSkin);
}

}  // namespace customize_gun_detail

CustomizeGunScreen::CustomizeGunScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(customize_gun_detail::kLayout);
    screenLayer = 21.0f;
    passesTouchesThrough = true;
    unloadOnStop = true;
    currentEditor = customize_gun_detail::kSkinEditor;
}

CustomizeGunScreen* CustomizeGunScreen::screen()
{
    // The same object serves each opening, so state outlives a session: startCustomizeWithItem and
    // start() must overwrite what the last one left, and stop() clears the options.
    return sharedScreen<CustomizeGunScreen>(customize_gun_detail::kScreenName);
}

CustomizeGunLinks& CustomizeGunScreen::links()
{
    // Built on the first call, so setup code may fill the slots at any point of launch without
    // depending on the order of static initialisation.
    static CustomizeGunLinks slots;
    return slots;
}

CustomizeGunScreen* CustomizeGunScreen::startCustomizeWithItem(std::shared_ptr<ZPItem> item,
                                                                const std::string& acceptText,
                                                                std::shared_ptr<KaloContest> contest,
                                                                ItemCallback acceptCallback,
                                                                ItemCallback cancelCallback, const json& options)
{
    using namespace customize_gun_detail;
    CustomizeGunScreen* hub = screen();
    // Both are needed: accept hands the design out and cancel is the only way back.
    if (!acceptCallback || !cancelCallback) {
        report("CustomizeGunScreen startCustomizeWithItem: an accept and a cancel callback are both needed; not opened");
        if (cancelCallback)
            cancelCallback(item);
        return hub;
    }
    // From here on cancelCallback is known to be set, which is why this check and the next call it
    // untested. In this case it receives a null item, so an opener's callback has to cope with
    // null.
    if (!item) {
        report("CustomizeGunScreen startCustomizeWithItem: no item to customise; not opened");
        cancelCallback(item);
        return hub;
    }
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(item->itemType, item->itemKey);
    // This refusal reports nothing, unlike the two above; the opener learns of it through
    // cancelCallback alone. All the checks come before the first write to the hub, so a refused
    // call leaves the stored session as it was.
    if (!row.isColored()) {
        cancelCallback(item);
        return hub;
    }
    if (ZPProductPlatformBase* product = ZPProductPlatformBase::sharedManagerIfInstalled())
        product->logCrashlytics("Starting Customize Of Gun: " + item->itemKey);

    hub->acceptCallback = std::move(acceptCallback);
    hub->cancelCallback = std::move(cancelCallback);
    hub->currentItem = deepCopy(item);
    hub->contest = std::move(contest);
    hub->acceptButtonText = acceptText;
    // A second, separate copy: if it shared the object in currentItem, edits would also shift the
    // starting point they are compared with.
    hub->startingItem = deepCopy(item);
    if (!isEmptyOptions(options)) {
        // The merge needs an object to write into. With screenData null and options {"TestGun":
        // true}, screenData becomes {} and then {"TestGun": true}.
        if (!hub->screenData.is_object())
            hub->screenData = json::object();
        ZPJSON::merge(hub->screenData, options);
    }
    // Comes last because start() reads currentItem, contest, acceptButtonText and screenData.
    hub->show();
    return hub;
}

bool CustomizeGunScreen::isTestGun() const
{
    if (!screenData.is_object())
        return false;
    const auto found = screenData.find("TestGun");
    // Only a JSON boolean counts: {"TestGun": true} gives true, while 1 or "true" gives false.
    return found != screenData.end() && found->is_boolean() && found->get<bool>();
}

json CustomizeGunScreen::editorOptions() const
{
    // The editors are given this one flag, not the whole of screenData. Without it they get null
    // rather than an empty object.
    return isTestGun() ? json{{"TestGun", true}} : json();
}

void CustomizeGunScreen::start()
{
    using namespace customize_gun_detail;
    // The first state is the opening design; it can never be undone.
    editStack = ZPItemEditStack();
    // Pushed before an editor opens, so that the first edit lands above it. Its Skin type never
    // picks an editor, because undo() and redo() act on the type of a later entry.
    editStack.pushItem(currentItem, ZPItemEditStack::Skin);
    ZPDynamicTextureDrawer::sharedManager()->flushAll();
    ZPScreen::start();
    currentEditor = kSkinEditor;
    if (!acceptButtonText.empty())
        if (std::shared_ptr<NodeButton> accept = typedNodeNamed<NodeButton>("ButtonAccept", "CustomizeGunScreen start", true))
            accept->setText(acceptButtonText);
    std::string title;
    if (contest)
        KaloCatalogueRows::columnText(getContestTopicRow(*contest), "title", title);
    // Set even without a contest: the empty text then replaces a title that an earlier opening may
    // have left.
    setTextNode("TitleText", title, true);
    // The slot is tested here because showEditor would make the attachment editor current even
    // with nothing to show. Falling back to the skin editor gives the player something to work in.
    if (isTestGun() && attachmentEditorBuilt())
        showEditor(kAttachmentEditor);
    else {
        if (isTestGun())
            linkMissing("the attachment editor", "the test gun opens in the skin editor.");
        showEditor(kSkinEditor);
    }
    updateUndoRedoButtons();
}

// Takes the selected tab from currentEditor, so that field has to be set before this is called.
void CustomizeGunScreen::colorTabs()
{
    using namespace customize_gun_detail;
    const char* const labels[] = {"PaintButton_Text", "AttachButton_Text", "StickerButton_Text"};
    // The labels stand in id order: editor 2 reads labels[1], "AttachButton_Text". A label that
    // the layout lacks is skipped.
    for (int editor = kSkinEditor; editor <= kStickerEditor; ++editor)
        if (std::shared_ptr<NodeBase> label = nodeNamed(labels[editor - 1], true, nullptr))
            label->setColor(editor == currentEditor ? kSelectedTab : kOtherTab);
}

void CustomizeGunScreen::showEditor(int editor)
{
    using namespace customize_gun_detail;
    // Set first because colorTabs reads it. The editor open before is neither saved nor hidden
    // here; a caller replacing one must do that beforehand, while currentEditor still names the
    // old editor.
    currentEditor = editor;
    const json options = editorOptions();
    switch (editor) {
    case kSkinEditor:
        ZPDynamicTextureDrawer::sharedManager()->flushAll();
        colorTabs();
        SkinEditorScreen::showForItem(currentItem, contest, options);
        break;
    case kAttachmentEditor:
        colorTabs();
        if (links().attachmentEditor.showForItem)
            links().attachmentEditor.showForItem(currentItem, contest, options);
        else
            linkMissing("the attachment editor", "nothing is shown.");
        break;
    case kStickerEditor:
        ZPDynamicTextureDrawer::sharedManager()->flushAll();
        colorTabs();
        if (links().stickerEditor.showForSkin)
            links().stickerEditor.showForSkin(currentItem, contest);
        else
            linkMissing("the sticker editor", "nothing is shown.");
        break;
    default:
        break;
    }
}

bool CustomizeGunScreen::saveCurrentItem()
{
    using namespace customize_gun_detail;
    switch (currentEditor) {
    case kSkinEditor:
        currentItem = SkinEditorScreen::screen()->getSkinnedItem();
        return true;
    case kStickerEditor:
        if (!links().stickerEditor.buildSkinWithStickers) {
            // Returning true with currentItem untouched lets a tab change go ahead when there is
            // nothing to read.
            linkMissing("the sticker editor", "the item stays as it was.");
            return true;
        }
        currentItem = links().stickerEditor.buildSkinWithStickers();
        return true;
    case kAttachmentEditor: {
        if (!links().attachmentEditor.getValidatedItem) {
            linkMissing("the attachment editor", "the item stays as it was.");
            return true;
        }
        // Held in a local first, so a null from a failed validation cannot wipe currentItem. The
        // false result then makes switchToEditor stay in the attachment editor.
        std::shared_ptr<ZPItem> validated = links().attachmentEditor.getValidatedItem();
        if (!validated)
            return false;
        currentItem = std::move(validated);
        return true;
    }
    default:
        report("CustomizeGunScreen saveCurrentItem: Current screen is in an invalid state.");
        return false;
    }
}

// Picks the editor to hide from currentEditor, so it must run before showEditor changes that
// field. The editor's item is not read back; a caller that wants to keep it calls saveCurrentItem
// first.
void CustomizeGunScreen::removeCurrentScreen()
{
    using namespace customize_gun_detail;
    switch (currentEditor) {
    case kSkinEditor:
        SkinEditorScreen::screen()->hide();
        break;
    case kAttachmentEditor:
        if (links().attachmentEditor.hide)
            links().attachmentEditor.hide();
        break;
    case kStickerEditor:
        if (links().stickerEditor.hide)
            links().stickerEditor.hide();
        break;
    default:
        report("CustomizeGunScreen removeCurrentScreen: Current screen is in an invalid state.");
        break;
    }
}

void CustomizeGunScreen::switchToEditor(int editor)
{
    using namespace customize_gun_detail;
    // A tap on the tab of the open editor ends here, without saving or rebuilding anything.
    if (editor == currentEditor)
        return;
    // An editor with no link installed keeps the player where they are.
    if (editor == kAttachmentEditor && !attachmentEditorBuilt()) {
        linkMissing("the attachment editor", "the open editor stays.");
        ZPFadingTextPopup::showText("not available");
        return;
    }
    if (editor == kStickerEditor && !stickerEditorBuilt()) {
        linkMissing("the sticker editor", "the open editor stays.");
        ZPFadingTextPopup::showText("not available");
        return;
    }
    // The order matters: the item is read while its editor is still open, then that editor is
    // hidden, then the next one opens on the updated currentItem. Going from 2 to 1 with a gun
    // that fails validation stops here, with editor 2 still open.
    if (!saveCurrentItem())
        return;
    removeCurrentScreen();
    showEditor(editor);
}

void CustomizeGunScreen::postPreviewChanged(const std::shared_ptr<ZPItem>& item)
{
    json data = json::object();
    // Listeners get the item's key, not its design; a null item is sent as an empty string.
    data["gun"] = item ? item->itemKey : std::string();
    sendScreenNotification(customize_gun_detail::kPreviewChanged, data);
}

// Collects the open editor's item and passes it on. The hub does not hide itself here; that is
// left to the opener's callback.
void CustomizeGunScreen::acceptEdits()
{
    using namespace customize_gun_detail;
    if (!acceptCallback)
        return;
    std::shared_ptr<ZPItem> result;
    switch (currentEditor) {
    case kSkinEditor:
        result = SkinEditorScreen::screen()->getSkinnedItem();
        postPreviewChanged(currentItem);
        break;
    case kStickerEditor:
        if (links().stickerEditor.buildSkinWithStickers)
            result = links().stickerEditor.buildSkinWithStickers();
        else
            linkMissing("the sticker editor", "the item is accepted as it was.");
        // A null from the sticker editor means nothing was built, so the last known item is
        // accepted. In the attachment case below a null is kept, because there it means refusal.
        if (!result)
            result = currentItem;
        postPreviewChanged(currentItem);
        break;
    case kAttachmentEditor:
        if (links().attachmentEditor.getValidatedItem)
            result = links().attachmentEditor.getValidatedItem();
        else {
            linkMissing("the attachment editor", "the item is accepted as it was.");
            result = currentItem;
        }
        // A refused gun is not announced, as nothing has been accepted.
        if (result)
            postPreviewChanged(result);
        break;
    default:
        break;
    }
    // A null result is a gun that does not work: the hub stays open.
    if (!result)
        return;
    currentItem = result;
    // Called through a local copy: the callback may start another session, which assigns
    // acceptCallback, and the function being run must outlive that.
    ItemCallback callback = acceptCallback;
    callback(currentItem);
}

std::shared_ptr<ZPItem> CustomizeGunScreen::openEditorItemUnchecked()
{
    using namespace customize_gun_detail;
    switch (currentEditor) {
    case kSkinEditor:
        return SkinEditorScreen::screen()->getSkinnedItem();
    case kStickerEditor:
        if (links().stickerEditor.buildSkinWithStickers)
            return links().stickerEditor.buildSkinWithStickers();
        break;
    case kAttachmentEditor:
        // Uses getCurrentItem, not getValidatedItem, so that a gun that does not work cannot keep
        // the player from cancelling.
        if (links().attachmentEditor.getCurrentItem)
            return links().attachmentEditor.getCurrentItem();
        break;
    default:
        break;
    }
    // Reached when the editor's slot is empty; the item from the last save, undo or redo is then
    // the newest one known.
    return currentItem;
}

void CustomizeGunScreen::cancelEdits()
{
    if (!cancelCallback)
        return;
    // The opener receives the item as edited so far, not startingItem. A null from the editor
    // leaves currentItem as it was.
    if (std::shared_ptr<ZPItem> held = openEditorItemUnchecked())
        currentItem = std::move(held);
    ItemCallback callback = cancelCallback;
    callback(currentItem);
}

void CustomizeGunScreen::undo()
{
    if (!editStack.canUndo()) {
        ZPFadingTextPopup::showText("Nothing to Undo");
        return;
    }
    // The type of the entry being left: the editor in which the undone edit was made.
    const ZPItemEditStack::EditType type = editStack.getChangeTypeOfLastAction();
    // The type had to be read before this step. With the history opening, attachment edit, sticker
    // edit, undoing the last one reads Sticker, goes back to the attachment state and shows it in
    // the sticker editor.
    currentItem = editStack.undo();
    processUndoRedo(type);
}

void CustomizeGunScreen::redo()
{
    if (!editStack.canRedo()) {
        ZPFadingTextPopup::showText("Nothing to Redo");
        return;
    }
    // The reverse order of undo(): the history moves first, so the type read afterwards belongs to
    // the edit just restored. Redoing a sticker edit reads Sticker and shows the sticker editor.
    currentItem = editStack.redo();
    processUndoRedo(editStack.getChangeTypeOfLastAction());
}

void CustomizeGunScreen::processUndoRedo(ZPItemEditStack::EditType type)
{
    using namespace customize_gun_detail;
    // The editor the edit was made in; the open one is replaced without taking its item.
    int target = 0;
    switch (type) {
    case ZPItemEditStack::Skin:
        target = kSkinEditor;
        break;
    case ZPItemEditStack::Attachment:
        target = kAttachmentEditor;
        break;
    case ZPItemEditStack::Sticker:
        target = kStickerEditor;
        break;
    }
    if (target != 0 && currentEditor >= kSkinEditor && currentEditor <= kStickerEditor) {
        if (target != currentEditor) {
            // No saveCurrentItem here, as it would overwrite the state just taken from the history
            // with the editor's newer one.
            removeCurrentScreen();
            showEditor(target);
        } else if (target == kSkinEditor) {
            // The right editor is already open, so it is given the restored skin instead of being
            // closed and opened again.
            SkinEditorScreen::screen()->setEditedSkin(currentItem->getUnifiedSkinFromTree());
        } else if (target == kAttachmentEditor) {
            CustomizeGunLinks::AttachmentEditor& editor = links().attachmentEditor;
            // A move in progress is ended before the item under it is exchanged.
            if (editor.finishActiveMove)
                editor.finishActiveMove();
            if (editor.showZPItem)
                editor.showZPItem(currentItem, [] {});
            else
                linkMissing("the attachment editor", "the gun is not shown again.");
        } else {
            if (links().stickerEditor.replaceSkinValue)
                links().stickerEditor.replaceSkinValue(currentItem->getUnifiedSkinFromTree());
            else
                linkMissing("the sticker editor", "the stickers are not shown again.");
        }
    }
    updateUndoRedoButtons();
}

// Records the edit without assigning currentItem, which catches up when the hub next reads the
// editor or steps through the history.
void CustomizeGunScreen::pushEditWithItem(std::shared_ptr<ZPItem> item, ZPItemEditStack::EditType type)
{
    editStack.pushItem(item, type);
    updateUndoRedoButtons();
}

void CustomizeGunScreen::updateUndoRedoButtons()
{
    using namespace customize_gun_detail;
    // Without a loaded layout there are no buttons to style. start() calls this again, so each
    // opening begins with styles that match its history.
    if (!isScreenLoaded())
        return;
    const std::string who = "CustomizeGunScreen updateUndoRedoButtons";
    if (std::shared_ptr<NodeButton> undoButton = typedNodeNamed<NodeButton>("ButtonUndo", who, true))
        setButtonStyle(undoButton, editStack.canUndo() ? kButtonNormal : kButtonInactive);
    if (std::shared_ptr<NodeButton> redoButton = typedNodeNamed<NodeButton>("ButtonRedo", who, true))
        setButtonStyle(redoButton, editStack.canRedo() ? kButtonNormal : kButtonInactive);
}

void CustomizeGunScreen::runContainerActions(const char* first, const char* second)
{
    if (!nodeController)
        return;
    std::shared_ptr<ZPActionController> actions = nodeController->getActionController();
    if (!actions)
        return;
    std::shared_ptr<NodeBase> target = nodeNamed("TopContainer", true, nullptr);
    // Both actions run on the same "TopContainer" node, including the one named for the bottom
    // container.
    for (const char* name : {first, second})
        actions->runAction(json(name), target, std::string(), 0.0f, false);
}

void CustomizeGunScreen::showContainers()
{
    runContainerActions("ShowBottomContainer", "ShowTopContainer");
}

void CustomizeGunScreen::hideContainers()
{
    runContainerActions("HideBottomContainer", "HideTopContainer");
}

void CustomizeGunScreen::stop()
{
    ZPScreen::stop();
    // All the editors are hidden and unloaded, not just the open one, because those visited
    // earlier were merely hidden when the player changed tabs.
    SkinEditorScreen* skin = SkinEditorScreen::screen();
    skin->hide();
    skin->unloadAll();
    CustomizeGunLinks::AttachmentEditor& attachments = links().attachmentEditor;
    if (attachments.hide)
        attachments.hide();
    if (attachments.unloadAll)
        attachments.unloadAll();
    CustomizeGunLinks::StickerEditor& stickers = links().stickerEditor;
    if (stickers.hide)
        stickers.hide();
    if (stickers.unloadAll)
        stickers.unloadAll();
    if (currentItem)
        postPreviewChanged(currentItem);
    // Drops the options so that "TestGun" cannot carry over to the next opening. The items,
    // callbacks and history stay until that opening replaces them.
    if (screenData.is_object())
        screenData = json::object();
    else
        screenData = nullptr;
}

void CustomizeGunScreen::setPreDrawState()
{
    ZPScreen::setPreDrawState();
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    // The shader has to be in use before its uniform is set, since an OpenGL uniform belongs to a
    // program.
    gl->useShader("Standard");
    gl->setUniformFloat("light2Intensity", 0.0f);
}

// Maps the layout's activity names to the hub's actions. A known name returns true even if the
// action did nothing, such as undo with no history; other names go on to the base class.
bool CustomizeGunScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                            const NodeActivityData& data)
{
    using namespace customize_gun_detail;
    if (activity == "paintButtonTapped")
        switchToEditor(kSkinEditor);
    else if (activity == "attachButtonTapped")
        switchToEditor(kAttachmentEditor);
    else if (activity == "stickerButtonTapped")
        switchToEditor(kStickerEditor);
    else if (activity == "acceptEditsTapped")
        acceptEdits();
    else if (activity == "cancelEditsTapped")
        cancelEdits();
    else if (activity == "undoTapped")
        undo();
    else if (activity == "redoTapped")
        redo();
    else
        return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
    return true;
}
