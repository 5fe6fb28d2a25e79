/*
 * Shows one sticker sheet from its own package, either for browsing or to play the placing of
 * newly gained stickers. A static show function sets the mode and calls loadSheet, which stores
 * the sheet key and installs the packages; its callbacks then bring the shared screen up or end
 * the request. loadAll swaps in the sheet's own layout, and didLoadAll fills it through node names
 * that carry sticker keys, asking the delegate for the owned counts. The pack count and the badge
 * claim use totals gathered in that pass, so the art step has to run before them.
 */
#include "Stickers/StickerSheetScreen.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "Actions/ZPAction.h"
#include "Actions/ZPActionController.h"
#include "Product/KaloServerCommand.h"
#include "Product/ZPProductUserManager.h"
#include "Common/KaloRarityHelpers.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Screens/ZPOverlayScreen.h"
#include "Stickers/SelectStickerSheetScreen.h"
#include "Widgets/NodeScrollContainer.h"
#include "Widgets/NodeTextLabel.h"

using nlohmann::json;

namespace sticker_sheet_screen_detail {

constexpr const char* kInstallFailed = "Unable to install needed stickers. Try again.";
constexpr const char* kMissingSheet = "Missing_Sheet";

// A decimal number that fills the whole text and is finite; false for anything else.
bool parseDecimal(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtod stops at the first character it can't use, so end must equal the end of the text:
    // "12x" stops after "12" and is refused. isfinite then drops "inf" and "nan", which strtod
    // accepts.
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(value);
}

int parseInteger(const std::string& text)
{
    double value = 0.0;
    // The range test comes before the cast because converting a double that doesn't fit an int is
    // undefined. Refused text gives 0, and a fraction is cut off: "2.9" gives 2.
    if (!parseDecimal(text, value) || value < -2147483648.0 || value > 2147483647.0)
        return 0;
    return static_cast<int>(value);
}

// Every node of the tree whose name starts with prefix, with the key the name holds.
std::vector<std::pair<std::shared_ptr<NodeBase>, std::string>> nodesWithPrefix(const std::shared_ptr<NodeBase>& root,
                                                                              const std::string& prefix)
{
    std::vector<std::pair<std::shared_ptr<NodeBase>, std::string>> found;
    if (!root)
        return found;
    // Matches are gathered first and handed back as a list, so a caller can add child nodes
    // without changing the tree during the walk; addNeededStickerArtAndCountStickers does just
    // that.
    root->runBlockOnTree([&](NodeBase& node) {
        std::string key = node.getName();
        if (!ZPString::hasPrefix(prefix, key))
            return;
        ZPString::findAndReplaceInString(key, prefix, "");
        found.emplace_back(node.shared_from_this(), key);
    });
    return found;
}

}  // namespace sticker_sheet_screen_detail

namespace sss = sticker_sheet_screen_detail;

StickerSheetScreen::StickerSheetScreen()
{
    // Only the starting layout: loadAll replaces the camera and the resource with those of the
    // chosen sheet.
    useSheetLayout(*this);
}

void StickerSheetScreen::useSheetLayout(ZPScreen& screen)
{
    screen.cameraTransform =
        std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    screen.baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+SelectStickerSheetScreen");
    screen.screenLayer = 56.0f;
    screen.passesTouchesThrough = false;
    screen.unloadOnStop = true;
    screen.coversScreensBelow = false;
}

StickerSheetScreen* StickerSheetScreen::screen()
{
    return sharedScreen<StickerSheetScreen>("StickerSheetScreen");
}

float StickerSheetScreen::sheetScreenHeight(const std::string& key)
{
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloStickerSheet", key);
    double height = 0.0;
    // A missing row, text that isn't a number, and heights of 0 or less or above 1e9 all give 0,
    // which callers treat as an unusable sheet. Any other result is positive, so loadSheet can
    // divide by it.
    if (!row.exists || !sss::parseDecimal(row["screenHeight"], height) || height <= 0.0 || height > 1.0e9)
        return 0.0f;
    return static_cast<float>(height);
}

