/*
 * Fills the home screen's carousel with chart entries and store packs, and handles the taps and
 * votes on it. showChart picks a source: stored hot entries, a server chart that arrives in a
 * callback, or contest winners. Hot entries are mixed with packs in fillShowcase, while server
 * charts are shown unmixed. Separately, setupFlippingCards gathers valid store items and hands
 * their images to the card node. The touch methods share one press state: touchBegin sets it,
 * touchMove can cancel it, and touchEnd uses it to slide the content in or out.
 */
#include "Home/HomeScreenV2.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductConfigManager.h"
#include "Foundation/HostRandom.h"
#include "Foundation/ZPMessages.h"
#include "Home/HomeSortScreen.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Widgets/CarouselItem.h"
#include "Widgets/NodeCarousel.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

// The showcase carousel of designs and store packs, its chart title, its touch area and the
// flipping card image of the store's current packs.

namespace home_showcase_detail {
// Together with the limit below, this caps the card node's list at 8 * 3 = 24 images.
constexpr std::size_t kMaxFlippingItems = 8;
constexpr std::size_t kMaxImagesPerItem = 3;
constexpr std::size_t kPreviewCardsPerPack = 3;
constexpr float kTapMoveLimit = 4.0f;
constexpr float kTapInterval = 0.3f;

// The name is the key that callers pass to showChart; title and icon go to setChartSelection. The
// sign of number selects the source, so a new server chart needs a positive one.
struct Chart {
    const char* name;
    int number;  // the server's chart; 0 the stored hot entries, -1 the contest winners
    const char* title;
    const char* icon;
};
constexpr Chart kCharts[] = {
    {"hot", 0, "HOT", "hot"},
    {"weekly", 1, "TOP WEEKLY", "top"},
    {"monthly", 2, "TOP MONTHLY", "top"},
    {"all", 3, "TOP ALL TIME", "top"},
    {"contest", -1, "CONTEST WINNERS", "star"},
};

// The showcase's queries run on every fill: an empty slot says so once per process.
void showcaseLinkMissingOnce(const std::string& what)
{
    // Keyed by the text, so callers that pass the same text share one log line.
    static std::unordered_set<std::string> said;
    if (said.insert(what).second)
        HomeScreenV2::linkMissing(what);
}

// Null, {} and [] count as empty. Callers test this before they clear the carousel, so an empty
// answer leaves the old entries in place.
bool hasEntries(const nlohmann::json& entries)
{
    return !entries.is_null() && !((entries.is_object() || entries.is_array()) && entries.empty());
}

// Returns an empty string if the value is not an object, the key is absent or its value is not a
// string, so malformed store data does not throw here.
std::string textOf(const nlohmann::json& object, const char* key)
{
    const auto found = object.is_object() ? object.find(key) : object.end();
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Zero stands for a missing or non-numeric value as well, which the date checks in
// collectFlippingStoreItems read as no limit.
double numberOf(const nlohmann::json& object, const char* key)
{
    const auto found = object.is_object() ? object.find(key) : object.end();
    return found != object.end() && found->is_number() ? found->get<double>() : 0.0;
}

// The entries of a "GetTopEntries" answer: its "entries" member, or the answer itself when it
// is the list.
nlohmann::json entriesOf(const nlohmann::json& reply)
{
    if (reply.is_object()) {
        const auto entries = reply.find("entries");
        // An object without "entries" gives null, which fillShowcase rejects through hasEntries.
        return entries != reply.end() ? *entries : nlohmann::json();
    }
    return reply;
}

std::vector<std::shared_ptr<CarouselItem>> entryItems(const nlohmann::json& entries, bool numbered)
{
    const HomeLinks& slots = HomeScreenV2::links();
    if (!slots.carouselItemsForEntries)
        return {};
    return slots.carouselItemsForEntries(entries, "", 0, numbered);
}

// A store item list in shuffled order; items that are not objects are dropped.
std::vector<nlohmann::json> shuffledObjects(const nlohmann::json& list)
{
    std::vector<nlohmann::json> objects;
    if (list.is_array())
        for (const nlohmann::json& item : list)
            if (item.is_object())
                objects.push_back(item);
    std::vector<nlohmann::json> shuffled;
    shuffled.reserve(objects.size());
    // The order may come from shuffleOrderOverride, which can return any indices, hence the bounds
    // check.
    for (std::size_t index : HomeScreenV2::shuffledOrder(objects.size()))
        if (index < objects.size())
            shuffled.push_back(objects[index]);
    return shuffled;
}
} // namespace home_showcase_detail

// Copies the needed fields out of the store's JSON. Wrong or missing fields become empty or zero,
// and variants that are not strings are skipped, so any JSON value can be passed in.
FlippingStoreItem::FlippingStoreItem(const nlohmann::json& storeItem)
{
    const auto variants = storeItem.is_object() ? storeItem.find("VariantsToShow") : storeItem.end();
    if (variants != storeItem.end() && variants->is_array())
        for (const nlohmann::json& variant : *variants)
            if (variant.is_string())
                variantsToShow.push_back(variant.get<std::string>());
    name = home_showcase_detail::textOf(storeItem, "Name");
    setKey = home_showcase_detail::textOf(storeItem, "Set");
    groupKey = home_showcase_detail::textOf(storeItem, "Group");
    startDate = home_showcase_detail::numberOf(storeItem, "StartDate");
    endDate = home_showcase_detail::numberOf(storeItem, "EndDate");
}

// Returns the indices 0 to n - 1 in random order, unless shuffleOrderOverride is set and supplies
// the order instead. Works from the back: for n = 4 it swaps position 3 with one drawn by
// below(4), then position 2 with below(3), then position 1 with below(2).
std::vector<std::size_t> HomeScreenV2::shuffledOrder(std::size_t n)
{
    if (shuffleOrderOverride)
        return shuffleOrderOverride(n);
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    // Needed for n = 0, where the unsigned n - 1 below would wrap to a huge index.
    if (n < 2)
        return order;
    for (std::size_t i = n - 1; i > 0; --i)
        std::swap(order[i], order[zhost::HostRandom::below(static_cast<std::uint32_t>(i + 1))]);
    return order;
}

// An unknown name changes neither the carousel nor the title. For a server chart the title and
// icon change at once, while the entries follow with the reply.
void HomeScreenV2::showChart(const std::string& name)
{
    for (const home_showcase_detail::Chart& chart : home_showcase_detail::kCharts) {
        if (name != chart.name)
            continue;
        if (chart.number == 0)
            showHotEntries();
        else if (chart.number > 0)
            downloadAndShowChart(chart.number);
        else
            showContestWinners();
        setChartSelection(chart.title, chart.icon);
        return;
    }
}

// The spinner added here must be removed in both callbacks, as either one may end the request.
void HomeScreenV2::downloadAndShowChart(int chart)
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    // The reply may come after a reset has dropped this screen.
    std::weak_ptr<ZPScreen> self = weak_from_this();
    KaloServerCommand::getTopEntries(
        chart,
        [self](const nlohmann::json& reply) {
            // Stands before the lock, so the spinner goes even when the screen no longer exists.
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            if (std::shared_ptr<ZPScreen> screen = self.lock())
                static_cast<HomeScreenV2*>(screen.get())->fillShowcase(home_showcase_detail::entriesOf(reply), false);
        },
        [](const nlohmann::json&, const std::string&) { ZPQuickSpinnerScreen::removeQuickSpinnerScreen(); });
}

