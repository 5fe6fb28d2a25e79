#pragma once

#include <string>

#include "Foundation/Core/Vec3.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPTransformation.h"

// The top node of every node tree. Its world matrix is computed against a record of its own
// instead of a parent, so its position, rotation and rootScale place the whole tree.
class NodeRoot : public NodeBase {
public:
    // An empty node named "Root", with no controller until its creator gives it one.
    NodeRoot();

    ZP_NODE_TYPE(NodeRoot, NodeBase)
    void updatePosition() override;

    zcore::Vec3 getRootScale() const { return rootScale; }
    void setRootScale(zcore::Vec3 value) { rootScale = value; }
    ZPTransformation& getRootParentTransformation() { return rootParentTransformation; }

private:
    zcore::Vec3 rootScale{1.0f, 1.0f, 1.0f};
    ZPTransformation rootParentTransformation;
};
