#include "SceneGraph/NodeRoot.h"

NodeRoot::NodeRoot() {
    overrideDefaults();
    setName("Root");
}

void NodeRoot::updatePosition() {
    transformation.scale = rootScale;
    transformation.calculateMatrixWithParentTransformation(rootParentTransformation);
    // A root placed under another node is computed again against that parent.
    NodeBase::updatePosition();
}
