#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class NodeCollectionViewer;

// A debug screen for trying out the collection viewer: buttons append one-item "Text" or
// "Image" sections or clear them all, and four labels show the viewer's scroll figures.
// The sections live as long as the screen object, so they survive hide and show.
// Registered as "TestScreen"; it unloads when hidden. Main thread only.
class TestScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    TestScreen();
    static TestScreen* screen();

    // Takes the layout's "CollectionViewer" and fills it from the sections at once.
    void didLoadAll() override;
    void unloadAll() override;
    // The statistics labels, then the screen.
    void render() override;
    // "backButtonTapped", "button1Pressed" (a Text section), "button2Pressed" (an Image
    // section), "button3Pressed" (no sections); anything else is declined.
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType, NodeVector& nodes,
                              NodeCollectionViewer* viewer) override;
    // The sections, and the one node each cell type names: "TextMessage" or "ImageMessage".
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    std::vector<NodeCollectionSection> sections;
    std::shared_ptr<NodeCollectionViewer> collectionViewer;

private:
    void appendSection(const std::string& cellType);
};