void HomeScreenV2::showHotEntries()
{
    if (home_showcase_detail::hasEntries(hotEntries))
        fillShowcase(hotEntries, true);
}

void HomeScreenV2::showContestWinners()
{
    if (!nodeController || !nodeController->getRootNode())
        return;
    const HomeLinks& slots = links();
    if (!slots.contestWinners || !slots.carouselItemsForWinners) {
        home_showcase_detail::showcaseLinkMissingOnce("the contest winners");
        return;
    }
    const nlohmann::json winners = slots.contestWinners(15, false);
    // Tested before emptyCarousel, so that without winners the current entries remain.
    if (!home_showcase_detail::hasEntries(winners) || !showcaseCarousel)
        return;
    showcaseCarousel->emptyCarousel();
    for (const std::shared_ptr<CarouselItem>& item : slots.carouselItemsForWinners(winners))
        if (item)
            showcaseCarousel->addCarouselItem(item);
}

// Replaces the carousel's content. Unmixed entries keep their order and are built with the
// numbered flag; mixed ones are shuffled and interleaved with packs by g. A negative g shows
// entries alone, zero shows packs alone, and a positive g puts a pack after the first entry and
// after each g-th one from there.
void HomeScreenV2::fillShowcase(const nlohmann::json& entries, bool mixWithStore)
{
    if (!nodeController || !nodeController->getRootNode())
        return;
    const int g = ZPProductConfigManager::sharedManager()->getGunsBetweenCardPacks();
    const std::vector<std::shared_ptr<CarouselItem>> packs = makeStorePackShowcaseItems();
    if (!home_showcase_detail::hasEntries(entries) || !showcaseCarousel)
        return;
    // Without the entry builder there is nothing new to show: the old entries stay.
    if (!links().carouselItemsForEntries) {
        home_showcase_detail::showcaseLinkMissingOnce("the carousel entries of charts");
        return;
    }
    // Comes after all the early returns, so a fill that cannot go ahead leaves the old content
    // alone.
    showcaseCarousel->emptyCarousel();

    if (!mixWithStore) {
        for (const std::shared_ptr<CarouselItem>& item : home_showcase_detail::entryItems(entries, true))
            if (item)
                showcaseCarousel->addCarouselItem(item);
        return;
    }
    const std::vector<std::shared_ptr<CarouselItem>> items = home_showcase_detail::entryItems(entries, false);
    const std::vector<std::size_t> order = shuffledOrder(items.size());
    // At least 1, since it is a divisor below and g may be zero or negative.
    const std::size_t every = g >= 2 ? static_cast<std::size_t>(g) : 1;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (g != 0 && order[i] < items.size() && items[order[i]])
            showcaseCarousel->addCarouselItem(items[order[i]]);
        if (g < 0)
            continue;
        // With g = 3, seven entries and two packs, packs follow the entries at i = 0, 3 and 6, and
        // i / every gives 0, 1 and 2, so the packs are 0, 1 and 0 again. With g = 0 the loop still
        // runs once per entry, so seven entries give seven packs in rotation.
        if (i % every == 0 && !packs.empty())
            showcaseCarousel->addCarouselItem(packs[(i / every) % packs.size()]);
    }
}

