/*
 * Hangs the player's guns as rendered previews on a scrolling wall, where a tap opens the gun's
 * card and a long press drags it elsewhere. didLoadAll finds the layout's nodes and then calls
 * buildWall, which collects the cards, hangs those with a stored place, finds free slots for the
 * rest and stretches the background behind them. wallPreviews links these steps: placeCard fills
 * it, the slot search tests against it and fitBackgroundToWall measures it. Previews and their
 * touch nodes are named after the gun key, which is how a touch leads back to its gun.
 */
#include "Collection/GunWallScreen.h"

#include <algorithm>

#include "Actions/ZPActionController.h"
#include "Product/KaloOwnedItemsManager.h"
#include "Collection/CollectionScreen.h"
#include "Collection/GunCardScreen.h"
#include "Collection/KaloCard.h"
#include "Collection/KaloCardManager.h"
#include "Common/KaloConstants.h"
#include "Common/KaloRowNumbers.h"
#include "Items/NodePreview.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPTouchController.h"
#include "Skinning/ZPPreviewManager.h"
#include "Widgets/NodeScrollContainer.h"
#include "Widgets/NodeTiledBackground.h"

using nlohmann::json;

namespace gun_wall_screen_detail {
const char* const kScreenName = "GunWallScreen";
const char* const kPreviewChanged = "PreviewChanged";

// Parsed once and shared by later loads. The X scale of 1 is a mere start, replaced by
// fitBackgroundToWall when the extent of the wall is known.
const json& backgroundDescription()
{
    static const json description = json::parse(R"({"Sprite": "FullMap", "Tile": true, "TileScale": 1.0,
        "CameraDepthOverride": 50000, "RenderEnabled": false, "SpriteMapBaseResourceID": "KaloTileTexture+GunWall",
        "LayerField": -1, "Transformation": {"Scale": {"X": 1, "Y": "100%SH"}}})");
    return description;
}

// The area covers the picture the preview type gives on this screen (in the wall's units):
// the default 10 x 10 would leave most of a gun untouchable, and the picture's own size is
// only known once it has been rendered.
json touchDescription(const std::shared_ptr<ZPOpenGLTransformation>& view)
{
    static const json base =
        json::parse(R"({"TouchEvents": {"AllLong": "AllLong", "TouchUp": "TouchUp"}, "LongTouchTime": 0.7})");
    // A copy, since the size set below would otherwise stay in the shared description.
    json description = base;
    const float ppm = view ? view->getCurrentPPM() : 0.0f;
    // Turns pixels into wall units: a picture of 600 x 300 at 2 pixels per unit gives an area of
    // 300 x 150. Without a scale or a picture size both fields stay out and the default area
    // applies.
    if (ppm > 0.0f) {
        const zcore::Size picture = ZPPreviewManager::sharedManager()->getPreviewSizeForType("Wall");
        if (picture.width > 0.0f && picture.height > 0.0f) {
            description["Width"] = picture.width / ppm;
            description["Height"] = picture.height / ppm;
        }
    }
    return description;
}

// The action gets a weak reference, so a running one does not keep a preview alive after the wall
// is unloaded.
void runPreviewAction(const std::shared_ptr<ZPNodeController>& controller, const std::shared_ptr<NodeBase>& preview,
                      const char* action)
{
    if (!controller || !preview)
        return;
    if (std::shared_ptr<ZPActionController> actions = controller->getActionController())
        actions->runAction(json(action), std::weak_ptr<NodeBase>(preview), GunWallScreen::kActionSpecifier, 0.0f, false);
}
}  // namespace gun_wall_screen_detail

GunWallScreen::GunWallScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1000), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo(kLayout);
    notificationsAlways = {gun_wall_screen_detail::kPreviewChanged};
    screenLayer = 11.0f;
    passesTouchesThrough = false;
    coversScreensBelow = true;
    // With this flag and the next the nodes go whenever the screen stops or is covered. A place
    // therefore has to be stored with the card, as longPress does on release, to survive until the
    // next load.
    unloadOnStop = true;
    unloadWhenCovered = true;
}

GunWallScreen::~GunWallScreen() = default;

GunWallScreen* GunWallScreen::screen()
{
    return sharedScreen<GunWallScreen>(gun_wall_screen_detail::kScreenName);
}

void GunWallScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // The nodes must be found before buildWall runs: placeCard hangs the previews in scroller and
    // gives up without it.
    scroller = nodeNamed("GunPreviewsScroller", true, nullptr);
    repeatingBackground = nodeNamed("RepeatingBackground", true, nullptr);
    centerPoint = nodeNamed("CenterPoint", true, nullptr);
    buildWall();
    // A layout in which either node is missing or of another type still loads; its background just
    // does not follow the scrolling.
    auto tiles = std::dynamic_pointer_cast<NodeTiledBackground>(repeatingBackground);
    auto container = std::dynamic_pointer_cast<NodeScrollContainer>(scroller);
    if (tiles && container)
        tiles->setScrollContainerToTrack(container);
}

void GunWallScreen::unloadAll()
{
    ZPScreen::unloadAll();
    // These references would otherwise keep the nodes alive after the base class has unloaded
    // them.
    scroller.reset();
    repeatingBackground.reset();
    centerPoint.reset();
    autoResizingBackground.reset();
}

void GunWallScreen::gotScreenNotification(const std::string& notificationName, json& data)
{
    ZPScreen::gotScreenNotification(notificationName, data);
}

// Gives the Z a gun hangs at, one unit per 30 mm held between 7 and 32: 900 mm gives 30, while 210
// mm or less gives 7 and 960 mm or more gives 32. A length that can't be read counts as the
// shortest.
float GunWallScreen::depthForLength(const std::string& length)
{
    float millimetres = 0.0f;
    if (!readLeadingFloat(length, millimetres))
        return 7.0f;
    return std::min(std::max(millimetres / 30.0f, 7.0f), 32.0f);
}

void GunWallScreen::buildWall()
{
    // One transaction for the whole build: the reads of every gun and the writes of the new
    // places would otherwise each take and release the store's file locks.
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    // Paired with endTransaction at the end of the method. A return added in between would leave
    // the transaction open.
    store->beginTransaction();
    wallCards.clear();
    KaloOwnedItemsManager* owned = KaloOwnedItemsManager::sharedManager();
    KaloCardManager* cards = KaloCardManager::sharedManager();
    // Shared, the rows stay with the store for the placing's reads by key that follow.
    for (const std::shared_ptr<const ZPRow>& row : store->getSharedPackagesForType(KaloTables::KaloGun)) {
        // No out flag: guns owned only through the subscription hang too.
        if (!owned->isGunRowOwned(*row))
            continue;
        if (std::shared_ptr<KaloCard> card = cards->getCardForKey(row->primaryKey()))
            wallCards.push_back(std::move(card));
    }

    wallPreviews.clear();
    std::vector<std::shared_ptr<KaloCard>> withoutPlace;
    for (const std::shared_ptr<KaloCard>& card : wallCards) {
        // A location of exactly (0, 0) means that no place was stored. Guns with a place go first,
        // because the search for free slots sees hung previews only; otherwise a new gun could
        // take a spot that belongs to one hung later.
        if (card->location.x != 0.0f || card->location.y != 0.0f)
            placeCard(card);
        else
            withoutPlace.push_back(card);
    }
    // Passed by reference and carried from gun to gun, so each search goes on after the slot last
    // tried instead of starting over.
    int slot = 0;
    for (const std::shared_ptr<KaloCard>& card : withoutPlace) {
        // The place is set before placeCard, which reads it from the card. Hanging the gun at once
        // also makes it count as taken in the next search.
        card->location = nextFreeWallPosition(slot);
        placeCard(card);
    }
    // The new places are written after the placing: a write between two previews would drop
    // the rows the store keeps for the next one.
    KaloCard::storeLocations(withoutPlace);

    if (scroller)
        autoResizingBackground = ZPNodeFactory::createAndLoad<NodeBase>(
            "AutoResizingBackground", scroller, gun_wall_screen_detail::backgroundDescription());
    // Comes after the last placeCard, as it measures the boxes of the hung previews.
    fitBackgroundToWall();
    store->endTransaction();
}

void GunWallScreen::placeCard(std::shared_ptr<KaloCard> card)
{
    if (!card)
        return;
    const std::string key = card->key;
    std::shared_ptr<ZPItem> item = card->getActiveLoadoutItem();
    const std::shared_ptr<const ZPRow> gun =
        ZPZephrinObjectManager::sharedManager()->getSharedPackageForType(KaloTables::KaloGun, key);
    if (!gun->exists) {
        report("Unable to find wall card " + key);
        return;
    }
    if (!scroller)
        return;
    // The preview node finds the manager through its hook, which the manager sets when made.
    ZPPreviewManager::sharedManager();
    // X and Y are the card's place, Z comes from the gun's length.
    json data = {{"LayerField", 20.0},
                 {"Transformation",
                  {{"Position", {{"X", card->location.x}, {"Y", card->location.y}, {"Z", depthForLength((*gun)["length"])}}}}}};
    std::shared_ptr<NodePreview> preview = NodePreview::createPreviewWithName(
        key, scroller, std::move(item), card->getActiveLoadoutKey(), "Wall", ZPPreviewDeliveryFile, data, [] {},
        [](const std::string& error) { ZPScreen::report("Failed to render wall preview: " + error); });
    // A preview that could not be made stays out of wallPreviews, so its slot still counts as
    // free.
    if (!preview)
        return;
    wallPreviews.push_back(preview);
    // The touch node is a child of the preview and bears the same gun key. handleNodeActivity
    // opens the card by that name, and longPress moves the node's parent, so both the name and the
    // nesting matter.
    ZPNodeFactory::createAndLoad<NodeTouch>(key, preview, gun_wall_screen_detail::touchDescription(viewTransform()));
}

