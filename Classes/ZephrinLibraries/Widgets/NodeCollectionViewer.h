#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/ZPSimpleTimer.h"
#include "SceneGraph/NodeBase.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class NodeTextLabel;
class NodeTouch;
class TouchInformation;

// The engine's list widget: sections of items as rows of recycled cells, with optional title
// rows, an endless (looping) or clamped scroll, a twist effect, a flip transition, a scroll bar
// with scrubbing, and a demo mode. The game's factory makes it for "CollectionViewer".
class NodeCollectionViewer : public NodeBase {
public:
    NodeCollectionViewer(const nlohmann::json& description, std::string name,
                         const std::shared_ptr<ZPBaseResourceInfo>& baseResource, std::string spriteMapResourceID,
                         std::string clusterID);
    ~NodeCollectionViewer() override;

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node, const NodeActivityData& data) override;
    ZP_NODE_TYPE(NodeCollectionViewer, NodeBase)
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void onClusterLoaded() override;
    void advanceByTime(float seconds) override;

    // Held weakly: a screen that is gone is never called. Rebuilds from it at once.
    void setDelegate(const std::shared_ptr<NodeCollectionViewerDelegate>& newDelegate);
    std::shared_ptr<NodeCollectionViewerDelegate> getDelegate() const { return delegate.lock(); }
    void reloadItems(bool resetPosition, bool keepRowsInPlace, bool recycleCells);
    void reloadItem(int flatIndex);
    void flushActiveToFree();
    void flushActiveTitlesToFree();
    void startTransition();
    // (section, index within section); (0, 0) for an index outside the items.
    std::pair<int, int> getSectionAndSubSectionFromIndex(int flatIndex) const;
    std::string getTitleForSection(int section) const;
    void populateVerticalFields();
    void adjustFontColor() const;

    // ---- scrolling and the scroll bar ----
    void advancePhysicsByTime(float seconds);
    void clampPositionIfNeeded();
    void calculateClampingIfNeeded();
    void handleXDrag(const TouchInformation& touch);
    void handleYDrag(const TouchInformation& touch);
    void setPosition(float position);
    void setPositionToSection(int section);
    void startAutoMove(float from, float to);
    void setupScrollIndicatorIfNeeded();
    void animateScrollIndicator(float seconds);
    void placeScrollIndicator();
    bool isTouchIsScrollBar(const TouchInformation& touch) const;
    float getScrollbarTouchHeight(const TouchInformation& touch) const;
    void setPositionToScrollY(float y);
    std::string getTitleForScrollPosition() const;
    // The flat item under a touch, or -1.
    int getIndexFromTouchInfo(const TouchInformation& touch) const;

    // ---- cells and titles ----
    void placeNeededNodes();
    void placeNeededTitleNodes();
    NodeVector getFreeNode(const std::string& cellType);
    NodeVector getFreeTitleNode(const std::string& cellType);
    bool populateCellVector(NodeVector& nodes, const NodeNameLists& names, const std::string& cellType);
    bool pushChildWithName(NodeVector& nodes, const std::string& childName);
    void addTransitionToPosition(zcore::Vec3& position, zcore::Vec3& rotation) const;

    struct PlacedCell {
        std::string cellType;
        NodeVector nodes;
    };

    // ---- keys ----
    nlohmann::json cellTypeDescriptions;
    nlohmann::json demoCell;
    bool clipToBounds = false;
    bool lockMovement = false;
    bool clampMovement = false;
    float verticalMarginPercentUsingWidth = 0.0f;
    bool useTwist = true;
    float twistAmplitude = 1.0f;
    bool allowScroll = false;
    bool useScrollScrub = false;
    std::string scrollSprite = "scrub_indicator";
    float scrollBarXPercent = 1.0f;
    float scrollBarWidthPercent = 2.0f;
    float scrollBarSpriteWidthPercent = 2.0f;
    float scrollBarDrawLayer = 1.0f;
    float scrollBarMaxOpacity = 0.7f;
    float scrollBarSpriteAspectRatio = 0.3f;
    float scrollBarYOffset = 0.0f;

    // ---- layout (public: screens and the debug screen read it) ----
    std::weak_ptr<NodeCollectionViewerDelegate> delegate;
    std::map<std::string, NodeCollectionCellTypeData> cellTypes;
    std::vector<NodeCollectionSection> sections;
    NodeNameLists cellNodeNames;
    NodeNameLists titleNodeNames;
    bool hasTitles = false;
    int totalItems = 0;
    std::vector<float> titleY;
    std::vector<std::string> titleTexts;
    std::vector<float> rowY;
    std::vector<float> rowHeight;
    std::vector<std::string> rowCellType;
    std::vector<std::vector<int>> rowItems;
    float maxYSpace = 0.0f;
    float minPos = 0.0f;
    float contentLength = 0.0f;
    float nodeHeight = 0.0f;
    float nodeWidth = 0.0f;
    float halfNodeHeight = 0.0f;
    float verticalMargin = 0.0f;
    float pos = 0.0f;
    std::shared_ptr<NodeTouch> touchNode;
    zcore::Rect clipRect = zcore::Rect::ZERO;
    bool transitionActive = false;
    bool transitionSecondHalf = false;
    float transitionClock = 0.0f;
    float transitionValue = 0.0f;

    // ---- scroll state ----
    float velocity = 0.0f;
    bool touchHeld = false;
    float dragX = 0.0f;
    float dragY = 0.0f;
    bool horizontalDrag = false;
    bool verticalDrag = false;
    bool touchStoppedMotion = false;
    float twistAngle = 0.0f;
    float swayVelocitySlow = 0.0f;
    float swayVelocityFast = 0.0f;
    float clampMin = 0.0f;
    float clampMax = 0.0f;
    bool autoMoving = false;
    float autoMoveFrom = 0.0f;
    float autoMoveTo = 0.0f;
    float autoMoveDuration = 0.35f;
    float autoMoveElapsed = 0.0f;
    ZPSimpleTimer autoMoveTimer;
    bool scrubbing = false;
    float scrubPosition = 0.0f;
    float indicatorHeight = 0.0f;
    float indicatorTop = 0.0f;
    float indicatorBottom = 0.0f;
    float barTouchMinX = 0.0f;
    float barTouchMaxX = 0.0f;
    float scrollBase = 0.0f;
    float lastIndicatorY = 0.0f;
    float indicatorClock = 0.0f;
    std::shared_ptr<NodeBase> scrollIndicator;
    std::shared_ptr<NodeTextLabel> scrollText;

    // ---- cells ----
    std::map<int, PlacedCell> activeCells;
    std::map<std::string, std::vector<NodeVector>> freeCells;
    std::map<int, PlacedCell> activeTitles;
    std::map<std::string, std::vector<NodeVector>> freeTitles;
    bool suspended = false;
    // Set by every rebuild: the next frame grows the pools to what the fullest band needs.
    bool poolsNeedFilling = false;

