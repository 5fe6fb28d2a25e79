// Mount and attach nodes on their own: the width rule, orientations and types of mounts, the
// numbering of attachment paths, the inoperable marker, and the rail geometry, placement and
// modifications of attachments.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Vec2.h"
#include "Items/NodeAttach.h"
#include "Items/NodeMount.h"
#include "Items/ZPModification.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "TestFiles.h"
#include "TextCount.h"

using nlohmann::json;

namespace item_node_rules_test {

// With the default parent the mount stands alone. The parent is passed weakly, so the caller has
// to keep it alive itself.
std::shared_ptr<NodeMount> mountOf(const char* description, const std::string& name = "M",
                                   std::weak_ptr<NodeBase> parent = {})
{
    return ZPNodeFactory::create<NodeMount>(json::parse(description), name,
                                            std::make_shared<ZPBaseResourceInfo>("KaloGun+G"), "", "", parent);
}

// A parent keeps its new child, so tests may drop the returned pointer and still count on the
// attachment being there. The order of the calls is the order of the children.
std::shared_ptr<NodeAttach> attachOf(const char* description, std::weak_ptr<NodeBase> parent = {},
                                     const std::string& id = "KaloAttachment+A", const std::string& name = "Attach")
{
    return ZPNodeFactory::create<NodeAttach>(json::parse(description), name, std::make_shared<ZPBaseResourceInfo>(id), "",
                                             "", parent);
}

}  // namespace item_node_rules_test

using namespace item_node_rules_test;

// Width is raised to at least 1, and the type follows from it: exactly 1 is type 1 with a bar
// height of 10, above 1 is type 2 with a height of 5.
TEST(MountNodes, WidthDecidesTypeAndBar)
{
    struct Case {
        const char* description;
        float width;
        int32_t type;
        float barHeight;
    };
    // In the fourth case the JSON asks for type 2, but a width of 1 still makes it type 1.
    const Case cases[] = {
        {R"({"Width": 0.5})", 1.0f, 1, 10.0f},
        {R"({"Width": 1})", 1.0f, 1, 10.0f},
        {R"({"Width": 1.01})", 1.01f, 2, 5.0f},
        {R"({"Width": 1, "MountType": 2})", 1.0f, 1, 10.0f},
        {R"({"MountType": 2, "Width": 8})", 8.0f, 2, 5.0f},
        {R"({})", 1.0f, 1, 10.0f},
    };
    for (const Case& c : cases) {
        auto mount = mountOf(c.description);
        EXPECT_FLOAT_EQ(mount->getWidth(), c.width) << c.description;
        EXPECT_EQ(mount->getMountType(), c.type) << c.description;
        EXPECT_FLOAT_EQ(mount->getMountRenderHeight(), c.barHeight) << c.description;
        // The value read by key is the derived type, not the one written in the description.
        EXPECT_EQ(mount->getJSONValueForKey("MountType"), c.type) << c.description;
    }
    auto rail = mountOf(R"({"Width": 8})");
    // The offset is measured from the middle of the rail: (0.75 - 0.5) * 8 = 2. A mount of width 1
    // gives 0 wherever the percentage lies, since it has no rail to move along.
    EXPECT_FLOAT_EQ(rail->getMountLocationOffsetWithRailMountLocationPercentage(0.75), 2.0f);
    EXPECT_FLOAT_EQ(mountOf("{}")->getMountLocationOffsetWithRailMountLocationPercentage(0.75), 0.0f);
}

TEST(MountNodes, OrientationsAndTypes)
{
    // The range goes past both ends: 1 to 6 have names that convert back to the same number, while
    // -1, 0 and 7 give an empty name.
    for (int value = -1; value <= 7; ++value) {
        const std::string name = NodeMount::getMountOrientationNameFromMountOrientation(value);
        EXPECT_EQ(name.empty(), value < 1 || value > 6) << value;
        if (!name.empty()) {
            EXPECT_EQ(NodeMount::getMountOrientationFromOrientationName(name), value);
        }
    }
    // Names are case-sensitive, so "up" is not recognised and leaves orientation 0, which reads
    // back as an empty name.
    auto lower = mountOf(R"({"Orientation": "up"})");
    EXPECT_EQ(lower->getMountOrientation(), 0);
    EXPECT_EQ(lower->getJSONValueForKey("MountOrientation"), "");
    EXPECT_EQ(mountOf(R"({"Orientation": "Back"})")->getJSONValueForKey("MountOrientation"), "Back");

    auto typed = mountOf(R"({"RealType": ["Scope_Up", "Scope_Down", "Laser", "Laser", "_"], "OtherType": ["A_B_C"]})");
    // The text after the last underscore is cut and the underscore stays: "A_B_C" becomes "A_B_".
    // "Scope_Up" and "Scope_Down" fall together into one "Scope_", but a type without an
    // underscore is kept as often as it is listed, hence two "Laser".
    EXPECT_EQ(typed->getRealMountTypesWithoutOrientation(), (std::vector<std::string>{"Scope_", "Laser", "Laser", "_"}));
    EXPECT_EQ(typed->getOtherMountTypesWithoutOrientation(), (std::vector<std::string>{"A_B_"}));
    EXPECT_TRUE(typed->supportsAttachmentType("Scope_Up"));
    // Support is checked against the full type names, so the shortened form does not match.
    EXPECT_FALSE(typed->supportsAttachmentType("Scope_"));

    // Wrong-typed values are reported and leave the member alone.
    std::shared_ptr<NodeMount> bad;
    const std::string log = zptest::capturedStdout(
        [&] { bad = mountOf(R"({"Width": "wide", "RealType": "Scope", "Inoperable": 1, "Orientation": 3})"); });
    EXPECT_FLOAT_EQ(bad->getWidth(), 1.0f);
    EXPECT_TRUE(bad->getRealTypes().empty());
    EXPECT_FALSE(bad->getInoperable());
    // One report for each of the four bad values; the 1 given for Inoperable counts as one, since
    // a number is not taken as a boolean.
    EXPECT_EQ(zptest::countOf(log, "NodeMount setNodeValue: ignored a value of the wrong type"), 4) << log;
}

