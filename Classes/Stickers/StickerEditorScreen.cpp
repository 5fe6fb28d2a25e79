/*
 * Runs the sticker editing session on a gun skin: picking a sticker by touch, dragging it across
 * the gun, turning it with two fingers, adding and removing it. Two skins carry the state: while a
 * sticker is selected, baseSkin holds the design without it and workingSkin is a copy of baseSkin
 * with that sticker appended, and a null workingSkin means no selection. Touches become picks on
 * the gun view, the picks change the selected sticker or its zone, and the skinner draws the
 * result. Finished changes are written into the item and pushed on the customise screen's edit
 * stack. Loading and sticker installs complete later through callbacks, which loadGeneration ties
 * to the session that started them.
 */
#include "Stickers/StickerEditorScreen.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Cards/KaloCollectableCardManager.h"
#include "Common/KaloStyleHelper.h"
#include "Customisation/CustomizeGunScreen.h"
#include "Foundation/ZPMessages.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPPackageDependency.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPDynamicTextureDrawer.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Actions/ZPActionController.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPTouchController.h"
#include "Screens/ZPMultiTouchManager.h"
#include "Screens/ZPOverlayScreen.h"
#include "Skinning/ItemSkinValue.h"
#include "Skinning/StickerValue.h"
#include "Skinning/ZPTextureGroupSkinner.h"
#include "Stickers/SelectStickerSheetScreen.h"
#include "Stickers/StickerDetailsScreen.h"
#include "Stickers/StickerEditorGunView.h"
#include "Stickers/StickerSheetScreen.h"
#include "Widgets/NodeButton.h"

using nlohmann::json;

namespace sticker_editor_detail {

const char* const kScreenName = "StickerEditorScreen";
const char* const kLayout = "KaloMenu+StickerEditorScreen";
// Compared with the sum of the horizontal and vertical distance from the touch start, not the
// straight-line distance.
constexpr float kTapThreshold = 7.0f;
constexpr int kButtonActive = 0;
constexpr int kButtonInactive = 2;

// Shown once per process: later taps on stickers the player lacks only open the details.
bool noStickerTextShown = false;

// Builds a separate skin from the flattened one, so that adding a sticker to the result leaves the
// list in the source alone. A null skin gives an empty one, so callers can append without a check.
std::shared_ptr<ItemSkinValue> deepCopy(const std::shared_ptr<ItemSkinValue>& skin)
{
    return skin ? std::make_shared<ItemSkinValue>(skin->flatten(), nullptr) : std::make_shared<ItemSkinValue>();
}

void appendSticker(ItemSkinValue& skin, uint32_t zone, std::shared_ptr<StickerValue> sticker)
{
    // The new sticker goes to the end of its zone's list, and touchMove relies on that to find the
    // selected one. The list is created if the zone had none.
    skin.stickers[static_cast<int32_t>(zone)].push_back(std::move(sticker));
}

// "count" as a whole decimal number; anything else counts as 0 (logged), never a throw.
int ownedCountOf(const ZPRow& row, const std::string& stickerKey)
{
    const std::string& text = row["count"];
    int value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(begin, end, value);
    // Both tests are needed: "12a" parses as 12 without an error but stops before the end, while
    // an empty text or a leading space is an error. A minus sign is accepted, so "-3" gives -3.
    if (error != std::errc() || last != end) {
        ZPLogMessage("StickerEditorScreen getOwnedStickerCount: the count of " + stickerKey +
                     " is not a whole number (" + text + "); taken as 0");
        return 0;
    }
    return value;
}

// Adds up the counts over the different sticker keys, so two of one sticker and one of another
// make 3.
int totalStickers(const ZPItem::StickerCountMap& counts)
{
    int total = 0;
    for (const auto& entry : counts)
        total += entry.second;
    return total;
}

}  // namespace sticker_editor_detail

// The gun view exists from here on but has nothing to draw until didLoadAll builds it and start
// loads the gun.
StickerEditorScreen::StickerEditorScreen() : view(std::make_unique<StickerEditorGunView>())
{
    using namespace sticker_editor_detail;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo(kLayout);
    screenLayer = 20.1f;
    coversScreensBelow = true;
    passesTouchesThrough = false;
    unloadOnStop = false;
}

StickerEditorScreen::~StickerEditorScreen() = default;

StickerEditorScreen* StickerEditorScreen::screen()
{
    return sharedScreen<StickerEditorScreen>(sticker_editor_detail::kScreenName);
}

