/*
 * Draws an emblem as a stack of child picture nodes, one for each distinct layer key that has a
 * row. Keys may arrive from the layout before loading, and nodes are built once the cluster is
 * loaded; later calls to setEmblemLayers change only what differs. Nodes no longer needed are
 * hidden and kept as spares for new keys. With flipToImage set, the back picture is shown until
 * the layer pictures are loaded, and advanceByTime then turns the emblem over to them.
 */
#include "ClanEmblems/NodeEmblem.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Actions/ZPInterpolate.h"
#include "ClanEmblems/EmblemLayers.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPDynamicTextureDrawer.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

bool NodeEmblem::setNodeValue(const json& value, const std::string& key)
{
    if (key == "Images") {
        if (!value.is_array())
            return false;
        std::vector<std::string> keys;
        // Entries that are no strings are skipped, while a value that is no array is refused and
        // leaves the old keys in place. Nothing is built yet; onClusterLoaded does that.
        for (const json& entry : value)
            if (entry.is_string())
                keys.push_back(entry.get<std::string>());
        layerKeys = std::move(keys);
        return true;
    }
    if (key == "FlipToImage") {
        if (!value.is_boolean())
            return false;
        flipToImage = value.get<bool>();
        return true;
    }
    return NodeBase::setNodeValue(value, key);
}

void NodeEmblem::overrideDefaults()
{
    NodeBase::overrideDefaults();
    setSprite("1x1");
}

// The back picture is created before a flip can start, because startFlip makes it visible. Setting
// clusterLoaded lets later setEmblemLayers calls build nodes at once.
void NodeEmblem::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    clusterLoaded = true;
    dropEmptyKeys(layerKeys);
    createBackImage();
    buildLayerNodes();
    if (!layerNodes.empty() && flipToImage)
        startFlip();
}

void NodeEmblem::renderSprite()
{
    // Only the children draw.
}

// Moves the remaining keys forward in their order, then cuts off the leftover end.
void NodeEmblem::dropEmptyKeys(std::vector<std::string>& keys)
{
    keys.erase(std::remove(keys.begin(), keys.end(), std::string()), keys.end());
}

void NodeEmblem::setEmblemLayers(const std::vector<std::string>& keys)
{
    layerKeys = keys;
    dropEmptyKeys(layerKeys);
    // Without a loaded cluster there is no back image yet; loading shows the keys.
    if (!clusterLoaded)
        return;
    // Removing comes before building so that freed nodes can be used again. Going from layers A
    // and B to B and C hides A's node, keeps B's untouched and gives A's node to C.
    removeUnusedLayerNodes();
    buildLayerNodes();
    // Has to follow the build, since reused nodes are made visible there and startFlip hides them
    // again until their pictures are loaded.
    if (!layerNodes.empty() && flipToImage)
        startFlip();
}

void NodeEmblem::createBackImage()
{
    const json data = {
        {"Transformation", {{"Position", {{"X", 0}, {"Y", 0}}}, {"Scale", {{"X", "100%PSW"}, {"Y", "100%PSH"}}}}},
        {"Shader", "Basic"},
        {"ImageSize", {128, 64}},
        {"FileName", "EmblemBack.png"},
        {"LayerField", 2},
        {"RenderEnabled", false},
    };
    backImage = ZPNodeFactory::createAndLoad<NodeWebImage>("LoadingPanel", weak_from_this(), data);
}

void NodeEmblem::removeUnusedLayerNodes()
{
    for (auto it = layerNodes.begin(); it != layerNodes.end();) {
        if (std::find(layerKeys.begin(), layerKeys.end(), it->first) != layerKeys.end()) {
            ++it;
            continue;
        }
        it->second->setRenderEnabled(false);
        spareLayerNodes.push_back(it->second);
        // Erasing returns the next valid iterator, which is why this path must not advance it
        // again. The node lives on in spareLayerNodes.
        it = layerNodes.erase(it);
    }
}

void NodeEmblem::buildLayerNodes()
{
    for (const std::string& key : layerKeys) {
        // Keeps existing nodes as they are and also makes a repeated key yield a single node.
        if (layerNodes.count(key) != 0)
            continue;
        if (spareLayerNodes.empty())
            createLayerNode(key);
        else
            reuseLayerNode(key);
    }
}

void NodeEmblem::createLayerNode(const std::string& key)
{
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloEmblemLayer, key);
    // A key without a row raises an alert and gets no node; the other layers are still built.
    if (!row.exists) {
        ZPAlertMessage("Failed to find a specific layer to add to emblem");
        return;
    }
    const json data = {
        {"Transformation", {{"Scale", {{"X", "100%PSW"}, {"Y", "100%PSH"}}}}},
        {"UseItemSize", true},
        {"ItemPreview", KaloTables::KaloEmblemLayer + "+" + key},
        {"ResizeToAlpha", false},
        {"UseFade", false},
        {"UseSpinner", false},
        {"LayerField", getLayerFieldForRow(row)},
    };
    std::shared_ptr<NodeWebImage> node = ZPNodeFactory::createAndLoad<NodeWebImage>("LoadingPanel", weak_from_this(), data);
    if (!node)
        return;
    node->setClippingPlane(getClippingPlane());
    layerNodes[key] = node;
    ++layerNodesCreated;
}

