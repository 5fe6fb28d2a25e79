// A stored action aimed at a window and everything under it resolves into a spawn of one action
// per node; the per-node actions share the spawn's description instead of copying it.
#include "LeafActionKit.h"

#include <set>

#include "Actions/ActionAnimateProperty.h"
#include "Actions/ActionSpawn.h"

namespace resolved_spawn_test {

using namespace zptest;
using namespace zptest::actions;

// The same ID is used to store the actions, to look them up by name and to read them back for
// comparison, so the three have to agree.
constexpr const char* kBucket = "Pack+Fade";

// Sets up a window with three children, four nodes in all, and the stored fades that the tests run
// on them.
class ResolvedSpawnTest : public LeafActionTest {
protected:
    void SetUp() override
    {
        LeafActionTest::SetUp();
        window = addProbe("Window");
        // The order matters: the first test expects the per-node actions in the order in which the
        // nodes stand in the tree.
        for (const char* name : {"Ok", "Label", "Touch"})
            parts.push_back(addProbe(name, window.get()));
        actions->storeActionData(json::parse(kStored), kBucket);
    }

    // Goes through the factory directly because the lookup of stored names needs the bucket list.
    // The data may be a stored name, an object that maps a name to its overrides, or a complete
    // description. A null result is passed back without being run, so callers check for it.
    std::shared_ptr<ZPAction> runStored(const json& data)
    {
        Strings ids{kBucket};
        std::shared_ptr<ZPAction> built =
            ZPActionFactory::sharedManager()->createAction(data, root(), ids, "", 0.0f, json());
        if (built)
            actions->runAction(built);
        return built;
    }

    // Window first, then its children, the same order as in the tree. The list is a new vector on
    // each call, so callers may change it freely.
    std::vector<std::shared_ptr<ProbeNode>> allNodes() const
    {
        std::vector<std::shared_ptr<ProbeNode>> all{window};
        all.insert(all.end(), parts.begin(), parts.end());
        return all;
    }

    // The leading dot in ".@Window" takes in the window and everything below it. FadeElsewhere
    // aims at a name that no node here has, so it reaches the window only when an override
    // replaces its Nodes.
    static constexpr const char* kStored = R"({
        "FadeInNodes": {"ActionType":"AnimateProperty","Nodes":".@Window","Property":"Color",
                        "Start":{"A":0},"End":{"A":1},"Duration":0.5,"Group":"Fades"},
        "FadeElsewhere": {"ActionType":"AnimateProperty","Nodes":"@Nobody","Property":"Color",
                          "Start":{"A":1},"End":{"A":0},"Duration":2}
    })";

    std::shared_ptr<ProbeNode> window;
    std::vector<std::shared_ptr<ProbeNode>> parts;
};