std::shared_ptr<StickerEditorScreen> StickerEditorScreen::self()
{
    return std::static_pointer_cast<StickerEditorScreen>(shared_from_this());
}

void StickerEditorScreen::showForSkin(std::shared_ptr<ZPItem> shownItem)
{
    // Set before show, because didLoadAll and start hand this item to the gun view; stop clears it
    // again, so a new session has to come with its own.
    item = std::move(shownItem);
    show();
}

// Writes the current design into item itself and returns that same object, not a copy. The
// selected sticker is included when there is one. Until the gun has loaded there is no baseSkin,
// and item comes back unchanged, possibly null.
std::shared_ptr<ZPItem> StickerEditorScreen::buildSkinWithStickers()
{
    if (baseSkin && item) {
        item->setUnifiedSkinIntoTree(workingSkin ? workingSkin : baseSkin);
        item->removeIllegalSkinData();
    }
    return item;
}

void StickerEditorScreen::replaceSkinValue(std::shared_ptr<ItemSkinValue> skin)
{
    // Without a skinner the gun has not loaded yet, and gunViewLoaded would overwrite baseSkin
    // anyway.
    if (!skinner)
        return;
    // Drops the selection without committing it, since the new skin replaces the whole design.
    workingSkin = nullptr;
    baseSkin = std::move(skin);
    redrawSkin(baseSkin);
}

void StickerEditorScreen::redrawSkin(const std::shared_ptr<ItemSkinValue>& skin)
{
    if (skinner)
        skinner->setNewSkin(skin, std::string(), ZPTextureGroupSkinner::ZPSkinModeNormal);
}

// ---- owned counts and the sheet ----

int StickerEditorScreen::getOwnedStickerCount(const std::string& stickerKey)
{
    using namespace sticker_editor_detail;
    // The stored count is corrected by what this customisation has changed since the gun was
    // opened, as the row does not reflect stickers placed or taken off in the meantime.
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloOwnedCollectableCards",
                                                                               cardKeyFromStickerKey(stickerKey));
    int count = row.exists ? ownedCountOf(row, stickerKey) : 0;

    ZPItem::StickerCountMap edited;
    if (const std::shared_ptr<ZPItem> built = buildSkinWithStickers())
        edited = built->getStickerCount();
    ZPItem::StickerCountMap initial;
    if (const std::shared_ptr<ZPItem>& starting = CustomizeGunScreen::screen()->startingItem)
        initial = starting->getStickerCount();
    // Signed change per sticker key. With 2 in the row and a difference of -1, the result is 1; a
    // key absent from the map leaves the count as it is.
    const ZPItem::StickerCountMap difference = ZPItem::subtractStickerCount(initial, edited);
    const auto found = difference.find(stickerKey);
    if (found != difference.end()) {
        count += found->second;
        if (count < 0) {
            report("Illegal negative sticker count for " + stickerKey);
            count = 0;
        }
    }
    // -1 says the player has a row for this sticker but none left to place, 0 that there is no row
    // and nothing to add. With 2 in the row and a difference of -2 the answer is therefore -1.
    return row.exists && count == 0 ? -1 : count;
}

void StickerEditorScreen::stickerWasTapped(const std::string& stickerKey)
{
    using namespace sticker_editor_detail;
    StickerSheetScreenDelegate& asDelegate = *this;
    // Covers both 0 and -1, the two "none available" answers.
    if (asDelegate.getOwnedStickerCount(stickerKey) < 1) {
        StickerDetailsScreen::showForSticker(stickerKey);
        if (!noStickerTextShown) {
            noStickerTextShown = true;
            ZPFadingTextPopup::showText("You do not have any of this sticker");
        }
        return;
    }
    // Must come before the placing: the new workingSkin is copied from baseSkin, so a sticker
    // still selected at this point would be lost from the design.
    commitSelection();
    StickerSheetScreen::screen()->hideWithTransition(ZPTransitionType::PickUp);
    if (stickerKey.empty())
        return;
    const StickerScreenPixel place = view->findPlaceForNewSticker();
    // A single zero coordinate already means that no place was found, hence the "or".
    if (place.x == 0.0f || place.y == 0.0f) {
        ZPShowMessage("Error placing sticker", "There was an error finding the place to put your sticker");
        return;
    }
    // Reads from the zone pass that findPlaceForNewSticker has just drawn, so the two calls belong
    // in this order. The empty reference makes the samples nearest their own mean count.
    const StickerSkinPosition position = view->readSkinPositionAt(static_cast<int>(place.x), static_cast<int>(place.y),
                                                                  StickerSkinPosition{});
    if (position.u == 0.0f || position.v == 0.0f) {
        ZPShowMessage("Error placing sticker", "There was an error finding the place on the offset map");
        return;
    }
    // Zone 1 is fixed here because the place was searched for in that zone.
    placeNewStickerAt(stickerKey, position.u, position.v, 0.0f, 1);
    updateRemoveButton();
    updateHelp();
}

