#include "Collection/GunWallScreen.h"

#include <algorithm>
#include <cmath>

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
    json description = base;
    const float ppm = view ? view->getCurrentPPM() : 0.0f;
    if (ppm > 0.0f) {
        const zcore::Size picture = ZPPreviewManager::sharedManager()->getPreviewSizeForType("Wall");
        if (picture.width > 0.0f && picture.height > 0.0f) {
            description["Width"] = picture.width / ppm;
            description["Height"] = picture.height / ppm;
        }
    }
    return description;
}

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
    scroller = nodeNamed("GunPreviewsScroller", true, nullptr);
    repeatingBackground = nodeNamed("RepeatingBackground", true, nullptr);
    centerPoint = nodeNamed("CenterPoint", true, nullptr);
    buildWall();
    auto tiles = std::dynamic_pointer_cast<NodeTiledBackground>(repeatingBackground);
    auto container = std::dynamic_pointer_cast<NodeScrollContainer>(scroller);
    if (tiles && container)
        tiles->setScrollContainerToTrack(container);
}

void GunWallScreen::unloadAll()
{
    ZPScreen::unloadAll();
    scroller.reset();
    repeatingBackground.reset();
    centerPoint.reset();
    autoResizingBackground.reset();
}

void GunWallScreen::gotScreenNotification(const std::string& notificationName, json& data)
{
    ZPScreen::gotScreenNotification(notificationName, data);
}

float GunWallScreen::depthForLength(const std::string& length)
{
    float millimetres = 0.0f;
    if (!readLeadingFloat(length, millimetres))
        return 7.0f;
    return std::min(std::max(millimetres / 30.0f, 7.0f), 32.0f);
}

void GunWallScreen::buildWall()
{
    // One transaction for the whole build: each new gun's place is a row write, and the reads
    // between them would otherwise take and release the store's file locks every time.
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    store->beginTransaction();
    struct Commit {
        ZPZephrinObjectManager* store;
        ~Commit() { store->endTransaction(); }
    } commit{store};
    wallCards.clear();
    buildRows.clear();
    KaloOwnedItemsManager* owned = KaloOwnedItemsManager::sharedManager();
    KaloCardManager* cards = KaloCardManager::sharedManager();
    // Shared, the rows also serve the previews' own reads of their packages.
    const std::vector<std::shared_ptr<const ZPRow>> catalogue = store->getSharedPackagesForType(KaloTables::KaloGun);
    for (const std::shared_ptr<const ZPRow>& shared : catalogue) {
        const ZPRow& row = *shared;
        const std::string key = row.primaryKey();
        // No out flag: guns owned only through the subscription hang too. The scan's row
        // serves, so ownership does not read it again.
        if (!owned->isGunRowOwned(row))
            continue;
        if (std::shared_ptr<KaloCard> card = cards->getCardForKey(key)) {
            wallCards.push_back(std::move(card));
            buildRows.emplace(key, &row);
        }
    }

    wallPreviews.clear();
    stopIndexingSlots();
    indexedGrid = wallGrid();
    indexingSlots = indexedGrid.columnWidth > 0;
    std::vector<std::shared_ptr<KaloCard>> withoutPlace;
    for (const std::shared_ptr<KaloCard>& card : wallCards) {
        if (card->location.x != 0.0f || card->location.y != 0.0f)
            placeCard(card);
        else
            withoutPlace.push_back(card);
    }
    int slot = 0;
    for (const std::shared_ptr<KaloCard>& card : withoutPlace) {
        card->location = nextFreeWallPosition(slot);
        placeCard(card);
    }
    // The new places are written after the placing: a write between two previews would drop
    // the rows the store keeps for the next one.
    KaloCard::storeLocations(withoutPlace);

    if (scroller)
        autoResizingBackground = ZPNodeFactory::createAndLoad<NodeBase>(
            "AutoResizingBackground", scroller, gun_wall_screen_detail::backgroundDescription());
    fitBackgroundToWall();
    buildRows.clear();
    stopIndexingSlots();
}

void GunWallScreen::stopIndexingSlots()
{
    indexingSlots = false;
    boxesByColumn.clear();
    boxesEverywhere.clear();
}

void GunWallScreen::indexPreviewBox(const std::shared_ptr<NodeBase>& preview)
{
    if (!indexingSlots || !preview)
        return;
    const zcore::Rect box = preview->getRenderBoundingRect();
    // The columns whose slot rectangles the box can reach, one more each side for rounding.
    const WallGrid& grid = indexedGrid;
    const double step = grid.columnWidth;
    const double low = std::ceil((box.getMinX() - grid.halfWidth - grid.firstX) / step) - 1.0;
    const double high = std::floor((box.getMaxX() + grid.halfWidth - grid.firstX) / step) + 1.0;
    constexpr double kMostColumns = 4096.0;
    if (!(high - low <= kMostColumns) || !(high >= 0.0) || !std::isfinite(low)) {
        if (!(high < 0.0))
            boxesEverywhere.push_back(box);
        return;
    }
    for (int column = static_cast<int>(std::max(low, 0.0)); column <= static_cast<int>(high); ++column)
        boxesByColumn[column].push_back(box);
}

