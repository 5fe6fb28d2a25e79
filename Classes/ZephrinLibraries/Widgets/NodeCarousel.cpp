#include "Widgets/NodeCarousel.h"

#include <cmath>
#include <utility>

#include "Actions/ZPInterpolate.h"
#include "Foundation/Core/Mat4.h"
#include "Foundation/ZPMessages.h"
#include "Items/NodePreview.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPNodeTypes.h"
#include "Widgets/CarouselItem.h"
#include "Widgets/NodeWebImage.h"
#include "Widgets/ZPWidgetValues.h"

using json = nlohmann::json;

namespace node_carousel_detail {
const char* const kClassName = "NodeCarousel";

const bool kCarouselTypeRegistered = [] {
    ZPNodeTypes::registerType("Carousel", &ZPNodeTypes::make<NodeCarousel>);
    return true;
}();
} // namespace node_carousel_detail

NodeCarousel::NodeCarousel(const json& description, std::string nodeName,
                           const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo, std::string spriteMapID,
                           std::string cluster)
    : NodeBase(description, std::move(nodeName), baseResourceInfo, std::move(spriteMapID), std::move(cluster))
{
}

bool NodeCarousel::handleNodeActivity(std::string, std::shared_ptr<NodeBase>, const NodeActivityData& data)
{
    const TouchInformation* touch = data.getTouch();
    if (!touch)
        return false;
    touchEventWithTouchInfo(touch);
    return true;
}

json NodeCarousel::getJSONValueForKey(const std::string& key) const
{
    if (key == "ComplicationFadeOut")
        return json(complicationFadeOut);
    return NodeBase::getJSONValueForKey(key);
}

bool NodeCarousel::resolvedNumber(const json& value, const std::string& key, float& out) const
{
    return ZPWidgetValues::readFloat(*this, node_carousel_detail::kClassName, value, key, out);
}

bool NodeCarousel::setNodeValue(const json& value, const std::string& key)
{
    using ZPWidgetValues::readBool;
    json* point = nullptr;
    if (key == "StartingPointX")
        point = &startingPointX;
    else if (key == "StartingPointY")
        point = &startingPointY;
    else if (key == "StartingPointZ")
        point = &startingPointZ;
    else if (key == "EndingPointX")
        point = &endingPointX;
    else if (key == "EndingPointY")
        point = &endingPointY;
    else if (key == "EndingPointZ")
        point = &endingPointZ;
    if (point) {
        *point = getValueFromInput(value, zcore::Size(0.0f, 0.0f), zcore::Size(0.0f, 0.0f));
        return true;
    }
    if (key == "ClipChildren") {
        if (readBool(node_carousel_detail::kClassName, value, key, clipChildren))
            updateClippingPlane();
        return true;
    }
    if (key == "FingerAcceleration") {
        resolvedNumber(value, key, fingerAcceleration);
        return true;
    }
    if (key == "SpinDrag") {
        float drag = spinDrag;
        // The drag divides the coasting distance: zero would stop the carousel for good.
        if (resolvedNumber(value, key, drag)) {
            if (drag == 0.0f)
                NodeBase::report("NodeCarousel setNodeValue: \"SpinDrag\" must not be 0; keeping " +
                                 std::to_string(spinDrag));
            else
                spinDrag = drag;
        }
        return true;
    }
    if (key == "SnapForce") {
        resolvedNumber(value, key, snapForce);
        return true;
    }
    if (key == "NumItemsToShow") {
        float count = 0.0f;
        if (resolvedNumber(value, key, count)) {
            // The places divide the line: fewer than one leaves no step.
            if (count < 1.0f || count > 1000.0f || count != std::floor(count))
                NodeBase::report("NodeCarousel setNodeValue: \"NumItemsToShow\" must be a whole number from 1; "
                                 "keeping " + std::to_string(numItemsToShow));
            else
                numItemsToShow = static_cast<int>(count);
        }
        return true;
    }
    if (key == "TimeBeforeAutoSpinOnLoad") {
        resolvedNumber(value, key, timeBeforeAutoSpinOnLoad);
        return true;
    }
    if (key == "ComplicationFadeOut") {
        resolvedNumber(value, key, complicationFadeOut);
        return true;
    }
    if (key == "MovementMultiplier") {
        ZPWidgetValues::readNumber(node_carousel_detail::kClassName, value, key, movementMultiplier);
        return true;
    }
    if (key == "RenderStartEndPoints") {
        readBool(node_carousel_detail::kClassName, value, key, renderStartEndPoints);
        return true;
    }
    return NodeBase::setNodeValue(value, key);
}

