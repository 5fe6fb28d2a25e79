/*
 * Turns touches into a ranking of four entries and sends it as a vote. The central state is
 * entryMedal, which holds for each entry the index of the medal lying on it, or -1; a medal found
 * in no entry counts as being in its box. touchBegin lifts a medal, touchMove drags it and
 * touchEnd settles it, changing entryMedal at once while the nodes follow through animations run
 * by the action controller. Touches are tested against rectangles captured at load, and the ballot
 * must be set before loading, because setupContent builds the previews from it.
 */
#include "Contests/ContestVotingScreen.h"

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "Contests/ContestTimeToVoteScreen.h"
#include "Contests/KaloBallot.h"
#include "Contests/KaloContest.h"
#include "Foundation/ZPMessages.h"
#include "Items/NodePreview.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Season/KaloSeasonPassManager.h"
#include "Store/KaloSpecialOfferManager.h"
#include "Widgets/NodeTextLabel.h"

using nlohmann::json;

namespace contest_voting_detail {

// These three arrays share one index, the medal number used in entryMedal, selectedMedal and
// getVoteOrder. Reordering one of them alone would pair a medal with the wrong box or mark.
const char* const kMedalNames[3] = {"Gold", "Silver", "Bronze"};
const char* const kMedalBoxNames[3] = {"GoldBox", "SilverBox", "BronzeBox"};
const char* const kVoteMarkNames[3] = {"GoldBoxVote", "SilverBoxVote", "BronzeBoxVote"};
const zcore::Vec4 kVoteReadyColour(1.0f, 0.82f, 0.25f, 1.0f);
const zcore::Vec4 kVoteWaitingColour(0.62f, 0.63f, 0.68f, 1.0f);
// Multiplies the medal's layout scale while it is held: a medal laid out at 0.5 grows to 0.85 and
// returns to 0.5 on release.
constexpr float kHeldScale = 1.7f;
constexpr float kMoveSeconds = 0.3f;

void setLabel(const std::shared_ptr<NodeBase>& node, const std::string& text)
{
    // The cast yields null for a missing node as well as for one that is not a text label, so both
    // are skipped.
    if (const auto label = std::dynamic_pointer_cast<NodeTextLabel>(node))
        label->setText(text);
}

}  // namespace contest_voting_detail

ContestVotingScreen::ContestVotingScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+ContestVotingScreen");
    screenLayer = 15.0f;
    passesTouchesThrough = false;
    coversScreensBelow = true;
    unloadOnStop = true;
}

ContestVotingScreen::~ContestVotingScreen() = default;

ContestVotingScreen* ContestVotingScreen::screen()
{
    return sharedScreen<ContestVotingScreen>("ContestVotingScreen");
}

// Stores the ballot on the shared screen and refreshes nothing; the content changes at the next
// load.
void ContestVotingScreen::setBallot(std::shared_ptr<KaloBallot> ballot)
{
    screen()->ballot = std::move(ballot);
}

void ContestVotingScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    setupContent();
    // The medal state is cleared here, before showVoteMarks reads it, so that placements from an
    // earlier ballot do not carry over.
    entryMedal.fill(-1);
    selectedMedal = -1;
    selectedFromEntry = -1;
    moved = false;
    pickedFromBox = false;
    showVoteMarks();
}

// Takes the bounds once, in the space that the touch handlers convert their points into. The
// rectangles do not follow the nodes, so a layout that moves entries or boxes later needs another
// call. A missing node leaves a default rectangle.
void ContestVotingScreen::captureTouchRects()
{
    for (std::size_t n = 0; n < 4; ++n) {
        const auto entry = nodeNamed("Entry" + std::to_string(n + 1), true, nullptr);
        entryRects[n] = entry ? entry->getRenderBoundingRect() : zcore::Rect();
    }
    for (std::size_t m = 0; m < 3; ++m) {
        const auto box = nodeNamed(contest_voting_detail::kMedalBoxNames[m], true, nullptr);
        medalBoxRects[m] = box ? box->getRenderBoundingRect() : zcore::Rect();
    }
}