void NodeEmblem::reuseLayerNode(const std::string& key)
{
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloEmblemLayer, key);
    if (!row.exists) {
        ZPAlertMessage("Failed to find a specific layer to add to emblem");
        return;
    }
    // The spare is taken off the list only at the end, after the row check, so a bad key doesn't
    // use one up.
    std::shared_ptr<NodeWebImage> node = spareLayerNodes.back();
    node->swapToImage(KaloTables::KaloEmblemLayer, key);
    // The spare may have shown another kind of layer, so its layer field is worked out again from
    // the new row.
    node->setLayerField(getLayerFieldForRow(row));
    node->setRenderEnabled(true);
    layerNodes[key] = node;
    spareLayerNodes.pop_back();
}

float NodeEmblem::getLayerFieldForRow(const ZPRow& row)
{
    return getEmblemLayerField(row);
}

bool NodeEmblem::layerImageLoaded(NodeWebImage& node)
{
    // The texture must be the node's current picture: a reused node whose new picture failed to
    // download still holds (and reports ready) its last one.
    const std::string& file = node.getImageFileName();
    const std::string& path = node.texturePath;
    // Tests whether the path ends in a slash plus the file name. For "a.png" and "x/a.png" the
    // comparison starts at 7 - 5 - 1 = 1 and matches "/a.png"; the slash keeps "x/ba.png" from
    // matching.
    const bool bundlePicture = !file.empty() && path.size() > file.size() &&
                               path.compare(path.size() - file.size() - 1, std::string::npos, "/" + file) == 0;
    if (!bundlePicture)
        return node.getTextureReady() && !path.empty() &&
               path == NodeWebImage::downloadPathForURL(NodeWebImage::secureAddress(node.getResolvedImageURL()));
    if (node.getTextureReady())
        return true;
    // A hidden node is not drawn, so its picture is asked for here: waiting for a draw would wait
    // for ever.
    return ZPDynamicTextureDrawer::sharedManager()->loadTextureAtPathIfNeeded(
               node.texturePath, node.textureShader, node.textureScale, node.resizeToAlpha, false) ==
           ZPDynamicTextureDrawer::StatusLoaded;
}

// Can also be called in the middle of a turn; it goes back to waiting, and the elapsed time is
// reset when the turn begins.
void NodeEmblem::startFlip()
{
    flipState = FlipWaitingForImages;
    for (auto& entry : layerNodes)
        entry.second->setRenderEnabled(false);
    if (backImage)
        backImage->setRenderEnabled(true);
}

void NodeEmblem::advanceByTime(float seconds)
{
    switch (flipState) {
    case FlipWaitingForImages: {
        // Checks the current nodes on each call, so layers changed while waiting are included.
        // With no nodes the test is true at once.
        const bool loaded = std::all_of(layerNodes.begin(), layerNodes.end(),
                                        [](const auto& entry) { return layerImageLoaded(*entry.second); });
        if (loaded) {
            flipState = FlipTurningAway;
            flipElapsed = 0.0f;
        }
        break;
    }
    // The first half turns toward 90 degrees with the back picture showing. The pictures are
    // swapped when its time is up, and the second half comes from the -90 side toward 0, so the
    // layers don't end up mirrored.
    case FlipTurningAway:
        getTransformation().rotation.x =
            90.0f * ZPInterpolate::GetInterpolatedValue(flipElapsed / flipDuration, IN_SFUp);
        flipElapsed += seconds;
        if (flipElapsed > flipDuration) {
            if (backImage)
                backImage->setRenderEnabled(false);
            for (auto& entry : layerNodes)
                entry.second->setRenderEnabled(true);
            flipState = FlipTurningBack;
            flipElapsed = 0.0f;
        }
        break;
    case FlipTurningBack:
        // The last value stays: the turn is not snapped back to 0.
        getTransformation().rotation.x =
            -90.0f * (1.0f - ZPInterpolate::GetInterpolatedValue(flipElapsed / flipDuration, IN_FSUp));
        // Time is added after the angle is set, so each step draws the angle for the time before
        // this call, starting from exactly 0 elapsed.
        flipElapsed += seconds;
        if (flipElapsed > flipDuration) {
            flipState = FlipIdle;
            flipElapsed = 0.0f;
        }
        break;
    default:
        break;
    }
    NodeBase::advanceByTime(seconds);
}
