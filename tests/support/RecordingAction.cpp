/*
 * Counts and journals what happens to an action, then leaves the real work to the base class.
 * Tests register the type with the factory, run actions built from data, and read the counters or
 * the shared journal. RecordingNode writes its notifications into the same journal, so the lines
 * of actions and nodes stand in the order they happened.
 */
#include "RecordingAction.h"

#include "Actions/ZPActionFactory.h"

namespace zptest {

std::vector<std::string>& actionJournal()
{
    // One list for the whole process; lines stay until a test clears them.
    static std::vector<std::string> journal;
    return journal;
}

// The added blank keeps longer names out: "Fade" matches "Fade start" but not "FadeOut start".
std::vector<std::string> journalOf(const std::string& prefix)
{
    std::vector<std::string> lines;
    for (const std::string& line : actionJournal())
        if (line.rfind(prefix + " ", 0) == 0)
            lines.push_back(line);
    return lines;
}

void RecordingAction::registerType(const std::string& typeName)
{
    ZPActionFactory::registerActionType(
        typeName, [](const nlohmann::json& data, std::weak_ptr<NodeBase> callingNode,
                     std::vector<std::string> prioritized, std::string baseResourceID, float initialPercent) {
            return std::make_shared<RecordingAction>(data, std::move(callingNode), std::move(prioritized),
                                                     std::move(baseResourceID), initialPercent);
        });
}

std::shared_ptr<ZPAction> RecordingAction::willStart()
{
    // The base runs first here because its result decides: a start is recorded only when it hands
    // back this very action, not another one or null.
    std::shared_ptr<ZPAction> started = ZPAction::willStart();
    if (started.get() == this)
        start();
    return started;
}

void RecordingAction::willEnd()
{
    // Recorded before the base runs, so this line precedes whatever the base call adds to the
    // journal.
    end();
    ZPAction::willEnd();
}

void RecordingAction::willCancel()
{
    ++cancels;
    actionJournal().push_back(getActionName() + " cancel");
    ZPAction::willCancel();
}

void RecordingAction::manualStart()
{
    start();
    ZPAction::manualStart();
}

void RecordingAction::manualEnd()
{
    end();
    ZPAction::manualEnd();
}

void RecordingAction::start()
{
    ++starts;
    actionJournal().push_back(getActionName() + " start");
}

void RecordingAction::update()
{
    ++updates;
    completions.push_back(getCompletionPercent());
}

void RecordingAction::end()
{
    ++ends;
    actionJournal().push_back(getActionName() + " end");
}

void RecordingNode::startedAction(const std::shared_ptr<const ZPAction>& action)
{
    // The node's own list leaves out its name, which the journal needs: "started Fade" here, "Lamp
    // started Fade" there.
    heard.push_back("started " + action->getActionName());
    actionJournal().push_back(getName() + " started " + action->getActionName());
}

void RecordingNode::completedAction(const std::shared_ptr<const ZPAction>& action)
{
    heard.push_back("completed " + action->getActionName());
    actionJournal().push_back(getName() + " completed " + action->getActionName());
}

void RecordingNode::canceledAction(const std::shared_ptr<const ZPAction>& action)
{
    heard.push_back("canceled " + action->getActionName());
    actionJournal().push_back(getName() + " canceled " + action->getActionName());
}

} // namespace zptest
