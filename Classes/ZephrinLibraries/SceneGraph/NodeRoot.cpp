#include "SceneGraph/NodeRoot.h"

namespace {
const std::string kTypeNodeRoot = "NodeRoot";
}

NodeRoot::NodeRoot() {
    overrideDefaults();
    setName("Root");
}

std::string NodeRoot::getType() const { return kTypeNodeRoot; }

bool NodeRoot::amIOfType(const std::string& type) const { return type == kTypeNodeRoot || NodeBase::amIOfType(type); }

void NodeRoot::updatePosition() {
    transformation.scale = rootScale;
    transformation.calculateMatrixWithParentTransformation(rootParentTransformation);
    // A root placed under another node is computed again against that parent.
    NodeBase::updatePosition();
}