void StickerEditorScreen::placeNewStickerAt(const std::string& stickerKey, float x, float y, float rotation,
                                            uint32_t zone)
{
    // Places a sticker as the selected one once its resources are installed. With a selection
    // present it replaces the selected sticker, which is how multiTouchUpdated turns it; without
    // one it adds a new sticker and records an edit.
    if (!skinner)
        return;
    const float ppm = gunTransform ? gunTransform->getCurrentPPM() : 1.0f;
    std::vector<ZPPackageDependency> dependencies = ZPPackageDependency::dependenciesWithBaseResourceID(
        std::make_shared<ZPBaseResourceInfo>("KaloSticker+" + stickerKey), ppm, 1.0f, false);
    // The install may finish after the screen is gone, so the callback holds no owning reference
    // to it.
    const std::weak_ptr<StickerEditorScreen> weakSelf = self();
    const uint64_t generation = loadGeneration;
    ZPPackageDependencyInstaller::verifyOrInstallDependencyList(
        dependencies, true, true,
        [weakSelf, generation, stickerKey, x, y, rotation, zone](const json&) {
            const std::shared_ptr<StickerEditorScreen> editor = weakSelf.lock();
            // Stopped meanwhile: a sticker of a closed customisation never lands on the next one.
            if (!editor || editor->loadGeneration != generation || !editor->skinner || !editor->baseSkin)
                return;
            // Remembered now because workingSkin is set a few lines below, and the edit push
            // depends on whether this was an addition or a replacement.
            const bool hadSelection = editor->workingSkin != nullptr;
            if (!hadSelection)
                editor->selectedSticker = nullptr;
            editor->selectedZone = zone;
            // Copied from baseSkin, which lacks the selected sticker, so a previous selection
            // disappears here and the new sticker takes its place.
            editor->workingSkin = sticker_editor_detail::deepCopy(editor->baseSkin);
            editor->selectedSticker = std::make_shared<StickerValue>();
            editor->selectedSticker->key = stickerKey;
            editor->selectedSticker->x = x;
            editor->selectedSticker->y = y;
            editor->selectedSticker->rotation = rotation;
            sticker_editor_detail::appendSticker(*editor->workingSkin, zone, editor->selectedSticker);
            // A replacement skips the push, so a two-finger turn does not put an edit on the stack
            // with each update.
            if (!hadSelection)
                CustomizeGunScreen::screen()->pushEditWithItem(editor->buildSkinWithStickers(),
                                                               ZPItemEditStack::Sticker);
            editor->showSelectedSticker();
        },
        [](const json&, const std::string&) { ZPShowMessage("Failed to load sticker", "Error"); });
}

// ---- activities ----

bool StickerEditorScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                             const NodeActivityData& data)
{
    if (activity == "addStickerTapped")
        addStickerTapped();
    else if (activity == "removeStickerTapped")
        removeStickerTapped();
    else
        return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
    return true;
}

void StickerEditorScreen::addStickerTapped()
{
    using namespace sticker_editor_detail;
    // The selected sticker counts towards the limit, since the built item includes workingSkin.
    const std::shared_ptr<ZPItem> built = buildSkinWithStickers();
    const int total = built ? totalStickers(built->getStickerCount()) : 0;
    if (total >= kStickerLimit) {
        ZPFadingTextPopup::showText("You cannot have more than " + std::to_string(kStickerLimit) + " stickers on a gun");
        return;
    }
    SelectStickerSheetScreen::screen()->showWithTransition(ZPTransitionType::LayDown);
}

void StickerEditorScreen::removeStickerTapped()
{
    if (!workingSkin) {
        ZPFadingTextPopup::showText("No Sticker Is Selected");
        return;
    }
    // Dropping workingSkin is the removal itself: baseSkin does not contain the selected sticker.
    // It has to happen before the item is built for the edit stack, or the sticker would be
    // written back.
    workingSkin = nullptr;
    redrawSkin(baseSkin);
    CustomizeGunScreen::screen()->pushEditWithItem(buildSkinWithStickers(), ZPItemEditStack::Sticker);
    updateRemoveButton();
    updateHelp();
}

