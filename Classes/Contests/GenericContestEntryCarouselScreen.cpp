/*
 * Shows contest entries in a full-screen carousel and applies the player's taps to the focused
 * one. showWithItems keeps the caller's fill on the shared screen, loading runs it on an emptied
 * carousel, and unloading drops both fill and carousel. Taps look up the focus anew each time, so
 * nothing about the selected entry is stored here. Saving goes on to the loadouts screen, through
 * a question first when the design has stickers.
 */
#include "Contests/GenericContestEntryCarouselScreen.h"

#include <nlohmann/json.hpp>

#include "Collection/LoadoutsScreen.h"
#include "Contests/KaloEntryMarks.h"
#include "Contests/NodeContestEntryCarousel.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Widgets/CarouselItem.h"

namespace contest_carousel_screen_detail {
constexpr const char* kScreenName = "GenericContestEntryCarouselScreen";
}  // namespace contest_carousel_screen_detail

GenericContestEntryCarouselScreen::GenericContestEntryCarouselScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+GenericContestEntryCarouselScreen");
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    screenLayer = 28.1f;
    passesTouchesThrough = false;
    coversScreensBelow = true;
    unloadOnStop = true;
}

GenericContestEntryCarouselScreen::~GenericContestEntryCarouselScreen() = default;

GenericContestEntryCarouselScreen* GenericContestEntryCarouselScreen::screen()
{
    return sharedScreen<GenericContestEntryCarouselScreen>(contest_carousel_screen_detail::kScreenName);
}

void GenericContestEntryCarouselScreen::showWithItems(Fill fill)
{
    GenericContestEntryCarouselScreen* shown = screen();
    // Stored before the show, since didLoadAll runs the fill once the layout's carousel is found.
    shown->fillCarousel = std::move(fill);
    shown->showWithTransition(ZPTransitionType::LayDown);
}

bool GenericContestEntryCarouselScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>,
                                                           const NodeActivityData&)
{
    // The blank entries a short carousel pads itself with are no entry: they name no author.
    std::shared_ptr<CarouselItem> focus = carousel ? carousel->getCarouselFocusItem() : nullptr;
    // Both must be missing for a blank. An entry with image pairs but no item can still be voted
    // on or marked, though saving it does nothing because that needs the item.
    if (focus && !focus->item && focus->imagePairs.empty())
        focus = nullptr;
    if (activity == "UpvoteTouched" || activity == "DownvoteTouched") {
        // A tap on a blank does nothing but still counts as handled.
        if (focus)
            toggleEntryVote(focus, activity == "UpvoteTouched");
        return true;
    }
    if (activity == "FavoriteTouched") {
        if (focus)
            toggleFavoriteEntry(focus);
        return true;
    }
    if (activity == "saveItemTapped") {
        if (focus && focus->item)
            saveCarouselZPItem(focus->item);
        return false;
    }
    if (activity == "backButtonTapped")
        hideWithTransition(ZPTransitionType::PickUp);
    return false;
}

void GenericContestEntryCarouselScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    carousel = typedNodeNamed<NodeContestEntryCarousel>("Carousel", contest_carousel_screen_detail::kScreenName, true);
    if (!carousel)
        return;
    // Clearing first means the carousel holds only what this fill adds, and it stays empty when
    // there is no fill.
    carousel->emptyCarousel();
    if (fillCarousel)
        fillCarousel(carousel);
}

void GenericContestEntryCarouselScreen::unloadAll()
{
    ZPScreen::unloadAll();
    // Dropping the fill also releases whatever it captured; the next showing has to bring its own.
    fillCarousel = nullptr;
    carousel = nullptr;
}

void GenericContestEntryCarouselScreen::saveCarouselZPItem(const std::shared_ptr<ZPItem>& item)
{
    if (!item)
        return;
    const auto done = [](nlohmann::json) {};
    // Without stickers the item itself is handed over, with no question and no copy.
    if (item->getStickerCount().empty()) {
        LoadoutsScreen::screen()->showToSaveItem(item->itemKey, item, false, done);
        return;
    }
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "Sticker On Design",
        "Stickers cannot be copied. This design will have the stickers removed before being copied to your loadouts. "
        "Do you want to continue?",
        {"NO", "YES"}, [item, done](int index) {
            // The index follows the button list: 0 is NO, 1 is YES.
            if (index != 1)
                return;
            // The stickers come off an item rebuilt from the flattened data, so the one in the
            // carousel keeps its own. The callback holds the item by shared pointer, which keeps
            // it alive while the popup is open, even if the carousel unloads.
            auto copy = std::make_shared<ZPItem>(item->flatten(true), nullptr);
            copy->stripStickers();
            LoadoutsScreen::screen()->showToSaveItem(item->itemKey, copy, false, done);
        });
}
