#include "Widgets/NodeCollectionViewer.h"

#include <cmath>

#include "Actions/ZPInterpolate.h"
#include "Foundation/ZPMessages.h"
#include "Rendering/ZPFont.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPTouchController.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTouch.h"
#include "Widgets/ZPScrollMotion.h"
#include "Widgets/ZPWidgetValues.h"

using nlohmann::json;

namespace node_collection_viewer_detail {
const std::string kViewerClass = "NodeCollectionViewer";
} // namespace node_collection_viewer_detail

using namespace node_collection_viewer_detail;

NodeCollectionViewer::NodeCollectionViewer(const json& description, std::string name,
                                           const std::shared_ptr<ZPBaseResourceInfo>& baseResource,
                                           std::string spriteMapResourceID, std::string clusterID)
    : NodeBase(description, std::move(name), baseResource, std::move(spriteMapResourceID), std::move(clusterID))
{
}

NodeCollectionViewer::~NodeCollectionViewer() = default;

bool NodeCollectionViewer::setNodeValue(const json& value, const std::string& key)
{
    using namespace ZPWidgetValues;
    if (key == "CellTypes") {
        if (value.is_object() || value.is_null()) {
            cellTypeDescriptions = value;
            // Reported here, once, rather than at each rebuild.
            if (value.is_object())
                for (const auto& [typeName, typeData] : value.items())
                    NodeCollectionCellTypeData().readFrom(typeData, typeName);
        } else {
            reportInvalid(kViewerClass, key);
        }
        return true;
    }
    if (key == "DemoCell") {
        if (value.is_string() || value.is_array() || value.is_null())
            demoCell = value;
        else
            reportInvalid(kViewerClass, key);
        return true;
    }
    struct BoolKey {
        const char* name;
        bool* field;
    };
    for (const BoolKey& entry : {BoolKey{"ClipToBounds", &clipToBounds}, BoolKey{"LockMovement", &lockMovement},
                                 BoolKey{"ClampMovement", &clampMovement}, BoolKey{"UseTwist", &useTwist},
                                 BoolKey{"AllowScroll", &allowScroll}, BoolKey{"UseScrollScrub", &useScrollScrub}})
        if (key == entry.name)
            return readBool(kViewerClass, value, key, *entry.field), true;
    struct FloatKey {
        const char* name;
        float* field;
        bool positive;
    };
    for (const FloatKey& entry :
         {FloatKey{"VerticalMarginPercentUsingWidth", &verticalMarginPercentUsingWidth, false},
          FloatKey{"TwistAmplitude", &twistAmplitude, false}, FloatKey{"ScrollBarXPercent", &scrollBarXPercent, false},
          FloatKey{"ScrollBarWidthPercent", &scrollBarWidthPercent, false},
          FloatKey{"ScrollBarSpriteWidthPercent", &scrollBarSpriteWidthPercent, false},
          FloatKey{"ScrollBarDrawLayer", &scrollBarDrawLayer, false},
          FloatKey{"ScrollBarMaxOpacity", &scrollBarMaxOpacity, false},
          FloatKey{"ScrollBarSpriteAspectRatio", &scrollBarSpriteAspectRatio, true}}) {
        if (key != entry.name)
            continue;
        float number = *entry.field;
        // The aspect ratio divides: zero or below would make an endless indicator.
        if (readNumber(kViewerClass, value, key, number)) {
            if (entry.positive && !(number > 0.0f))
                reportInvalid(kViewerClass, key);
            else
                *entry.field = number;
        }
        return true;
    }
    if (key == "ScrollSprite")
        return readString(kViewerClass, value, key, scrollSprite), true;
    if (key == "ScrollBarYOffset")
        return readFloat(*this, kViewerClass, value, key, scrollBarYOffset), true;
    return NodeBase::setNodeValue(value, key);
}

// ---- load ----

void NodeCollectionViewer::onClusterLoaded()
{
    NodeBase::onClusterLoaded();
    populateCellTypeData();
    setupTouchNode();
    velocity = 0.0f;
    if (clipToBounds)
        setupClipping();
    if (inDemoMode()) {
        updateCollectionWithDelegate(true, true);
        setupScrollIndicatorIfNeeded();
    }
    calculateClampingIfNeeded();
}

