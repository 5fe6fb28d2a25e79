/*
 * Builds nodes from JSON descriptions, applies them through set-up or directly, and checks the
 * resulting state and the text printed to standard output. A recording subclass shows which keys
 * arrive and in which order, while plain nodes show what the values do to transform, sprite and
 * pixel density. Bad input is a main theme: wrong types, unknown keys and non-objects have to be
 * reported a fixed number of times without stopping the keys that follow. The last tests run under
 * a real controller, where packages can be looked up and nodes are indexed. Output is captured per
 * node, and one capture has to end before the next begins.
 */
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "TextCount.h"

using nlohmann::json;

namespace {

// The full report continues with the key and a full stop, which is why the tests append "Bogus."
// with its dot.
const std::string kUnknownKeyReport = "NodeBase iterativeSetNodeDataFrom: Failed to set node data for property key ";

// Records every key handed to setNodeValue, so the order of a description's application can
// be seen without depending on what each key does.
class RecordingNode : public NodeBase {
public:
    using NodeBase::NodeBase;

    // Holds keys in the order of the calls, nested ones included; a key is listed even if it was
    // then refused or threw.
    std::vector<std::string> applied;
    // Stands for the keys a derived class would add. It is read when the description is split, so
    // it can be filled after construction but has to be set before set-up.
    std::vector<std::string> extraPriorityKeys;
    bool scaleOffByDefault = false;

    // Extends the list of NodeBase instead of replacing it, so "Sprite" and
    // "SpriteMapBaseResourceID" keep their priority.
    std::vector<std::string> getPriorityKeys() const override
    {
        std::vector<std::string> keys = NodeBase::getPriorityKeys();
        keys.insert(keys.end(), extraPriorityKeys.begin(), extraPriorityKeys.end());
        return keys;
    }

    // Never calls the NodeBase version, so keys that pass through here change no field of the
    // node. A test on this class that sees a changed value knows it was set by another route.
    bool setNodeValue(const json& value, const std::string& key) override
    {
        applied.push_back(key);
        // False means that nobody accepted the key, which is what makes the caller print its
        // report.
        if (key == "Bogus")
            return false;
        if (key == "Explodes")
            return value.get<std::string>().empty(); // a number here throws like a careless setter
        // The nested object goes back through the same loop, so its keys reach this override too
        // and are recorded after "Transformation" itself. The result is true even when a nested
        // key fails: that key has already been reported, and returning false would add a second
        // report for the outer one.
        if (key == "Transformation") {
            iterativeSetNodeDataFrom(value);
            return true;
        }
        return true;
    }

    // Runs during set-up and plays the part of a class that does not want pixel scaling, whatever
    // its description says.
    void overrideDefaults() override
    {
        if (scaleOffByDefault)
            scaleForPPM = false;
    }
};

// The density is the third part of the resource ID: 4 gives "ZPDefault+Menu+4". The cast drops any
// fraction, so this helper suits whole densities only.
std::shared_ptr<ZPBaseResourceInfo> resourceWithPPM(float ppm)
{
    return std::make_shared<ZPBaseResourceInfo>("ZPDefault+Menu+" + std::to_string(static_cast<int>(ppm)));
}

// The constructor uses the description for the type in the node ID; its keys are applied later by
// setUp or assignData. That is why the tests hand the same description to both.
template <typename Node = NodeBase>
std::shared_ptr<Node> makeDescribedNode(const json& description, const std::string& name = "node",
                               std::shared_ptr<ZPBaseResourceInfo> resource = nullptr)
{
    return std::make_shared<Node>(description, name, resource, "", "");
}

// The node gets only a weak pointer to its parent, so the caller has to hold the parent for as
// long as the test uses it.
template <typename Node>
void setUp(const std::shared_ptr<Node>& node, const json& description, const std::shared_ptr<NodeBase>& parent)
{
    std::weak_ptr<NodeBase> weakParent = parent;
    node->setupWithParent(description, weakParent);
}

// Captures standard output for the life of the object. GoogleTest allows one such capture at a
// time, so a second object may be created only after text() was called on the first or the first
// was destroyed.
struct Captured {
    Captured() { testing::internal::CaptureStdout(); }
    // The first call ends the capture and keeps the text; later calls return the kept copy. The
    // destructor relies on this: it ends a capture nobody read and does nothing after one that was
    // read.
    std::string text() { return done ? out : (done = true, out = testing::internal::GetCapturedStdout()); }
    ~Captured() { text(); }
    std::string out;
    bool done = false;
};

} // namespace

