/*
 * Lists the blocked players and lets each be unblocked. loadAndShow collects the IDs, fetches the
 * summaries into users and only then shows the screen; didLoadAll makes the screen the viewer's
 * delegate, and the cells are filled from users. Each cell's button carries its row index in the
 * activity text, which comes back through handleNodeActivity to unblock. The row index is the link
 * between cells and summaries, so users and the viewer have to change together.
 */
#include "Profile/BlockedUsersScreen.h"

#include <charconv>
#include <utility>

#include "Common/KaloActiveRow.h"
#include "Product/KaloServerCommand.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Profile/KaloPlayerListRows.h"
#include "Profile/ProfileScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace blocked_users_detail {

const char* const kCell = "Friend";
// Written into each button's activity by populateCellWithItem and searched for by
// handleNodeActivity, so both must use this one text.
const char* const kUnblock = "UnblockTapped";

// Positions in the node list of a cell, in the order of the names given in getCollectionDetails.
// They start at 1 because the first name belongs to slot 1, not slot 0.
enum FriendCell : size_t { kAvatar = 1, kName, kButton };

// Gives null for a slot the cell does not have. A pointer cast of null is null again, so the
// callers' single test covers a missing node and one of another type.
std::shared_ptr<NodeBase> cellNode(const NodeVector& nodes, size_t i) { return i < nodes.size() ? nodes[i] : nullptr; }

}  // namespace blocked_users_detail

BlockedUsersScreen::BlockedUsersScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    screenLayer = 29.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

BlockedUsersScreen::~BlockedUsersScreen() = default;

BlockedUsersScreen* BlockedUsersScreen::screen() { return sharedScreen<BlockedUsersScreen>("BlockedUsersScreen"); }

void BlockedUsersScreen::loadAndShow()
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    BlockedUsersScreen* shown = screen();
    // Cleared before anything else, so that the path without a request shows an empty list and not
    // the rows of an earlier showing.
    shown->users = json::array();
    std::vector<std::string> ids;
    // An unblocked player's row stays in the table, made inactive: the list shows whom the
    // profile counts as blocked.
    for (const ZPRow& row : ZPZephrinObjectManager::sharedManager()->getPackagesForType("KaloUserBlocking"))
        if (isActiveSocialRow(row))
            ids.push_back(row.has("blockedUserID") ? row["blockedUserID"] : std::string());
    if (ids.empty()) {
        ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        shown->showWithTransition(ZPTransitionType::LayDown);
        return;
    }
    KaloServerCommand::getMultipleUsers(
        ids,
        [shown](const json& response) {
            shown->users = response;
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            shown->showWithTransition(ZPTransitionType::LayDown);
        },
        [](const json&, const std::string& failure) {
            // On failure the screen is not shown at all; the player gets the message and users
            // stays empty.
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(failure, "Error");
        });
}

bool BlockedUsersScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    // A search and not a comparison, because the activity has "@" and the row index after the
    // name.
    if (activity.find(blocked_users_detail::kUnblock) == std::string::npos)
        return false;
    unblock(activity);
    return true;
}

void BlockedUsersScreen::unblock(const std::string& activity)
{
    // "UnblockTapped@3" splits into the name and "3", which stands for the fourth row. Text with
    // no "@" or with more than one does not give two parts and is ignored.
    const std::vector<std::string> parts = ZPString::splitString(activity, '@');
    if (parts.size() != 2)
        return;
    // The buttons only ever say digits; anything else counts as outside the list.
    int index = -1;
    const std::string& digits = parts[1];
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // from_chars stops at the first character that is no digit and still stores what it read: "3x"
    // would leave 3 in index. Only text consumed to its end may count, hence the reset to -1.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
        index = -1;
    if (index < 0 || index >= KaloPlayerListRows::sizeOf(users) || !users.is_array()) {
        report("Out of range index");
        return;
    }
    // A summary names its player in "ID"; one that says "userID" instead is taken by that.
    const json& user = users[static_cast<size_t>(index)];
    const std::string* target = KaloPlayerListRows::textMember(user, "ID");
    if (!target)
        target = KaloPlayerListRows::textMember(user, "userID");
    if (!target) {
        report("BlockedUsersScreen unblock: the row has no user ID (" + digits + ")");
        return;
    }
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    // The spinner takes every touch until the answer, so no second unblock can start meanwhile.
    KaloServerCommand::setUserBlock(
        *target, false,
        [this, index](const json&) {
            // The entry is erased before the reload, since the row count and the indices in the
            // buttons both follow users. With three rows, erasing row 1 makes the old row 2 the
            // new row 1, and its button must then say "UnblockTapped@1".
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            // The spinner held every touch, so the row is still the one sent.
            if (users.is_array() && static_cast<size_t>(index) < users.size())
                users.erase(static_cast<size_t>(index));
            if (auto viewer =
                    std::dynamic_pointer_cast<NodeCollectionViewer>(nodeNamed("CollectionViewer", false, nullptr)))
                viewer->reloadItems(false, false, true);
        },
        [](const json&, const std::string& failure) {
            // The block stands when the command fails, so the list is left as it was.
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(failure, "Error");
        });
}

void BlockedUsersScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // The pointer handed over shares ownership with the screen but points at its delegate base, so
    // the viewer needs no separate delegate object.
    if (auto viewer = std::dynamic_pointer_cast<NodeCollectionViewer>(nodeNamed("CollectionViewer", true, nullptr)))
        viewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
}

void BlockedUsersScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections,
                                              NodeNameLists& cellNodeNames, NodeNameLists&, NodeCollectionViewer*)
{
    cellNodeNames[blocked_users_detail::kCell] = {"Avatar", "UsernameLabel", "UnblockButton"};
    NodeCollectionSection section;
    section.cellType = blocked_users_detail::kCell;
    section.itemCount = KaloPlayerListRows::sizeOf(users);
    sections.push_back(section);
}

void BlockedUsersScreen::populateCellWithItem(int flatIndex, int, int, std::string, NodeVector& nodes,
                                              NodeCollectionViewer*)
{
    using namespace blocked_users_detail;
    if (nodes.size() < 2)
        return;
    // Static so that the reference below can bind to it without copying a summary. An index
    // outside the list then reads as a null value, which has no members.
    static const json none;
    const bool inList = users.is_array() && flatIndex >= 0 && static_cast<size_t>(flatIndex) < users.size();
    const json& user = inList ? users[static_cast<size_t>(flatIndex)] : none;
    if (auto button = std::dynamic_pointer_cast<NodeButton>(cellNode(nodes, kButton))) {
        // A summary with a "Self" member, whatever its value, gets no unblock button.
        button->setRenderEnabled(!(user.is_object() && user.contains("Self")));
        button->setGenerateActivity(json(std::string(kUnblock) + "@" + std::to_string(flatIndex)));
    }
    // Summaries come from the server: a member missing or of another type leaves the layout's.
    if (const std::string* name = KaloPlayerListRows::textMember(user, "name"))
        if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(cellNode(nodes, kName)))
            label->setText(*name);
    if (const std::string* avatar = KaloPlayerListRows::textMember(user, "avatar"))
        if (auto image = std::dynamic_pointer_cast<NodeWebImage>(cellNode(nodes, kAvatar)))
            image->swapToImage("KaloCollectableAvatars", *avatar);
}

// A tap on the row itself does nothing; only its button acts.
void BlockedUsersScreen::itemWasTapped(int, int, int, NodeCollectionViewer*) {}