void NodeCarousel::setupWithParent(const json& description, std::weak_ptr<NodeBase>& parentNode)
{
    if (description.is_object() && description.contains("Sprite")) {
        NodeBase::setupWithParent(description, parentNode);
        return;
    }
    json withSprite = description.is_object() ? description : json::object();
    withSprite["Sprite"] = "1x1";
    NodeBase::setupWithParent(withSprite, parentNode);
}

std::shared_ptr<NodeBase> NodeCarousel::makeControlPoint(const std::string& nodeName, const json& x, const json& y,
                                                         const json& z)
{
    auto coordinate = [](const json& value) { return value.is_null() ? json(0) : value; };
    json data = {{"Transformation",
                  {{"Position", {{"X", coordinate(x)}, {"Y", coordinate(y)}, {"Z", coordinate(z)}}},
                   {"Scale", {{"X", 2}, {"Y", 2}, {"Z", 1}}}}},
                 {"Sprite", "1x1"},
                 {"RenderEnabled", renderStartEndPoints},
                 {"LayerField", 1000}};
    return ZPNodeFactory::createAndLoad<NodeBase>(nodeName, weak_from_this(), data);
}

void NodeCarousel::setLine(const zcore::Vec3& start, const zcore::Vec3& end)
{
    startPoint = start;
    endPoint = end;
    axis = zcore::Vec3(endPoint.x - startPoint.x, endPoint.y - startPoint.y, endPoint.z - startPoint.z);
    const float n = static_cast<float>(numItemsToShow);
    entryStep = zcore::Vec3(axis.x / n, axis.y / n, axis.z / n);
}

void NodeCarousel::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    savedRenderEnabled = getRenderEnabled();

    startControlNode = makeControlPoint("StartingControlPointNode", startingPointX, startingPointY, startingPointZ);
    endControlNode = makeControlPoint("EndingControlPointNode", endingPointX, endingPointY, endingPointZ);
    setLine(startControlNode ? startControlNode->getTransformation().position : zcore::Vec3(0.0f, 0.0f, 0.0f),
            endControlNode ? endControlNode->getTransformation().position : zcore::Vec3(0.0f, 0.0f, 0.0f));

    complicationRenderer.initializeWithParent(shared_from_this());

    const zcore::Rect bounds = getRenderBoundingRect();
    touchNode = ZPNodeFactory::createAndLoad<NodeTouch>(
        "Touch", weak_from_this(),
        json{{"TouchEvents", {{"All", "touchEvent"}}}, {"Width", bounds.size.width}, {"Height", bounds.size.height}});

    autoSpinActive = false;
    autoSpinPending = true;
    autoSpinTimer = 0.0f;
    autoSpinWait = timeBeforeAutoSpinOnLoad;
}

void NodeCarousel::onDescendantLoaded(NodeBase& node)
{
    NodeBase::onDescendantLoaded(node);
    if (clipChildren)
        updateClippingPlane();
}

void NodeCarousel::advanceByTime(float seconds)
{
    NodeBase::advanceByTime(seconds);
    updateCarousel(seconds);
    complicationRenderer.updateComplicationsForItem(getCarouselFocusItem(), getCarouselOffset() + complicationFadeOut,
                                                    spinVelocity, 0.0f);
}

void NodeCarousel::render()
{
    addPadEntriesIfNeeded();
    if (!getRenderEnabled())
        return;
    NodeBase::render();
    if (renderScrollBoundingRect)
        renderMaxBoundingRect();
}

void NodeCarousel::renderMaxBoundingRect()
{
    zcore::Mat4 matrix = zcore::Mat4::IDENTITY;
    matrix.translate(maxBoundingRect.origin.x + maxBoundingRect.size.width * 0.5f,
                     maxBoundingRect.origin.y + maxBoundingRect.size.height * 0.5f, 0.0f);
    matrix.scale(maxBoundingRect.size.width, maxBoundingRect.size.height, 1.0f);
    ZPSpriteManager::sharedManager()->drawSpriteNamed("1x1", "", getInstanceID(), 0, 0.0f, matrix,
                                                      zcore::Vec4(1.0f, 0.3882353f, 0.2784314f, 0.3f),
                                                      &zcore::Mat4::IDENTITY, clippingPlane);
}