// Prefers the transform the node controller works with and falls back to the one made in the
// constructor when there is no controller or it has none.
std::shared_ptr<ZPOpenGLTransformation> GunWallScreen::viewTransform() const
{
    if (nodeController)
        if (std::shared_ptr<ZPOpenGLTransformation> transform = nodeController->getTransform())
            return transform;
    return cameraTransform;
}

GunWallScreen::WallGrid GunWallScreen::wallGrid() const
{
    const std::shared_ptr<ZPOpenGLTransformation> view = viewTransform();
    const float width = view ? view->getWidth() : 0.0f;
    const float height = view ? view->getHeight() : 0.0f;
    const float left = view ? view->positionForUnitsFromLeftSide(0.0f) : 0.0f;
    const float aspect = ZPOpenGLManager::sharedManager()->GetAspectRatio();

    // For a view of 2250 x 1000 with its left edge at -1125 and an aspect ratio of 2.25, a cell is
    // 2250 / 2 = 1125 wide and 500 high. The first centre is then at (-563, 250), and the half
    // sizes are 552.5 and 240, as 20 units are taken off each cell.
    WallGrid grid;
    grid.columnWidth = static_cast<int>(width / (aspect - 0.25f));
    grid.rowHeight = static_cast<int>(height * 0.5f);
    grid.firstX = static_cast<int>(left + static_cast<float>(grid.columnWidth / 2));
    grid.topY = grid.rowHeight / 2;
    grid.halfWidth = static_cast<float>(grid.columnWidth - 20) * 0.5f;
    grid.halfHeight = static_cast<float>(grid.rowHeight - 20) * 0.5f;
    return grid;
}

zcore::Vec2 GunWallScreen::nextFreeWallPosition(int& slot)
{
    const WallGrid grid = wallGrid();
    for (;;) {
        // Slots run column by column, even ones in the top row and odd ones below. With a first
        // centre of (-563, 250) and cells of 1125 x 500, slot 0 is (-563, 250), slot 1 (-563,
        // -250) and slot 2 (562, 250).
        const float x = static_cast<float>(grid.firstX + grid.columnWidth * (slot / 2));
        const float y = static_cast<float>(grid.topY - grid.rowHeight * (slot % 2));
        const zcore::Rect area(x - grid.halfWidth, y - grid.halfHeight, 2.0f * grid.halfWidth, 2.0f * grid.halfHeight);
        // Advanced before the test, so the caller's slot already points past this one whether it
        // is taken or used.
        ++slot;
        // Compares real boxes rather than slot numbers, because a gun dragged by hand may lie
        // across several cells and then blocks each one it touches.
        const bool taken = std::any_of(wallPreviews.begin(), wallPreviews.end(), [&](const std::shared_ptr<NodeBase>& p) {
            return p && p->getRenderBoundingRect().intersectsRect(area);
        });
        if (!taken)
            return zcore::Vec2(x, y);
    }
}

