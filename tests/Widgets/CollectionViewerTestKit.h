#pragma once

// What the list widget tests share: the widget kit's 1024 x 1024 camera at one world unit per
// pixel (hardware size set to match), a virtual host clock for timed moves, and a collection
// viewer 200 wide and 400 high at the origin, fed by a counting delegate.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "CountingCollectionDelegate.h"
#include "Foundation/HostClock.h"
#include "Rendering/ZPOpenGLManager.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPTouchController.h"
#include "WidgetTestKit.h"
#include "Widgets/NodeCollectionViewer.h"

namespace zptest::widgets {

class ListWidgetTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        ZPOpenGLManager::sharedManager()->UpdateHardwareScreenScale(1.0f, 1024.0f, 1024.0f);
        clock = zhost::HostClock::createVirtual();
        zhost::HostClock::setCurrent(clock);
    }
    void TearDown() override
    {
        zhost::HostClock::setCurrent(nullptr);
        WidgetTest::TearDown();
    }

    // A loaded viewer of the given extra keys ("Grid": 3 columns of 30 % width, rows 50 % of
    // the width high, a 5 % margin and titles 10 % high).
    std::shared_ptr<NodeCollectionViewer> viewer(const std::string& extraKeys = "",
                                                 const std::string& cellTypes = kGridTypes)
    {
        const nlohmann::json data = nlohmann::json::parse(
            R"({"Dimensions": {"Width": 200, "Height": 400}, "CellTypes": )" + cellTypes + extraKeys + "}");
        auto node = ZPNodeFactory::create<NodeCollectionViewer>(data, "List", nullptr, "", "", host);
        if (node) {
            node->updatePosition();
            node->onClusterLoaded();
        }
        return node;
    }

    // A viewer fed with the sections, its content built.
    std::shared_ptr<NodeCollectionViewer> filled(std::vector<NodeCollectionSection> sections,
                                                 const std::string& extraKeys = "")
    {
        give(std::move(sections));
        auto node = viewer(extraKeys);
        if (node)
            node->setDelegate(list);
        return node;
    }
    static bool contains(const std::string& text, const std::string& part)
    {
        return text.find(part) != std::string::npos;
    }

    // Sections for the delegate: (cell type, title, count) triples.
    void give(std::vector<NodeCollectionSection> sections) { list->sections = std::move(sections); }

    template <class T>
    void frames(const std::shared_ptr<T>& node, int count, float seconds = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i) {
            clock->advance(seconds);
            node->advanceByTime(seconds);
        }
    }

    // A touch state sent as the viewer's touch child would send it; location in view pixels.
    static bool touchAt(const std::shared_ptr<NodeCollectionViewer>& node, int state, float worldX, float worldY,
                        float dx = 0.0f, float dy = 0.0f)
    {
        TouchInformation info;
        info.touchState = state;
        info.location = zcore::Vec2(worldX + 512.0f, 512.0f - worldY);
        info.delta = zcore::Vec2(dx, dy);
        return node->handleNodeActivity("touchEvent", node->touchNode, NodeActivityData::ofTouch(info));
    }

    static inline const std::string kGridTypes =
        R"({"Grid": {"Columns": 3, "XPercent": 30, "YPercentUsingWidth": 50, "HorizontalMarginPercent": 5,
                     "TitleYPercentUsingWidth": 10}})";

    std::shared_ptr<zhost::HostClock> clock;
    std::shared_ptr<zptest::CountingCollectionDelegate> list = std::make_shared<zptest::CountingCollectionDelegate>();
};

}  // namespace zptest::widgets