void NodeCarousel::addPadEntriesIfNeeded()
{
    if (entries.size() > 3)
        return;
    json fillerData;
    if (!entries.empty() && entries.front() && entries.front()->data.is_object() &&
        entries.front()->data.contains("TopTitle1"))
        fillerData = json{{"TopTitle1", entries.front()->data["TopTitle1"]}};
    const std::size_t missing = 4 - entries.size();
    for (std::size_t i = 0; i < missing; ++i)
        entries.push_back(std::make_shared<CarouselItem>(nullptr, std::string(), fillerData));
}

void NodeCarousel::addCarouselItem(std::shared_ptr<CarouselItem> entry)
{
    entries.push_back(std::move(entry));
}

void NodeCarousel::emptyCarousel()
{
    entries.clear();
    for (auto& [index, nodes] : entryNodes)
        for (const std::shared_ptr<NodeBase>& node : nodes)
            if (node)
                node->setParent(std::weak_ptr<NodeBase>());
    entryNodes.clear();
    spinOffset = 0.0f;
}

void NodeCarousel::setClipChildren(bool value)
{
    clipChildren = value;
    updateClippingPlane();
}

void NodeCarousel::setRenderScrollBoundingRect(bool value)
{
    if (value) {
        savedRenderEnabled = getRenderEnabled();
        setRenderEnabled(true);
    } else {
        setRenderEnabled(savedRenderEnabled);
    }
    renderScrollBoundingRect = value;
}

bool NodeCarousel::previewsLoaded() const
{
    for (const auto& [index, nodes] : entryNodes) {
        if (index < 0 || static_cast<std::size_t>(index) >= entries.size() || !entries[index] ||
            entries[index]->kind != CarouselItem::ItemEntry || nodes.empty())
            continue;
        const std::shared_ptr<NodePreview> preview = std::dynamic_pointer_cast<NodePreview>(nodes.front());
        if (preview && !preview->getRequestFinished())
            return false;
    }
    return true;
}

void NodeCarousel::updateClippingPlane()
{
    zcore::Rect plane = zcore::Rect::ZERO;
    if (clipChildren) {
        std::shared_ptr<ZPNodeController> live = controller.lock();
        std::shared_ptr<ZPOpenGLTransformation> camera = live ? live->getTransform() : nullptr;
        const float tw = camera ? camera->getWidth() : 0.0f;
        const float th = camera ? camera->getHeight() : 0.0f;
        if (tw == 0.0f || th == 0.0f) {
            // Without a camera there is nothing to measure the screen by: the subtree is left unclipped.
            plane = zcore::Rect::ZERO;
        } else {
            ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
            const float w = gl->GetHardwareWidth();
            const float h = gl->GetHardwareHeight();
            const zcore::Rect bounds = getRenderBoundingRect();
            clipRect = zcore::Rect(w / 2.0f + w * bounds.origin.x / tw, h / 2.0f + h * bounds.origin.y / th,
                                   w * bounds.size.width / tw, h * bounds.size.height / th);
            plane = clipRect;
        }
    }
    setClippingPlane(plane);
    runBlockOnTree([plane](NodeBase& node) { node.setClippingPlane(plane); });
}

void NodeCarousel::removeUnneededNodes(const std::vector<CarouselItemTracker>& trackers)
{
    const auto built = entryNodes;
    for (const auto& [index, nodes] : built) {
        bool carried = false;
        for (const CarouselItemTracker& tracker : trackers)
            carried = carried || tracker.itemIndex == index;
        if (carried)
            continue;
        for (const std::shared_ptr<NodeBase>& node : nodes)
            if (node)
                node->setParent(std::weak_ptr<NodeBase>());
        entryNodes.erase(index);
    }
}

