// The name index the negotiation's fill looks its nodes up in: it must give the node a name
// search from the root gives, also where a name occurs more than once.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Trading/NegotiationNodeIndex.h"

namespace negotiation_node_index_test {

using NodePtr = std::shared_ptr<NodeBase>;

class NegotiationNodeIndexTest : public ::testing::Test {
protected:
    std::shared_ptr<ZPNodeController> controller = ZPNodeController::createNodeController();
    NodePtr root = controller->getRootNode();

    NodePtr addUnder(const NodePtr& parent, const std::string& name)
    {
        NodePtr node = std::make_shared<NodeBase>(nlohmann::json{{"Type", "Base"}}, name, nullptr, "", "");
        node->setParent(parent);
        return node;
    }
    NodePtr searched(const std::string& name) { return root->getFirstDescendantMatching("", "", "", name, "", ""); }
};

TEST_F(NegotiationNodeIndexTest, EachNameGivesTheNodeTheSearchFromTheRootGives)
{
    // Root
    //   Panel: Label, Group: [Deep: Badge], Count
    //   Side: Badge, Label
    //   Label
    // "Label" is a child of the root (found before anything deeper); "Badge" sits three levels
    // down in the first subtree and two down in the second: the first subtree is searched whole
    // first. "Count" is only in the first subtree, "Deep" once.
    NodePtr panel = addUnder(root, "Panel");
    NodePtr side = addUnder(root, "Side");
    NodePtr rootLabel = addUnder(root, "Label");
    NodePtr panelLabel = addUnder(panel, "Label");
    NodePtr group = addUnder(panel, "Group");
    NodePtr count = addUnder(panel, "Count");
    NodePtr deep = addUnder(group, "Deep");
    NodePtr deepBadge = addUnder(deep, "Badge");
    NodePtr sideBadge = addUnder(side, "Badge");
    addUnder(side, "Label");

    NegotiationNodeIndex index;
    EXPECT_FALSE(index.isBuilt());
    index.build(*root);
    ASSERT_TRUE(index.isBuilt());
    struct Case {
        const char* name;
        NodePtr expected;
    };
    const Case cases[] = {{"Label", rootLabel}, {"Badge", deepBadge}, {"Count", count}, {"Deep", deep},
                          {"Panel", panel},     {"Side", side},       {"Group", group}, {"Missing", nullptr}};
    for (const Case& c : cases) {
        EXPECT_EQ(searched(c.name), c.expected) << c.name << ": the search itself";
        EXPECT_EQ(index.find(c.name), c.expected) << c.name;
    }
    EXPECT_EQ(index.find("Root"), nullptr) << "the root is not below itself";
    EXPECT_EQ(index.find(""), nullptr) << "an empty name is no name";

    index.clear();
    EXPECT_FALSE(index.isBuilt());
    EXPECT_EQ(index.find("Label"), nullptr);
    // A rebuild sees the tree as it is now.
    rootLabel->setParent(std::weak_ptr<NodeBase>());
    index.build(*root);
    EXPECT_EQ(index.find("Label"), panelLabel);
    EXPECT_EQ(index.find("Label"), searched("Label"));
}

TEST_F(NegotiationNodeIndexTest, AChangeBelowOneNodeIsTakenInAsASearchWouldSeeIt)
{
    // Root
    //   Top: Badge
    //   Main: Header: [Title], Chat: [Old: [Stale, Gone]], Footer: [Button, Stale]
    //   Label
    // Chat's nodes are replaced by Old (a new one), Fresh, Badge, Button, Footer, Label and Main.
    NodePtr top = addUnder(root, "Top");
    NodePtr main = addUnder(root, "Main");
    NodePtr label = addUnder(root, "Label");
    NodePtr topBadge = addUnder(top, "Badge");
    NodePtr header = addUnder(main, "Header");
    NodePtr chat = addUnder(main, "Chat");
    NodePtr footer = addUnder(main, "Footer");
    NodePtr title = addUnder(header, "Title");
    NodePtr oldNode = addUnder(chat, "Old");
    addUnder(oldNode, "Stale");
    addUnder(oldNode, "Gone");
    NodePtr footerButton = addUnder(footer, "Button");
    NodePtr footerStale = addUnder(footer, "Stale");

    NegotiationNodeIndex index;
    index.build(*root);
    index.beginChangeBelow(*chat);
    oldNode->setParent(std::weak_ptr<NodeBase>());
    NodePtr newOld = addUnder(chat, "Old");
    NodePtr fresh = addUnder(chat, "Fresh");
    NodePtr holder = addUnder(chat, "Holder");
    std::map<std::string, NodePtr> held;
    for (const char* name : {"Badge", "Button", "Footer", "Label", "Main"})
        held[name] = addUnder(holder, name);
    // While the change runs, only what the search meets before the changed nodes is answered.
    EXPECT_EQ(index.find("Title"), title);
    EXPECT_EQ(index.find("Chat"), chat) << "the changed node itself comes before its descendants";
    EXPECT_EQ(index.find("Button"), nullptr) << "a node added below comes before it now";
    EXPECT_EQ(index.find("Old"), nullptr);
    index.endChangeBelow();
    ASSERT_TRUE(index.isBuilt());

    struct Case {
        const char* name;
        NodePtr expected;
        const char* why;
    };
    const Case cases[] = {
        {"Title", title, "outside, before the change"},
        {"Badge", topBadge, "in a subtree searched before the changed node's parent's"},
        {"Main", main, "an ancestor of the changed node"},
        {"Label", label, "a child of the root, met before any grandchild"},
        {"Footer", footer, "a sibling of the changed node, met before its descendants"},
        {"Button", held["Button"], "below a later sibling: the changed node's run comes first"},
        {"Old", newOld, "replaced below the changed node"},
        {"Fresh", fresh, "new below the changed node"},
        {"Gone", nullptr, "gone with the old nodes"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(searched(c.name), c.expected) << c.name << ": the search itself";
        EXPECT_EQ(index.find(c.name), c.expected) << c.name << ": " << c.why;
    }
    // First met among the old nodes, and still after them: where the next one is, is not
    // known, so the index does not answer and the search finds it.
    EXPECT_EQ(index.find("Stale"), nullptr);
    EXPECT_EQ(searched("Stale"), footerStale);

    // A change that takes the node out of the tree leaves nothing to answer from.
    index.beginChangeBelow(*chat);
    chat->setParent(std::weak_ptr<NodeBase>());
    index.endChangeBelow();
    EXPECT_FALSE(index.isBuilt());
}

} // namespace negotiation_node_index_test