void NodeCollectionViewer::populateCellTypeData()
{
    maxYSpace = 0.0f;
    const float w = getSpriteSize().width;
    if (!cellTypeDescriptions.is_object())
        return;
    for (const auto& [typeName, typeData] : cellTypeDescriptions.items()) {
        NodeCollectionCellTypeData record;
        // Bad values were reported when the key arrived.
        record.readFrom(typeData, typeName, false);
        record.deriveForWidth(w);
        if (record.cellHeight > maxYSpace)
            maxYSpace = record.cellHeight;
        verticalMargin = w * verticalMarginPercentUsingWidth / 100.0f;
        cellTypes.emplace(typeName, record);
    }
}

void NodeCollectionViewer::setupTouchNode()
{
    if (lockMovement || touchNode)
        return;
    touchNode = ZPScrollMotion::addTouchChild(*this, "Touch", 0.0f);
}

void NodeCollectionViewer::setupClipping()
{
    clipRect = getRenderBoundingRect();
    setClippingPlane(ZPScrollMotion::worldToHardwarePixels(*this, clipRect));
}

NodeCollectionCellTypeData& NodeCollectionViewer::cellTypeFor(const std::string& cellType)
{
    auto found = cellTypes.find(cellType);
    if (found == cellTypes.end()) {
        NodeBase::report("NodeCollectionViewer: cell type " + cellType +
                         " is not in CellTypes; its items take one column of no height.");
        found = cellTypes.emplace(cellType, NodeCollectionCellTypeData()).first;
    }
    return found->second;
}

// ---- delegate and rebuild ----

void NodeCollectionViewer::setDelegate(const std::shared_ptr<NodeCollectionViewerDelegate>& newDelegate)
{
    if (!newDelegate) {
        NodeBase::report("NodeCollectionViewer setDelegate: the delegate must not be null.");
        return;
    }
    delegate = newDelegate;
    updateCollectionWithDelegate(true, true);
    setupScrollIndicatorIfNeeded();
    calculateClampingIfNeeded();
}

bool NodeCollectionViewer::updateCollectionWithDelegate(bool resetPosition, bool recycleCells)
{
    const std::shared_ptr<NodeCollectionViewerDelegate> source = delegate.lock();
    if (!source && !inDemoMode()) {
        // Nobody to ask: the content stays as it is rather than vanishing.
        NodeBase::report("NodeCollectionViewer reloadItems: no delegate and no DemoCell; the list is left as it is.");
        return false;
    }
    suspended = false;
    if (recycleCells) {
        flushActiveToFree();
        flushActiveTitlesToFree();
    }
    sections.clear();
    rowItems.clear();
    rowCellType.clear();
    titleTexts.clear();
    rowY.clear();
    rowHeight.clear();
    titleY.clear();
    hasTitles = false;

    if (inDemoMode()) {
        std::vector<std::string> names;
        if (demoCell.is_string()) {
            names.push_back(demoCell.get<std::string>());
        } else if (demoCell.is_array()) {
            for (const json& entry : demoCell)
                if (entry.is_string())
                    names.push_back(entry.get<std::string>());
        }
        for (const std::string& typeName : names) {
            const NodeCollectionCellTypeData& type = cellTypeFor(typeName);
            if (!type.titleCluster.empty()) {
                sections.push_back({typeName, "TEST SECTION", 6});
                hasTitles = true;
            } else {
                sections.push_back({typeName, "", 10});
            }
        }
    } else {
        cellNodeNames.clear();
        titleNodeNames.clear();
        source->getCollectionDetails(sections, cellNodeNames, titleNodeNames, this);
        for (const NodeCollectionSection& section : sections)
            if (!section.title.empty())
                hasTitles = true;
    }
    populateVerticalFields();
    populateSectionFields();
    poolsNeedFilling = true;
    if (resetPosition) {
        velocity = 0.0f;
        pos = halfNodeHeight - verticalMargin;
    }
    calculateClampingIfNeeded();
    return true;
}

void NodeCollectionViewer::populateVerticalFields()
{
    const zcore::Size size = getSpriteSize();
    nodeWidth = size.width;
    nodeHeight = size.height;
    halfNodeHeight = nodeHeight / 2.0f;
}