TEST(NodeBaseDescription, PriorityKeysFirstThenDescriptionKeyOrder)
{
    // A json object keeps its keys sorted, so the order written here is lost. What counts is the
    // alphabetical order within each group: Anchor, Color, Position, Tags after the two priority
    // keys.
    const json description = json::parse(R"({"Tags":["t"],"Position":{"X":1},"SpriteMapBaseResourceID":"ZPDefault+Sheet",
                                              "Color":[1,1,1,1],"Sprite":"icon","Anchor":{"X":1}})");
    auto parent = makeDescribedNode(json::object());
    auto node = makeDescribedNode<RecordingNode>(description);
    setUp(node, description, parent);
    const std::vector<std::string> expected = {"Sprite", "SpriteMapBaseResourceID", "Anchor", "Color", "Position", "Tags"};
    EXPECT_EQ(node->applied, expected);

    // A derived class's own priority keys follow the two of NodeBase, still in key order.
    auto derived = makeDescribedNode<RecordingNode>(description);
    derived->extraPriorityKeys = {"Tags", "Color"};
    setUp(derived, description, parent);
    // All four priority keys form one sorted run, whatever order they were listed in, so Color
    // comes before Sprite. Only Anchor and Position are left for the second run.
    const std::vector<std::string> derivedOrder = {"Color", "Sprite", "SpriteMapBaseResourceID", "Tags", "Anchor",
                                                   "Position"};
    EXPECT_EQ(derived->applied, derivedOrder);
}

TEST(NodeBaseDescription, SeparatesPriorityFromStandardData)
{
    auto node = makeDescribedNode<RecordingNode>(json::object());
    node->extraPriorityKeys = {"Text"};
    const json description = json::parse(R"({"Text":"hi","Sprite":"s","Position":{"X":1},"Type":"Label"})");
    json priority = json::object();
    json standard = json::object();
    // The two outputs start as empty objects and together receive every key once: "Sprite" is a
    // priority key through NodeBase, "Text" through the extra list, and "Type" is ordinary data.
    node->separatePriorityAndStandardData(description, priority, standard);
    EXPECT_EQ(priority, json::parse(R"({"Text":"hi","Sprite":"s"})"));
    EXPECT_EQ(standard, json::parse(R"({"Position":{"X":1},"Type":"Label"})"));
}

TEST(NodeBaseDescription, UnknownOrThrowingKeysAreReportedOnceAndTheRestStillApply)
{
    struct Case {
        const char* name;
        json description;
        std::string reportedKey;
        std::vector<std::string> expectedApplied;
    };
    const std::vector<Case> cases = {
        {"unknown key", json::parse(R"({"Alpha":1,"Bogus":2,"Zeta":3})"), "Bogus", {"Alpha", "Bogus", "Zeta"}},
        {"unknown key nested in Transformation", json::parse(R"({"Transformation":{"Bogus":1,"Position":2},"Zeta":3})"),
         "Bogus", {"Transformation", "Bogus", "Position", "Zeta"}},
        {"setter throws on a wrong type", json::parse(R"({"Alpha":1,"Explodes":5,"Zeta":3})"), "Explodes",
         {"Alpha", "Explodes", "Zeta"}},
    };
    for (const Case& c : cases) {
        auto node = makeDescribedNode<RecordingNode>(c.description);
        Captured out;
        // Calls assignData without a parent, as applying keys does not need one here. In the third
        // case get<std::string>() throws on the number 5, and the exception has to be caught per
        // key for "Zeta" still to arrive.
        EXPECT_NO_THROW(node->assignData(c.description)) << c.name;
        const std::string text = out.text();
        EXPECT_EQ(node->applied, c.expectedApplied) << c.name;
        // The first count proves that the right key is named, the second that no other key is. In
        // the nested case a report for "Transformation" as well would make the second count 2.
        EXPECT_EQ(zptest::countOf(text, "property key " + c.reportedKey), 1u) << c.name << "\n" << text;
        EXPECT_EQ(zptest::countOf(text, "NodeBase iterativeSetNodeDataFrom:"), 1u) << c.name << "\n" << text;
    }
    // The exact text of the report of a key that nothing accepts.
    auto node = makeDescribedNode<RecordingNode>(json::object());
    Captured out;
    node->iterativeSetNodeDataFrom({{"Bogus", 1}});
    EXPECT_NE(out.text().find(kUnknownKeyReport + "Bogus."), std::string::npos);
}