void ContestVotingScreen::setupContent()
{
    using namespace contest_voting_detail;
    captureTouchRects();
    for (std::size_t m = 0; m < 3; ++m) {
        medalBoxNodes[m] = nodeNamed(kMedalBoxNames[m], true, nullptr);
        medalNodes[m] = nodeNamed(kMedalNames[m], true, nullptr);
        // The marks are the layout's help, not the gesture's: a layout without them still votes.
        voteMarkNodes[m] = nodeNamed(kVoteMarkNames[m], false, nullptr);
    }
    // Gold's horizontal scale stands for all three medals, so the layout has to give them the same
    // uniform scale.
    baseScale = medalNodes[0] ? medalNodes[0]->getTransformation().scale.x : 1.0f;
    for (std::size_t n = 0; n < 4; ++n) {
        const std::string number = std::to_string(n + 1);
        entryNodes[n] = nodeNamed("Entry" + number, true, nullptr);
        entryBoxNodes[n] = nodeNamed("Entry" + number + "Box", true, nullptr);
    }
    const ZPRow topic = ballot && ballot->contest ? getContestTopicRow(*ballot->contest) : ZPRow();
    setLabel(nodeNamed("TitleText", true, nullptr), topic.exists ? topic["title"] : std::string());
    setLabel(nodeNamed("SubtitleText", true, nullptr), topic.exists ? topic["topicDescription"] : std::string());
    const json overrides = json::parse(
        R"({"LayerField": 20.0, "Transformation": {"Position": {"X": 0.0, "Y": "46.5%PT", "Z": 1.0}}})");
    // The loop below indexes four designs without further checks, so any other number stops here.
    // The nodes, rectangles and topic labels are already set by then.
    if (!ballot || ballot->designs.size() != 4) {
        ZPShowMessage("There was an issue with your Ballot", "Error");
        return;
    }
    for (std::size_t n = 0; n < 4; ++n) {
        const std::string number = std::to_string(n + 1);
        setLabel(nodeNamed("Entry" + number + "TitleText", true, nullptr), ballot->designs[n]->itemName);
        NodePreview::createPreviewWithName("EntryPreview_" + number, entryNodes[n], ballot->designs[n],
                                           "EntryPreview_" + number, "ContestJudge", ZPPreviewDeliveryMemory,
                                           overrides, [] {}, [](const std::string&) {});
    }
}

// Searches the entries instead of keeping a second flag per medal. A medal lifted off an entry
// counts as unplaced while it is held, because touchBegin clears its entry.
bool ContestVotingScreen::medalIsPlaced(int medal) const
{
    for (const int held : entryMedal)
        if (held == medal)
            return true;
    return false;
}

// Where rectangles overlap the lowest entry index wins; -1 means the point lies on no entry.
int ContestVotingScreen::firstEntryAt(zcore::Vec2 point) const
{
    for (std::size_t n = 0; n < 4; ++n)
        if (entryRects[n].containsPoint(point))
            return static_cast<int>(n);
    return -1;
}

// Gives the medal that a tap places next, in the order gold, silver, bronze. A result of -1 also
// serves as the test that the ranking is complete.
int ContestVotingScreen::firstUnplacedMedal() const
{
    for (int medal = 0; medal < 3; ++medal)
        if (!medalIsPlaced(medal))
            return medal;
    return -1;
}

// Looks for each medal in turn and then for the entry without one. With entryMedal at {2, -1, 0,
// 1}, gold lies on entry 2, silver on 3, bronze on 0 and nothing on 1, so the order is {2, 3, 0,
// 1}. With a medal still unplaced fewer than four indices are found and the result is empty.
std::vector<int> ContestVotingScreen::getVoteOrder() const
{
    std::vector<int> order;
    for (const int wanted : {0, 1, 2, -1})
        for (std::size_t n = 0; n < 4; ++n)
            if (entryMedal[n] == wanted) {
                order.push_back(static_cast<int>(n));
                break;
            }
    return order.size() == 4 ? order : std::vector<int>();
}

void ContestVotingScreen::showDragMedalsHint()
{
    ZPFadingTextPopup::showText("Drag each medal to a gun to complete your vote!");
}