// Builds one carousel item per active store item, in shuffled order. An unset slot gives an empty
// list, and fillShowcase then shows the entries without packs.
std::vector<std::shared_ptr<CarouselItem>> HomeScreenV2::makeStorePackShowcaseItems()
{
    const HomeLinks& slots = links();
    if (!slots.activeStoreItems || !slots.previewCardsForStoreItem) {
        home_showcase_detail::showcaseLinkMissingOnce("the store's packs");
        return {};
    }
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    std::vector<std::shared_ptr<CarouselItem>> packs;
    for (const nlohmann::json& storeItem : home_showcase_detail::shuffledObjects(slots.activeStoreItems())) {
        const std::vector<std::string> keys = slots.previewCardsForStoreItem(storeItem);
        // Guards keys[i] below: an item with fewer than three preview cards is left out.
        if (keys.size() < home_showcase_detail::kPreviewCardsPerPack)
            continue;
        // Each pair holds an object type and a card key. storeTappedInCarousel reads the key of
        // the first pair to find the set, so the key must stay in second place.
        std::vector<std::pair<std::string, std::string>> images;
        for (std::size_t i = 0; i < home_showcase_detail::kPreviewCardsPerPack; ++i)
            images.emplace_back("KaloCollectableCards", keys[i]);
        nlohmann::json data;
        const ZPRow set = store->getPackageForType("KaloCollectableSets", home_showcase_detail::textOf(storeItem, "Set"));
        // Without a set row the pack is still added, but data stays null and carries neither title
        // nor store button.
        if (set.exists) {
            data["BottomTitle1"]["Text"] = set["name"];
            data["StoreButton"] = true;
        }
        packs.push_back(std::make_shared<CarouselItem>(std::move(images), data));
    }
    return packs;
}

// The title has to be set before its bounds are measured, since the icon's place depends on the
// text's size.
void HomeScreenV2::setChartSelection(const std::string& title, const std::string& icon)
{
    std::shared_ptr<NodeTextLabel> text = setTextNode("SelectionText", title, true);
    std::shared_ptr<NodeBase> image = nodeNamed("SelectionIcon", true, nullptr);
    if (image)
        image->setSprite(icon);
    if (!text || !image)
        return;
    // Left of the centred title, at a gap that grows with the text's height.
    const zcore::Rect bounds = text->getRenderBoundingRect();
    // A title 200 wide and 32 high puts the icon at -100 - 20 = -120.
    image->getTransformation().position.x = bounds.size.width * -0.5f + bounds.size.height / -1.6f;
}