void NodeCarousel::addNeededNodes(const std::vector<CarouselItemTracker>& trackers)
{
    for (const CarouselItemTracker& tracker : trackers) {
        if (entryNodes.count(tracker.itemIndex) != 0 || tracker.itemIndex < 0 ||
            static_cast<std::size_t>(tracker.itemIndex) >= entries.size())
            continue;
        const std::shared_ptr<CarouselItem>& entry = entries[static_cast<std::size_t>(tracker.itemIndex)];
        if (!entry)
            continue;
        if (entry->kind == CarouselItem::ItemEntry) {
            if (!entry->item || entry->previewType.empty())
                continue;
            std::shared_ptr<NodePreview> preview = NodePreview::createPreviewWithName(
                "CarouselItem_" + std::to_string(tracker.itemIndex), weak_from_this(), entry->item, entry->previewTag,
                entry->previewType, entry->previewDelivery, json{{"LayerField", 20}}, [] {},
                [](const std::string& error) { NodeBase::report("PREVIEW ERROR" + error); });
            entryNodes[tracker.itemIndex] = {preview};
        } else {
            entryNodes[tracker.itemIndex] = createWebImageCusterForItem(entry);
        }
    }
}

std::vector<std::shared_ptr<NodeBase>> NodeCarousel::createWebImageCusterForItem(
    const std::shared_ptr<CarouselItem>& entry)
{
    std::vector<std::shared_ptr<NodeBase>> nodes;
    if (!entry || entry->kind != CarouselItem::ImagePairEntry)
        return nodes;
    json data = json::parse(R"({"ResizeToAlpha": false, "UseItemSize": true, "PlaceHolderBaseResource": "CardBack.png",
                               "PlaceHolderShader": "Basic",
                               "Transformation": {"Scale": ["48BY48%RPS", "48BY48%RPS", 1]}})");
    for (const auto& [first, second] : entry->imagePairs) {
        data["ItemPreview"] = first + "+" + second;
        nodes.push_back(ZPNodeFactory::createAndLoad<NodeWebImage>("webimage", weak_from_this(), data));
    }
    return nodes;
}

void NodeCarousel::setupNodeProperties(const std::vector<CarouselItemTracker>& trackers)
{
    for (const CarouselItemTracker& tracker : trackers) {
        auto found = entryNodes.find(tracker.itemIndex);
        if (found == entryNodes.end())
            continue;
        std::vector<std::shared_ptr<NodeBase>>& nodes = found->second;
        for (const std::shared_ptr<NodeBase>& node : nodes) {
            if (!node)
                continue;
            node->getTransformation().position = tracker.position;
            node->setColor(tracker.colour);
        }
        const std::shared_ptr<CarouselItem>& entry = entries[static_cast<std::size_t>(tracker.itemIndex)];
        if (entry && entry->kind == CarouselItem::ImagePairEntry)
            spreadWebImageCluster(nodes, tracker.colour.x, 1.0f - tracker.colour.w);
        for (const std::shared_ptr<NodeBase>& node : nodes)
            if (node)
                node->setLayerField(node->getTransformation().position.z);
    }
}

void NodeCarousel::spreadWebImageCluster(std::vector<std::shared_ptr<NodeBase>>& nodes, float a, float b)
{
    if (nodes.empty() || !nodes.front())
        return;
    const float v = ZPInterpolate::GetInterpolatedValue(ZPInterpolate::GetInterpolatedValue(a, IN_SSUp), IN_SSUp);
    const float w = ZPInterpolate::GetInterpolatedValue(b, IN_SFUp);
    const zcore::Vec3 p = nodes.front()->getTransformation().position;
    const double width = nodes.front()->getRenderBoundingRect().size.width;
    const double g = v * width;
    const double h = w * width;

    ZPTransformation& first = nodes.front()->getTransformation();
    first.rotation.x = 20.0f * w;
    first.rotation.y = 20.0f * w - 20.0f + 20.0f * v;
    if (nodes.size() > 1 && nodes[1]) {
        ZPTransformation& second = nodes[1]->getTransformation();
        second.rotation.x = 15.0f * w;
        second.rotation.y = 20.0f * w - 20.0f;
        second.position = zcore::Vec3(static_cast<float>(p.x + 0.7 * g), static_cast<float>(p.y - 0.04 * g - 0.13 * h),
                                      static_cast<float>(p.z - 0.001 - 0.26 * g));
    }
    if (nodes.size() > 2 && nodes[2]) {
        ZPTransformation& third = nodes[2]->getTransformation();
        third.rotation.x = 25.0f * w;
        third.rotation.y = 20.0f * w - 20.0f + 40.0f * v;
        third.position = zcore::Vec3(static_cast<float>(p.x - 0.7 * g), static_cast<float>(p.y - 0.04 * g + 0.13 * h),
                                     static_cast<float>(p.z - 0.002 - 0.26 * g));
    }
}