void ContestVotingScreen::showVoteMarks()
{
    using namespace contest_voting_detail;
    // Worked out from entryMedal on each call, so this has to run after every change to the
    // placements for the marks to match.
    const bool ready = firstUnplacedMedal() < 0;
    for (int medal = 0; medal < 3; ++medal) {
        const std::shared_ptr<NodeBase>& mark = voteMarkNodes[static_cast<std::size_t>(medal)];
        if (!mark)
            continue;
        mark->setRenderEnabled(medalIsPlaced(medal));
        mark->setColor(ready ? kVoteReadyColour : kVoteWaitingColour);
    }
}

void ContestVotingScreen::voteButtonTapped()
{
    int placed = 0;
    for (const int held : entryMedal)
        placed += held != -1 ? 1 : 0;
    // A medal lies on at most one entry, so three occupied entries mean that gold, silver and
    // bronze are each placed once and getVoteOrder returns four indices.
    if (placed != 3) {
        showDragMedalsHint();
        return;
    }
    const std::vector<int> order = getVoteOrder();
    ContestTimeToVoteScreen* timeToVote = ContestTimeToVoteScreen::screen();
    // The count includes the vote being sent now: at 3 the prompt comes back with 2, while at 1 it
    // does not come back.
    if (timeToVote->votesRemaining >= 2)
        ContestTimeToVoteScreen::showWithVotesRemaining(timeToVote->votesRemaining - 1);
    // Stays up until the vote is answered; the exit without a ballot and both callbacks below each
    // have to remove it.
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    hideWithTransition(ZPTransitionType::PickUp);
    KaloSpecialOfferManager* offers = KaloSpecialOfferManager::sharedManager();
    // The second offer is tried only when the first reports that it was not triggered.
    if (!offers->triggerOffer("FinishedVoting"))
        offers->triggerOffer("GunCustomized");
    // Tested only after the screen has been told to leave, so a missing ballot still closes the
    // screen but sends nothing.
    if (!ballot) {
        ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        return;
    }
    // The task counts only a vote the server took; a refused vote is told, not dropped.
    ballot->vote(
        order,
        [](const json&) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            KaloSeasonPassManager::sharedManager()->progressActionTask("Vote");
        },
        [](const json&, const std::string& message) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(message, "Vote not sent");
        });
}

// The one way from this screen to the action controller. Without a node controller, a calling node
// or an action controller the action is dropped silently, so callers must not rely on the
// animation having run.
void ContestVotingScreen::runActionJSON(const json& action, const std::shared_ptr<NodeBase>& callingNode)
{
    if (!nodeController || !callingNode)
        return;
    if (const std::shared_ptr<ZPActionController> actions = nodeController->getActionController())
        actions->runAction(action, callingNode, "", 0.0f, false);
}

void ContestVotingScreen::runMedalAction(const std::shared_ptr<NodeBase>& medal, const std::string& actionName)
{
    if (!medal)
        return;
    json action = json::object();
    // The action name is the key and the medal is addressed by its node name: for a medal named
    // Gold this gives {"StopRotation": {"Nodes": ["@Gold"]}}.
    action[actionName] = json{{"Nodes", json::array({"@" + medal->getName()})}};
    runActionJSON(action, medal);
}

// Animates the node to a point, not to another node; moveNodeToNode is the variant that takes a
// target node. Only X and Y are given as the end value.
void ContestVotingScreen::TransitionNodeToNode(const std::shared_ptr<NodeBase>& node, zcore::Vec2 target,
                                               const std::string& group, float duration)
{
    if (!node) {
        report("Tried to move empty node in TransitionNodeToNode");
        return;
    }
    const auto resource = node->getBaseResourceSpecification();
    json action = {{"ActionType", "AnimateProperty"},
                   {"Property", "Transformation.Position"},
                   {"Interpolator", "IN_FSUp"},
                   {"Duration", duration},
                   {"Nodes", json::array({"@" + node->getName()})},
                   {"BaseResourceID", resource ? resource->getBaseResourceID() : std::string()},
                   {"End", {{"X", target.x}, {"Y", target.y}}}};
    // A group is attached only when named, which lets cancelActionGroup stop this move later. The
    // moves made on release pass an empty name and so stay out of "MoveToFinger".
    if (!group.empty())
        action["Group"] = group;
    runActionJSON(action, node);
}