// Rebuilds the list of flipping items, collects the image names for them and passes these to the
// card node. If the config turns the flipping cards off, the card and its tap node get an empty
// parent instead.
void HomeScreenV2::setupFlippingCards()
{
    flippingItems.clear();
    for (const FlippingStoreItem& item : collectFlippingStoreItems()) {
        if (flippingItems.size() >= home_showcase_detail::kMaxFlippingItems)
            break;
        flippingItems.push_back(item);
    }
    appendFlippingItems();

    std::vector<std::string> images;
    if (links().activeVariantsForSets) {
        for (const FlippingStoreItem& item : flippingItems) {
            const std::vector<std::string> names = links().activeVariantsForSets(item.variantsToShow, item.groupKey);
            // Takes the first three names at most; the min keeps the end iterator in range when an
            // item has fewer.
            images.insert(images.end(), names.begin(),
                          names.begin() + static_cast<std::ptrdiff_t>(std::min(home_showcase_detail::kMaxImagesPerItem,
                                                                                 names.size())));
        }
    } else if (!flippingItems.empty()) {
        home_showcase_detail::showcaseLinkMissingOnce("the store's active variants");
    }

    std::shared_ptr<NodeWebImage> cardImage = typedNodeNamed<NodeWebImage>("CardImage", "HomeScreenV2", false);
    if (ZPProductConfigManager::sharedManager()->shouldShowFlippingCardsOnHome()) {
        if (cardImage) {
            cardImage->setNodeValue(nlohmann::json(1.0), "TransitionTimeOffset");
            cardImage->swapToImages(images);
        }
        return;
    }
    if (cardImage)
        cardImage->setParent(std::weak_ptr<NodeBase>());
    if (std::shared_ptr<NodeBase> cardTap = nodeNamed("CardTap", true, nullptr))
        cardTap->setParent(std::weak_ptr<NodeBase>());
}

// Gathers the store items that are valid now, one per set, in shuffled order. The set keys are
// cleared at the start, so each call begins afresh and can return the same items as the call
// before.
std::vector<FlippingStoreItem> HomeScreenV2::collectFlippingStoreItems()
{
    flippingSetKeys.clear();
    std::vector<FlippingStoreItem> items;
    if (!links().storeSections) {
        home_showcase_detail::showcaseLinkMissingOnce("the store's sections");
        return items;
    }
    // The dates are compared in milliseconds, so the server's seconds are scaled: 1000 seconds
    // becomes 1000000.
    const double now = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0;
    for (const nlohmann::json& section : links().storeSections()) {
        if (!section.is_array())
            continue;
        for (const nlohmann::json& storeItem : section) {
            const FlippingStoreItem item(storeItem);
            if (!storeItem.is_object() || flippingSetKeys.count(item.setKey) != 0)
                continue;
            // A date of zero means no limit on that side. An item whose end or start equals now
            // still passes.
            if (item.endDate != 0.0 && item.endDate < now)
                continue;
            if (item.startDate != 0.0 && item.startDate > now)
                continue;
            // Recorded after the date checks, so an expired item does not block a valid one of the
            // same set later in the list.
            flippingSetKeys.insert(item.setKey);
            items.push_back(item);
        }
    }
    std::vector<FlippingStoreItem> shuffled;
    shuffled.reserve(items.size());
    for (std::size_t index : shuffledOrder(items.size()))
        if (index < items.size())
            shuffled.push_back(items[index]);
    return shuffled;
}

// Adds a second shuffled round until eight is reached, which repeats items when the store has few.
// Three valid items end up as six entries, five as eight.
void HomeScreenV2::appendFlippingItems()
{
    for (const FlippingStoreItem& item : collectFlippingStoreItems()) {
        if (flippingItems.size() >= home_showcase_detail::kMaxFlippingItems)
            break;
        flippingItems.push_back(item);
    }
}

// The press is tested against the showcase area in camera coordinates, but its start is stored in
// the raw ones, because touchMove measures the distance in raw coordinates.
bool HomeScreenV2::touchBegin(float x, float y, long count)
{
    secondsSinceTouch = 0.0f;
    float tx = x;
    float ty = y;
    if (nodeController)
        if (std::shared_ptr<ZPOpenGLTransformation> camera = nodeController->getTransform())
            camera->transformTouchPoints(tx, ty);
    showcaseTouchDown = showcaseTouchRect.containsPoint(zcore::Vec2(tx, ty));
    showcaseTouchStart[0] = x;
    showcaseTouchStart[1] = y;
    return ZPScreen::touchBegin(x, y, count);
}