TEST_F(ResolvedSpawnTest, AMultiTargetFadeRunsOneActionPerNodeWithTheStoredTimingAndValues)
{
    // Start and end are alpha values, and name is the stored action's name that each per-node
    // action must carry.
    struct Case {
        const char* what;
        const char* data;
        float duration;
        float start;
        float end;
        const char* name;
    };
    // An override replaces only the members it gives. The third row keeps the stored alpha of 1 to
    // 0 but cuts the duration from 2 to 1; the last keeps the start at 0 and ends at 0.5.
    // RunPriority stands beside the name, not inside the overrides, and must not disturb the
    // lookup.
    const std::vector<Case> cases = {
        {"by name", R"("FadeInNodes")", 0.5f, 0.0f, 1.0f, "FadeInNodes"},
        {"aimed by an override, as a window is brought in", R"({"FadeInNodes":{"Nodes":[".@Window"]}})", 0.5f,
         0.0f, 1.0f, "FadeInNodes"},
        {"another stored action aimed and timed by the override",
         R"({"FadeElsewhere":{"Nodes":[".@Window"],"Duration":1}})", 1.0f, 1.0f, 0.0f, "FadeElsewhere"},
        {"values overridden and a member beside the name", R"({"FadeInNodes":{"End":{"A":0.5}},"RunPriority":2})", 0.5f,
         0.0f, 0.5f, "FadeInNodes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 0.7 is neither the start nor the end of a row, so a node that the spawn missed would
        // stand out.
        for (const auto& node : allNodes())
            node->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, 0.7f));
        // The cast also gives null when a single action was built instead of a spawn.
        auto spawn = std::dynamic_pointer_cast<ActionSpawn>(runStored(json::parse(c.data)));
        ASSERT_NE(spawn, nullptr);
        // The spawn's name is made from the stored one, for example "FadeInNodes_ResolvedSpawn",
        // while the children keep the plain name.
        EXPECT_EQ(spawn->getDerivedName(), std::string(c.name) + "_ResolvedSpawn");
        EXPECT_FLOAT_EQ(spawn->getDuration(), c.duration);
        const auto children = spawn->getChildren();
        ASSERT_EQ(children.size(), 4u);
        std::vector<std::string> order;
        for (const auto& child : children) {
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(child->getType(), "ActionAnimateProperty");
            EXPECT_EQ(child->getActionName(), c.name);
            // The group belongs to the spawn alone. FadeInNodes has the group "Fades", but its
            // children report none.
            EXPECT_EQ(child->getGroup(), "");
            EXPECT_FLOAT_EQ(child->getDuration(), c.duration);
            EXPECT_EQ(child->getParent().lock(), spawn);
            // In a child's description, the selector for many nodes has given way to the ID of its
            // one target, and the group is gone. These keys must follow the child's own target
            // even though the rest is shared.
            const json source = child->getSourceInformation();
            EXPECT_FALSE(source.contains("Nodes"));
            EXPECT_FALSE(source.contains("Group"));
            EXPECT_EQ(source["TargetNode"], child->getTargetNode().lock()->getNodeID());
            EXPECT_EQ(source["TargetSpecifier"], child->getTargetSpecifier());
            order.push_back(child->getTargetNode().lock()->getName());
        }
        EXPECT_EQ(order, (Strings{"Window", "Ok", "Label", "Touch"})) << "the tree's order";
        // The first forced frame, then halfway, then past the end.
        const float first = c.start + (c.end - c.start) * (kFrame / c.duration);
        // No step has been made yet, so this value comes from the frame that starting the action
        // runs. With a duration of 0.5 the fade is already kFrame / 0.5 along.
        for (const auto& node : allNodes())
            EXPECT_NEAR(node->getColor().w, first, 1e-5f) << node->getName();
        step(c.duration / 2.0f - kFrame);
        for (const auto& node : allNodes()) {
            EXPECT_NEAR(node->getColor().w, (c.start + c.end) / 2.0f, 1e-5f) << node->getName();
            EXPECT_FLOAT_EQ(node->getColor().x, 1.0f) << "only alpha is driven";
        }
        // A full duration on top of the half already done takes every row well past its end.
        step(c.duration);
        for (const auto& node : allNodes())
            EXPECT_FLOAT_EQ(node->getColor().w, c.end) << node->getName();
        // The spawn gets one more frame after its children's end before it has to be inactive.
        step(kFrame);
        EXPECT_FALSE(isActive(spawn));
    }
}

TEST_F(ResolvedSpawnTest, AnOverrideOfOneRunLeaksIntoNeitherItsSiblingsNorTheStoredAction)
{
    // A copy, not a reference, so that a change to the stored action would show in the comparisons
    // below.
    const json storedBefore = actions->getStoredActions()[kBucket]["FadeInNodes"];
    auto overridden =
        std::dynamic_pointer_cast<ActionSpawn>(runStored(json::parse(R"({"FadeInNodes":{"Duration":2,"End":{"A":0.25}}})")));
    ASSERT_NE(overridden, nullptr);
    ASSERT_EQ(overridden->getChildren().size(), 4u);

    // One per-node action given a description of its own leaves the others as they were.
    const auto children = overridden->getChildren();
    // The description is copied, changed and then set on this child only. If the setter wrote into
    // the shared description, the new End would appear in the siblings too.
    json mine = children[1]->getSourceInformation();
    mine["End"] = json{{"A", 0.9}};
    mine["Nodes"] = "@Elsewhere";
    children[1]->setSourceInformation(mine);
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (i == 1)
            continue;
        const json source = children[i]->getSourceInformation();
        EXPECT_EQ(source["End"], json::parse(R"({"A":0.25})")) << i;
        EXPECT_FALSE(source.contains("Nodes")) << i;
    }
    // Entry 1 belongs to the child that was just changed, so it is where a write through to the
    // spawn would show.
    EXPECT_EQ(overridden->getSourceInformation()["Spawn"][1]["End"], json::parse(R"({"A":0.25})"));
    EXPECT_EQ(actions->getStoredActions()[kBucket]["FadeInNodes"], storedBefore);

    // A second run of the stored action has the stored timing and values.
    step(3.0f);
    step(kFrame);
    EXPECT_FALSE(isActive(overridden));
    for (const auto& node : allNodes())
        node->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, 0.5f));
    auto again = std::dynamic_pointer_cast<ActionSpawn>(runStored(json("FadeInNodes")));
    ASSERT_NE(again, nullptr);
    // The set counts distinct nodes, so four entries mean that no node was aimed at twice. The raw
    // pointers stay valid because the fixture holds the nodes.
    std::set<const NodeBase*> targets;
    for (const auto& child : again->getChildren()) {
        EXPECT_FLOAT_EQ(child->getDuration(), 0.5f);
        EXPECT_EQ(child->getSourceInformation()["End"], json::parse(R"({"A":1})"));
        targets.insert(child->getTargetNode().lock().get());
    }
    EXPECT_EQ(targets.size(), 4u);
    EXPECT_EQ(again->getGroup(), "Fades") << "the spawn keeps the stored group";
    step(0.25f - kFrame);
    for (const auto& node : allNodes())
        EXPECT_NEAR(node->getColor().w, 0.5f, 1e-5f) << node->getName();
    EXPECT_EQ(actions->getStoredActions()[kBucket]["FadeInNodes"], storedBefore);
}

