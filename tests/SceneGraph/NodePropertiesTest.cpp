/*
 * Checks how node properties are written and read by text key, as JSON and through raw pointers.
 * setNodeValue takes JSON, evaluates unit expressions for the keys that allow them and stores the
 * result, which getJSONValueForKey reads back. getPointerForKey gives the address and storage type
 * of a field, and getPointerValue and setPointerValue copy between that address and a Vec4
 * carrier. A true result from setNodeValue means that the key is known, not that the value was
 * used, so the tests also capture the printed reports. The fixture's fixed camera and parent size
 * give the unit expressions known results.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "TestFiles.h"

using zptest::capturedStdout;

using nlohmann::json;
using zcore::Size;
using zcore::Vec3;
using zcore::Vec4;

namespace {

// Counts the calls of the virtual colour setter, which pointer writes bypass.
class ColorCountingNode : public NodeBase {
public:
    // Passes the value on to the base class, so the colour is still stored and the tests can
    // compare it as well as the count.
    void setColor(Vec4 value) override
    {
        ++colorSets;
        NodeBase::setColor(value);
    }
    int colorSets = 0;
};

// A live controller with a 2000 x 1500 camera and a parent 100 x 200, so that unit
// expressions in property values evaluate.
class NodePropertiesTest : public testing::Test {
protected:
    // Builds the chain root, parent, child. A node finds its controller through its parents, and
    // expressions need both that controller and the parent's size, so the parent is attached
    // before a test makes children.
    void SetUp() override
    {
        auto camera = std::make_shared<ZPOpenGLTransformation>();
        camera->setCurrentTransform(ZPTransformState{1500.0f, 2000.0f, 50.0f, 2000.0f / 1500.0f, 0.0f, 0.0f});
        controller->setTransform(camera);
        std::weak_ptr<NodeBase> root = controller->getRootNode();
        parent->setParent(root);
        parent->setOverrideDimensions(Size(100, 200));
    }

    // Takes the node class as a parameter so that a test can put a counting subclass in the same
    // place. The name "Subject" appears in reports, where a test looks for it.
    template <typename Node = NodeBase>
    std::shared_ptr<Node> makeChild()
    {
        auto node = std::make_shared<Node>();
        node->setName("Subject");
        node->setParent(std::weak_ptr<NodeBase>(parent));
        return node;
    }

    // GoogleTest builds a new fixture object for each test, so the controller and the parent are
    // never shared between tests.
    std::shared_ptr<ZPNodeController> controller = ZPNodeController::createNodeController();
    std::shared_ptr<NodeBase> parent = std::make_shared<NodeBase>();
};

TEST_F(NodePropertiesTest, PropertiesSetByKeyReadBackAsJSON)
{
    // Values and answers as JSON texts, parsed at run time.
    struct Case {
        std::string key;
        const char* value;
        const char* expected;
    };
    // Parent units start at the parent's edges, with the origin at its centre. For "8%PT" the top
    // is 200 / 2 = 100, less 8% of 200, giving 84. For "12-Units-PL" the left edge is -100 / 2 =
    // -50, plus 12, giving -38. "25%PW" is a quarter of the width 100. An object that names some
    // components leaves the others at their defaults, which are 1 for scale and colour and 0 for
    // position.
    const std::vector<Case> cases = {
        {"Position", R"({"X":5})", R"({"X":5,"Y":0,"Z":0})"},
        {"Position", R"({"Y":"8%PT"})", R"({"X":0,"Y":84,"Z":0})"},
        {"Position", R"({"X":"12-Units-PL"})", R"({"X":-38,"Y":0,"Z":0})"},
        {"Scale", "[2,3,4]", R"({"X":2,"Y":3,"Z":4})"},
        {"Scale", R"({"Z":0.5})", R"({"X":1,"Y":1,"Z":0.5})"},
        {"Anchor", R"({"X":-1})", R"({"X":-1,"Y":0,"Z":0})"},
        {"Rotation", R"({"Z":90})", R"({"X":0,"Y":0,"Z":90})"},
        {"Offset", R"({"Y":7})", R"({"X":0,"Y":7,"Z":0})"},
        {"TileOffset", R"({"Z":3})", R"({"X":0,"Y":0,"Z":3})"},
        {"LayerField", "2.5", "2.5"},
        {"LayerField", R"("10%PW")", "10.0"},
        {"GlowPercent", "0.75", "0.75"},
        {"ColorHighlight", "[0.5,0.25,1,0]", R"({"R":0.5,"G":0.25,"B":1,"A":0})"},
        {"Color", R"({"G":0.5})", R"({"R":1,"G":0.5,"B":1,"A":1})"},
        {"BackgroundColor", R"({"A":1})", R"({"R":1,"G":1,"B":1,"A":1})"},
        {"Sprite", R"("Arrow")", R"("Arrow")"},
        {"Sprite", R"("50%PT%S")", R"("50%PT")"},
        {"BlendMode", "2", "2"},
        {"BlendMode", R"("Add")", "1"},
        {"AnimationSprites", R"(["a","b"])", R"(["a","b"])"},
        {"AnimationType", "2", "2"},
        {"AnimationType", "3.9", "3"},
        {"AnimationType", R"("1TO2%RAND")", "1"},
        {"AnimationInterpolates", "true", "true"},
        {"RenderEnabled", "false", "false"},
        {"RenderBackgroundBoxEnabled", "true", "true"},
        {"RenderAnchorEnabled", "true", "true"},
        {"IncludeInMaxBoundingRect", "false", "false"},
        {"PokeReactors", R"({"Hit":"Shake"})", R"({"Hit":"Shake"})"},
        {"Dimensions", R"({"Width":30})", R"({"Width":30,"Height":0})"},
        {"Dimensions", R"(["25%PW",8])", R"({"Width":25,"Height":8})"},
        {"Tile", "true", "true"},
        {"TileScale", R"("50%PW")", "50.0"},
        {"CameraDepthOverride", "3", "3.0"},
        {"RecordModificationState", "false", "false"},
        {"CurrentFrame", "4", "4.0"},
        {"Tags", R"("@a")", R"(["a"])"},
        {"Tags", R"(["@a","b"])", R"(["a","b"])"},
        {"Tags", R"({"first":"#c"})", R"(["c"])"},
        {"Transformation", R"({"Position":{"X":1},"Scale":{"X":2}})",
         R"({"Position":{"X":1,"Y":0,"Z":0},"Scale":{"X":2,"Y":1,"Z":1},"Rotation":{"X":0,"Y":0,"Z":0},
             "Anchor":{"X":0,"Y":0,"Z":0},"Offset":{"X":0,"Y":0,"Z":0}})"},
        // Accepted, but read where they matter; they read back as null.
        {"Type", R"("Button")", "null"},
        {"ScaleForPPM", "false", "null"},
        {"IgnoredForScrollBounds", "true", "null"},
        {"UseParentAlpha", "true", "null"},
    };
    for (const Case& c : cases) {
        auto node = makeChild();
        bool accepted = false;
        const json value = json::parse(c.value);
        // The log is captured because the return value would be true for a refused value too. An
        // empty log shows that the value was really taken.
        const std::string log = capturedStdout([&] { accepted = node->setNodeValue(value, c.key); });
        EXPECT_TRUE(accepted) << c.key;
        EXPECT_EQ(log, "") << c.key << " " << c.value;
        // nlohmann::json compares numbers by value, so an expected 5 equals a stored 5.0. The
        // number types are therefore checked in a separate test.
        EXPECT_EQ(node->getJSONValueForKey(c.key), json::parse(c.expected)) << c.key << " " << c.value;
    }
}

TEST_F(NodePropertiesTest, WriteOnlyKeysStillSetTheirFields)
{
    // These keys read back as null through JSON, so the getters are the way to see what was
    // stored.
    auto node = makeChild();
    node->setNodeValue(true, "IgnoredForScrollBounds");
    node->setNodeValue(true, "UseParentAlpha");
    node->setNodeValue(false, "ScaleForPPM");  // only setupWithParent reads it
    EXPECT_TRUE(node->getIgnoredForScrollBounds());
    EXPECT_TRUE(node->getUseParentAlpha());
    // The key was accepted above, yet the flag keeps its default of true.
    EXPECT_TRUE(node->getScaleForPPM());
}

TEST_F(NodePropertiesTest, ReadsGiveTheStoredValueNotTheDescription)
{
    auto node = makeChild();
    // Two keys with similar names and different values, to show that each has its own storage and
    // neither read returns the other's number.
    node->setNodeValue({{"X", 1}}, "Offset");
    node->setNodeValue({{"X", 9}}, "TileOffset");
    EXPECT_EQ(node->getJSONValueForKey("TileOffset")["X"], 9);
    EXPECT_EQ(node->getJSONValueForKey("Offset")["X"], 1);

    // The resolved sprite map, not the base resource ID the description named.
    node->setSpriteMapResourceID("Test+Sheet@ZP2X.png");
    // The key is accepted, but reading it returns the sprite map set two lines up. A value written
    // under this key therefore does not come back from a read.
    EXPECT_TRUE(node->setNodeValue("Gun+Pistol", "SpriteMapBaseResourceID"));
    EXPECT_EQ(node->getJSONValueForKey("SpriteMapBaseResourceID"), "Test+Sheet@ZP2X.png");

    // Numbers come back as floating point unless the table says integer.
    EXPECT_TRUE(node->getJSONValueForKey("LayerField").is_number_float());
    // The two integer keys differ in sign: the blend mode is unsigned, the animation type signed.
    // Code that checks the JSON number type must allow for both.
    EXPECT_TRUE(node->getJSONValueForKey("BlendMode").is_number_unsigned());
    EXPECT_TRUE(node->getJSONValueForKey("AnimationType").is_number_integer());
    EXPECT_TRUE(node->getJSONValueForKey("Position")["X"].is_number_float());
}

TEST_F(NodePropertiesTest, UnknownKeysAreRefusedWithoutAReport)
{
    auto node = makeChild();
    // Covers a longer name, a different case, the empty key and a key that is not in the table:
    // names must match in full.
    for (const std::string key : {"Positions", "position", "", "NineSprites"}) {
        // Starts as true, so the false checked below must come from the call itself.
        bool accepted = true;
        EXPECT_EQ(capturedStdout([&] { accepted = node->setNodeValue(1, key); }), "") << key;
        EXPECT_FALSE(accepted) << key;
        EXPECT_TRUE(node->getJSONValueForKey(key).is_null()) << key;
        // Both outputs start with values that look valid. A failed lookup must overwrite them with
        // null and ValueTypeNone, so that a caller who ignores the result does not write through
        // an old pointer.
        void* storage = &accepted;
        NodeBase::ValueTypes type = NodeBase::ValueTypeVec4;
        EXPECT_FALSE(node->getPointerForKey(key, &storage, &type)) << key;
        EXPECT_EQ(storage, nullptr);
        EXPECT_EQ(type, NodeBase::ValueTypeNone);
        // An unknown key is answered with Number, not None, so this call cannot be used to find
        // out whether a key exists.
        EXPECT_EQ(node->getValueTypeForKey(key), NodeBase::ValueTypeNumber);
    }
}

TEST_F(NodePropertiesTest, WrongTypedValuesAreReportedAndTheDefaultStays)
{
    struct Case {
        std::string key;
        const char* value; // JSON text
    };
    // Lists are refused as a whole: ["a",1] does not leave "a" behind. 1e20 and 1e12 are valid
    // JSON numbers but lie far beyond a 32-bit integer, whose largest signed value is 2147483647,
    // so they are reported instead of converted.
    const std::vector<Case> cases = {
        {"LayerField", R"("abc")"},
        {"LayerField", "true"},
        {"GlowPercent", "null"},
        {"TileScale", R"("5%Q")"},            // evaluates to 0 with its own report; 0 is a number
        {"Sprite", "5"},
        {"BlendMode", "[1]"},
        {"BlendMode", "1e20"},
        {"AnimationSprites", R"("a")"},
        {"AnimationSprites", R"(["a",1])"},
        {"AnimationType", R"("x")"},
        {"AnimationType", "1e12"},
        {"AnimationInterpolates", "1"},
        {"RenderEnabled", R"("yes")"},
        {"Tile", "1"},
        {"PokeReactors", R"({"Hit":1})"},
        {"PokeReactors", R"(["Hit"])"},
        {"CurrentFrame", R"("1")"},           // never evaluated
        {"CameraDepthOverride", R"("8%PT")"}, // never evaluated
        {"Tags", "5"},
        {"Tags", R"([["a"]])"},
        {"Transformation", "5"},
        {"Transformation", R"({"Bogus":1})"},
        {"Position", "[1,2]"},
        {"Position", R"({"X":"abc"})"},
        {"Dimensions", R"({"Width":"w"})"},
        {"Color", R"({"R":null})"},
        // Finite doubles that no float holds.
        {"Position", R"({"X":1e39})"},
        {"Rotation", "[0,-1e39,0]"},
        {"LayerField", "1e39"},
        {"GlowPercent", "-1e300"},
        {"Color", R"({"G":1e39})"},
    };
    for (const Case& c : cases) {
        // An untouched twin supplies the expected default for whichever key is tested, so the
        // table need not list defaults.
        auto fresh = makeChild();
        auto node = makeChild();
        bool accepted = false;
        std::string log;
        const json value = json::parse(c.value);
        EXPECT_NO_THROW(log = capturedStdout([&] { accepted = node->setNodeValue(value, c.key); }))
            << c.key << " " << c.value;
        // The key is known, so the answer is true even though the value was refused; the report is
        // the only sign.
        EXPECT_TRUE(accepted) << c.key;
        EXPECT_NE(log, "") << c.key << " " << c.value;
        // TileScale is the exception: its bad expression evaluates to 0, and that 0 is stored like
        // any other number.
        const json expected = c.key == "TileScale" ? json(0.0) : fresh->getJSONValueForKey(c.key);
        EXPECT_EQ(node->getJSONValueForKey(c.key), expected) << c.key << " " << c.value;
        // Checked for all the rows, so a bad tag list must not leave some of its tags on the node.
        EXPECT_TRUE(node->getTags().empty());
    }
}

TEST_F(NodePropertiesTest, OddShapesOfColoursAndVectors)
{
    auto node = makeChild();
    // A colour of three values changes nothing and reports nothing.
    EXPECT_EQ(capturedStdout([&] { node->setNodeValue(json::array({1, 0, 0}), "Color"); }), "");
    // Colours given as an array need four values. With three, white stays and there is no message,
    // unlike the vector below.
    EXPECT_EQ(node->getColor(), Vec4(1, 1, 1, 1));
    // A vector of two values is reported and changes nothing.
    const std::string log = capturedStdout([&] { node->setNodeValue(json::array({1, 2}), "Position"); });
    // The whole message is compared, including the offending JSON, so a change to its wording
    // breaks this test.
    EXPECT_EQ(log, "Invalid data type or array length in XYZ Vector: [1,2]\n");
    EXPECT_EQ(node->getTransformation().position, Vec3(0, 0, 0));
}

TEST_F(NodePropertiesTest, SpriteWithoutControllerIsReportedAndStillStored)
{
    // Without a parent there is no controller, which evaluating a sprite expression needs. The
    // text is then stored as it was given.
    auto loose = std::make_shared<NodeBase>();
    const std::string log = capturedStdout([&] { EXPECT_TRUE(loose->setNodeValue("Arrow", "Sprite")); });
    EXPECT_EQ(log, "NodeBase getValueFromInput: Invalid node controller.\n");
    EXPECT_EQ(loose->getSprite(), "Arrow");
}

TEST_F(NodePropertiesTest, TransformationAppliesItsKeysAndReportsUnknownOnes)
{
    auto node = makeChild();
    bool accepted = false;
    const std::string log = capturedStdout([&] {
        // One call mixes two known keys with an unknown one. The unknown key must not undo or
        // block the others.
        accepted = node->setNodeValue({{"Position", {{"X", 1}}}, {"Scale", {{"X", 2}}}, {"Wobble", 1}}, "Transformation");
    });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(node->getTransformation().position, Vec3(1, 0, 0));
    EXPECT_EQ(node->getTransformation().scale, Vec3(2, 1, 1));
    // Looks for the key's name only, so the rest of the message may change.
    EXPECT_NE(log.find("Wobble"), std::string::npos) << log;
}

TEST_F(NodePropertiesTest, TransformationNestedTooDeepIsCutWithAReport)
{
    // {"Transformation": {"Transformation": ... {"Position": {"X": 3}} ...}}, built as text.
    const auto nested = [](int levels) {
        std::string text;
        // Each level opens one brace, and the string of closing braces after the loop matches
        // them. One level gives {"Transformation":{"Position":{"X":3}}}.
        for (int i = 0; i < levels; ++i)
            text += R"({"Transformation":)";
        text += R"({"Position":{"X":3}})" + std::string(levels, '}');
        return json::parse(text);
    };
    auto node = makeChild();
    // 100 levels stay under the limit of 128, so the innermost position is applied and nothing is
    // printed.
    std::string log = capturedStdout([&] { EXPECT_TRUE(node->setNodeValue(nested(100), "Transformation")); });
    EXPECT_EQ(log, "");
    EXPECT_EQ(node->getTransformation().position, Vec3(3, 0, 0));

    // 5,000 levels used to recurse until the stack ran out.
    auto deep = makeChild();
    log = capturedStdout([&] { EXPECT_TRUE(deep->setNodeValue(nested(5000), "Transformation")); });
    EXPECT_NE(log.find("Node data nested deeper than 128 levels for node named Subject"), std::string::npos) << log;
    // The position sits at the very bottom, beyond the cut, so none of it may reach the node.
    EXPECT_EQ(deep->getTransformation().position, Vec3(0, 0, 0));
    // The cut is per description: the node takes a shallow one afterwards.
    EXPECT_TRUE(deep->setNodeValue(nested(3), "Transformation"));
    EXPECT_EQ(deep->getTransformation().position, Vec3(3, 0, 0));
}

TEST_F(NodePropertiesTest, ColourAndLayerGoThroughTheirSettersUnlessWrittenByPointer)
{
    auto node = makeChild<ColorCountingNode>();
    // A colour that names one component must still cause a single setter call, not one per
    // component.
    node->setNodeValue({{"R", 0.5}}, "Color");
    EXPECT_EQ(node->colorSets, 1);

    void* storage = nullptr;
    NodeBase::ValueTypes type = NodeBase::ValueTypeNone;
    ASSERT_TRUE(node->getPointerForKey("Color", &storage, &type));
    Vec4 red(1, 0, 0, 1);
    // Writes straight into the field. The count stays at 1 while the colour changes, so a subclass
    // that reacts in setColor does not see such a write.
    NodeBase::setPointerValue(red, storage, type);
    EXPECT_EQ(node->colorSets, 1);
    EXPECT_EQ(node->getColor(), red);

    // The flag is set to valid by hand, so that a later false can only come from the write being
    // tested.
    controller->setOrderAndPositionValid(true);
    ASSERT_TRUE(node->getPointerForKey("LayerField", &storage, &type));
    Vec4 layer(3, 0, 0, 0);
    NodeBase::setPointerValue(layer, storage, type);
    EXPECT_EQ(node->getLayerField(), 3.0f);
    // The layer has changed but the sort order is still marked valid. Whoever writes layers
    // through a pointer has to invalidate the order separately.
    EXPECT_TRUE(controller->isOrderAndPositionValid());
    node->setNodeValue(4, "LayerField");
    // The same key written through setNodeValue goes through the setter, which marks the order as
    // out of date.
    EXPECT_FALSE(controller->isOrderAndPositionValid());
}

TEST_F(NodePropertiesTest, PointersReachTheStorageOfTheirKey)
{
    using VT = NodeBase::ValueTypes;
    // The two types can differ for one key. getPointerForKey names the storage, such as Float,
    // which the copy functions need; getValueTypeForKey names the kind of value, such as Number,
    // which those functions reject.
    struct Case {
        std::string key;
        VT pointerType;
        VT valueType;
        const char* expected;  // JSON read back after writing (1, 2, 3, 4) through the pointer
    };
    const char* const vec3 = R"({"X":1,"Y":2,"Z":3})";
    const char* const vec4 = R"({"R":1,"G":2,"B":3,"A":4})";
    const std::vector<Case> cases = {
        {"Position", VT::ValueTypeVec3, VT::ValueTypeVec3, vec3},
        {"Scale", VT::ValueTypeVec3, VT::ValueTypeVec3, vec3},
        {"Anchor", VT::ValueTypeVec3, VT::ValueTypeVec3, vec3},
        {"Rotation", VT::ValueTypeVec3, VT::ValueTypeVec3, vec3},
        {"Offset", VT::ValueTypeVec3, VT::ValueTypeVec3, vec3},
        {"TileOffset", VT::ValueTypeVec3, VT::ValueTypeVec3, vec3},
        {"LayerField", VT::ValueTypeFloat, VT::ValueTypeNumber, "1.0"},
        {"GlowPercent", VT::ValueTypeFloat, VT::ValueTypeNumber, "1.0"},
        {"ColorHighlight", VT::ValueTypeVec4, VT::ValueTypeVec4, vec4},
        {"Color", VT::ValueTypeVec4, VT::ValueTypeVec4, vec4},
        {"BackgroundColor", VT::ValueTypeVec4, VT::ValueTypeVec4, vec4},
        {"Dimensions", VT::ValueTypeSize, VT::ValueTypeSize, R"({"Width":1,"Height":2})"},
        {"TileScale", VT::ValueTypeFloat, VT::ValueTypeNumber, "1.0"},
        {"CameraDepthOverride", VT::ValueTypeFloat, VT::ValueTypeNumber, "1.0"},
        {"CurrentFrame", VT::ValueTypeFloat, VT::ValueTypeNumber, "1.0"},
    };
    for (const Case& c : cases) {
        auto node = makeChild();
        void* storage = nullptr;
        VT type = VT::ValueTypeNone;
        ASSERT_TRUE(node->getPointerForKey(c.key, &storage, &type)) << c.key;
        EXPECT_EQ(type, c.pointerType) << c.key;
        EXPECT_EQ(node->getValueTypeForKey(c.key), c.valueType) << c.key;
        // Four different components show how many the storage takes: a float takes the 1, a size
        // takes 1 and 2, a Vec3 stops at 3, and the rest is ignored.
        Vec4 value(1, 2, 3, 4);
        NodeBase::setPointerValue(value, storage, type);
        EXPECT_EQ(node->getJSONValueForKey(c.key), json::parse(c.expected)) << c.key;
    }

    auto node = makeChild();
    void* storage = nullptr;
    VT type = VT::ValueTypeNone;
    ASSERT_TRUE(node->getPointerForKey("Transformation", &storage, &type));
    // The pointer leads to the node's own transformation and not to a copy, so writes through it
    // change the node.
    EXPECT_EQ(storage, &node->getTransformation());
    EXPECT_EQ(type, VT::ValueTypeTransformation);
    // Number is also the answer for unknown keys, so it does not mean that a transformation can be
    // copied as a number.
    EXPECT_EQ(node->getValueTypeForKey("Transformation"), VT::ValueTypeNumber);
    // Known keys holding text, lists, flags or integers offer no pointer and must be written
    // through setNodeValue.
    for (const std::string key : {"Tags", "Sprite", "BlendMode", "Tile", "AnimationType", "Type"})
        EXPECT_FALSE(node->getPointerForKey(key, &storage, &type)) << key;
}

TEST(NodePointerValues, CarriersOfEachStorageType)
{
    using VT = NodeBase::ValueTypes;
    float f = 1.5f;
    double d = 2.25;
    int i = -7;
    Size s(3, 4);
    Vec3 v(5, 6, 7);
    Vec4 c(0.1f, 0.2f, 0.3f, 0.4f);

    // The nines mark components that a read must not touch. As out is reused, each check also
    // covers what the earlier reads left behind.
    Vec4 out(9, 9, 9, 9);
    NodeBase::getPointerValue(out, &f, VT::ValueTypeFloat);
    EXPECT_EQ(out, Vec4(1.5f, 9, 9, 9));  // other components keep their values
    NodeBase::getPointerValue(out, &d, VT::ValueTypeDouble);
    EXPECT_EQ(out, Vec4(2.25f, 9, 9, 9));
    NodeBase::getPointerValue(out, &i, VT::ValueTypeInt);
    EXPECT_EQ(out, Vec4(-7, 9, 9, 9));
    NodeBase::getPointerValue(out, &s, VT::ValueTypeSize);
    EXPECT_EQ(out, Vec4(3, 4, 9, 9));
    NodeBase::getPointerValue(out, &v, VT::ValueTypeVec3);
    EXPECT_EQ(out, Vec4(5, 6, 7, 9));
    NodeBase::getPointerValue(out, &c, VT::ValueTypeVec4);
    EXPECT_EQ(out, c);

    Vec4 in(-2.7f, 8.5f, 1, 2);
    NodeBase::setPointerValue(in, &i, VT::ValueTypeInt);
    EXPECT_EQ(i, -2);  // truncated towards zero
    NodeBase::setPointerValue(in, &d, VT::ValueTypeDouble);
    // The carrier holds floats, so the double receives the float nearest to -2.7 and not -2.7
    // itself. The expected value is widened in the same way.
    EXPECT_EQ(d, static_cast<double>(-2.7f));
    NodeBase::setPointerValue(in, &s, VT::ValueTypeSize);
    EXPECT_EQ(s.width, -2.7f);
    EXPECT_EQ(s.height, 8.5f);
    // 3e10 is above the largest 32-bit integer, and converting such a float is undefined in C++.
    // The range has to be checked before the cast, and the -2 from the earlier write stays.
    Vec4 huge(3e10f, 0, 0, 0);
    NodeBase::setPointerValue(huge, &i, VT::ValueTypeInt);
    EXPECT_EQ(i, -2);  // out of int range: the int is left alone
}

TEST(NodePointerValues, MissingStorageOrCarrierIsReported)
{
    using VT = NodeBase::ValueTypes;
    // A real object, so the pointer is not null and the reports below can only be about the type.
    ZPTransformation transformation;
    for (VT type : {VT::ValueTypeNumber, VT::ValueTypeTransformation, VT::ValueTypeNone}) {
        Vec4 out(9, 9, 9, 9);
        EXPECT_EQ(capturedStdout([&] { NodeBase::getPointerValue(out, &transformation, type); }),
                  "Attempted to assign value with illegal pointer type in NodeBase\n");
        // With an illegal type the carrier is cleared to zero, so the caller loses what was in it.
        EXPECT_EQ(out, Vec4(0, 0, 0, 0));
        Vec4 in(1, 2, 3, 4);
        EXPECT_EQ(capturedStdout([&] { NodeBase::setPointerValue(in, &transformation, type); }),
                  "Attempted to assign value with illegal pointer type in NodeBase\n");
        // In the other direction nothing is written, and the target keeps its default position.
        EXPECT_EQ(transformation.position, Vec3(0, 0, 0));
    }
    Vec4 out(9, 9, 9, 9);
    EXPECT_EQ(capturedStdout([&] { NodeBase::getPointerValue(out, nullptr, VT::ValueTypeFloat); }),
              "Attempted to assign value with nullptr in NodeBase\n");
    // A null pointer is handled differently from an illegal type: the message is another one and
    // the carrier keeps its nines.
    EXPECT_EQ(out, Vec4(9, 9, 9, 9));
    EXPECT_EQ(capturedStdout([&] { NodeBase::setPointerValue(out, nullptr, VT::ValueTypeVec4); }),
              "Attempted to assign value with nullptr in NodeBase\n");
}

} // namespace