void GunWallScreen::placeCard(std::shared_ptr<KaloCard> card)
{
    if (!card)
        return;
    const std::string key = card->key;
    std::shared_ptr<ZPItem> item = card->getActiveLoadoutItem();
    // During a build the scan's row serves; alone, the store is asked.
    const auto scanned = buildRows.find(key);
    ZPRow fetched;
    if (scanned == buildRows.end())
        fetched = ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloGun, key);
    const ZPRow& gun = scanned != buildRows.end() ? *scanned->second : fetched;
    if (!gun.exists) {
        report("Unable to find wall card " + key);
        return;
    }
    if (!scroller)
        return;
    // The preview node finds the manager through its hook, which the manager sets when made.
    ZPPreviewManager::sharedManager();
    json data = {{"LayerField", 20.0},
                 {"Transformation",
                  {{"Position", {{"X", card->location.x}, {"Y", card->location.y}, {"Z", depthForLength(gun["length"])}}}}}};
    std::shared_ptr<NodePreview> preview = NodePreview::createPreviewWithName(
        key, scroller, std::move(item), card->getActiveLoadoutKey(), "Wall", ZPPreviewDeliveryFile, data, [] {},
        [](const std::string& error) { ZPScreen::report("Failed to render wall preview: " + error); });
    if (!preview)
        return;
    wallPreviews.push_back(preview);
    indexPreviewBox(preview);
    ZPNodeFactory::createAndLoad<NodeTouch>(key, preview, gun_wall_screen_detail::touchDescription(viewTransform()));
}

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
    // The build's index answers only for the grid it was made for.
    const bool indexed = indexingSlots && grid == indexedGrid;
    for (;;) {
        const int column = slot / 2;
        const float x = static_cast<float>(grid.firstX + grid.columnWidth * column);
        const float y = static_cast<float>(grid.topY - grid.rowHeight * (slot % 2));
        const zcore::Rect area(x - grid.halfWidth, y - grid.halfHeight, 2.0f * grid.halfWidth, 2.0f * grid.halfHeight);
        ++slot;
        const auto hits = [&](const zcore::Rect& box) { return box.intersectsRect(area); };
        bool taken = false;
        if (indexed) {
            const auto found = boxesByColumn.find(column);
            taken = (found != boxesByColumn.end() && std::any_of(found->second.begin(), found->second.end(), hits)) ||
                    std::any_of(boxesEverywhere.begin(), boxesEverywhere.end(), hits);
        } else {
            taken = std::any_of(wallPreviews.begin(), wallPreviews.end(), [&](const std::shared_ptr<NodeBase>& p) {
                return p && hits(p->getRenderBoundingRect());
            });
        }
        if (!taken)
            return zcore::Vec2(x, y);
    }
}

void GunWallScreen::fitBackgroundToWall()
{
    if (!scroller)
        return;
    zcore::Rect wall = scroller->getRenderBoundingRect();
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
    wall = wall.unionWithRect(scroller->getRenderBoundingRect());
    if (!autoResizingBackground || !repeatingBackground)
        return;
    const float tileWidth = repeatingBackground->getRenderBoundingRect().size.width;
    if (!(tileWidth > 0.0f))
        return;
    ZPTransformation& transformation = autoResizingBackground->getTransformation();
    transformation.scale.x = (10.0f * tileWidth + wall.size.width) / tileWidth;
    transformation.position = zcore::Vec3(wall.origin.x + wall.size.width * 0.5f - scroller->getTransformation().position.x,
                                          wall.origin.y + wall.size.height * 0.5f, 0.0f);
    autoResizingBackground->updateTransformationMatrix();
}

bool GunWallScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node, const NodeActivityData& data)
{
    if (!nodeController)
        return false;
    if (activity == "TouchUp") {
        if (node)
            GunCardScreen::showScreenForGunKey(node->getName(), true);
        return true;
    }
    if (activity == "AllLong") {
        if (!node)
            return false;
        if (const TouchInformation* touch = data.expectTouch(activity, "GunWallScreen"))
            longPress(node, touch->touchState, touch->delta);
        return true;
    }
    if (activity == "backButtonTapped") {
        CollectionScreen::screen()->show();
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    return false;
}

void GunWallScreen::longPress(const std::shared_ptr<NodeBase>& touch, int state, zcore::Vec2 delta)
{
    const std::string key = touch->getName();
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
        zcore::Vec3 moved(before.x + delta.x / ppm, before.y + delta.y / ppm, before.z);
        const float halfBox = preview->getRenderBoundingRect().size.height * 0.5f;
        const float halfView = view->getHeight() * 0.5f;
        if (moved.y + halfBox > halfView || moved.y - halfBox < -halfView)
            moved.y = before.y;
        transformation.position = moved;
        preview->updatePositionForSubTree();
    } else if (state == TouchInformation::TouchLongUp) {
        gun_wall_screen_detail::runPreviewAction(nodeController, preview, "LongPressTouchUp");
        if (std::shared_ptr<KaloCard> card = cards->getCardForKey(key)) {
            const zcore::Vec3 at = preview->getTransformation().position;
            const zcore::Vec3 origin = centerPoint ? centerPoint->getTransformation().position : zcore::Vec3(0, 0, 0);
            card->setLocation(zcore::Vec2(at.x - origin.x, at.y - origin.y));
            fitBackgroundToWall();
        }
    }
}
