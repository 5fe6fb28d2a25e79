/*
 * Shows the clan's join requests and invitations as up to four sections of one list and sends the
 * player's decisions to the server. refreshRows copies the clan manager's records into four lists,
 * and getCollectionDetails turns them into sections and notes each section's type in rowTypes.
 * fillRequestCell writes type and index into the activities of the cell's buttons, and the touch
 * handlers use these to find the record again. After a confirmation the handlers send their
 * command behind a spinner. The lists themselves change only through refreshRows, on loading and
 * when the invitations change.
 */
#include "Clans/ClanRequestsScreen.h"

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductUserManager.h"
#include "Clans/ClanFlagConfirmation.h"
#include "Clans/ClanInvitationRecord.h"
#include "Clans/ClanListCells.h"
#include "Clans/KaloClanManager.h"
#include "Common/KaloStyleHelper.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "SceneGraph/NodeTouch.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace clan_requests_detail {
const char* const kScreen = "ClanRequestsScreen";
const char* const kCellType = "Incoming";
constexpr float kOutOfView = 10000.0f;

// Positions in a cell's node vector (0 is the cell's root), in the layout's name order.
enum IncomingCell : size_t {
    // The order must match the names in getCollectionDetails, moved up by one for the root:
    // UsernameLabel is 1, FlagIcon 15, FStar1 16 and PStar1 21. A name added or moved there must
    // be added or moved here too.
    kUsername = 1, kFeed, kAvatar, kTimestamp, kCP, kSkill, kStars, kProfileTouch, kFlagTouch, kTrades, kBanner,
    kTitle, kAccept, kDeny, kFlagIcon, kFStar1, kPStar1 = kFStar1 + 5,
};

struct RowType {
    const char* title;
};
// The index is the row type, the same number listOfType takes and the activities carry, so the
// order cannot change alone.
const RowType kRowTypes[] = {{"REQUESTS TO JOIN"}, {"MY SENT INVITATIONS"}, {"DENIED REQUESTS"}, {"DENIED INVITES"}};

// A button shown with its text and activity, or hidden (a hidden button takes no touches).
void setButton(const NodeVector& nodes, size_t i, const char* text, const std::string& activity)
{
    auto button = ClanListCells::at<NodeButton>(nodes, i);
    if (!button)
        return;
    // Set on every fill, in both directions, so a button hidden for one row type comes back when
    // its cell is filled for another.
    button->setRenderEnabled(text != nullptr);
    if (!text)
        return;
    button->setText(text);
    button->setGenerateActivity(activity);
}

void setStars(const NodeVector& nodes, size_t first, double score)
{
    std::vector<std::shared_ptr<NodeBase>> stars;
    // A node missing from the cell becomes a null entry, so the vector holds five places in any
    // case.
    for (size_t i = first; i < first + 5; ++i)
        stars.push_back(i < nodes.size() ? nodes[i] : nullptr);
    // The cast cuts off the fraction, so this rounds to the nearest star with an exact half going
    // down: 3.5 becomes 3.9999 and gives 3, while 3.6 becomes 4.0999 and gives 4.
    setStarsToRating(stars, static_cast<int>(score + 0.4999));
}

using ClanInvitationRecord::textOr;

// Serves three actions: refusing a join request passes false for deleteInvite, removing a sent
// invitation and trashing a denied request pass true.
void sendDeny(const json& record, bool deleteInvite)
{
    const std::string clanID = textOr(record, "clanID");
    const std::string userID = textOr(record, "userID");
    // The lambda refers to the two local strings, so it must run before sendDeny returns; it
    // cannot be stored for later.
    ClanListCells::sendBehindSpinner([&](const auto& onSuccess, const auto& onFailure) {
        KaloServerCommand::denyInvite(clanID, userID, deleteInvite, onSuccess, onFailure);
    });
}