// The return value tells whether the activity was handled. A tap is accepted without output, while
// an unknown id is refused and named in the log with the node.
TEST(MountNodes, TapIsTakenAndOtherActivitiesReported)
{
    auto mount = mountOf("{}");
    std::string log = zptest::capturedStdout([&] { EXPECT_TRUE(mount->handleNodeActivity("MountTap", nullptr, {})); });
    EXPECT_TRUE(log.empty()) << log;
    log = zptest::capturedStdout([&] { EXPECT_FALSE(mount->handleNodeActivity("Poke", nullptr, {})); });
    EXPECT_NE(log.find("Unrecognized touch activity ID sent to node named M."), std::string::npos) << log;
}

// Marking adds 100 to the layer and turns rendering on; clearing takes both back.
TEST(MountNodes, InoperableRaisesAndRestoresOnlyItsOwnLayer)
{
    auto mount = mountOf(R"({"LayerField": 5})");
    mount->setInoperable(true);
    EXPECT_FLOAT_EQ(mount->getLayerField(), 105.0f);
    EXPECT_TRUE(mount->getRenderEnabled());
    // Marking twice must not add twice: the layer would reach 205, and a single clear would then
    // leave it at 105.
    mount->setInoperable(true);
    EXPECT_FLOAT_EQ(mount->getLayerField(), 105.0f);
    mount->setInoperable(false);
    EXPECT_FLOAT_EQ(mount->getLayerField(), 5.0f);
    EXPECT_FALSE(mount->getRenderEnabled());

    // Clearing a mount that was never marked keeps its layer (it used to drop to 0).
    auto unmarked = mountOf(R"({"LayerField": 7})");
    unmarked->setInoperable(false);
    EXPECT_FLOAT_EQ(unmarked->getLayerField(), 7.0f);
}

// A mount that needs an attachment becomes operational once a NodeAttach is among its children; a
// plain node does not count. A mount without the requirement works while empty.
TEST(MountNodes, OperationalNeedsAnAttachmentOnlyWhenRequired)
{
    auto required = mountOf(R"({"AttachmentRequiredToOperate": true})");
    EXPECT_FALSE(required->isOperational());
    auto plain = ZPNodeFactory::create<NodeBase>(json::object(), "Plain", nullptr, "", "", required);
    EXPECT_FALSE(required->isOperational());
    attachOf("{}", required);
    EXPECT_TRUE(required->isOperational());
    EXPECT_TRUE(mountOf("{}")->isOperational());
}