void NodeCollectionViewer::populateSectionFields()
{
    if (sections.empty())
        return;
    totalItems = 0;
    float y = 0.0f;
    int flatIndex = 0;
    for (NodeCollectionSection& section : sections) {
        if (section.itemCount < 0) {
            NodeBase::report("NodeCollectionViewer: section of cell type " + section.cellType +
                             " has a negative item count; it shows no items.");
            section.itemCount = 0;
        }
        const NodeCollectionCellTypeData& type = cellTypeFor(section.cellType);
        if (hasTitles) {
            titleTexts.push_back(section.title);
            y -= type.titleHeight / 2.0f;
            titleY.push_back(y);
            y -= type.titleHeight / 2.0f;
        }
        totalItems += section.itemCount;
        const int columns = type.columns < 1 ? 1 : type.columns;
        const int rows = static_cast<int>(std::ceil(static_cast<float>(section.itemCount) / static_cast<float>(columns)));
        int left = section.itemCount;
        for (int row = 0; row < rows; ++row) {
            y -= type.cellHeight / 2.0f;
            rowY.push_back(y);
            rowCellType.push_back(section.cellType);
            rowHeight.push_back(type.cellHeight);
            std::vector<int> slots(static_cast<std::size_t>(columns), -1);
            for (int column = 0; column < columns && left > 0; ++column, --left)
                slots[static_cast<std::size_t>(column)] = flatIndex++;
            rowItems.push_back(std::move(slots));
            y -= type.cellHeight / 2.0f;
        }
    }
    minPos = y - maxYSpace;
    contentLength = -minPos;
    if (contentLength < 2.0f * maxYSpace + nodeHeight)
        minPos = -(2.0f * maxYSpace + nodeHeight);
}

void NodeCollectionViewer::reloadItems(bool resetPosition, bool keepRowsInPlace, bool recycleCells)
{
    const float oldMinPos = minPos;
    const bool atEnd = clampMovement && pos + 2.0f * maxYSpace > clampMax;
    if (!updateCollectionWithDelegate(resetPosition, recycleCells))
        return;
    if (keepRowsInPlace) {
        pos += minPos - oldMinPos;
        if (atEnd && contentLength > nodeHeight + maxYSpace)
            startAutoMove(pos, clampMax);
    }
}

std::pair<int, int> NodeCollectionViewer::getSectionAndSubSectionFromIndex(int flatIndex) const
{
    if (flatIndex < 0)
        return {0, 0};
    int remainder = flatIndex;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        if (remainder < sections[s].itemCount)
            return {static_cast<int>(s), remainder};
        remainder -= sections[s].itemCount;
    }
    return {0, 0};
}

std::string NodeCollectionViewer::getTitleForSection(int section) const
{
    if (section < 0 || static_cast<std::size_t>(section) >= sections.size())
        return std::string();
    return sections[static_cast<std::size_t>(section)].title;
}

void NodeCollectionViewer::adjustFontColor() const
{
    float alpha = 1.0f - std::fabs(swayVelocityFast) / 40.0f;
    if (alpha < 0.0f)
        alpha = 0.0f;
    if (transitionActive)
        alpha *= 1.0f - transitionValue;
    ZPFont::setGlobalTextAlpha(alpha);
}

// ---- frame step and flip ----

void NodeCollectionViewer::advanceByTime(float seconds)
{
    NodeBase::advanceByTime(seconds);
    if (transitionActive)
        runTransitionWithTime(seconds);
    advancePhysicsByTime(seconds);
    clampPositionIfNeeded();
    placeNeededNodes();
    animateScrollIndicator(seconds);
    placeNeededTitleNodes();
    if (poolsNeedFilling)
        fillPoolsForFullestBand();
    placeScrollIndicator();
}

void NodeCollectionViewer::startTransition()
{
    transitionClock = 0.0f;
    transitionValue = 0.0f;
    transitionSecondHalf = false;
    transitionActive = true;
}

void NodeCollectionViewer::runTransitionWithTime(float seconds)
{
    transitionClock += seconds;
    if (transitionClock <= 0.375f) {
        transitionValue = ZPInterpolate::GetInterpolatedValue(transitionClock / 0.375f, IN_SFUp);
        return;
    }
    if (transitionClock <= 0.75f) {
        if (!transitionSecondHalf) {
            transitionSecondHalf = true;
            if (!delegate.expired())
                updateCollectionWithDelegate(true, true);
        }
        transitionValue = ZPInterpolate::GetInterpolatedValue((transitionClock - 0.375f) / 0.375f, IN_FSDown);
        return;
    }
    // A long frame may jump past the middle: the content is still swapped.
    if (!transitionSecondHalf && !delegate.expired())
        updateCollectionWithDelegate(true, true);
    transitionActive = false;
    transitionSecondHalf = false;
    transitionClock = 0.0f;
    transitionValue = 0.0f;
}