// Uses the same duration as the moves, so a medal finishes growing or shrinking together with its
// travel.
void ContestVotingScreen::TransitionNodeToScale(const std::shared_ptr<NodeBase>& node, float scale)
{
    if (!node) {
        report("Tried to scale empty node in TransitionNodeToScale");
        return;
    }
    const auto resource = node->getBaseResourceSpecification();
    const json action = {{"ActionType", "AnimateProperty"},
                         {"Property", "Transformation.Scale"},
                         {"Interpolator", "IN_FSUp"},
                         {"Duration", contest_voting_detail::kMoveSeconds},
                         {"Nodes", json::array({"@" + node->getName()})},
                         {"BaseResourceID", resource ? resource->getBaseResourceID() : std::string()},
                         {"End", {{"X", scale}, {"Y", scale}}}};
    runActionJSON(action, node);
}

void ContestVotingScreen::moveNodeToNode(const std::shared_ptr<NodeBase>& node, const std::shared_ptr<NodeBase>& target)
{
    if (!target)
        return;
    // The target's position is used without conversion, so the medal and its target must be placed
    // in the same coordinate space.
    const zcore::Vec3& position = target->getTransformation().position;
    TransitionNodeToNode(node, zcore::Vec2(position.x, position.y), "", contest_voting_detail::kMoveSeconds);
}

void ContestVotingScreen::cancelActionGroup(const std::string& group)
{
    if (!nodeController)
        return;
    // Cancelling concerns a group and no particular medal, so the root node serves as the calling
    // node.
    runActionJSON(json{{"ActionType", "CancelGroup"}, {"Group", group}}, nodeController->getRootNode());
}

bool ContestVotingScreen::touchBegin(float x, float y, long)
{
    using namespace contest_voting_detail;
    // Converts the point in place. Every touch handler does this first, as the captured rectangles
    // and medal positions are compared with converted points.
    if (cameraTransform)
        cameraTransform->transformTouchPoints(x, y);
    const zcore::Vec2 point(x, y);
    touchStart = touchCurrent = point;
    moved = false;
    // Cleared for each touch; it is set again only when the touch starts on an entry, and touchEnd
    // uses -1 to tell a medal taken from its box.
    selectedFromEntry = -1;
    bool emptiedBoxTouched = false;
    for (int medal = 0; medal < 3; ++medal) {
        if (!medalBoxRects[static_cast<std::size_t>(medal)].containsPoint(point))
            continue;
        if (medalIsPlaced(medal)) {
            // Only remembered at this point, so that a box still holding its medal wins if it also
            // contains the point.
            emptiedBoxTouched = true;
            continue;
        }
        selectedMedal = medal;
        runMedalAction(medalNodes[static_cast<std::size_t>(medal)], "StopRotation");
        // Tells touchEnd to start the rotation of the next medal still in its box.
        pickedFromBox = true;
        TransitionNodeToScale(medalNodes[static_cast<std::size_t>(medal)], baseScale * kHeldScale);
        return true;
    }
    if (emptiedBoxTouched) {
        voteButtonTapped();
        return true;
    }
    const int entry = firstEntryAt(point);
    if (entry >= 0) {
        // Lifting empties the entry at once and remembers it as the origin. On an entry without a
        // medal selectedMedal becomes -1, which leaves the tap for touchEnd to handle.
        selectedMedal = entryMedal[static_cast<std::size_t>(entry)];
        entryMedal[static_cast<std::size_t>(entry)] = -1;
        selectedFromEntry = entry;
        showVoteMarks();
    }
    if (selectedMedal >= 0) {
        const auto& medal = medalNodes[static_cast<std::size_t>(selectedMedal)];
        TransitionNodeToScale(medal, baseScale * kHeldScale);
        // The medal glides to the finger in a named group, so that a drag can cancel the glide and
        // take over.
        TransitionNodeToNode(medal, point, "MoveToFinger", kMoveSeconds);
    }
    return true;
}

bool ContestVotingScreen::touchMove(float x, float y)
{
    if (cameraTransform)
        cameraTransform->transformTouchPoints(x, y);
    const zcore::Vec2 point(x, y);
    touchCurrent = point;
    if (!moved) {
        // Up to the threshold the touch still counts as a tap. The event that crosses it only sets
        // the flag, and the medal follows from the next one: a travel of 7 units is a tap, 7.5 a
        // drag.
        moved = touchStart.distance(point) > kDragThreshold;
        return true;
    }
    if (selectedMedal >= 0) {
        // Without this the running glide would keep writing the position that is set directly
        // below.
        cancelActionGroup("MoveToFinger");
        if (const auto& medal = medalNodes[static_cast<std::size_t>(selectedMedal)])
            medal->getTransformation().position = zcore::Vec3(point.x, point.y, 0.0f);
    }
    return true;
}