// ---- selection ----

void StickerEditorScreen::commitSelection()
{
    // Makes the design with the selected sticker the new base and ends the selection. It pushes no
    // edit; callers do that where one is due.
    if (!workingSkin)
        return;
    baseSkin = workingSkin;
    workingSkin = nullptr;
    selectedSticker = nullptr;
    redrawSkin(baseSkin);
}

// The sticker must already be out of the skin it came from, as takeStickerAt leaves it, or it
// would appear twice after the append.
void StickerEditorScreen::selectSticker(std::shared_ptr<StickerValue> sticker, uint32_t zone)
{
    // A previous selection is merged into baseSkin first, so that the copy below contains it. This
    // also clears selectedSticker, which is why the new one is assigned afterwards.
    commitSelection();
    selectedZone = zone;
    selectedSticker = std::move(sticker);
    workingSkin = sticker_editor_detail::deepCopy(baseSkin);
    // The same object is stored in the list and in selectedSticker, so changing the position
    // through selectedSticker changes workingSkin as well.
    sticker_editor_detail::appendSticker(*workingSkin, zone, selectedSticker);
    redrawSkin(baseSkin);
    showSelectedSticker();
}

void StickerEditorScreen::showSelectedSticker()
{
    if (!skinner || !workingSkin)
        return;
    // Lowered just around this call and put back to full, so the later normal redraws are not
    // drawn with the reduced value.
    skinner->backgroundIntensity = 0.45f;
    skinner->setNewTemporarySkin(workingSkin, std::string());
    skinner->backgroundIntensity = 1.0f;
}

std::shared_ptr<StickerValue> StickerEditorScreen::stickerAt(const std::shared_ptr<ItemSkinValue>& skin, uint32_t zone,
                                                             int position)
{
    // Positions are 1-based as the index pick returns them, with 0 for none: in a list of three,
    // position 3 is element 2 and position 4 gives null.
    if (!skin || position < 1)
        return nullptr;
    const auto list = skin->stickers.find(static_cast<int32_t>(zone));
    if (list == skin->stickers.end() || static_cast<std::size_t>(position) > list->second.size())
        return nullptr;
    return list->second[static_cast<std::size_t>(position - 1)];
}

std::shared_ptr<StickerValue> StickerEditorScreen::takeStickerAt(const std::shared_ptr<ItemSkinValue>& skin,
                                                                 uint32_t zone, int position)
{
    std::shared_ptr<StickerValue> sticker = stickerAt(skin, zone, position);
    if (sticker) {
        auto& list = skin->stickers[static_cast<int32_t>(zone)];
        // The local pointer keeps the sticker alive past the erase. Later stickers move down by
        // one, so positions picked earlier are no longer valid for this zone.
        list.erase(list.begin() + (position - 1));
    }
    return sticker;
}

void StickerEditorScreen::updateRemoveButton()
{
    using namespace sticker_editor_detail;
    if (!isScreenLoaded())
        return;
    if (const std::shared_ptr<NodeButton> button =
            typedNodeNamed<NodeButton>("ButtonRemove", "StickerEditorScreen updateRemoveButton", true))
        setButtonStyle(button, workingSkin ? kButtonActive : kButtonInactive);
}

void StickerEditorScreen::updateHelp()
{
    if (!nodeController)
        return;
    const std::shared_ptr<ZPActionController> actions = nodeController->getActionController();
    if (!actions)
        return;
    // Chooses the layout action by whether a sticker is selected, so call it after workingSkin has
    // changed.
    actions->runAction(json(workingSkin ? "ShowHelp" : "HideHelp"),
                       std::weak_ptr<NodeBase>(nodeController->getRootNode()), sticker_editor_detail::kLayout, 0.0f,
                       false);
}

// ---- touches ----