// ---- touches ----

bool NodeCollectionViewer::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                              const NodeActivityData& data)
{
    if (activity != "touchEvent" || !node || !node->amIOfType(NodeTouchConstants::TypeNodeTouch))
        return false;
    const TouchInformation* touch = data.expectTouch(activity, kViewerClass);
    if (!touch)
        return true;
    handleTouch(*touch);
    return true;
}

void NodeCollectionViewer::handleTouch(const TouchInformation& received)
{
    // The record is the touch controller's; the scaled movement stays in a copy.
    TouchInformation touch = received;
    switch (touch.touchState) {
    case TouchInformation::TouchDown:
        if (allowScroll && isTouchIsScrollBar(touch)) {
            setPositionToScrollY(getScrollbarTouchHeight(touch));
            velocity = 0.0f;
            scrubbing = true;
            return;
        }
        touchStoppedMotion = std::fabs(velocity) > 10.0f;
        touchHeld = true;
        velocity = 0.0f;
        twistAngle = 0.0f;
        dragX = 0.0f;
        horizontalDrag = false;
        verticalDrag = false;
        break;
    case TouchInformation::TouchMove: {
        if (scrubbing) {
            setPositionToScrollY(getScrollbarTouchHeight(touch));
            return;
        }
        const float scale = ZPScrollMotion::screenScaleFactor(*this);
        touch.delta.x *= scale;
        touch.delta.y *= scale;
        handleXDrag(touch);
        handleYDrag(touch);
        break;
    }
    case TouchInformation::TouchUp: {
        if (scrubbing) {
            scrubbing = false;
            pos = scrubPosition;
            return;
        }
        touchHeld = false;
        if (touchStoppedMotion || horizontalDrag || verticalDrag)
            break;
        const int index = getIndexFromTouchInfo(touch);
        const std::shared_ptr<NodeCollectionViewerDelegate> receiver = delegate.lock();
        if (index != -1 && receiver && !transitionActive) {
            NodeTouch::playEffect(ZPWidgetValues::menuResource("+Default+ButtonTouch.wav"));
            const auto [section, inSection] = getSectionAndSubSectionFromIndex(index);
            receiver->itemWasTapped(index, section, inSection, this);
        }
        break;
    }
    default:
        break;
    }
    clampPositionIfNeeded();
}

int NodeCollectionViewer::getIndexFromTouchInfo(const TouchInformation& touch) const
{
    if (totalItems == 0)
        return -1;
    const zcore::Vec2 world = ZPScrollMotion::touchPointInWorld(*this, touch);
    const zcore::Rect bounds = getRenderBoundingRect();
    const float tx = world.x - (bounds.origin.x + bounds.size.width * 0.5f);
    float ty = world.y - (bounds.origin.y + bounds.size.height * 0.5f);
    ty = ZPScrollMotion::foldDownInto(ty, 0.0f, -minPos);
    ty = ZPScrollMotion::foldUpInto(ty, minPos, -minPos);
    for (std::size_t i = 0; i < rowY.size(); ++i) {
        const float half = rowHeight[i] / 2.0f;
        const float at = pos + rowY[i];
        if (!(std::fabs(at - ty) < half || std::fabs(at + minPos - ty) < half || std::fabs(at - minPos - ty) < half))
            continue;
        const auto type = cellTypes.find(rowCellType[i]);
        if (type == cellTypes.end())
            return -1;
        const std::vector<int>& slots = rowItems[i];
        float best = 50000.0f;
        int chosen = -1;
        for (std::size_t j = 0; j < slots.size() && j < NodeCollectionCellTypeData::kMaxColumns; ++j) {
            const float distance = std::fabs(type->second.columnX[j] - tx);
            if (distance < best) {
                best = distance;
                chosen = static_cast<int>(j);
            }
        }
        return chosen < 0 ? -1 : slots[static_cast<std::size_t>(chosen)];
    }
    return -1;
}