// Windows taken out one after another without a frame between all answer to one name; the
// take-out aimed at that name reaches every one of them: each fades and each leaves the tree.
TEST_F(ResolvedSpawnTest, ATakeOutOverSeveralWindowsOfOneNameReachesEveryWindow)
{
    // Nodes and Group stand on the series, not on its steps, so the fade and the removal must both
    // reach every node the selector finds.
    actions->storeActionData(json::parse(R"({
        "FadeOutAndRemove": {"Nodes":"@Old","Group":"Out","Series":[
            {"ActionType":"AnimateProperty","Property":"Color","End":{"A":0},"Duration":0.5},
            {"ActionType":"RemoveNodes"}]}
    })"),
                             kBucket);
    // One window covers the single target, and two and five cover several nodes of one name. Each
    // round relies on the one before having taken its windows out, since "@Old" would find any
    // left behind.
    for (const int windows : {1, 2, 5}) {
        SCOPED_TRACE(std::to_string(windows) + " windows");
        std::vector<std::shared_ptr<ProbeNode>> olds;
        for (int i = 0; i < windows; ++i) {
            olds.push_back(addProbe("Old"));
            olds.back()->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
        }
        std::shared_ptr<ZPAction> run = runStored(json::parse(R"({"FadeOutAndRemove":{"Nodes":["@Old"]}})"));
        ASSERT_NE(run, nullptr);
        // Halfway through the 0.5 fade, alpha has to be 0.5 on every window, not only on the first
        // one found.
        step(0.25f - kFrame);
        for (const auto& old : olds)
            EXPECT_NEAR(old->getColor().w, 0.5f, 1e-5f) << "each window fades";
        // Two steps bring the clock to 0.85, which leaves the series time for the removal after
        // its fade.
        step(0.3f, 2);
        EXPECT_FALSE(isActive(run));
        // The vector keeps the windows alive after they leave the tree, so an expired parent means
        // removal and not a destroyed node.
        for (const auto& old : olds)
            EXPECT_TRUE(old->getParent().expired()) << "a window left in the tree";
    }
}

// A spawn's targets are those of its children, plain actions and composites alike, each once.
TEST_F(ResolvedSpawnTest, ASpawnTargetsTheNodesOfItsPlainAndCompositeChildren)
{
    // A complete description instead of a stored name. Touch and Label appear only in the inner
    // spawn, so they are found only if the search goes down into composite children.
    auto built = std::dynamic_pointer_cast<ActionSpawn>(runStored(json::parse(R"({"Spawn":[
        {"ActionType":"AnimateProperty","TargetNode":"@Ok","Property":"Color","End":{"A":0},"Duration":1},
        {"Spawn":[{"ActionType":"AnimateProperty","TargetNode":"@Touch","Property":"Color","End":{"A":0},"Duration":1},
                  {"ActionType":"AnimateProperty","TargetNode":"@Label","Property":"Color","End":{"A":0},"Duration":1},
                  {"ActionType":"AnimateProperty","TargetNode":"@Ok","Property":"Color","End":{"A":1},"Duration":1}]}]})")));
    ASSERT_NE(built, nullptr);
    std::set<std::string> targets;
    for (const std::shared_ptr<NodeBase>& node : built->getTargetNodes())
        targets.insert(node->getName());
    EXPECT_EQ(targets, (std::set<std::string>{"Ok", "Label", "Touch"}));
}

}  // namespace resolved_spawn_test
