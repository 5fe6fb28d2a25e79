/*
 * Checks how a node's world matrix is derived from its parent's, and when it is left alone. The
 * tests link a few nodes by hand with setParent, without a controller, and write the local fields
 * straight into the transformation. Such writes recompute nothing, so each test sets the fields,
 * calls an update method and only then reads the matrix.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "SceneGraph/NodeBase.h"

using nlohmann::json;
using zcore::Vec3;

namespace {

std::shared_ptr<NodeBase> makeTransformNode(const std::string& name)
{
    return std::make_shared<NodeBase>(json::object(), name, nullptr, "", "");
}

} // namespace

TEST(NodeBaseTransform, SubTreeUpdateGoesParentsBeforeChildren)
{
    auto top = makeTransformNode("top");
    auto middle = makeTransformNode("middle");
    auto leaf = makeTransformNode("leaf");
    middle->setParent(top);
    leaf->setParent(middle);
    // The top node has no parent, so an update leaves its matrix alone; the 100 is written into
    // the x translation directly and the nodes below must start from it.
    top->getTransformation().worldMatrix.m[12] = 100.0f; // where the top node's own parent put it
    middle->getTransformation().position = Vec3(10, 0, 0);
    middle->getTransformation().rotation = Vec3(0, 0, 90);
    middle->getTransformation().scale = Vec3(4, 4, 4);
    leaf->getTransformation().position = Vec3(5, 0, 0);

    // One pass must be enough: the leaf reads its parent's fresh matrix.
    top->updatePositionForSubTree();
    const Vec3 leafOrigin = leaf->getTransformation().getRawPosition();
    // The middle node sits at 100 + 10 = 110. The leaf's offset (5, 0, 0), turned 90 degrees about
    // z, becomes (0, 5, 0), giving (110, 5). Had the parent's scale of 4 been applied, y would be
    // 20.
    EXPECT_NEAR(leafOrigin.x, 110.0f, 1e-4);
    EXPECT_NEAR(leafOrigin.y, 5.0f, 1e-4) << "turned by the parent, not scaled by it";
    EXPECT_FLOAT_EQ(leaf->getTransformation().combinedRotationZ, 90.0f);
    EXPECT_FLOAT_EQ(top->getTransformation().worldMatrix.m[12], 100.0f) << "a node without a parent keeps its matrix";
}

TEST(NodeBaseTransform, DetachedNodeKeepsItsLastMatrix)
{
    auto parent = makeTransformNode("parent");
    auto node = makeTransformNode("node");
    node->setParent(parent);
    node->getTransformation().position = Vec3(7, 0, 0);
    node->updatePosition();
    ASSERT_FLOAT_EQ(node->getTransformation().getRawPosition().x, 7.0f);

    // An empty weak pointer detaches the node. From here neither update method may touch the
    // matrix, so the new position 1 does not show and x stays 7 from the last update under the
    // parent.
    node->setParent(std::weak_ptr<NodeBase>());
    node->getTransformation().position = Vec3(1, 0, 0);
    for (int i = 0; i < 3; ++i)
        node->updatePosition();
    node->updateTransformationMatrix();
    EXPECT_FLOAT_EQ(node->getTransformation().getRawPosition().x, 7.0f);
}

TEST(NodeBaseTransform, SetTransformationCopiesEverythingAndRecomputesNothing)
{
    auto parent = makeTransformNode("parent");
    auto node = makeTransformNode("node");
    node->setParent(parent);

    ZPTransformation record;
    record.position = Vec3(2, 0, 0);
    record.combinedRotationZ = 33.0f;
    record.worldMatrix.m[12] = 500.0f; // not what the fields would give
    record.spareMatrix.m[0] = 9.0f;
    node->setTransformation(record);
    EXPECT_FLOAT_EQ(node->getTransformation().worldMatrix.m[12], 500.0f);
    EXPECT_FLOAT_EQ(node->getTransformation().combinedRotationZ, 33.0f);
    EXPECT_FLOAT_EQ(node->getTransformation().spareMatrix.m[0], 9.0f);

    // The update discards the copied results and derives them from the fields: x is the parent's 0
    // plus position 2, and the combined rotation is 0 because neither node is turned, so 500 and
    // 33 both vanish.
    node->updatePosition();
    EXPECT_FLOAT_EQ(node->getTransformation().worldMatrix.m[12], 2.0f);
    EXPECT_FLOAT_EQ(node->getTransformation().combinedRotationZ, 0.0f);
}
