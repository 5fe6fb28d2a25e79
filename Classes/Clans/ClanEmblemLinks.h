#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class NodeBase;

// What the clan screens ask of the clan emblems, which sit above them: the emblems' set-up fills
// these slots at launch. A slot reached while empty logs one line and does nothing.
struct ClanEmblemLinks {
    // Shows the layer keys on node; false when node is not an emblem node.
    std::function<bool(const std::shared_ptr<NodeBase>& node, const std::vector<std::string>& keys)> setEmblemLayers;
    // Opens the clan store.
    std::function<void()> showClanStore;
};

ClanEmblemLinks& clanEmblemLinks();

// The calls the clan screens make: through the slots, or the log line.
namespace ClanEmblemCalls {
// False only when the filled slot finds no emblem node; with the slot empty nothing is shown
// and the answer is true, as the node's kind is not known.
bool setEmblemLayers(const std::shared_ptr<NodeBase>& node, const std::vector<std::string>& keys);
void showClanStore();
}  // namespace ClanEmblemCalls