// The manager's records that the player sent.
std::vector<json> sentByPlayer(const std::vector<json>& records)
{
    // Wrapped as json so that it compares directly with the field. A sentByUserID of another json
    // type is then unequal and causes no error.
    const json player = ZPProductUserManager::sharedManager()->getUserID();
    std::vector<json> kept;
    // contains comes before the lookup because reading a missing key from a const json object is
    // undefined. Records of another shape are passed over.
    for (const json& record : records)
        if (record.is_object() && record.contains("sentByUserID") && record["sentByUserID"] == player)
            kept.push_back(record);
    return kept;
}
}  // namespace clan_requests_detail

ClanRequestsScreen::ClanRequestsScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+ClanRequestsScreen");
    screenLayer = 17.0f;
}

ClanRequestsScreen* ClanRequestsScreen::screen()
{
    return sharedScreen<ClanRequestsScreen>(clan_requests_detail::kScreen);
}

ClanRequestsLinks& ClanRequestsScreen::links()
{
    // One set of slots for the whole run, independent of whether the screen is loaded.
    static ClanRequestsLinks slots;
    return slots;
}

bool ClanRequestsScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    // Row activities end in a suffix, as in "approveTapped@0_2", so they are matched by a part of
    // the text. The back button has no suffix and is compared whole.
    const auto contains = [&activity](const char* part) { return activity.find(part) != std::string::npos; };
    if (activity == "backButtonTapped")
        hideWithTransition(ZPTransitionType::PickUp);
    else if (contains("profileTapped"))
        profileTouched(activity);
    else if (contains("approveTapped"))
        approveTouched(activity);
    else if (contains("denyTapped"))
        denyTouched(activity);
    else if (contains("trashTapped"))
        trashTouched(activity);
    else if (contains("removeTapped"))
        removeTouched(activity);
    else if (contains("flagTapped"))
        flagTouched(activity);
    else
        return false;
    // A recognised activity counts as handled even when its row can no longer be found.
    return true;
}

// ---- loading ----

void ClanRequestsScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // Fills the lists before the viewer gets its delegate, so they are ready whenever it asks for
    // sections or cells.
    refreshRows();
    auto viewer = std::dynamic_pointer_cast<NodeCollectionViewer>(nodeNamed("CollectionViewer", true, nullptr));
    if (!viewer) {
        // Without the viewer there is nothing to show: the screen hides itself and never starts to
        // listen.
        ClanListCells::reportFault("Failed to find collection viewer");
        hide();
        return;
    }
    // This form of shared_ptr points at the delegate part of the screen but shares the screen's
    // own reference count. A separate shared_ptr made from this would delete the screen a second
    // time.
    viewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
    startListening();
}

void ClanRequestsScreen::unloadAll()
{
    // Listening ends before the nodes are unloaded, so no change can ask for a reload while they
    // go.
    stopListening();
    ZPScreen::unloadAll();
}

void ClanRequestsScreen::refreshRows()
{
    KaloClanManager* manager = KaloClanManager::sharedManager();
    // Two of the lists are narrowed to what this player sent; the join requests and the denied
    // ones are taken whole, whoever handled them.
    mySentInvitations = clan_requests_detail::sentByPlayer(manager->clanInvitesSent);
    // The clan's declined invitations carry the invited player's keys the rows show.
    deniedInvites = clan_requests_detail::sentByPlayer(manager->clanInvitesDeclined);
    requestsToJoin = manager->clanJoinRequests;
    deniedJoinRequests = manager->clanJoinRequestsDenied;
}

void ClanRequestsScreen::invitationsChanged()
{
    // The lists must be new before the reload, since the viewer's questions are answered from
    // them.
    refreshRows();
    reloadViewer();
}

void ClanRequestsScreen::reloadViewer()
{
    if (auto viewer = std::dynamic_pointer_cast<NodeCollectionViewer>(nodeNamed("CollectionViewer", true, nullptr)))
        viewer->reloadItems(false, false, true);
}

// ---- the collection ----

const std::vector<json>& ClanRequestsScreen::listOfType(int64_t type) const
{
    // The counterpart of kRowTypes. Every number other than 1, 2 and 3 gives the join requests, so
    // callers that need a strict type check it themselves.
    switch (type) {
    case 1: return mySentInvitations;
    case 2: return deniedJoinRequests;
    case 3: return deniedInvites;
    default: return requestsToJoin;
    }
}

void ClanRequestsScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections,
                                              NodeNameLists& cellNodeNames, NodeNameLists&, NodeCollectionViewer*)
{
    using namespace clan_requests_detail;
    cellNodeNames[kCellType] = {"UsernameLabel", "FeedText",    "Avatar",       "TimestampLabel", "CPLabel",
                                "SkillLabel",    "StarsLabel",  "ProfileTouch", "FlagTouch",      "TradesNumber",
                                "Banner",        "PlayerTitle", "AcceptButton", "DenyButton",     "FlagIcon",
                                "FStar1",        "FStar2",      "FStar3",       "FStar4",         "FStar5",
                                "PStar1",        "PStar2",      "PStar3",       "PStar4",         "PStar5"};
    // Both vectors are rebuilt together, because a section's position is also its index in
    // rowTypes.
    rowTypes.clear();
    sections.clear();
    // With nothing in any list, the join requests still get a section of 0 rows, so their title
    // stands on the screen.
    const bool allEmpty =
        requestsToJoin.empty() && mySentInvitations.empty() && deniedJoinRequests.empty() && deniedInvites.empty();
    for (uint32_t type = 0; type < 4; ++type) {
        const std::vector<json>& list = listOfType(type);
        // Empty lists get no section, so section numbers and types differ. With only sent
        // invitations and denied invites filled, rowTypes is {1, 3} and section 1 means type 3.
        if (list.empty() && !(type == 0 && allEmpty))
            continue;
        sections.push_back({kCellType, kRowTypes[type].title, static_cast<int>(list.size())});
        rowTypes.push_back(type);
    }
}

void ClanRequestsScreen::populateCellWithItem(int, int section, int indexInSection, std::string, NodeVector& nodes,
                                              NodeCollectionViewer*)
{
    // Also catches a section that is no longer there after the sections were rebuilt.
    if (section < 0 || static_cast<size_t>(section) >= rowTypes.size())
        return;
    const uint32_t type = rowTypes[static_cast<size_t>(section)];
    if (type > 3) {
        ClanListCells::reportFault("Invalid row type");
        return;
    }
    const std::vector<json>& list = listOfType(type);
    // The sign is tested first, since a negative index cast to size_t would become a huge number.
    if (indexInSection < 0 || static_cast<size_t>(indexInSection) >= list.size()) {
        ClanListCells::reportFault("Out of index item");
        return;
    }
    // A record with a field that cannot be read costs only its own cell: the error is logged with
    // type and index, and the other rows are still filled.
    try {
        fillRequestCell(list[static_cast<size_t>(indexInSection)], nodes, indexInSection, type);
    } catch (const ClanInvitationRecord::ReadError& error) {
        ZPLogMessage(std::string("ClanRequestsScreen: row ") + std::to_string(type) + "_" +
                     std::to_string(indexInSection) + ": " + error.what());
        ClanListCells::reportFault("Exception while populating cell");
    }
}

