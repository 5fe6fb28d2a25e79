#pragma once

#include <cstdint>
#include <memory>

class NodeBase;
class ZPNodeController;

// The answer a node controller gave for one specifier, kept by whoever asks the same text
// again and again (an action description rebuilt every repetition). Valid while the
// controller's name and tag indices are unchanged; see ZPNodeController::getFirstNodeFromSpecifier.
struct ZPSpecifierMemo {
    const ZPNodeController* controller = nullptr;
    std::uint64_t indexGeneration = 0;
    std::weak_ptr<NodeBase> node;
    bool found = false;
};