// Moving more than 4 from the start ends the tap: an offset of (2, 3) is about 3.6 and keeps it,
// (3, 3) is about 4.2 and cancels it. Moving back does not restore it, as only touchBegin sets the
// flag.
bool HomeScreenV2::touchMove(float x, float y)
{
    secondsSinceTouch = 0.0f;
    if (showcaseTouchDown &&
        std::hypot(x - showcaseTouchStart[0], y - showcaseTouchStart[1]) > home_showcase_detail::kTapMoveLimit)
        showcaseTouchDown = false;
    return ZPScreen::touchMove(x, y);
}

bool HomeScreenV2::touchEnd(float x, float y)
{
    secondsSinceTouch = 0.0f;
    if (showcaseTouchDown) {
        // An accepted tap resets the timer, so a quick second tap is ignored and does not reverse
        // the slide that has just begun.
        if (showcaseTapTimer.PeekElapsedTime() > home_showcase_detail::kTapInterval) {
            showcaseTapTimer.Reset();
            // The action is chosen from the old state, so contentIn must be flipped after this
            // call.
            runLayoutAction(contentIn ? "MoveContentOut" : "MoveContentIn", showcaseCarousel);
            contentIn = !contentIn;
        }
        showcaseTouchDown = false;
    }
    return ZPScreen::touchEnd(x, y);
}

// Brings the content in whatever the current state, and sets the flag so that the next tap on the
// showcase moves it out.
void HomeScreenV2::showcaseBackTapped()
{
    if (!nodeController)
        return;
    runLayoutAction("MoveContentIn", showcaseCarousel);
    contentIn = true;
}

void HomeScreenV2::dropdownTouched()
{
    HomeSortScreen::screen()->show();
}

namespace home_showcase_detail {
// The carousel's entry in focus; null without a carousel or an entry. The blank entries a
// short carousel pads itself with are no entry: they have no designer, vote or pack.
std::shared_ptr<CarouselItem> focusItem(const std::shared_ptr<NodeCarousel>& carousel)
{
    std::shared_ptr<CarouselItem> item = carousel ? carousel->getCarouselFocusItem() : nullptr;
    return item && (item->item || !item->imagePairs.empty()) ? item : nullptr;
}
} // namespace home_showcase_detail

// With no real entry in focus the tap does nothing. The slot is checked after that, so a missing
// link is logged just when there was an entry to act on; the favourite and vote handlers follow
// the same order.
void HomeScreenV2::showcaseUserTouched()
{
    if (std::shared_ptr<CarouselItem> item = home_showcase_detail::focusItem(showcaseCarousel)) {
        if (links().pushUserProfile)
            links().pushUserProfile(item->userID);
        else
            linkMissing("the profile screen");
    }
}

void HomeScreenV2::favoriteTouched()
{
    if (std::shared_ptr<CarouselItem> item = home_showcase_detail::focusItem(showcaseCarousel)) {
        if (links().toggleFavoriteEntry)
            links().toggleFavoriteEntry(item);
        else
            linkMissing("the favourite entries");
    }
}

// Passes 1 for an upvote, where downvoteTouched passes 0 to the same slot.
void HomeScreenV2::upvoteTouched()
{
    if (std::shared_ptr<CarouselItem> item = home_showcase_detail::focusItem(showcaseCarousel)) {
        if (links().toggleEntryVote)
            links().toggleEntryVote(item, 1);
        else
            linkMissing("the entry votes");
    }
}

void HomeScreenV2::downvoteTouched()
{
    if (std::shared_ptr<CarouselItem> item = home_showcase_detail::focusItem(showcaseCarousel)) {
        if (links().toggleEntryVote)
            links().toggleEntryVote(item, 0);
        else
            linkMissing("the entry votes");
    }
}

// Opens the store at the set of the focused pack. The set is not kept in the carousel item, so it
// is found through the card of its first image; an entry without images or with an unknown card is
// ignored.
void HomeScreenV2::storeTappedInCarousel()
{
    std::shared_ptr<CarouselItem> item = home_showcase_detail::focusItem(showcaseCarousel);
    if (!item || item->imagePairs.empty())
        return;
    const ZPRow card =
        ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloCollectableCards", item->imagePairs[0].second);
    if (!card.exists)
        return;
    if (links().openStoreAtSet)
        links().openStoreAtSet(card["setKey"], this);
    else
        linkMissing("the store");
}
