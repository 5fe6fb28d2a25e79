/*
 * Turns a template of sections and topics into flat lists, shows them as tabs and swaps the chosen
 * topic's page into the mount. showTopic leaves a title in pendingTopic, and the parse during
 * didLoadAll turns it into selectedIndex. didLoadAll then plays a tap on that index, so the first
 * page takes the same path as a player's tap. Topic titles and cluster IDs share one index running
 * across sections, while section titles and counts share another; the parse must keep both pairs
 * in step.
 */
#include "Profile/KnowledgeBaseScreen.h"

#include <stdexcept>

#include "Actions/ZPActionController.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/ZPNodeController.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"

using nlohmann::json;

namespace knowledge_base_detail {

std::string underscored(std::string text)
{
    for (char& c : text)
        if (c == ' ')
            c = '_';
    return text;
}

}  // namespace knowledge_base_detail

KnowledgeBaseScreen::KnowledgeBaseScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    screenLayer = 99.0f;
    unloadOnStop = true;
    passesTouchesThrough = false;
}

KnowledgeBaseScreen::~KnowledgeBaseScreen() = default;

KnowledgeBaseScreen* KnowledgeBaseScreen::screen() { return sharedScreen<KnowledgeBaseScreen>("KnowledgeBaseScreen"); }

void KnowledgeBaseScreen::showTopic(const std::string& topic)
{
    KnowledgeBaseScreen* shown = screen();
    // Has to be set before showing, since the parse that reads it runs when the screen loads.
    shown->pendingTopic = topic;
    shown->showWithTransition(ZPTransitionType::LayDown);
}

bool KnowledgeBaseScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    return activity == "surveyTapped";
}

void KnowledgeBaseScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // Reset before the parse, which writes the index only when a title matches; otherwise a choice
    // from an earlier load would stay.
    selectedIndex = 0;
    parseSections();
    tabViewer = std::dynamic_pointer_cast<NodeCollectionViewer>(nodeNamed("TabViewer", true, nullptr));
    if (!tabViewer)
        return;
    tabViewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
    if (!topicClusterIDs.empty())
        itemWasTapped(selectedIndex, 0, 0, tabViewer.get());
}

void KnowledgeBaseScreen::unloadAll()
{
    tabViewer.reset();
    ZPScreen::unloadAll();
}

void KnowledgeBaseScreen::parseSections() { parseSectionsFrom(templateNamed("Sections")); }

void KnowledgeBaseScreen::parseSectionsFrom(const json& sections)
{
    sectionTitles.clear();
    sectionItemCounts.clear();
    topicTitles.clear();
    topicClusterIDs.clear();
    if (sections.is_null() || sections.empty()) {
        ZPAlertMessage("No Secitons Template Found");
        return;
    }
    try {
        for (const json& group : sections) {
            if (group.is_null())
                continue;
            if (!group.is_object())
                throw std::runtime_error("a section group is not an object");
            // These json objects iterate in key order, not in the order written, so sections that
            // need a fixed order belong in separate groups.
            for (auto member = group.begin(); member != group.end(); ++member) {
                const json& value = member.value();
                sectionTitles.push_back(member.key());
                sectionItemCounts.push_back(0);
                // Wraps a lone value so the loop below treats one topic like a list. It is a named
                // local because topics may refer to it through the whole loop.
                const json single = json::array({value});
                const json& topics = (value.is_array() || value.is_object()) ? value : single;
                // The title is already added by now, so a null value keeps its section with a
                // count of 0.
                if (value.is_null())
                    continue;
                for (const json& topic : topics) {
                    if (!topic.is_string())
                        throw std::runtime_error("a topic is not a text");
                    const std::string& title = topic.get_ref<const std::string&>();
                    topicTitles.push_back(title);
                    // The index runs on across sections: a match on the first topic after a
                    // section of three gives 3. With equal titles the last one wins.
                    if (title == pendingTopic)
                        selectedIndex = static_cast<int>(topicTitles.size()) - 1;
                    // Section "Getting Started" with topic "First Trade" gives
                    // Getting_Started_First_Trade, so renaming either in the template changes
                    // which cluster is asked for.
                    topicClusterIDs.push_back(knowledge_base_detail::underscored(member.key()) + "_" +
                                              knowledge_base_detail::underscored(title));
                    // Counted as read, so a parse that stops here leaves no tab past the topics.
                    ++sectionItemCounts.back();
                }
            }
        }
    } catch (const std::exception&) {
        ZPAlertMessage("Error when parsing Section Data");
    }
    // Used up here, also after a caught error, so a later load doesn't jump to it again.
    pendingTopic.clear();
}

void KnowledgeBaseScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections,
                                               NodeNameLists& cellNodeNames, NodeNameLists&, NodeCollectionViewer*)
{
    cellNodeNames["CollectionSmall"] = {"Tab", "TabTitle"};
    for (size_t i = 0; i < sectionTitles.size(); ++i) {
        NodeCollectionSection section;
        section.cellType = "CollectionSmall";
        section.title = sectionTitles[i];
        section.itemCount = i < sectionItemCounts.size() ? sectionItemCounts[i] : 0;
        sections.push_back(section);
    }
}

void KnowledgeBaseScreen::populateCellWithItem(int flatIndex, int, int, std::string, NodeVector& nodes,
                                               NodeCollectionViewer*)
{
    // Two names were asked for and nodes[0] comes ahead of them, so Tab is nodes[1] and TabTitle
    // nodes[2].
    if (nodes.size() != 3 || flatIndex < 0 || static_cast<size_t>(flatIndex) >= topicTitles.size())
        return;
    if (auto title = std::dynamic_pointer_cast<NodeTextLabel>(nodes[2]))
        title->setText(topicTitles[static_cast<size_t>(flatIndex)]);
    if (nodes[1])
        nodes[1]->setColor(
            zcore::Vec4(0.4f, 0.4f, 0.4f, flatIndex == selectedIndex ? selectedAlpha : unselectedAlpha));
}

void KnowledgeBaseScreen::itemWasTapped(int flatIndex, int, int, NodeCollectionViewer*)
{
    // Kept so the tab that loses the selection is redrawn too. populateCellWithItem picks the
    // alpha from selectedIndex, which therefore changes before the reloads.
    const int previous = selectedIndex;
    selectedIndex = flatIndex;
    if (flatIndex < 0 || static_cast<size_t>(flatIndex) >= topicClusterIDs.size())
        return;
    std::shared_ptr<NodeBase> mount = nodeNamed("ContentMount", true, nullptr);
    if (!mount)
        return;
    // A copy, since detaching a child can change the mount's own list during the loop.
    const std::vector<std::shared_ptr<NodeBase>> shown = mount->getChildren();
    for (const std::shared_ptr<NodeBase>& child : shown)
        child->setParent(std::weak_ptr<NodeBase>());
    if (nodeController) {
        if (std::shared_ptr<ZPActionController> actions = nodeController->getActionController()) {
            const json action = {{"ActionType", "AddCluster"},
                                 {"Nodes", {"@ContentMount"}},
                                 {"ClusterID", std::string(kLayoutName) + "+" +
                                                   topicClusterIDs[static_cast<size_t>(flatIndex)]}};
            actions->runAction(action, mount, std::string(), 0.0f, false);
        }
    }
    if (tabViewer) {
        tabViewer->reloadItem(selectedIndex);
        tabViewer->reloadItem(previous);
    }
}
