#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "SceneGraph/NodeBase.h"

class NodeWebImage;
class ZPRow;

// A clan emblem: up to five component images stacked by layer, built from a list of
// "KaloEmblemLayer" keys. A change of keys reuses hidden layer nodes before making new ones and,
// with flipToImage, shows the back image until the new images have loaded and turns over to
// them. The node itself draws nothing. Layout type "Emblem"; keys "Images" and "FlipToImage".
class NodeEmblem : public NodeBase {
public:
    enum FlipStates : int { FlipWaitingForImages = 1, FlipTurningAway = 2, FlipTurningBack = 3, FlipIdle = 4 };

    using NodeBase::NodeBase;

    ZP_NODE_TYPE(NodeEmblem, NodeBase)
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void overrideDefaults() override;
    void onClusterLoaded() override;
    void advanceByTime(float seconds) override;
    void renderSprite() override;

    // Shows these keys (empty texts dropped). Before the cluster has loaded the keys are kept
    // and shown when it loads.
    void setEmblemLayers(const std::vector<std::string>& keys);

    void createBackImage();
    void removeUnusedLayerNodes();
    void buildLayerNodes();
    void createLayerNode(const std::string& key);
    void reuseLayerNode(const std::string& key);
    void startFlip();
    static float getLayerFieldForRow(const ZPRow& row);

    // ---- state, for screens and tests ----
    const std::vector<std::string>& getLayerKeys() const { return layerKeys; }
    bool getFlipToImage() const { return flipToImage; }
    const std::shared_ptr<NodeWebImage>& getBackImage() const { return backImage; }
    const std::map<std::string, std::shared_ptr<NodeWebImage>>& getLayerNodes() const { return layerNodes; }
    const std::vector<std::shared_ptr<NodeWebImage>>& getSpareLayerNodes() const { return spareLayerNodes; }
    int getFlipState() const { return flipState; }
    float getFlipElapsed() const { return flipElapsed; }
    // Layer nodes made since the node was built (reused ones not counted).
    int getLayerNodesCreated() const { return layerNodesCreated; }

    std::vector<std::string> layerKeys;
    bool flipToImage = true;
    std::shared_ptr<NodeWebImage> backImage;
    std::map<std::string, std::shared_ptr<NodeWebImage>> layerNodes;
    std::vector<std::shared_ptr<NodeWebImage>> spareLayerNodes;
    float flipDuration = 0.17f;
    float flipElapsed = 0.0f;
    int flipState = FlipIdle;

private:
    static void dropEmptyKeys(std::vector<std::string>& keys);
    // The layer's picture is in a texture (its node may be hidden and so never drawn).
    static bool layerImageLoaded(NodeWebImage& node);
    bool clusterLoaded = false;
    int layerNodesCreated = 0;
};