TEST(NodeBaseDescription, NonObjectDescriptionsAreReportedNotApplied)
{
    const std::vector<json> descriptions = {json::array({1, 2}), json(5), json("text"), json(true)};
    auto parent = makeDescribedNode(json::object());
    for (const json& description : descriptions) {
        auto node = makeDescribedNode<RecordingNode>(description);
        Captured out;
        EXPECT_NO_THROW(setUp(node, description, parent)) << description.dump();
        EXPECT_TRUE(node->applied.empty()) << description.dump();
        EXPECT_EQ(zptest::countOf(out.text(), "is not an object"), 1u) << description.dump();
        // The ID is the type, an underscore and a number, so an empty type leaves the underscore
        // in front.
        EXPECT_EQ(node->getNodeID().front(), '_') << "no type without an object";
    }
    // Null and empty containers are simply nothing to apply.
    for (const json& description : {json(), json::object(), json::array()}) {
        auto node = makeDescribedNode<RecordingNode>(description);
        Captured out;
        setUp(node, description, parent);
        EXPECT_TRUE(node->applied.empty());
        EXPECT_EQ(out.text(), "");
    }
}

TEST(NodeBaseDescription, ScaleForPPMSetsPixelScaleAndFalseSticks)
{
    auto parent = makeDescribedNode(json::object());
    struct Case {
        const char* name;
        json description;
        bool scaleOffByDefault;
        float expectedPPMScale;
        bool expectedScaleForPPM;
        std::size_t reports;
    };
    // With a density of 4 the scale is 1 / 4 = 0.25, and with scaling off it is 1. The text "no"
    // is not a boolean, so it costs one report and leaves scaling on. In the last case the class
    // has already said no, and true in the description cannot turn it on again.
    const std::vector<Case> cases = {
        {"absent", json::object(), false, 0.25f, true, 0},
        {"true", json::parse(R"({"ScaleForPPM":true})"), false, 0.25f, true, 0},
        {"false", json::parse(R"({"ScaleForPPM":false})"), false, 1.0f, false, 0},
        {"wrong type keeps the default", json::parse(R"({"ScaleForPPM":"no"})"), false, 0.25f, true, 1},
        {"class turned it off ignores true", json::parse(R"({"ScaleForPPM":true})"), true, 1.0f, false, 0},
    };
    for (const Case& c : cases) {
        auto node = makeDescribedNode<RecordingNode>(c.description, "n", resourceWithPPM(4));
        // Has to come before setUp, which calls overrideDefaults.
        node->scaleOffByDefault = c.scaleOffByDefault;
        Captured out;
        setUp(node, c.description, parent);
        EXPECT_FLOAT_EQ(node->getSpriteResourcePPM(), 4.0f) << c.name;
        EXPECT_FLOAT_EQ(node->getTransformation().ppmScale, c.expectedPPMScale) << c.name;
        EXPECT_EQ(node->getScaleForPPM(), c.expectedScaleForPPM) << c.name;
        EXPECT_EQ(zptest::countOf(out.text(), "ScaleForPPM"), c.reports) << c.name;

        // Re-assigning the transform keeps the choice made at set-up.
        node->getTransformation().ppmScale = 9.0f;
        node->reassignTransformationData();
        EXPECT_FLOAT_EQ(node->getTransformation().ppmScale, c.expectedPPMScale) << c.name << " after reassign";
    }
}

