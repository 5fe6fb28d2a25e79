// The name index the negotiation's fill looks its nodes up in: it must give the node a name
// search from the root gives, also where a name occurs more than once.
#include <gtest/gtest.h>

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

} // namespace negotiation_node_index_test