void StickerSheetScreen::showStickerSheetScreenForSheetKey(const std::string& key)
{
    StickerSheetScreen* sheet = screen();
    // Raised before the install starts so that isBusy already answers true while packages load.
    // Both callbacks must clear it, or the sheet would count as busy from then on.
    sheet->showPending = true;
    sheet->presentationMode = 0;
    loadSheet(
        key, true,
        [key](const json&) {
            StickerSheetScreen* shown = screen();
            shown->addByReplacing(SelectStickerSheetScreen::screen(), ZPTransitionType::SlideUpReplace);
            shown->showPending = false;
            if (!doesUserOwnStickerFromPack(key))
                ZPFadingTextPopup::showText("You do not have any stickers from this sheet.");
        },
        [](const json&, const std::string& reason) {
            screen()->showPending = false;
            // A missing sheet has said so already; the install text would mislead.
            if (reason != sss::kMissingSheet)
                ZPShowMessage(sss::kInstallFailed, "Error");
        });
}

void StickerSheetScreen::showStickerSheetScreenWithNewStickers(const std::string& key,
                                                               const std::vector<std::string>& stickers)
{
    StickerSheetScreen* sheet = screen();
    sheet->showPending = true;
    // Kept in members because they are needed only in didLoadAll, after the install and the layout
    // load.
    sheet->newStickers = stickers;
    // presentNewStickers appends to this queue, so keys left from an earlier run would send the
    // scrolling to the wrong stickers.
    sheet->placementQueue.clear();
    sheet->presentationMode = 1;
    loadSheet(
        key, true,
        [](const json&) {
            StickerSheetScreen* shown = screen();
            shown->showWithTransition(ZPTransitionType::LayDown);
            shown->showPending = false;
        },
        [](const json&, const std::string& reason) {
            if (reason != sss::kMissingSheet)
                ZPShowMessage(sss::kInstallFailed, "Error");
            screen()->showPending = false;
        });
}

void StickerSheetScreen::loadSheet(const std::string& key, bool showProgress, SuccessCallback onSuccess,
                                   FailureCallback onFailure)
{
    const float height = sheetScreenHeight(key);
    if (height <= 0.0f) {
        if (ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloStickerSheet", key).exists)
            ZPLogMessage("StickerSheetScreen: sheet " + key + " has no usable screenHeight");
        ZPShowMessage("Sticker Sheet Not Found for " + key, "Error");
        // The reason tells the show functions that the player has already seen a message, so they
        // don't add the install error on top.
        if (onFailure)
            onFailure(json(), sss::kMissingSheet);
        return;
    }
    // Stored only once the sheet is known to be usable; loadAll and the badge claim read it later.
    screen()->sheetKey = key;
    // The scale the packages are installed for: a hardware height of 2000 and a sheet height of
    // 1000 give 2.
    const float ppm = ZPOpenGLManager::sharedManager()->GetHardwareHeight() / height;
    ZPPackageDependencyInstaller::verifyOrInstallDependencyTreeForBaseResourceID(
        "KaloStickerSheet+" + key, ppm, showProgress, true, std::move(onSuccess), std::move(onFailure));
}

bool StickerSheetScreen::isBusy() const
{
    // Covers both phases: the wait for the install, and the time the sheet is up.
    return showPending || isScreenActive();
}

void StickerSheetScreen::loadAll()
{
    // The screen owns this raw pointer. It is nulled before the height check so that the early
    // return below doesn't leave it pointing at deleted memory.
    delete baseResourceInfo;
    baseResourceInfo = nullptr;
    const float height = sheetScreenHeight(sheetKey);
    if (height <= 0.0f) {
        ZPShowMessage("Sticker Sheet Not Found", "Error");
        hide();
        return;
    }
    // The view takes its height from the sheet's row. Camera and resource are both in place before
    // the base class loads the layout.
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, height), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloStickerSheet+" + sheetKey);
    ZPScreen::loadAll();
}

void StickerSheetScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // The Default package holds the PlaceSticker action that presentNewStickers runs, whichever
    // sheet is shown.
    if (nodeController)
        nodeController->loadOrGetResourcePackageInCacheForBaseResourceID("KaloStickerSheet+Default");
    backgroundNode = nodeNamed("Background", true, nullptr);
    // Goes first: it sets the totals that setStickerPackCount and claimStickerMetalIfNeeded read,
    // and creates the "Full" nodes that presentNewStickers animates.
    addNeededStickerArtAndCountStickers();
    setStickerCount();
    setStickerRarity();
    setStickerPackCount();
    if (presentationMode == 1) {
        lockForNewStickers();
        presentNewStickers();
    }
    claimStickerMetalIfNeeded();
}