bool StickerEditorScreen::touchBegin(float x, float y, long touchID)
{
    touchDown = true;
    touchIsDragging = false;
    touchStart = zcore::Vec2(x, y);
    const StickerScreenPixel pixel = StickerEditorGunView::screenToPixel(x, y);
    const int px = static_cast<int>(pixel.x);
    const int py = static_cast<int>(pixel.y);
    // With a selection the working skin is the one to pick in, so that the selected sticker can be
    // hit too.
    const std::shared_ptr<ItemSkinValue> target = workingSkin ? workingSkin : baseSkin;
    // The zone pick comes first because the sticker pick draws into the frame buffer it leaves.
    const int zone = view->pickZoneAt(px, py);
    const int index = view->pickStickerIndexAt(target, px, py);
    if (zone != 0 && index != 0) {
        touchBeganOnSticker = true;
        const std::shared_ptr<StickerValue> sticker = stickerAt(target, static_cast<uint32_t>(zone), index);
        // Touching the sticker already selected keeps the selection. Another one is taken out of
        // target first; if target is workingSkin, the commit in selectSticker then turns that
        // skin, still holding the old selection, into baseSkin.
        if (sticker && sticker != selectedSticker)
            selectSticker(takeStickerAt(target, static_cast<uint32_t>(zone), index), static_cast<uint32_t>(zone));
    } else {
        touchBeganOnSticker = false;
    }
    // Also ends the sticker-index drawing of the pick.
    redrawSkin(baseSkin);
    if (workingSkin)
        showSelectedSticker();
    // The layout's nodes are asked after the picks. If one takes the touch, the moves and the end
    // go to it and the sticker stays where it is.
    touchTakenByNode = touchController && touchController->touchBegin(x, y, touchID);
    updateRemoveButton();
    updateHelp();
    return true;
}

bool StickerEditorScreen::touchMove(float x, float y)
{
    if (!touchDown)
        return false;
    if (touchTakenByNode) {
        if (touchController)
            touchController->touchMove(x, y);
        return true;
    }
    if (!touchIsDragging) {
        // A move of 4 across and 2 down sums to 6 and is still a tap; 4 and 3 reach 7 and start
        // the drag. Once started, it stays a drag even if the finger returns to the start.
        if (std::fabs(x - touchStart.x) + std::fabs(y - touchStart.y) < sticker_editor_detail::kTapThreshold)
            return false;
        touchIsDragging = true;
    }
    if (!workingSkin)
        return false;
    const StickerScreenPixel pixel = StickerEditorGunView::screenToPixel(x, y);
    const int px = static_cast<int>(pixel.x);
    const int py = static_cast<int>(pixel.y);
    const int zone = view->pickZoneAt(px, py);
    StickerSkinPosition reference;
    // The sticker's present position steers the reading towards nearby samples when the window
    // covers separate parts of the skin texture.
    if (selectedSticker)
        reference = StickerSkinPosition{selectedSticker->x, selectedSticker->y};
    const StickerSkinPosition position = view->readSkinPositionAt(px, py, reference);
    if (zone != 0 && position.u != 0.0f && position.v != 0.0f) {
        // Within one zone the sticker stays in its list and only its coordinates change, which
        // workingSkin sees through the shared object.
        if (static_cast<uint32_t>(zone) == selectedZone) {
            selectedSticker->x = position.u;
            selectedSticker->y = position.v;
            showSelectedSticker();
        } else {
            const auto list = workingSkin->stickers.find(static_cast<int32_t>(selectedZone));
            if (list == workingSkin->stickers.end() || list->second.empty()) {
                report("Failed to find sticker at specified GUID");
                return true;
            }
            // The selected sticker was appended last, so the end of the list must be that very
            // object; otherwise the wrong sticker would be moved to the other zone.
            if (list->second.back() != selectedSticker) {
                report("Failed to find sticker at end of index");
                return true;
            }
            // The list size serves as the 1-based position of the last element: with three
            // stickers, 3 takes out element 2.
            const std::shared_ptr<StickerValue> sticker =
                takeStickerAt(workingSkin, selectedZone, static_cast<int>(list->second.size()));
            if (!sticker) {
                report("Failed in final get sticker");
                return true;
            }
            // workingSkin no longer holds the sticker here, so this makes a baseSkin without it.
            // The local pointer keeps the sticker for selectSticker, which appends it to the new
            // zone.
            commitSelection();
            sticker->x = position.u;
            sticker->y = position.v;
            selectSticker(sticker, static_cast<uint32_t>(zone));
            showSelectedSticker();
        }
    } else {
        // Off the gun, or where no skin position can be read, the sticker is shown again at its
        // last valid position.
        redrawSkin(baseSkin);
        showSelectedSticker();
    }
    touchChangedSkin = true;
    return true;
}

