/*
 * Shows one earned crate slot by switching eight layout nodes on and off. The constructor finds
 * the nodes by name, setCrateData puts a new parser behind them, and refresh compares the parser's
 * status with the one last shown and redraws only on a difference. Nodes that were not found stay
 * null, and the drawing steps skip them.
 */
#include "Crates/KaloEarnedCrateSlotFormatter.h"

#include <string>

#include <nlohmann/json.hpp>

#include "Crates/KaloEarnedCrateDataParser.h"
#include "Foundation/ZPMessages.h"
#include "SceneGraph/NodeBase.h"
#include "Widgets/NodeTextLabel.h"

namespace earned_crate_slot_detail {

// Must stay in the same order as slotNodes(), because the constructor pairs the two by index.
const char* const kNodeNames[8] = {"ContestCrateIcon",     "OpenCrateSlotLabel",  "CrateTextOpen",
                                   "CrateTextLine1of2",    "CrateTextLine2of2",   "BlackCrateBackground",
                                   "WhiteCrateBackground", "RedCrateBackground"};

void show(const std::shared_ptr<NodeBase>& node)
{
    if (node)
        node->setRenderEnabled(true);
}

void setLine(const std::shared_ptr<NodeBase>& node, const std::string& text)
{
    if (const auto label = std::dynamic_pointer_cast<NodeTextLabel>(node))
        label->setText(text);
}

}  // namespace earned_crate_slot_detail

KaloEarnedCrateSlotFormatter::KaloEarnedCrateSlotFormatter(int index, std::shared_ptr<NodeBase> root,
                                                           const nlohmann::json& earned)
    : slotIndex(index), rootNode(std::move(root))
{
    using earned_crate_slot_detail::kNodeNames;
    // Starts true without a root, so that case gives the same single report as a node that is not
    // found.
    bool missing = !rootNode;
    const auto nodes = slotNodes();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (rootNode)
            *nodes[i] = rootNode->getFirstDescendantMatching("", "", "", kNodeNames[i], "", "");
        missing = missing || !*nodes[i];
    }
    if (missing) {
        const std::string text = "KaloEarnedCrateSlotFormatter KaloEarnedCrateSlotFormatter: Failed to find needed "
                                 "nodes for crate slot index " + std::to_string(slotIndex) + ".";
        ZPLogMessage(text);
        ZPAlertMessage(text);
    }
    // Runs even when nodes are missing, so parser is set for refresh, which uses it unchecked.
    setCrateData(earned);
}

// Hands out the addresses of the members, so the constructor can fill them and refresh can walk
// them in one loop.
std::array<std::shared_ptr<NodeBase>*, 8> KaloEarnedCrateSlotFormatter::slotNodes()
{
    return {&contestCrateIcon,     &openCrateSlotLabel,   &crateTextOpen,        &crateTextLine1of2,
            &crateTextLine2of2,    &blackCrateBackground, &whiteCrateBackground, &redCrateBackground};
}

void KaloEarnedCrateSlotFormatter::setCrateData(const nlohmann::json& earned)
{
    // Replaces the parser rather than updating it, so whoever still holds the earlier one keeps
    // the old snapshot.
    parser = std::make_shared<KaloEarnedCrateDataParser>(earned, slotIndex);
    // No status equals -1, so the refresh that follows always lays the slot out, even if the
    // status is unchanged.
    shownStatus = -1;
    refresh();
}

void KaloEarnedCrateSlotFormatter::refresh()
{
    using namespace earned_crate_slot_detail;
    // Can change without new user data: a judging slot whose entry row is not found turns empty
    // here.
    const int status = parser->getStatus();
    if (status == shownStatus)
        return;
    shownStatus = status;
    // Hides everything first, so each case below only has to name the nodes it shows.
    for (std::shared_ptr<NodeBase>* node : slotNodes())
        if (*node)
            (*node)->setRenderEnabled(false);
    switch (status) {
    case KaloEarnedCrateDataParser::kStatusEmpty:
        show(whiteCrateBackground);
        show(openCrateSlotLabel);
        show(contestCrateIcon);
        // Returns early, as the empty look has no use for the two text lines set up after the
        // switch.
        return;
    case KaloEarnedCrateDataParser::kStatusJudging:
        show(blackCrateBackground);
        setLine(crateTextLine1of2, "JUDGING");
        setLine(crateTextLine2of2, "Results Soon");
        break;
    case KaloEarnedCrateDataParser::kStatusReady:
        show(redCrateBackground);
        setLine(crateTextLine1of2, "JUDGING FINISHED");
        setLine(crateTextLine2of2, "View Results");
        break;
    default:
        return;
    }
    show(crateTextLine1of2);
    show(crateTextLine2of2);
    if (crateTextLine2of2)
        crateTextLine2of2->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    // Only x is reset; the lines keep their other coordinates.
    for (const auto& line : {crateTextLine1of2, crateTextLine2of2})
        if (line)
            line->getTransformation().position.x = 0.0f;
}