// Attachments are sorted by falling rail percentage and numbered from 0; equal percentages keep
// the order in which they were added.
TEST(MountNodes, ExternalAttachmentsAreNumberedFurthestAlongFirst)
{
    auto top = mountOf(R"({"Width": 10})", "TopRail");
    // The mount's own path is the prefix of the new ones. From "/" the result is "/TopRail/0" with
    // no doubled slash, and the empty path used further down gives the same form.
    top->setItemPath("/");
    auto low = attachOf(R"({"RailMountLocationPercentage": 0.2})", top);
    auto high = attachOf(R"({"RailMountLocationPercentage": 0.8})", top);
    auto tieFirst = attachOf(R"({"RailMountLocationPercentage": 0.5})", top);
    auto tieSecond = attachOf(R"({"RailMountLocationPercentage": 0.5})", top);
    auto under = mountOf("{}", "Under", high);
    auto nested = attachOf("{}", under);
    top->resetExternalAttachmentItemPaths();
    EXPECT_EQ(high->getItemPath(), "/TopRail/0");
    EXPECT_EQ(tieFirst->getItemPath(), "/TopRail/1");
    EXPECT_EQ(tieSecond->getItemPath(), "/TopRail/2");
    EXPECT_EQ(low->getItemPath(), "/TopRail/3");
    // The path reaches every node below an attachment, its mounts included.
    EXPECT_EQ(under->getItemPath(), "/TopRail/0");
    // This needs the outer reset to have run first: the nested path is built from "/TopRail/0",
    // which Under received through the attachment that carries it.
    under->resetExternalAttachmentItemPaths();
    EXPECT_EQ(nested->getItemPath(), "/TopRail/0/Under/0");

    auto bare = mountOf("{}", "M");
    bare->setItemPath("");
    auto only = attachOf("{}", bare);
    bare->resetExternalAttachmentItemPaths();
    EXPECT_EQ(only->getItemPath(), "/M/0");

    // getChildAttachment compares the rail position exactly.
    EXPECT_EQ(top->getChildAttachment("Attach", "KaloAttachment+A", 0.8f), high);
    EXPECT_EQ(top->getChildAttachment("Attach", "KaloAttachment+A", 0.8001f), nullptr);
    EXPECT_EQ(top->getChildAttachment("Attach", "KaloAttachment+B", 0.8f), nullptr);
}

// The base width is compared with exactly 1: equal gives type 1, more gives 2, less gives 0. A
// missing value counts as 1.
TEST(AttachNodes, BaseWidthGivesMountType)
{
    const std::pair<const char*, int32_t> cases[] = {
        {R"({"BaseWidth": 1})", 1}, {R"({"BaseWidth": 1.0001})", 2}, {R"({"BaseWidth": 0.5})", 0}, {"{}", 1}};
    for (const auto& [description, type] : cases)
        EXPECT_EQ(attachOf(description)->getMountType(), type) << description;
}

// The base must not hang over the ends of the rail, so its centre stays half a base width away
// from them.
TEST(AttachNodes, PlacementIsClampedToTheRail)
{
    auto rail = mountOf(R"({"Width": 10})");
    auto attach = attachOf(R"({"BaseWidth": 2})", rail);
    // Half the base over the rail width: 1 / 10 = 0.1 from either end. A rail width of 0 gives 0
    // here instead of dividing by it.
    EXPECT_FLOAT_EQ(attach->calculateMinLegalRailPercentForMountWidth(10.0f), 0.1f);
    EXPECT_FLOAT_EQ(attach->calculateMaxLegalRailPercentForMountWidth(10.0f), 0.9f);
    EXPECT_FLOAT_EQ(attach->calculateMinLegalRailPercentForMountWidth(0.0f), 0.0f);
    struct Case {
        float asked;
        float placed;
        float x;
        float floatX;
    };
    // The rest x is (placed - 0.5) * 10, so 0.05 is first raised to 0.1 and gives -4. The floating
    // x lies 25 further out on the same side, here -29. The exact middle counts as the right side
    // and floats to +25, while 0.4999 already goes left.
    const Case cases[] = {
        {0.05f, 0.1f, -4.0f, -29.0f},  {0.95f, 0.9f, 4.0f, 29.0f},       {0.5f, 0.5f, 0.0f, 25.0f},
        {0.4999f, 0.4999f, -0.001f, -25.001f}, {0.3f, 0.3f, -2.0f, -27.0f},
    };
    for (const Case& c : cases) {
        attach->updateRailMount(rail, c.asked);
        EXPECT_FLOAT_EQ(attach->getRailMountLocationPercentage(), c.placed) << c.asked;
        EXPECT_NEAR(attach->getRestPosition().x, c.x, 1e-4) << c.asked;
        EXPECT_NEAR(attach->getFloatPosition().x, c.floatX, 1e-4) << c.asked;
        EXPECT_FLOAT_EQ(attach->getFloatPosition().y, attach->getRestPosition().y + 25.0f) << c.asked;
    }

    // A base wider than the mount: below the lower bound gives it, anything else the upper.
    auto narrow = mountOf(R"({"Width": 3})");
    auto wide = attachOf(R"({"BaseWidth": 4})", narrow);
    // The bounds are read from the methods instead of written out, so what is checked is which of
    // them is chosen.
    const float lower = wide->calculateMinLegalRailPercentForMountWidth(3.0f);
    const float upper = wide->calculateMaxLegalRailPercentForMountWidth(3.0f);
    wide->updateRailMount(narrow, lower - 0.1f);
    EXPECT_FLOAT_EQ(wide->getRailMountLocationPercentage(), lower);
    wide->updateRailMount(narrow, lower + 0.1f);
    EXPECT_FLOAT_EQ(wide->getRailMountLocationPercentage(), upper);

    // Loaded from JSON on a mount, the node clamps and places itself.
    auto loaded = attachOf(R"({"BaseWidth": 2, "RailMountLocationPercentage": 0.01})", rail);
    // The percentage from the JSON is adjusted in this step, which needs the parent mount for its
    // width: 0.01 becomes 0.1, and x becomes (0.1 - 0.5) * 10 = -4.
    loaded->onClusterLoaded();
    EXPECT_FLOAT_EQ(loaded->getRailMountLocationPercentage(), 0.1f);
    EXPECT_FLOAT_EQ(loaded->getTransformation().position.x, -4.0f);

    // Without a mount only the position is stored.
    auto loose = attachOf("{}");
    loose->updateRailMount(nullptr, 0.01f);
    EXPECT_FLOAT_EQ(loose->getRailMountLocationPercentage(), 0.01f);
}