TEST(NodeBaseDescription, PackageWithoutPixelDensityDrawsUnscaled)
{
    auto parent = makeDescribedNode(json::object());
    // An ID with two parts carries no density, which reads as 0. The scale then has to be 1, since
    // dividing by that 0 would give infinity and ruin the matrix.
    auto node = makeDescribedNode(json::object(), "n", std::make_shared<ZPBaseResourceInfo>("ZPDefault+Nothing"));
    setUp(node, json::object(), parent);
    EXPECT_FLOAT_EQ(node->getSpriteResourcePPM(), 0.0f);
    EXPECT_FLOAT_EQ(node->getTransformation().ppmScale, 1.0f) << "never 1 / 0";
    node->reassignTransformationData();
    EXPECT_FLOAT_EQ(node->getTransformation().ppmScale, 1.0f);
}

TEST(NodeBaseDescription, ReassignReappliesOnlyTheTransformationObject)
{
    const json description =
        json::parse(R"({"Position":{"X":7,"Y":1},"Transformation":{"Scale":{"X":3},"Rotation":{"Z":15}},"LayerField":2})");
    auto parent = makeDescribedNode(json::object());
    auto node = makeDescribedNode(description);
    setUp(node, description, parent);
    ASSERT_FLOAT_EQ(node->getTransformation().position.x, 7.0f);
    ASSERT_FLOAT_EQ(node->getTransformation().scale.x, 3.0f);

    // Every value is moved away from both its default and its described value, so each check below
    // can tell a reset (position, offset) from a re-applied value (scale back to 3, rotation back
    // to 15).
    node->getTransformation().position.x = 99.0f;
    node->getTransformation().offset.y = 5.0f;
    node->getTransformation().scale.x = 8.0f;
    node->getTransformation().rotation.z = 40.0f;
    node->reassignTransformationData();
    const ZPTransformation& t = node->getTransformation();
    EXPECT_FLOAT_EQ(t.position.x, 0.0f) << "top-level Position is not re-applied";
    EXPECT_FLOAT_EQ(t.position.y, 0.0f);
    EXPECT_FLOAT_EQ(t.offset.y, 0.0f) << "reset to a default record first";
    EXPECT_FLOAT_EQ(t.scale.x, 3.0f);
    EXPECT_FLOAT_EQ(t.rotation.z, 15.0f);
    EXPECT_FLOAT_EQ(t.combinedRotationZ, 15.0f) << "ends with a matrix computation";
    // The layer field is not part of the transform record, so the reset leaves it at 2.
    EXPECT_FLOAT_EQ(node->getLayerField(), 2.0f);
}

TEST(NodeBaseDescription, WrongTypedValuesNeverThrowAndLaterKeysApply)
{
    // Descriptions come from downloaded packages; each bad value is reported and skipped.
    const std::vector<std::pair<std::string, json>> badValues = {
        {"Sprite", 5},
        {"Position", "left"},
        {"Position", json::array({1, 2})},
        {"Color", json::array({1, "x", 1, 1})},
        {"Tags", json::object({{"a", json::array()}})},
        {"Transformation", 3},
        {"AnimationType", "fast"},
        {"RenderEnabled", "no"},
        {"PokeReactors", json::array({1})},
        {"AnimationSprites", json::array({1, 2})},
        {"Dimensions", true},
        {"BlendMode", json::array()},
        {"Scale", {{"X", json::array()}}},
    };
    auto parent = makeDescribedNode(json::object());
    for (const auto& [key, value] : badValues) {
        // Keys are applied in sorted order, and "ZZLater" sorts after every key in the table. It
        // is unknown to NodeBase, so its single report proves that the loop got past the bad value
        // to the very end.
        const json description = {{key, value}, {"ZZLater", 1}, {"TileScale", 4}};
        auto node = makeDescribedNode(description);
        Captured out;
        EXPECT_NO_THROW(setUp(node, description, parent)) << key << " " << value.dump();
        const std::string text = out.text();
        EXPECT_FLOAT_EQ(node->getTileScale(), 4.0f) << key << " " << value.dump();
        EXPECT_EQ(zptest::countOf(text, "property key ZZLater."), 1u) << key;
    }
}

