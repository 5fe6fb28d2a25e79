/*
 * Checks how nodes are made from a type name or from a C++ type, and what each way fills in.
 * createNode maps a text name to a class and create builds a given class, both from explicit
 * arguments, while createAndLoad takes the resource identity from the parent, picks a name when
 * none is given and sends the load event. The tests hang children under a panel with known IDs and
 * size, or pass a parent that has already been destroyed to reach the fallbacks. The counter
 * behind the waiting names is shared by the whole process, so tests that use it read its value
 * first and check offsets from there. The last part covers the shared instance and a subclass that
 * handles its own names before passing the rest on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPProductManager.h"
#include "Platform/ZPProductNodeFactoryBase.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodePoint.h"
#include "SceneGraph/NodeRenderProxy.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/NodeTouch.h"
#include "Widgets/NodeWaiting.h"

using json = nlohmann::json;

namespace {

using NodePtr = std::shared_ptr<NodeBase>;

// Counts the load events it receives, to tell which factory paths send them.
class LoadCountingNode : public NodeBase {
public:
    using NodeBase::NodeBase;
    // Passes the event on to the base class, so that counting does not change how the node loads.
    void onClusterLoaded() override
    {
        ++loads;
        NodeBase::onClusterLoaded();
    }
    int loads = 0;
};

// A parent with a resource identity, sprite map, cluster and a 200 x 80 size.
NodePtr makePanel(const std::string& name = "Panel")
{
    // The resource info, sprite map ID and cluster ID are three different strings, so a test that
    // finds one of them on a child can tell which field it came from.
    auto info = std::make_shared<ZPBaseResourceInfo>("Pack+Menu+2");
    return ZPNodeFactory::create<NodeBase>(json::parse(R"({"Dimensions":{"Width":200,"Height":80}})"), name, info,
                                           "Pack+Menu2", "Pack+Menu+Main", {});
}

// Compares pointers, not contents. It checks the link from parent to child, which getParent on the
// child does not prove.
bool isChildOf(const NodePtr& node, const NodePtr& parent)
{
    const auto& children = parent->getChildren();
    return std::find(children.begin(), children.end(), node) != children.end();
}

// Gives a weak pointer whose node is already destroyed: the sole owner, temporary, ends with the
// inner block, so lock() on the result yields null.
std::weak_ptr<NodeBase> expiredParent()
{
    std::weak_ptr<NodeBase> gone;
    {
        NodePtr temporary = makePanel("Gone");
        gone = temporary;
    }
    return gone;
}

} // namespace

TEST(NodeFactory, TypeNamesAreMatchedExactlyAndUnknownNamesGiveAPlainNodeSetUpUnderTheParent)
{
    struct Case {
        const char* type;
        const char* madeType;
    };
    // Unknown names share the result type NodeBase with the known name "Base", so the type alone
    // does not show whether a name was found.
    const std::vector<Case> cases = {
        {"Base", "NodeBase"},
        {"Point", "NodePoint"},
        {"Touch", "NodeTouch"},
        {"Waiting", "NodeWaiting"},
        {"RenderProxy", "NodeRenderProxy"},
        {"Slider", "NodeSlider"},  // a widget, registered by the widgets layer
        // Outside the table: case, spacing, empty, and names of no class.
        {"point", "NodeBase"},
        {"POINT", "NodeBase"},
        {"Point ", "NodeBase"},
        {"", "NodeBase"},
        {"slider", "NodeBase"},
        {"NodeBase", "NodeBase"},
        {"root", "NodeBase"},
    };
    // The parent is a Menu panel while the arguments name Gun resources. The checks below
    // therefore show that createNode uses what it is given and takes nothing from the parent,
    // unlike createAndLoad.
    NodePtr parent = makePanel();
    auto info = std::make_shared<ZPBaseResourceInfo>("Pack+Gun+2");
    const json data = json::parse(R"({"Color":[0.25,0.5,0.75,1.0],"Tags":["#Marked"]})");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("type '") + c.type + "'");
        NodePtr node =
            ZPNodeFactory::sharedManager()->createNode(c.type, data, "Made", info, "Pack+Gun2", "Pack+Gun+Main", parent);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->getType(), c.madeType);
        // A name is known if it gives something other than a plain node, or if it is "Base"
        // itself. "Slider" passes by the first half; "NodeBase" fails both, since class names are
        // not type names here.
        EXPECT_EQ(ZPNodeFactory::isKnownType(c.type), std::string(c.madeType) != "NodeBase" || std::string(c.type) == "Base");
        EXPECT_EQ(node->getName(), "Made");
        EXPECT_EQ(node->getBaseResourceSpecification(), info);
        EXPECT_EQ(node->getSpriteMapResourceID(), "Pack+Gun2");
        EXPECT_EQ(node->getClusterID(), "Pack+Gun+Main");
        EXPECT_EQ(node->getParent().lock(), parent);
        // Both directions of the link are checked: the child's parent pointer above and the
        // parent's child list here.
        EXPECT_TRUE(isChildOf(node, parent));
        // The description was applied.
        EXPECT_FLOAT_EQ(node->getColor().y, 0.5f);
        EXPECT_TRUE(node->hasTag("Marked"));
    }
}

// Descriptions come from downloaded packages: any shape makes a node, never an exception.
TEST(NodeFactory, DescriptionsOfAnyShapeStillMakeANode)
{
    // One parent serves all the combinations and collects their nodes, so membership is checked
    // for the node just made and not by a child count.
    NodePtr parent = makePanel();
    // Covers null, an array, a bare text, a number, and an object whose known keys hold values of
    // the wrong type.
    const std::vector<json> shapes = {json(), json::array({1, 2}), json("Point"), json(3.5),
                                      json::parse(R"({"Color":"red","Tags":7,"Width":[1,2],"MirrorParentAlpha":1})")};
    for (const char* type : {"Base", "Point", "Touch", "Waiting", "RenderProxy", "Unknown"}) {
        for (const json& data : shapes) {
            SCOPED_TRACE(std::string(type) + " " + data.dump());
            // Declared outside the macro because the assignment happens inside ASSERT_NO_THROW,
            // whose block would end the variable's life before the checks below.
            NodePtr node;
            ASSERT_NO_THROW(node = ZPNodeFactory::sharedManager()->createNode(type, data, "N", nullptr, "", "", parent));
            ASSERT_TRUE(node);
            EXPECT_TRUE(isChildOf(node, parent));
        }
    }
}

TEST(NodeFactory, RootIgnoresEveryArgument)
{
    NodePtr parent = makePanel();
    auto info = std::make_shared<ZPBaseResourceInfo>("Pack+Gun+2");
    // Alpha 0 and the tag differ from a root's defaults, so either would show up below if the
    // description were applied.
    const json data = json::parse(R"({"Color":[0.0,0.0,0.0,0.0],"Tags":["#Marked"]})");
    NodePtr node = ZPNodeFactory::sharedManager()->createNode("Root", data, "Named", info, "Map", "Cluster", parent);
    ASSERT_TRUE(std::dynamic_pointer_cast<NodeRoot>(node));
    // A default-built root supplies the expected name, which keeps the test independent of what
    // that name is.
    const NodeRoot fresh;
    EXPECT_EQ(node->getName(), fresh.getName());
    // Null data means that the description was not even stored, let alone applied.
    EXPECT_TRUE(node->getNodeData().is_null());
    EXPECT_EQ(node->getBaseResourceSpecification(), nullptr);
    EXPECT_EQ(node->getSpriteMapResourceID(), "");
    EXPECT_EQ(node->getClusterID(), "");
    EXPECT_FLOAT_EQ(node->getColor().w, 1.0f);
    EXPECT_FALSE(node->hasTag("Marked"));
    EXPECT_TRUE(node->getParent().expired());
    // The root must not be attached from the other side either: the parent given to createNode
    // gains no child.
    EXPECT_TRUE(parent->getChildren().empty());
}

TEST(NodeFactory, OnlyCreateAndLoadSendsTheLoadEvent)
{
    NodePtr parent = makePanel();
    // create builds and attaches the node but sends no event. Code that uses it and relies on
    // onClusterLoaded has to call that itself.
    auto made = ZPNodeFactory::create<LoadCountingNode>(json::object(), "A", nullptr, "", "", parent);
    EXPECT_EQ(made->loads, 0);
    auto loaded = ZPNodeFactory::createAndLoad<LoadCountingNode>("", parent, json::object());
    EXPECT_EQ(loaded->loads, 1);
    // A gone parent changes the name and identity of the node but not the event, which still
    // arrives exactly once.
    auto orphan = ZPNodeFactory::createAndLoad<LoadCountingNode>("", expiredParent(), json::object());
    EXPECT_EQ(orphan->loads, 1);
}

TEST(NodeFactory, CreateAndLoadInheritsTheParentsIdentityAndNamesTheChild)
{
    NodePtr parent = makePanel();
    const json data = json::parse(R"({"Width":7,"Height":9})");
    struct Case {
        const char* given;
        const char* expected;
    };
    // An empty name is replaced by the parent's name plus "_Child"; a given name is used
    // unchanged, without a prefix.
    for (const Case& c : std::vector<Case>{{"", "Panel_Child"}, {"Marker", "Marker"}}) {
        SCOPED_TRACE(c.given);
        std::shared_ptr<NodePoint> point = ZPNodeFactory::createAndLoad<NodePoint>(c.given, parent, data);
        ASSERT_TRUE(point);
        EXPECT_EQ(point->getName(), c.expected);
        // Compares shared pointers, so the child must hold the parent's own info object and not an
        // equal copy.
        EXPECT_EQ(point->getBaseResourceSpecification(), parent->getBaseResourceSpecification());
        EXPECT_EQ(point->getSpriteMapResourceID(), "Pack+Menu2");
        EXPECT_EQ(point->getClusterID(), "Pack+Menu+Main");
        EXPECT_TRUE(isChildOf(point, parent));
        // With a live parent the caller's data is applied: 7 x 9 replaces the point's default of 2
        // x 2.
        EXPECT_EQ(point->getWidth(), 7);
        EXPECT_EQ(point->getHeight(), 9);
    }
}

TEST(NodeFactory, CreateAndLoadWithAGoneParentUsesNullNamesAnEmptyDescriptionAndAnEmptyIdentity)
{
    const json data = json::parse(R"({"Width":7,"Height":9,"Color":[0.0,0.0,0.0,0.0]})");
    struct Case {
        const char* given;
        const char* expected;
    };
    // With no parent to ask, the name part becomes "Null", giving "Null_Child". A given name still
    // wins.
    for (const Case& c : std::vector<Case>{{"", "Null_Child"}, {"Marker", "Marker"}}) {
        SCOPED_TRACE(c.given);
        std::shared_ptr<NodePoint> point = ZPNodeFactory::createAndLoad<NodePoint>(c.given, expiredParent(), data);
        ASSERT_TRUE(point);
        EXPECT_EQ(point->getName(), c.expected);
        // The caller's data is not used: the point keeps its default size and colour.
        EXPECT_EQ(point->getWidth(), 2);
        EXPECT_EQ(point->getHeight(), 2);
        EXPECT_FLOAT_EQ(point->getColor().w, 1.0f);
        // An empty identity: the node falls back to what any node without resources gets.
        ASSERT_TRUE(point->getBaseResourceSpecification());
        // The expected ID comes from a node built on the spot without resources, so the test
        // follows whatever fallback NodeBase uses.
        EXPECT_EQ(point->getBaseResourceSpecification()->getBaseResourceID(),
                  NodeBase(json::object(), "Bare", nullptr, "", "").getBaseResourceSpecification()->getBaseResourceID());
        EXPECT_NE(point->getBaseResourceSpecification()->getPackageName(), "Menu");
        EXPECT_EQ(point->getSpriteMapResourceID(), "");
        EXPECT_EQ(point->getClusterID(), "");
        EXPECT_TRUE(point->getParent().expired());
    }
}

TEST(NodeFactory, TouchAreaTakesTheParentsSizeUnlessTheDataNamesOne)
{
    NodePtr parent = makePanel();
    struct Case {
        const char* name;
        json data;
        const char* expectedName;
        float width;
        float height;
    };
    // The parent's 200 x 80 is the starting point and keys in the data replace it one at a time: a
    // width of 50 alone gives 50 x 80, and both keys give 50 x 20.
    const std::vector<Case> cases = {
        {"", json::parse(R"({"Width":50})"), "Panel_Touch", 50.0f, 80.0f},
        {"", json::object(), "Panel_Touch", 200.0f, 80.0f},
        {"Area", json::parse(R"({"Width":50,"Height":20})"), "Area", 50.0f, 20.0f},
        // Data that is not an object cannot be merged: the parent's size stands.
        {"", json::array({1, 2}), "Panel_Touch", 200.0f, 80.0f},
        {"", json(), "Panel_Touch", 200.0f, 80.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.dump());
        std::shared_ptr<NodeTouch> touch;
        // The data may be an array or null here, so the call must ignore it and not throw while
        // merging.
        ASSERT_NO_THROW(touch = ZPNodeFactory::createAndLoad<NodeTouch>(c.name, parent, c.data));
        ASSERT_TRUE(touch);
        EXPECT_EQ(touch->getName(), c.expectedName);
        EXPECT_FLOAT_EQ(touch->getWidth(), c.width);
        EXPECT_FLOAT_EQ(touch->getHeight(), c.height);
        EXPECT_EQ(touch->getClusterID(), "Pack+Menu+Main");
        EXPECT_TRUE(isChildOf(touch, parent));
    }
}

TEST(NodeFactory, TouchAreaWithAGoneParentUsesTheDataAsGiven)
{
    // This differs from the point above, where a gone parent also discards the data. For a touch
    // area the data is still applied, and only the size taken from the parent is lost.
    std::shared_ptr<NodeTouch> touch =
        ZPNodeFactory::createAndLoad<NodeTouch>("", expiredParent(), json::parse(R"({"Width":50})"));
    ASSERT_TRUE(touch);
    EXPECT_EQ(touch->getName(), "Null_Touch");
    EXPECT_FLOAT_EQ(touch->getWidth(), 50.0f);
    // The data names no height and there is no parent to take one from, so the default of a fresh
    // NodeTouch remains.
    EXPECT_FLOAT_EQ(touch->getHeight(), NodeTouch().getHeight());
    EXPECT_EQ(touch->getClusterID(), "");
}

TEST(NodeFactory, WaitingCounterAdvancesForNamedCallsToo)
{
    NodePtr parent = makePanel();
    // Earlier tests in the same process may have made spinners, so the expected numbers are
    // counted from this value and not from zero.
    const int base = ZPNodeFactory::waitingNodesCreated();
    struct Step {
        const char* name;
        std::string expected;
    };
    // The named call "Busy" uses up number base + 3 without showing it, which is why the next
    // unnamed spinner is base + 4.
    const std::vector<Step> steps = {
        {"", "Waiting_" + std::to_string(base + 1)},
        {"", "Waiting_" + std::to_string(base + 2)},
        {"Busy", "Busy"},
        {"", "Waiting_" + std::to_string(base + 4)},
    };
    for (const Step& step : steps) {
        std::shared_ptr<NodeWaiting> spinner = ZPNodeFactory::createAndLoad<NodeWaiting>(step.name, parent, json::object());
        ASSERT_TRUE(spinner);
        EXPECT_EQ(spinner->getName(), step.expected);
    }
    // A gone parent neither counts nor gets the defaults.
    std::shared_ptr<NodeWaiting> orphan =
        ZPNodeFactory::createAndLoad<NodeWaiting>("", expiredParent(), json::parse(R"({"MirrorParentAlpha":true})"));
    // This path uses a fixed name without a number, so two spinners made with gone parents would
    // share it.
    EXPECT_EQ(orphan->getName(), "Null_Waiting");
    EXPECT_FALSE(orphan->hasTag("ToSpin"));
    EXPECT_FLOAT_EQ(orphan->getColor().w, 1.0f);
    // The caller's data still reaches the node, although the default tag and the half-transparent
    // colour checked above do not.
    EXPECT_TRUE(orphan->getMirrorParentAlpha());
    EXPECT_EQ(ZPNodeFactory::waitingNodesCreated(), base + 4);
    // The number base + 5 confirms that the orphan in between took none.
    std::shared_ptr<NodeWaiting> next = ZPNodeFactory::createAndLoad<NodeWaiting>("", parent, json::object());
    EXPECT_EQ(next->getName(), "Waiting_" + std::to_string(base + 5));
}

TEST(NodeFactory, WaitingDefaultsYieldToTheCallersData)
{
    NodePtr parent = makePanel();
    std::shared_ptr<NodeWaiting> plain = ZPNodeFactory::createAndLoad<NodeWaiting>("", parent, json::object());
    EXPECT_TRUE(plain->hasTag("ToSpin"));
    EXPECT_FLOAT_EQ(plain->getColor().w, 0.5f);
    // The base alpha must follow the default colour as well. If only the current colour were set,
    // the two would disagree from the start.
    EXPECT_FLOAT_EQ(plain->getBaseAlpha(), 0.5f);
    EXPECT_EQ(plain->getBaseResourceSpecification(), parent->getBaseResourceSpecification());
    EXPECT_EQ(plain->getSpriteMapResourceID(), "Pack+Menu2");

    // A colour in the data replaces the default colour as a whole, alpha included: 0.8 instead of
    // 0.5. The tag is not named in the data, so the default "ToSpin" stays.
    std::shared_ptr<NodeWaiting> red =
        ZPNodeFactory::createAndLoad<NodeWaiting>("", parent, json::parse(R"({"Color":[1.0,0.0,0.0,0.8]})"));
    EXPECT_FLOAT_EQ(red->getColor().y, 0.0f);
    EXPECT_FLOAT_EQ(red->getBaseAlpha(), 0.8f);
    EXPECT_TRUE(red->hasTag("ToSpin"));
}

TEST(NodeFactory, WaitingSpriteMapFromTheDataMustBeText)
{
    NodePtr parent = makePanel();
    std::shared_ptr<NodeWaiting> own = ZPNodeFactory::createAndLoad<NodeWaiting>(
        "", parent, json::parse(R"({"SpriteMapBaseResourceID":"Pack+Spinner+2"})"));
    ASSERT_TRUE(own->getBaseResourceSpecification());
    // The text "Pack+Spinner+2" is split on the way in: its base resource ID is "Pack+Spinner",
    // without the last part.
    EXPECT_EQ(own->getBaseResourceSpecification()->getBaseResourceID(), "Pack+Spinner");

    // Outside input of the wrong shape is reported and falls back to the parent's resources.
    for (const json& bad : {json::parse(R"({"SpriteMapBaseResourceID":5})"),
                            json::parse(R"({"SpriteMapBaseResourceID":null})"), json::array({"SpriteMapBaseResourceID"}),
                            json("text")}) {
        SCOPED_TRACE(bad.dump());
        std::shared_ptr<NodeWaiting> spinner;
        ASSERT_NO_THROW(spinner = ZPNodeFactory::createAndLoad<NodeWaiting>("", parent, bad));
        ASSERT_TRUE(spinner);
        // The fallback is the parent's own info object, compared by pointer.
        EXPECT_EQ(spinner->getBaseResourceSpecification(), parent->getBaseResourceSpecification());
        // Bad data costs only the sprite map override. The defaults are still applied, even when
        // the data is an array or a bare text.
        EXPECT_TRUE(spinner->hasTag("ToSpin"));
    }
}

TEST(NodeFactory, WaitingUnderAControllersTreeJoinsItsIndices)
{
    std::shared_ptr<ZPNodeController> controller = ZPNodeController::createNodeController();
    // The controller owns the tree, so a weak pointer to its root stays valid for as long as
    // controller lives.
    std::weak_ptr<NodeBase> root = controller->getRootNode();
    std::shared_ptr<NodeWaiting> spinner = ZPNodeFactory::createAndLoad<NodeWaiting>("", root, json::object());
    ASSERT_TRUE(spinner);
    // No controller is passed in. The spinner can only get it through its parent, the root.
    EXPECT_EQ(spinner->getController().lock(), controller);
    EXPECT_TRUE(isChildOf(spinner, controller->getRootNode()));
}

// Two threads (the main thread and the preview renderer) may both make spinners; no two may
// share a name.
TEST(NodeFactory, WaitingNamesStayUniqueAcrossThreads)
{
    // Read before any thread starts, so that the total at the end can be checked exactly.
    const int base = ZPNodeFactory::waitingNodesCreated();
    constexpr int kThreads = 4;
    constexpr int kEach = 100;
    // Sized up front, so the outer vector never reallocates while threads run. Each thread appends
    // to its own inner list, and no lock is needed.
    std::vector<std::vector<std::string>> names(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop changes t while the thread may not have
        // started yet. Capturing names by reference is fine, as it outlives the join below.
        threads.emplace_back([t, &names] {
            // Each thread has a parent of its own, because adding children to a common one would
            // race on its child list. What the threads share is the counter under test.
            NodePtr parent = makePanel("Panel" + std::to_string(t));
            for (int i = 0; i < kEach; ++i)
                names[t].push_back(ZPNodeFactory::createAndLoad<NodeWaiting>("", parent, json::object())->getName());
        });
    }
    // All threads must end before the lists are read, and a std::thread destroyed while still
    // joinable would end the program.
    for (std::thread& thread : threads)
        thread.join();
    std::set<std::string> unique;
    for (const auto& list : names)
        unique.insert(list.begin(), list.end());
    // The set drops duplicates, so 4 x 100 calls must leave 400 names; one repeated number would
    // leave 399.
    EXPECT_EQ(unique.size(), static_cast<std::size_t>(kThreads * kEach));
    // The total also shows that no increment was lost between threads.
    EXPECT_EQ(ZPNodeFactory::waitingNodesCreated(), base + kThreads * kEach);
}

TEST(NodeFactory, SharedInstanceIsTheProductManagersDefaultFactory)
{
    ZPNodeFactory* factory = ZPNodeFactory::sharedManager();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory, ZPNodeFactory::sharedManager());
    // Code that goes through the product manager and code that asks the factory class reach the
    // same object.
    EXPECT_EQ(ZPProductManager::sharedManager()->defaultNodeFactory, factory);
}

namespace {

// A game's factory: its own type names, everything else to the engine's.
class GameNodeFactory : public ZPNodeFactory, public ZPProductNodeFactoryBase {
public:
    // Reached through the ZPProductNodeFactoryBase interface, so callers need not know the game's
    // class. Names it does not recognise are passed on rather than refused.
    std::shared_ptr<NodeBase> createNode(std::string type, json data, std::string name,
                                         const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo,
                                         std::string spriteMapResourceID, std::string clusterID,
                                         std::weak_ptr<NodeBase> parent) override
    {
        // The suffix on the name lets the test see that this branch made the node. The branch
        // returns, so data is moved from once on either path.
        if (type == "Gun")
            return create<LoadCountingNode>(std::move(data), name + "Gun", baseResourceInfo, spriteMapResourceID, clusterID,
                                            parent);
        // The class name in front of the call matters: a plain createNode would find this override
        // again and recurse without end.
        return ZPNodeFactory::createNode(type, std::move(data), name, baseResourceInfo, spriteMapResourceID, clusterID,
                                         parent);
    }
};

} // namespace

TEST(NodeFactory, AProductFactoryHandsUnknownNamesToTheEngine)
{
    GameNodeFactory game;
    // Calls go through the interface reference, as they would from code that knows only the hook.
    ZPProductNodeFactoryBase& hook = game;
    NodePtr parent = makePanel();
    EXPECT_EQ(hook.createNode("Gun", json::object(), "A", nullptr, "", "", parent)->getName(), "AGun");
    EXPECT_EQ(hook.createNode("Point", json::object(), "B", nullptr, "", "", parent)->getType(), "NodePoint");
    // A name unknown to both factories ends as the engine's plain node, so the hook gives a node
    // here and not null.
    EXPECT_EQ(hook.createNode("Nothing", json::object(), "C", nullptr, "", "", parent)->getType(), "NodeBase");
}