void GunWallScreen::fitBackgroundToWall()
{
    if (!scroller)
        return;
    zcore::Rect wall = scroller->getRenderBoundingRect();
    // Takes the scroll offset out of the starting area.
    if (auto container = std::dynamic_pointer_cast<NodeScrollContainer>(scroller))
        wall.origin.x -= container->scrollOffset.x;
    for (const std::shared_ptr<NodeBase>& preview : wallPreviews) {
        if (!preview)
            continue;
        zcore::Rect box = preview->getRenderBoundingRect();
        // Down to the floor line, so the wall never ends above a low gun.
        box.size.height += box.origin.y;
        box.origin.y = 0.0f;
        wall = wall.unionWithRect(box);
    }
    // Adds the scroller's area again without that shift, so the part in view is covered at the
    // current scroll position too.
    wall = wall.unionWithRect(scroller->getRenderBoundingRect());
    if (!autoResizingBackground || !repeatingBackground)
        return;
    const float tileWidth = repeatingBackground->getRenderBoundingRect().size.width;
    // Written as a negation so that NaN is refused along with zero and negative widths, before the
    // division below.
    if (!(tileWidth > 0.0f))
        return;
    ZPTransformation& transformation = autoResizingBackground->getTransformation();
    // The width of the wall in tiles plus ten spare ones: a tile of 200 and a wall of 3000 give
    // (2000 + 3000) / 200 = 25.
    transformation.scale.x = (10.0f * tileWidth + wall.size.width) / tileWidth;
    // The middle of the wall. The scroller's own x is subtracted because the background is its
    // child and is placed relative to it.
    transformation.position = zcore::Vec3(wall.origin.x + wall.size.width * 0.5f - scroller->getTransformation().position.x,
                                          wall.origin.y + wall.size.height * 0.5f, 0.0f);
    // The scale and position were changed in place through the reference, so the matrix has to be
    // brought up to date here.
    autoResizingBackground->updateTransformationMatrix();
}

bool GunWallScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node, const NodeActivityData& data)
{
    if (!nodeController)
        return false;
    if (activity == "TouchUp") {
        // The touch node's name is the gun key given in placeCard.
        if (node)
            GunCardScreen::showScreenForGunKey(node->getName(), true);
        return true;
    }
    if (activity == "AllLong") {
        if (!node)
            return false;
        // Without touch data nothing moves, yet the activity still counts as handled.
        if (const TouchInformation* touch = data.expectTouch(activity, "GunWallScreen"))
            longPress(node, touch->touchState, touch->delta);
        return true;
    }
    if (activity == "backButtonTapped") {
        // The collection is shown before the wall starts to leave, so it is already there during
        // the transition.
        CollectionScreen::screen()->show();
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    return false;
}

void GunWallScreen::longPress(const std::shared_ptr<NodeBase>& touch, int state, zcore::Vec2 delta)
{
    const std::string key = touch->getName();
    // The parent is held weakly and may be gone by the time the touch arrives; then there is
    // nothing to move.
    std::shared_ptr<NodeBase> preview = touch->getParent().lock();
    if (!preview)
        return;
    KaloCardManager* cards = KaloCardManager::sharedManager();
    if (state == TouchInformation::TouchLongDown) {
        // The card needs its row before the place can be stored.
        if (!ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloOwnedCards, key).exists)
            cards->createCardRow(key);
        gun_wall_screen_detail::runPreviewAction(nodeController, preview, "LongPressTouchDown");
    } else if (state == TouchInformation::TouchLongMove) {
        const std::shared_ptr<ZPOpenGLTransformation> view = viewTransform();
        const float ppm = view ? view->getCurrentPPM() : 0.0f;
        if (!(ppm > 0.0f))
            return;
        ZPTransformation& transformation = preview->getTransformation();
        const zcore::Vec3 before = transformation.position;
        // The delta is in pixels: 30 at 2 pixels per unit moves the gun by 15. Z stays, as it
        // depends on the gun's length.
        zcore::Vec3 moved(before.x + delta.x / ppm, before.y + delta.y / ppm, before.z);
        const float halfBox = preview->getRenderBoundingRect().size.height * 0.5f;
        const float halfView = view->getHeight() * 0.5f;
        // A step that would push the box over the top or bottom is dropped vertically, not
        // shortened. In a view 1000 high a box of 200 may have its centre between -400 and 400, so
        // a step from 390 to 410 stays at 390. Sideways there is no limit, and the wall can grow.
        if (moved.y + halfBox > halfView || moved.y - halfBox < -halfView)
            moved.y = before.y;
        transformation.position = moved;
        // Carries the new position on to the child nodes, so the touch area moves along with the
        // picture.
        preview->updatePositionForSubTree();
    } else if (state == TouchInformation::TouchLongUp) {
        gun_wall_screen_detail::runPreviewAction(nodeController, preview, "LongPressTouchUp");
        // The place goes to the card once, on release; the moves before it changed the node alone.
        if (std::shared_ptr<KaloCard> card = cards->getCardForKey(key)) {
            const zcore::Vec3 at = preview->getTransformation().position;
            const zcore::Vec3 origin = centerPoint ? centerPoint->getTransformation().position : zcore::Vec3(0, 0, 0);
            card->setLocation(zcore::Vec2(at.x - origin.x, at.y - origin.y));
            // The gun may now hang beyond the old edge of the wall, so the background is measured
            // again.
            fitBackgroundToWall();
        }
    }
}