void StickerSheetScreen::addNeededStickerArtAndCountStickers()
{
    const std::shared_ptr<StickerSheetScreenDelegate> owner = delegate.lock();
    if (!owner || !nodeController)
        return;
    totalStickers = 0;
    collectedStickers = 0;
    // The underscore matters: "StickerCount_" nodes don't match this prefix and so aren't counted
    // as stickers.
    for (const auto& [place, key] : sss::nodesWithPrefix(nodeController->getRootNode(), "Sticker_")) {
        ++totalStickers;
        const int count = owner->getOwnedStickerCount(key);
        // The delegate's count has three cases: 0 leaves the place empty, -1 counts as collected
        // but is drawn dark and half transparent, and a positive count gets the full art.
        if (count == 0)
            continue;
        ++collectedStickers;
        json art = {{"Sprite", "FullMap"}, {"SpriteMapBaseResourceID", "KaloSticker+" + key}, {"LayerField", 100}};
        if (count == -1)
            art["Color"] = json::array({0.2, 0.2, 0.2, 0.7});
        // The "Full" name is how the presentation steps find this art again.
        ZPNodeFactory::createAndLoad<NodeBase>("Full" + key, place, art);
    }
}

void StickerSheetScreen::setStickerCount()
{
    const std::shared_ptr<StickerSheetScreenDelegate> owner = delegate.lock();
    if (!owner || !nodeController)
        return;
    for (const auto& [node, key] : sss::nodesWithPrefix(nodeController->getRootNode(), "StickerCount_")) {
        const int count = owner->getOwnedStickerCount(key);
        // The -1 case appears as "0", so the player doesn't see a negative number.
        if (const auto label = std::dynamic_pointer_cast<NodeTextLabel>(node))
            label->setText(count == -1 ? "0" : std::to_string(count));
    }
}

void StickerSheetScreen::setStickerRarity()
{
    if (!nodeController)
        return;
    for (const auto& [node, key] : sss::nodesWithPrefix(nodeController->getRootNode(), "Bubble_")) {
        const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloSticker", key);
        if (!row.exists) {
            ZPAlertMessage("Bubble node not named with real sticker name for :" + key);
            continue;
        }
        // A rarity that doesn't parse is read as 0 before clampRarity gets it.
        node->setSprite(getRarityBubbleSprite(clampRarity(sss::parseInteger(row["rarity"]))));
    }
}

void StickerSheetScreen::setStickerPackCount()
{
    if (const auto label = std::dynamic_pointer_cast<NodeTextLabel>(nodeNamed("StickerPackCount", false, nullptr)))
        label->setText(std::to_string(collectedStickers) + "/" + std::to_string(totalStickers));
}

void StickerSheetScreen::lockForNewStickers()
{
    // The player can't leave or scroll by hand while the placing sequence moves the container.
    // finishPresentationAtOnce reverses both settings.
    if (const std::shared_ptr<NodeBase> back = nodeNamed("BackButton", true, nullptr))
        back->setRenderEnabled(false);
    if (const auto touch = std::dynamic_pointer_cast<NodeTouch>(nodeNamed("ScrollContainer_Touch", true, nullptr)))
        touch->setTouchEnabled(false);
}

void StickerSheetScreen::presentNewStickers()
{
    const std::shared_ptr<ZPActionController> actions = nodeController ? nodeController->getActionController() : nullptr;
    json series = json::array();
    for (const std::string& key : newStickers) {
        // Queue and action series are built in the same order, since each "shiftToNextSticker"
        // activity takes the front key and scrolls to it. The art starts fully transparent so that
        // it isn't seen before its turn.
        placementQueue.push_back(key);
        if (const std::shared_ptr<NodeBase> art = nodeNamed("Full" + key, false, nullptr))
            art->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, 0.0f));
        series.push_back(
            json{{"KaloStickerSheet+Default+PlaceSticker", json{{"Nodes", json::array({"@Full" + key})}}}});
    }
    // The last step reports back to handleNodeActivity, which closes the sheet; without it the
    // presentation would end with the player still locked in.
    series.push_back(json{{"ActionType", "Lua"}, {"Nodes", "Self"}, {"Code", "Delegate('newStickersFinished')"}});
    // Without a controller, a calling node or a series that starts, the player would be held
    // on a sheet without its back button.
    const std::shared_ptr<ZPAction> started =
        actions && backgroundNode ? actions->runAction(series, backgroundNode, std::string(), 0.0f, false) : nullptr;
    // An action that comes back already cancelled will not reach the closing step, so it is
    // handled like one that didn't start.
    if (!started || started->getCancelled()) {
        ZPLogMessage("StickerSheetScreen: the placing of new stickers cannot run; they are shown at once");
        finishPresentationAtOnce();
    }
}