bool StickerEditorScreen::touchEnd(float x, float y)
{
    // A tap beside the stickers ends the selection, while a drag that reached the skin is recorded
    // as one edit on release. A tap that merely selects a sticker pushes nothing.
    touchDown = false;
    if (touchTakenByNode) {
        if (touchController)
            touchController->touchEnd(x, y);
    } else if (!touchIsDragging && !touchBeganOnSticker) {
        commitSelection();
    } else if (touchChangedSkin) {
        CustomizeGunScreen::screen()->pushEditWithItem(buildSkinWithStickers(), ZPItemEditStack::Sticker);
    }
    touchTakenByNode = false;
    touchIsDragging = false;
    touchBeganOnSticker = false;
    touchChangedSkin = false;
    updateRemoveButton();
    updateHelp();
    return true;
}

bool StickerEditorScreen::touchCancelled(float, float)
{
    touchDown = false;
    touchTakenByNode = false;
    return true;
}

// ---- two fingers ----

bool StickerEditorScreen::multiTouchBegan(std::unordered_map<int, zcore::Vec2>)
{
    return true;
}

void StickerEditorScreen::multiTouchUpdated(ZPMultiTouchInformation& information)
{
    // Turns the selected sticker by placing a replacement with the same key, position and zone and
    // the new angle.
    if (!workingSkin || !selectedSticker)
        return;
    // The turn in degrees to radians with this constant, not the exact pi.
    const double turned =
        static_cast<double>(selectedSticker->rotation) + (2.0 * information.deltaAngle * 3.14159) / 360.0;
    // Holds the old sticker during the call, which receives its key by reference and may replace
    // selectedSticker.
    const std::shared_ptr<StickerValue> sticker = selectedSticker;
    placeNewStickerAt(sticker->key, sticker->x, sticker->y, static_cast<float>(turned), selectedZone);
}

// ---- life cycle ----

void StickerEditorScreen::start()
{
    ZPScreen::start();
    ZPMultiTouchManager* touches = ZPMultiTouchManager::sharedManager();
    if (touchController)
        touches->registerTouchController(touchController);
    touches->registerMultiTouchObject(self());
    // Null when the gun view could not be built; then nothing is loaded and the editing calls that
    // need a skinner return early.
    if (gunNodeController) {
        skinner = nullptr;
        const std::weak_ptr<StickerEditorScreen> weakSelf = self();
        // Raised for each load, so a completion belonging to an earlier start fails the comparison
        // below and is ignored.
        const uint64_t generation = ++loadGeneration;
        view->start(*this, item, [weakSelf, generation] {
            const std::shared_ptr<StickerEditorScreen> editor = weakSelf.lock();
            if (editor && editor->loadGeneration == generation)
                editor->gunViewLoaded();
        });
    }
}

void StickerEditorScreen::gunViewLoaded()
{
    // From here on editing is possible: redrawing and placing need the skinner, and baseSkin
    // starts as the gun's own skin with the stickers it already has.
    skinner = view->skinner();
    textureGroupName = view->textureGroupName();
    baseSkin = view->baseSkin();
}

void StickerEditorScreen::stop()
{
    ZPScreen::stop();
    // Makes pending gun loads and sticker installs stale, so their callbacks return without
    // touching the state cleared below.
    ++loadGeneration;
    workingSkin = nullptr;
    baseSkin = nullptr;
    item = nullptr;
    selectedSticker = nullptr;
    ZPMultiTouchManager* touches = ZPMultiTouchManager::sharedManager();
    if (touchController)
        touches->unregisterTouchController(touchController);
    touches->unregisterMultiTouchObject(self());
}

void StickerEditorScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // Lets the sticker sheet report its taps and ask for owned counts here.
    StickerSheetScreen::screen()->delegate = std::static_pointer_cast<StickerSheetScreenDelegate>(self());
    // On failure both pointers are cleared, which makes start skip the loading.
    if (view->build(item)) {
        gunNodeController = view->gunNodeController();
        gunTransform = view->gunTransform();
    } else {
        gunNodeController = nullptr;
        gunTransform = nullptr;
    }
    updateRemoveButton();
    updateHelp();
}

void StickerEditorScreen::unloadAll()
{
    ZPScreen::unloadAll();
    ZPDynamicTextureDrawer::sharedManager()->flushAll();
}

void StickerEditorScreen::advanceByTime(float seconds)
{
    ZPScreen::advanceByTime(seconds);
    view->advanceByTime(seconds);
}

void StickerEditorScreen::render()
{
    if (!loadLazily())
        return;
    setPreDrawState();
    // The gun is drawn first with its own camera; the projection is then loaded again so that the
    // layout is drawn over it with this screen's camera.
    view->render();
    loadProjection();
    drawScreen();
    setPostDrawState();
}