void ClanRequestsScreen::fillRequestCell(const json& record, NodeVector& nodes, int rowIndex, uint32_t rowType)
{
    using namespace clan_requests_detail;
    namespace read = ClanInvitationRecord;
    // Everything is read before the first node changes, so a bad record leaves the cell whole.
    const int32_t trades = read::integer(record, "tradeCount");
    const int64_t points = read::integer64(record, "points");
    const double fair = read::number(record, "tradeFairScore");
    const double polite = read::number(record, "tradePoliteScore");
    const std::string name = read::text(record, "name");
    const std::string message = read::text(record, "message");
    const std::string banner = read::text(record, "banner");
    const std::string title = read::text(record, "title");
    const std::string avatar = read::text(record, "avatar");
    const int64_t stars = read::integer64(record, "stars");
    const int64_t skill = read::integer64(record, "skill");
    const double modified = read::number(record, "dateModified");

    // The row's address for the touch handlers: the third join request gives "0_2", and its
    // approve button sends "approveTapped@0_2". The index counts within the list, not over the
    // whole collection.
    const std::string suffix = std::to_string(rowType) + "_" + std::to_string(rowIndex);
    // The accept button has a different job for each type: it approves a request, removes a sent
    // invitation or trashes a denied request. Only type 0 needs the second button, and denied
    // invites have neither.
    switch (rowType) {
    case 0:
        setButton(nodes, kAccept, "APPROVE", "approveTapped@" + suffix);
        setButton(nodes, kDeny, "DENY", "denyTapped@" + suffix);
        break;
    case 1:
        setButton(nodes, kAccept, "REMOVE", "removeTapped@" + suffix);
        setButton(nodes, kDeny, nullptr, "");
        break;
    case 2:
        setButton(nodes, kAccept, "REMOVE", "trashTapped@" + suffix);
        setButton(nodes, kDeny, nullptr, "");
        break;
    default:
        setButton(nodes, kAccept, nullptr, "");
        setButton(nodes, kDeny, nullptr, "");
        break;
    }
    // Set for every type, as with the buttons, so a cell filled again for another type does not
    // keep the old position.
    if (auto flag = ClanListCells::at<NodeBase>(nodes, kFlagIcon))
        flag->getTransformation().offset.x = rowType == 0 ? 0.0f : kOutOfView;

    ClanListCells::setActivity(nodes, kProfileTouch, "profileTapped@" + suffix);
    ClanListCells::setActivity(nodes, kFlagTouch, "flagTapped@" + suffix);
    ClanListCells::setLabel(nodes, kTrades, std::to_string(trades));
    ClanListCells::setLabel(nodes, kCP, ZPMath::numberTo5Digits(static_cast<long>(points)));
    setStars(nodes, kFStar1, fair);
    setStars(nodes, kPStar1, polite);
    ClanListCells::setLabel(nodes, kUsername, name);
    if (auto feed = ClanListCells::at<NodeTextMultiLine>(nodes, kFeed))
        feed->setText(message);
    if (auto image = ClanListCells::at<NodeWebImage>(nodes, kBanner))
        image->swapToImage("KaloProfileBanner", banner);
    ClanListCells::setLabel(nodes, kTitle, title);
    if (auto image = ClanListCells::at<NodeWebImage>(nodes, kAvatar))
        image->swapToImage("KaloCollectableAvatars", avatar);
    ClanListCells::setLabel(nodes, kStars, std::to_string(stars));
    ClanListCells::setLabel(nodes, kSkill, std::to_string(skill));
    ClanListCells::setLabel(nodes, kTimestamp, ZPSynchedTimeManager::getLongFormAgoFormatForServerTime(modified));
}

// A tap on the cell as a whole does nothing; the buttons and touch areas inside it send activities
// instead.
void ClanRequestsScreen::itemWasTapped(int, int, int, NodeCollectionViewer*) {}

// ---- rows ----

std::shared_ptr<const json> ClanRequestsScreen::rowForSuffix(const std::string& suffix) const
{
    const std::vector<std::string> parts = ZPString::splitString(suffix, '_');
    // A suffix must have exactly two parts, both numbers: "0_2" is read as type 0 and index 2,
    // while "0" or "0_2_1" ends in the parse error below.
    const std::optional<int64_t> type = parts.size() == 2 ? ClanInvitationRecord::decimal(parts[0]) : std::nullopt;
    const std::optional<int64_t> index = parts.size() == 2 ? ClanInvitationRecord::decimal(parts[1]) : std::nullopt;
    if (!type || !index) {
        ClanListCells::reportFault("Row suffix parse error");
        return nullptr;
    }
    const std::vector<json>& list = listOfType(*type);
    // The list may have become shorter since the cell was filled. The cast covers negative numbers
    // as well: -1 turns into the largest 64-bit value and fails the same test.
    if (static_cast<uint64_t>(*index) >= list.size()) {
        ClanListCells::reportFault("Invalid index on row parse");
        return nullptr;
    }
    // Handlers get a copy, because a confirmation can stay open while refreshRows replaces the
    // lists. A reference into a list would then dangle, and an index could mean another player.
    return std::make_shared<const json>(list[static_cast<size_t>(*index)]);
}