void StickerSheetScreen::finishPresentationAtOnce()
{
    // Gives back the alpha that presentNewStickers took away, then lifts the lock and closes.
    for (const std::string& key : newStickers)
        if (const std::shared_ptr<NodeBase> art = nodeNamed("Full" + key, false, nullptr))
            art->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    placementQueue.clear();
    if (const std::shared_ptr<NodeBase> back = nodeNamed("BackButton", false, nullptr))
        back->setRenderEnabled(true);
    if (const auto touch = std::dynamic_pointer_cast<NodeTouch>(nodeNamed("ScrollContainer_Touch", false, nullptr)))
        touch->setTouchEnabled(true);
    hideWithTransition(ZPTransitionType::PickUp);
}

void StickerSheetScreen::claimStickerMetalIfNeeded()
{
    // The first test keeps a sheet with no sticker places, 0 of 0, from passing as complete.
    if (collectedStickers < 1 || collectedStickers != totalStickers)
        return;
    const json& badges = ZPProductUserManager::sharedManager()->badges;
    if (!badges.is_object() || badges.contains(sheetKey))
        return;
    // The sheet key is also the badge key; a sheet without a badge row claims nothing.
    if (!ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloBadge", sheetKey).exists)
        return;
    // Both results are ignored: while the badge is missing from the user's badges, the next load
    // of the complete sheet claims again.
    KaloServerCommand::claimBadge(sheetKey, [](const json&) {}, [](const json&, const std::string&) {});
}

void StickerSheetScreen::scrollToSticker(const std::string& stickerKey)
{
    const std::shared_ptr<NodeBase> place = nodeNamed("Sticker_" + stickerKey, false, nullptr);
    if (!place) {
        ZPAlertMessage("Tried to transition to sticker thats not there");
        return;
    }
    const auto container = std::dynamic_pointer_cast<NodeScrollContainer>(nodeNamed("ScrollContainer", false, nullptr));
    if (!container) {
        ZPAlertMessage("Scroll Box Missing!");
        return;
    }
    const zcore::Rect bounds = place->getRenderBoundingRect();
    // The move is the negated centre of the sticker: an origin of 300 and a width of 100 give a
    // centre of 350 and a delta of -350. trunc keeps it a whole number.
    const float dx = -std::trunc(bounds.origin.x + bounds.size.width * 0.5f);
    container->transitionToDeltaClamped(dx, 0.0f, 0.6f);
}

void StickerSheetScreen::advanceByTime(float seconds)
{
    ZPScreen::advanceByTime(seconds);
    if (nodeNamed("ScrollContainer", false, nullptr))
        ZPOpenGLManager::sharedManager()->useShader("Standard");
}

bool StickerSheetScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                            const NodeActivityData&)
{
    // While new stickers are presented only the two sequence activities count; sticker taps and
    // "back" go unhandled.
    if (presentationMode == 1) {
        if (activity == "shiftToNextSticker") {
            // An activity that arrives after the queue has run out is accepted without scrolling.
            if (!placementQueue.empty()) {
                const std::string next = placementQueue.front();
                placementQueue.erase(placementQueue.begin());
                scrollToSticker(next);
            }
            return true;
        }
        if (activity == "newStickersFinished") {
            hideWithTransition(ZPTransitionType::PickUp);
            return true;
        }
        return false;
    }
    if (activity == "StickerTouch") {
        takeStickerTouch(node);
        return true;
    }
    if (activity == "back") {
        SelectStickerSheetScreen::screen()->addByReplacing(this, ZPTransitionType::SlideDownReplace);
        return true;
    }
    return false;
}

void StickerSheetScreen::takeStickerTouch(const std::shared_ptr<NodeBase>& node)
{
    if (!node) {
        ZPAlertMessage("No node present?");
        return;
    }
    // The touch node doesn't carry the key itself; its parent, the "Sticker_" place, does.
    const std::shared_ptr<NodeBase> parent = node->getParent().lock();
    if (!parent)
        return;
    std::string key = parent->getName();
    if (!ZPString::hasPrefix("Sticker_", key)) {
        ZPAlertMessage("StickerTouch sending touch node must have parent with format Sticker_STICKERNAME");
        return;
    }
    // The prefix has 8 characters, so "Sticker_star" leaves "star".
    key.erase(0, 8);
    if (const std::shared_ptr<StickerSheetScreenDelegate> owner = delegate.lock())
        owner->stickerWasTapped(key);
}
