#pragma once

#include <memory>
#include <vector>

#include "Actions/ZPActionData.h"
#include "Actions/ZPControlAction.h"

// Repeats one child without end: the child is built afresh from the loop's "Loop" description
// for every repetition and started on the step after the previous one finished, so a child of
// 0 s runs once per step. The loop cancels itself once its target node has left the tree or
// the tree has emptied. It can be driven by hand across any number of repetitions and let go.
class ActionLoop : public ZPControlAction {
public:
    ActionLoop(const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
               std::vector<std::string> prioritizedBaseResourceIDs, std::string baseResourceID, float initialPercent);

    std::string getType() const override;
    bool amIOfType(const std::string& type) const override;
    // Also the start of the next child built: only the first repetition starts part-way.
    void setInitialPercent(float percent) override;
    void advanceByTime(float seconds) override;
    std::shared_ptr<ZPAction> willStart() override;
    void willCancel() override;
    void reverseAction() override;
    void endManualControl() override;
    void endManualControlAndAutomate() override;
    // percent counts repetitions: 2.25 is two done and a quarter into the third.
    void manuallySetToPercent(float percent) override;
    void childFinished(std::shared_ptr<ZPAction> child) override;

    // Replaces the children by a fresh repetition (none when the description builds nothing).
    void createChildAction();
    std::shared_ptr<ZPAction> resetAndGetChild();

    float getManualPercent() const { return manualPercent; }
    bool getManualChildReversed() const { return manualChildReversed; }
    std::shared_ptr<ZPAction> getManualChild() const { return manualChild; }

private:
    // Whether the node tree the loop plays in is gone: its target left the tree, or the tree
    // has no nodes left.
    bool worldIsGone() const;

    float childInitialPercent = 0.0f;
    float manualPercent = 0.0f;
    bool manualChildReversed = false;
    bool startChildOnNextAdvance = false;
    std::shared_ptr<ZPAction> manualChild;
    // The list handed to the factory for each repetition (which may add package IDs to it);
    // kept so that refilling it reuses its storage.
    std::vector<std::string> childPrioritizedBaseResourceIDs;
    // The repeated element read once, with the records of the elements within it.
    std::unique_ptr<ZPActionData::DescriptionRecord> childRecord;
    // The description whose "Loop" element childRecord read; the record keeps it alive, so a
    // description at this address is that one.
    const nlohmann::json* childRecordDescription = nullptr;
};
