/*
 * Drives a NodeCollectionViewer by hand from a list of sections. Button activities change the list
 * and then ask the viewer to reload, and the viewer reads the list back through
 * getCollectionDetails. The viewer is held only between didLoadAll and unloadAll, so the code in
 * between tests it for null.
 */
#include "Home/TestScreen.h"

#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Widgets/NodeCollectionViewer.h"

namespace test_screen_detail {
const char* const kScreenName = "TestScreen";
}  // namespace test_screen_detail

TestScreen::TestScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+TestScreen");
    screenLayer = 1000.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
    forgetOnReset = true;
    coversScreensBelow = true;
}

TestScreen* TestScreen::screen()
{
    return sharedScreen<TestScreen>(test_screen_detail::kScreenName);
}

void TestScreen::didLoadAll()
{
    collectionViewer = typedNodeNamed<NodeCollectionViewer>("CollectionViewer", "TestScreen didLoadAll", true);
    // The pointer handed over shares the screen's ownership count but points at its delegate base.
    if (collectionViewer)
        collectionViewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
    ZPScreen::didLoadAll();
}

void TestScreen::unloadAll()
{
    // Let go before the base class unloads, so a later render skips the labels.
    collectionViewer.reset();
    ZPScreen::unloadAll();
}

void TestScreen::render()
{
    if (collectionViewer) {
        // Refreshed on each render, so the figures follow the scrolling.
        setTextNode("StatLabel1", "Pos:" + std::to_string(collectionViewer->pos), true);
        setTextNode("StatLabel2", "MinPos:" + std::to_string(collectionViewer->minPos), true);
        setTextNode("StatLabel3", "NodeHeight:" + std::to_string(collectionViewer->nodeHeight), true);
        setTextNode("StatLabel4", "MaxYSpace:" + std::to_string(collectionViewer->maxYSpace), true);
    }
    ZPScreen::render();
}

bool TestScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    if (activity == "button1Pressed" || activity == "button2Pressed") {
        // The list changes before the reload, because the viewer takes its sections from it.
        // Without a viewer the section is still kept for the next load.
        appendSection(activity == "button1Pressed" ? "Text" : "Image");
        if (collectionViewer)
            collectionViewer->reloadItems(false, true, false);
        return true;
    }
    if (activity == "button3Pressed") {
        sections.clear();
        if (collectionViewer)
            collectionViewer->reloadItems(false, false, true);
        return true;
    }
    return false;
}

void TestScreen::appendSection(const std::string& cellType)
{
    NodeCollectionSection section;
    section.cellType = cellType;
    section.itemCount = 1;
    sections.push_back(section);
}

// Taps on cells have no effect on this screen.
void TestScreen::itemWasTapped(int, int, int, NodeCollectionViewer*) {}

// Cells get no content of their own here; only their type differs.
void TestScreen::populateCellWithItem(int, int, int, std::string, NodeVector&, NodeCollectionViewer*) {}

void TestScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sectionList, NodeNameLists& cellNodeNames,
                                      NodeNameLists&, NodeCollectionViewer*)
{
    // The viewer may pass in this screen's own list, which then needs no copy.
    if (&sectionList != &sections)
        sectionList = sections;
    // These names must match the cell types that handleNodeActivity appends.
    cellNodeNames["Text"] = {"TextMessage"};
    cellNodeNames["Image"] = {"ImageMessage"};
}