bool ContestVotingScreen::touchEnd(float x, float y)
{
    if (cameraTransform)
        cameraTransform->transformTouchPoints(x, y);
    const zcore::Vec2 point(x, y);
    touchCurrent = point;
    const auto medalAt = [this](int medal) { return medalNodes[static_cast<std::size_t>(medal)]; };
    const auto boxOf = [this](int medal) { return medalBoxNodes[static_cast<std::size_t>(medal)]; };
    const auto entryBox = [this](int entry) { return entryBoxNodes[static_cast<std::size_t>(entry)]; };
    if (moved && selectedMedal >= 0) {
        const int held = selectedMedal;
        const int entry = firstEntryAt(point);
        if (entry < 0) {
            // Dropped outside the entries, the medal goes back to its box. No entry needs
            // clearing, since touchBegin has already emptied the one it came from.
            moveNodeToNode(medalAt(held), boxOf(held));
        } else {
            const int occupant = entryMedal[static_cast<std::size_t>(entry)];
            if (occupant != -1 && entry != selectedFromEntry) {
                // A medal from its box sends the occupant home, while one from another entry swaps
                // with it. Dragging gold from entry 0 onto silver at entry 2 turns {0, -1, 1, -1}
                // into {1, -1, 0, -1}.
                if (selectedFromEntry == -1) {
                    moveNodeToNode(medalAt(occupant), boxOf(occupant));
                } else {
                    moveNodeToNode(medalAt(occupant), entryBox(selectedFromEntry));
                    entryMedal[static_cast<std::size_t>(selectedFromEntry)] = occupant;
                }
            }
            moveNodeToNode(medalAt(held), entryBox(entry));
            // Written after the occupant has been dealt with, because this overwrites the only
            // record of which medal lay here.
            entryMedal[static_cast<std::size_t>(entry)] = held;
        }
        TransitionNodeToScale(medalAt(held), baseScale);
    } else if (!moved && selectedMedal >= 0) {
        const int held = selectedMedal;
        // A tap on a placed medal changes nothing in the end: the entry emptied by touchBegin gets
        // its medal back. A medal tapped in its box returns to the box.
        if (selectedFromEntry >= 0)
            entryMedal[static_cast<std::size_t>(selectedFromEntry)] = held;
        TransitionNodeToScale(medalAt(held), baseScale);
        moveNodeToNode(medalAt(held), selectedFromEntry >= 0 ? entryBox(selectedFromEntry) : boxOf(held));
    } else if (!moved) {
        const int entry = firstEntryAt(point);
        const int medal = firstUnplacedMedal();
        // A tap on a free entry places the next medal: with only gold placed, it puts silver
        // there. The tap does nothing on an occupied entry or once all three are placed.
        if (entry >= 0 && medal >= 0 && entryMedal[static_cast<std::size_t>(entry)] == -1) {
            entryMedal[static_cast<std::size_t>(entry)] = medal;
            moveNodeToNode(medalAt(medal), entryBox(entry));
            runMedalAction(medalAt(medal), "StopRotation");
            pickedFromBox = true;
        }
    }
    // The next touchBegin relies on this reset, since it assigns selectedMedal only when a box or
    // an entry is hit.
    selectedMedal = -1;
    moved = false;
    touchStart = touchCurrent = zcore::Vec2(0.0f, 0.0f);
    if (pickedFromBox) {
        // Searched after the placements are final, so a medal that went back to its box can be the
        // one that rotates again.
        const int next = firstUnplacedMedal();
        if (next >= 0)
            runMedalAction(medalAt(next), "RunRotation");
        pickedFromBox = false;
    }
    showVoteMarks();
    return true;
}

bool ContestVotingScreen::touchCancelled(float x, float y)
{
    // A cancelled touch settles like a release, so a held medal ends on an entry or in its box and
    // is never left hanging.
    touchEnd(x, y);
    return true;
}