std::shared_ptr<const json> ClanRequestsScreen::rowForActivity(const std::string& activity) const
{
    // An activity without a usable suffix gives null, which each handler takes as a reason to
    // stop.
    const std::optional<std::string> suffix = ClanInvitationRecord::activitySuffix(activity);
    return suffix ? rowForSuffix(*suffix) : nullptr;
}

void ClanRequestsScreen::profileTouched(const std::string& activity)
{
    const std::shared_ptr<const json> record = rowForActivity(activity);
    if (!record)
        return;
    // The slot is tested before the call, since an empty std::function would throw.
    if (links().pushUser)
        links().pushUser(ClanInvitationRecord::textOr(*record, "userID"));
    else
        ZPLogMessage("ClanRequestsScreen: no link is installed for the profile screen; nothing happens.");
}

void ClanRequestsScreen::approveTouched(const std::string& activity)
{
    using namespace clan_requests_detail;
    const std::shared_ptr<const json> record = rowForActivity(activity);
    if (!record)
        return;
    const std::string name = textOr(*record, "name");
    // The lambda holds the shared record, so the answer applies to the player named in the
    // question even if the rows have changed meanwhile.
    ClanListCells::confirm("Approve " + name + " to join?", "Add the user " + name + " to the clan?", "ADD", [record] {
        // Only the user is sent here, whereas denying and flagging name the clan too.
        const std::string userID = textOr(*record, "userID");
        ClanListCells::sendBehindSpinner([&](const auto& onSuccess, const auto& onFailure) {
            KaloServerCommand::approveRequestToJoinClan(userID, onSuccess, onFailure);
        });
    });
}

void ClanRequestsScreen::denyTouched(const std::string& activity)
{
    using namespace clan_requests_detail;
    const std::shared_ptr<const json> record = rowForActivity(activity);
    if (!record)
        return;
    const std::string name = textOr(*record, "name");
    // false sets this apart from the removals below, which use the same command with true.
    ClanListCells::confirm("Deny " + name + "?", "Deny " + name + "'s request to join the clan?", "DENY",
                           [record] { sendDeny(*record, false); });
}

void ClanRequestsScreen::removeTouched(const std::string& activity)
{
    using namespace clan_requests_detail;
    const std::shared_ptr<const json> record = rowForActivity(activity);
    if (!record)
        return;
    const std::string name = textOr(*record, "name");
    // The invitation is withdrawn with the deny command. The row leaves the screen only when the
    // manager's lists change and invitationsChanged runs.
    ClanListCells::confirm("Remove Invitation to " + name + "?", "Remove the invitation you sent to " + name + "?",
                           "REMOVE", [record] { sendDeny(*record, true); });
}

void ClanRequestsScreen::trashTouched(const std::string& activity)
{
    using namespace clan_requests_detail;
    const std::shared_ptr<const json> record = rowForActivity(activity);
    if (!record)
        return;
    // Uses confirmDelete with a key of its own where the other handlers use confirm; the command
    // sent is the same as for a removed invitation.
    ClanListCells::confirmDelete("TrashClanRequest", "Delete Invitation to " + textOr(*record, "name") + "?",
                                 [record] { sendDeny(*record, true); });
}

void ClanRequestsScreen::flagTouched(const std::string& activity)
{
    using namespace clan_requests_detail;
    const std::shared_ptr<const json> record = rowForActivity(activity);
    if (!record)
        return;
    // The confirmation is given the record's message, while the command carries only the clan and
    // user IDs that identify the record.
    ClanFlagConfirmation::confirm(textOr(*record, "message"), [record] {
        const std::string clanID = textOr(*record, "clanID");
        const std::string userID = textOr(*record, "userID");
        ClanListCells::sendBehindSpinner([&](const auto& onSuccess, const auto& onFailure) {
            KaloServerCommand::flagClanInvite(clanID, userID, onSuccess, onFailure);
        });
    });
}