TEST(NodeBaseDescription, TypeThatIsNotTextIsReported)
{
    // The counter is shared by the whole process and earlier tests have raised it, so only the
    // difference can be checked. A number as type leaves the type empty, but the node is still
    // counted.
    const int before = NodeBase::NodesCreated.load();
    Captured out;
    auto node = makeDescribedNode({{"Type", 12}});
    EXPECT_EQ(node->getNodeID(), "_" + std::to_string(before + 1));
    EXPECT_EQ(zptest::countOf(out.text(), "\"Type\" is not text"), 1u);
}

// Each test gets a new controller. The order of the members matters, because root is initialised
// from controller; nodes set up under root find the controller through it.
class NodeBaseUnderController : public testing::Test {
protected:
    std::shared_ptr<ZPNodeController> controller = ZPNodeController::createNodeController();
    std::shared_ptr<NodeBase> root = controller->getRootNode();
};

TEST_F(NodeBaseUnderController, UntexturedSpriteUsesTheDefaultPackageDensity)
{
    const json description = {{"Sprite", "1x1"}};
    // The node's own package states a density of 3. Reading 0.096 below therefore proves that the
    // value came from the default package instead.
    auto node = makeDescribedNode(description, "box", std::make_shared<ZPBaseResourceInfo>("Menu+Main+3"));
    setUp(node, description, root);
    EXPECT_EQ(node->getSprite(), "1x1");
    EXPECT_EQ(node->getSpriteMapResourceID(), "Menu+Default");
    EXPECT_FLOAT_EQ(node->getSpriteResourcePPM(), 0.096f);
    // 1 / 0.096 is about 10.417, large enough for float rounding to call for a tolerance.
    EXPECT_NEAR(node->getTransformation().ppmScale, 1.0f / 0.096f, 1e-3);
}

TEST_F(NodeBaseUnderController, MissingSpriteMapPackageIsReportedAndTheInheritedMapKept)
{
    const json description = {{"Sprite", "icon"}, {"SpriteMapBaseResourceID", "Menu+Sheet"}};
    // The fourth argument is the sprite map ID the node starts with, and it has to survive when
    // the described one cannot be loaded.
    auto node = std::make_shared<NodeBase>(description, "n", nullptr, "Menu+Inherited", "");
    Captured out;
    setUp(node, description, root);
    const std::string text = out.text();
    EXPECT_EQ(zptest::countOf(text, "NodeBase setupWithParent: Failed to load package for SpriteMapBaseResourceIDMenu+Sheet."),
              1u)
        << text;
    // Counting the bare class name covers every report of the node, so a second message about the
    // same key would be noticed.
    EXPECT_EQ(zptest::countOf(text, "NodeBase"), 1u) << "the accepted key itself is not reported\n" << text;
    EXPECT_EQ(node->getSpriteMapResourceID(), "Menu+Inherited");
    EXPECT_EQ(node->getSprite(), "icon");

    // Not text: reported once as well.
    const json wrong = {{"SpriteMapBaseResourceID", 12}};
    auto other = std::make_shared<NodeBase>(wrong, "m", nullptr, "Menu+Inherited", "");
    // Allowed only because out.text() has already ended the first capture.
    Captured second;
    setUp(other, wrong, root);
    EXPECT_EQ(zptest::countOf(second.text(), "Failed to load package for SpriteMapBaseResourceID"), 1u);
    EXPECT_EQ(other->getSpriteMapResourceID(), "Menu+Inherited");
}

TEST_F(NodeBaseUnderController, SetupIndexesTheNodeByIDAndName)
{
    auto node = makeDescribedNode({{"Type", "Button"}}, "play");
    setUp(node, {{"Type", "Button"}}, root);
    ASSERT_EQ(controller->getNodesWithNodeID(node->getNodeID()).size(), 1u);
    EXPECT_EQ(controller->getNodesWithNodeID(node->getNodeID()).front().lock(), node);
    ASSERT_EQ(controller->getNodesWithName("play").size(), 1u);
    EXPECT_EQ(node->getController().lock(), controller);

    node->shutdown();
    // The test still holds the node, so an entry left in the index would lock to it and fail.
    // Looping accepts both an empty list and entries that no longer lead to this node.
    for (const auto& entry : controller->getNodesWithName("play"))
        EXPECT_NE(entry.lock(), node);
    for (const auto& entry : controller->getNodesWithNodeID(node->getNodeID()))
        EXPECT_NE(entry.lock(), node);
}