TEST(AttachNodes, DistanceToASegment)
{
    using zcore::Vec2;
    struct Case {
        Vec2 p, a, b;
        double distance;
    };
    // Beyond an end, the distance is to that end point: (5, 4) is 3 across and 4 up from (2, 0),
    // hence 5, where the endless line would give 4. The fourth segment has no length and is
    // treated as a point.
    const Case cases[] = {
        {{0, 3}, {-2, 0}, {2, 0}, 3.0},  {{5, 4}, {-2, 0}, {2, 0}, 5.0}, {{-5, 0}, {-2, 0}, {2, 0}, 3.0},
        {{3, 4}, {0, 0}, {0, 0}, 5.0},   {{1, 0}, {-2, 0}, {2, 0}, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(NodeAttach::distanceToPoint(c.p, c.a, c.b), c.distance, 1e-6) << c.p.x << "," << c.p.y;
}

TEST(AttachNodes, ModificationsItReportsAndRefuses)
{
    auto rail = mountOf(R"({"Width": 10})", "TopRail");
    auto attach = attachOf(R"({"RailMountLocationPercentage": 0.25})", rail, "KaloAttachment+A", "Scope");
    // An attachment the user has not touched reports nothing unless forced, so an unchanged item
    // yields no modifications from it.
    EXPECT_TRUE(attach->getZPModifications(false).empty());
    auto forced = attach->getZPModifications(true);
    ASSERT_EQ(forced.size(), 1u);
    EXPECT_EQ(forced[0]->modType, ZPItemModificationType::Move);
    EXPECT_EQ(forced[0]->nodeName, "Scope");
    EXPECT_EQ(forced[0]->mountNodeName, "TopRail");
    EXPECT_EQ(forced[0]->baseResourceID, "KaloAttachment+A");
    EXPECT_FLOAT_EQ(forced[0]->positionPercent, 0.25f);
    attach->setUserModified(true);
    EXPECT_EQ(attach->getZPModifications(false).size(), 1u);
    auto remove = attach->getRemoveZPModification();
    EXPECT_EQ(remove->modType, ZPItemModificationType::Remove);
    EXPECT_EQ(remove->mountNodeName, "TopRail");

    // Outside a controller the attachment is external: a Move changes nothing and succeeds.
    ZPModification move;
    move.modType = ZPItemModificationType::Move;
    move.mountNodeName = "Elsewhere";
    move.positionPercent = 0.9f;
    // True means the request was accepted, not that something moved: neither the named mount nor
    // the 0.9 has an effect here.
    EXPECT_TRUE(attach->handleZPModification(move));
    EXPECT_FLOAT_EQ(attach->getRailMountLocationPercentage(), 0.25f);

    ZPModification state;
    state.modType = ZPItemModificationType::AlterState;
    const std::string log = zptest::capturedStdout([&] { EXPECT_FALSE(attach->handleZPModification(state)); });
    EXPECT_NE(log.find("NodeAttach handleZPModification: Unsupported ZPModification ModType "
                       "kItemModificationType_AlterState."),
              std::string::npos)
        << log;

    // Id, node name and item path are joined, which keeps two attachments of the same package
    // apart by their paths.
    EXPECT_EQ(attach->getUniqueName(), "KaloAttachment+A_Scope_" + attach->getItemPath());
    EXPECT_FALSE(attach->hasMountDescendant());
    auto under = mountOf("{}", "Under", attach);
    EXPECT_TRUE(attach->hasMountDescendant());
    // The attachment does not count itself, and an empty mount below it is not enough; the next
    // line of nodes has to hold another attachment.
    EXPECT_FALSE(attach->hasAttachmentDescendant());
    attachOf("{}", under);
    EXPECT_TRUE(attach->hasAttachmentDescendant());
    // Without a controller only the parent is valid, also for an attachment carrying others.
    const auto valid = attach->getValidMounts();
    ASSERT_EQ(valid.size(), 1u);
    EXPECT_EQ(*valid.begin(), rail);
}
