#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class NodeCollectionViewer;

// The help reader: topics grouped in sections, listed as tabs from the layout's "Sections"
// template; each topic's page is a cluster of the layout package added under "ContentMount".
// Other screens open a topic by setting pendingTopic before showing it. Registered as
// "KnowledgeBaseScreen"; unloads when hidden. Main thread only.
class KnowledgeBaseScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    static constexpr const char* kLayoutName = "KaloMenu+KnowledgeBaseScreen";

    KnowledgeBaseScreen();
    ~KnowledgeBaseScreen() override;

    static KnowledgeBaseScreen* screen();
    // Shows the screen with LayDown at that topic ("" for the first one).
    static void showTopic(const std::string& topic);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    // Fills the four lists from the template "Sections".
    void parseSections();
    // The same from a given template value (what parseSections reads).
    void parseSectionsFrom(const nlohmann::json& sections);

    std::shared_ptr<NodeCollectionViewer> tabViewer;
    const float selectedAlpha = 0.55f;
    const float unselectedAlpha = 0.15f;
    int selectedIndex = 0;
    std::string pendingTopic;
    std::vector<std::string> sectionTitles;
    std::vector<int> sectionItemCounts;
    std::vector<std::string> topicTitles;
    std::vector<std::string> topicClusterIDs;
};