private:
    // A cell or title in view this frame: its item (or section), cell type and transform.
    struct BandSlot {
        int key = 0;
        std::string cellType;
        zcore::Vec3 position;
        zcore::Vec3 rotation;
        bool kept = false;
    };

    void populateCellTypeData();
    void setupTouchNode();
    void setupClipping();
    // False (reported) when there is neither a live delegate nor a demo cell to ask.
    bool updateCollectionWithDelegate(bool resetPosition, bool recycleCells);
    void populateSectionFields();
    void runTransitionWithTime(float seconds);
    void handleTouch(const TouchInformation& touch);
    // The record of a cell type, added as a default (reported) when the layout lacks it.
    NodeCollectionCellTypeData& cellTypeFor(const std::string& cellType);
    // The y of a row or title folded into the visible band; false when it is out of view.
    bool foldIntoBand(float y0, float& y) const;
    bool inDemoMode() const { return !demoCell.is_null(); }
    bool hasContentSource() const { return !delegate.expired() || inDemoMode(); }
    void runAddCluster(const std::shared_ptr<NodeBase>& root, const std::string& clusterID, nlohmann::json& action);
    std::shared_ptr<NodeBase> makeCellRoot(const std::string& scaleX, float yPercent);
    void clipCellToViewer(NodeBase& root) const;
    void returnToPools(std::map<int, PlacedCell>& placed, std::map<std::string, std::vector<NodeVector>>& pools);
    // Takes the cells whose keys are still in view out of `active` (marking their slots kept) and
    // returns the rest to the pools, so cells that leave can serve cells that enter this frame.
    std::map<int, PlacedCell> keepCellsInView(std::map<int, PlacedCell>& active,
                                              std::map<std::string, std::vector<NodeVector>>& pools);
    NodeVector makeCell(const std::string& cellType);
    NodeVector makeTitleCell(const std::string& cellType);
    void fillPoolsForFullestBand();

    std::vector<BandSlot> slotsInView;

    nlohmann::json cellClusterAction;
    nlohmann::json titleClusterAction;
};
