/*
 * Replaces the overlay of a carousel's focused entry with one made by an installable factory. The
 * renderer is chosen once, in the constructor, so a factory installed later does not reach
 * carousels that already exist. It is tied to the node once the cluster has loaded and is then
 * handed the focused item on each step. Placements arrive as a node value and are only stored
 * here.
 */
#include "Contests/NodeContestEntryCarousel.h"

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"
#include "Widgets/ComplicationRenderer.h"

namespace contest_carousel_detail {

// Until the contest overlay is installed: the engine's text blocks, and the contest blocks
// known but drawn by nobody, so the entries' data does not warn on every frame.
class TextBlocksRenderer : public ComplicationRenderer {
public:
    TextBlocksRenderer() : ComplicationRenderer(-1) {}
    void createComplicationBlocks() override
    {
        // The base blocks come first, so the empty ones below replace any of the same name.
        ComplicationRenderer::createComplicationBlocks();
        for (const char* key :
             {"Placement", "CopyButton", "ReportButton", "Icon", "TopLeftGraphic", "Favorite", "Vote", "StoreButton"})
            blocks[key] = [](std::shared_ptr<CarouselItem>, float, float, float) {};
    }
};

std::unique_ptr<ComplicationRenderer> makeRenderer()
{
    if (NodeContestEntryCarousel::rendererFactory())
        if (std::unique_ptr<ComplicationRenderer> made = NodeContestEntryCarousel::rendererFactory()())
            return made;
    static bool said = false;
    if (!said) {
        said = true;
        ZPLogMessage("NodeContestEntryCarousel: no renderer is installed for the contest entry overlay; the text "
                     "blocks stand in");
    }
    return std::make_unique<TextBlocksRenderer>();
}

}  // namespace contest_carousel_detail

NodeContestEntryCarousel::RendererFactory& NodeContestEntryCarousel::rendererFactory()
{
    static RendererFactory factory;
    return factory;
}

NodeContestEntryCarousel::NodeContestEntryCarousel(const nlohmann::json& description, std::string name,
                                                   const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo,
                                                   std::string spriteMapResourceID, std::string clusterID)
    : NodeCarousel(description, std::move(name), baseResourceInfo, std::move(spriteMapResourceID),
                   std::move(clusterID)),
      contestRenderer(contest_carousel_detail::makeRenderer()),
      overlayPlacements(std::make_unique<nlohmann::json>(nlohmann::json::object()))
{
}

bool NodeContestEntryCarousel::setNodeValue(const nlohmann::json& value, const std::string& key)
{
    if (key == "OverlayPlacements") {
        if (value.is_object())
            *overlayPlacements = value;
        else
            NodeBase::report("NodeContestEntryCarousel setNodeValue: \"OverlayPlacements\" must be an object of node "
                             "names on node named " + getName() + ".");
        // True even for a rejected value: the key belongs to this class, and the earlier
        // placements stay in force.
        return true;
    }
    return NodeCarousel::setNodeValue(value, key);
}

// Defined here because the header only forward-declares ComplicationRenderer, and deleting through
// the unique_ptr needs the full type.
NodeContestEntryCarousel::~NodeContestEntryCarousel() = default;

void NodeContestEntryCarousel::onClusterLoaded()
{
    NodeCarousel::onClusterLoaded();
    // shared_from_this works only once a shared pointer owns the node, which rules out doing this
    // in the constructor.
    contestRenderer->initializeWithParent(shared_from_this());
}

void NodeContestEntryCarousel::advanceByTime(float seconds)
{
    // NodeBase's step, not NodeCarousel's: the carousel's own renderer is set up but never
    // driven, so only the contest overlay shows.
    NodeBase::advanceByTime(seconds);
    // Runs before the renderer is fed, so the overlay gets the focus and offset of this step. With
    // an offset of 0.1 and a "ComplicationFadeOut" of 0.2 it receives 0.3; a fade-out that is not
    // a number adds nothing.
    updateCarousel(seconds);
    const nlohmann::json fadeOut = getJSONValueForKey("ComplicationFadeOut");
    contestRenderer->updateComplicationsForItem(getCarouselFocusItem(),
                                                getCarouselOffset() + (fadeOut.is_number() ? fadeOut.get<float>() : 0.0f),
                                                getSpinVelocity(), 0.0f);
}
