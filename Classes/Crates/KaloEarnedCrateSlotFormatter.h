#pragma once

#include <array>
#include <memory>

#include <nlohmann/json_fwd.hpp>

class KaloEarnedCrateDataParser;
class NodeBase;

// One earned crate slot on its owner's layout: switches the slot's eight nodes between the
// empty, judging and ready looks. The owner hands it new user data (setCrateData) and calls
// refresh regularly; a refresh without a change of status touches no node. Lives as long as
// the owner's layout; main thread only.
class KaloEarnedCrateSlotFormatter {
public:
    KaloEarnedCrateSlotFormatter(int slotIndex, std::shared_ptr<NodeBase> rootNode, const nlohmann::json& earned);

    // Reads the slot again from the new list and lays it out afresh.
    void setCrateData(const nlohmann::json& earned);
    void refresh();

    int slotIndex = 0;
    // Readable by the owner: a tapped slot's status, the parser handed to the opening screen.
    std::shared_ptr<KaloEarnedCrateDataParser> parser;
    // The status the nodes show; -1 before the first layout.
    int shownStatus = -1;
    std::shared_ptr<NodeBase> rootNode;
    std::shared_ptr<NodeBase> contestCrateIcon;
    std::shared_ptr<NodeBase> openCrateSlotLabel;
    std::shared_ptr<NodeBase> crateTextOpen;
    std::shared_ptr<NodeBase> crateTextLine1of2;
    std::shared_ptr<NodeBase> crateTextLine2of2;
    std::shared_ptr<NodeBase> blackCrateBackground;
    std::shared_ptr<NodeBase> whiteCrateBackground;
    std::shared_ptr<NodeBase> redCrateBackground;

private:
    std::array<std::shared_ptr<NodeBase>*, 8> slotNodes();
};
