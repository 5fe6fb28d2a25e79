#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Widgets/NodeCarousel.h"

class ComplicationRenderer;

// A carousel of contest entries whose focused entry's overlay (placement, copy button,
// favourite, votes and the text blocks) is drawn by the contest entry renderer instead of the
// carousel's own: only that renderer is driven each frame. Layouts make it with the node type
// "ContestEntryCarousel". Main thread only.
class NodeContestEntryCarousel : public NodeCarousel {
public:
    // Makes the contest entry overlay renderer (no parent, no blocks yet). The contest
    // screens install it; until then the engine's text-block renderer stands in (logged once).
    using RendererFactory = std::function<std::unique_ptr<ComplicationRenderer>()>;
    static RendererFactory& rendererFactory();

    NodeContestEntryCarousel(const nlohmann::json& description, std::string name,
                             const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo,
                             std::string spriteMapResourceID, std::string clusterID);
    ~NodeContestEntryCarousel() override;

    ZP_NODE_TYPE(NodeContestEntryCarousel, NodeCarousel)
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void onClusterLoaded() override;
    void advanceByTime(float seconds) override;

    // "OverlayPlacements": per overlay node name, node JSON laid over the overlay's own (a
    // carousel that does not fill the screen moves and sizes its marks clear of what is
    // around it). Read when the overlay is built, at cluster load.
    const nlohmann::json& getOverlayPlacements() const { return *overlayPlacements; }

    ComplicationRenderer& getContestRenderer() { return *contestRenderer; }

private:
    // Lives as long as the node; never null.
    std::unique_ptr<ComplicationRenderer> contestRenderer;
    std::unique_ptr<nlohmann::json> overlayPlacements;
};
