/*
 * Shows the clans a player could join alongside the invitations and join requests between the
 * player and clans, and sends the player's answers to the server. Loading copies the clan
 * manager's lists and asks for suggestions if none are held. getCollectionDetails then picks the
 * sections and notes their kinds in sectionKinds, which populateCellWithItem and itemWasTapped
 * need to turn a section number back into a list. Row buttons carry activities such as
 * "acceptTapped@2", which handleNodeActivity routes to a method that finds the record by that
 * index. Later changes of the manager's lists wait in pending copies until getCollectionDetails
 * runs again.
 */
#include "Clans/ClanSearchScreen.h"

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Clans/ClanEmblemLinks.h"
#include "Clans/ClanFlagConfirmation.h"
#include "Clans/ClanInvitationRecord.h"
#include "Clans/ClanListCells.h"
#include "Clans/ClanMenuBar.h"
#include "Clans/CreateClanScreen.h"
#include "Clans/KaloClanManager.h"
#include "Clans/MyClanScreen.h"
#include "Foundation/ZPJSONValue.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Screens/ZPTutorialManager.h"
#include "SceneGraph/NodeTouch.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextEdit.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace clan_search_detail {
const char* const kScreen = "ClanSearchScreen";
// An x offset far enough to push the flag icon off the screen in rows that offer no flagging.
constexpr float kOutOfView = 10000.0f;

// Positions in a cell's node vector (0 is the cell's root), in the layouts' name order.
enum SuggestedCell : size_t {
    // These values must follow the "AvailableClans" names in getCollectionDetails, shifted by one
    // for the root. The three specialties take 6 to 8, so the emblem is 9, the ninth name, and the
    // touch areas start at 10. Inserting a name there without changing this enum would fill the
    // wrong nodes.
    kSName = 1, kSLevel, kSMembers, kSCP, kSOpenness, kSSpecialty1, kSEmblem = kSSpecialty1 + 3, kSSpecialtyTouch1,
};
// Same rule for the "ClanInvites" names. Positions 1 to 9 agree with SuggestedCell, which lets
// fillClanColumns serve both; after the emblem come feed 10, accept 11, deny 12, touch areas 13 to
// 15, flag icon 16 and flag touch 17.
enum InviteCell : size_t {
    kIName = 1, kILevel, kIMembers, kICP, kIOpenness, kISpecialty1, kIEmblem = kISpecialty1 + 3, kIFeed, kIAccept,
    kIDeny, kISpecialtyTouch1, kIFlagIcon = kISpecialtyTouch1 + 3, kIFlagTouch,
};

// One possible section of the collection. cellType must be a key that getCollectionDetails puts
// into cellNodeNames, because it selects the row layout.
struct SectionKind {
    int kind;
    const char* cellType;
    const char* title;
};
// The order here is the order on screen. Four kinds share the "ClanInvites" cell, so
// fillInvitationRow has to tell them apart by kind.
const SectionKind kSections[] = {
    {ClanSearchScreen::kReceivedInvitations, "ClanInvites", "CLAN INVITATIONS"},
    {ClanSearchScreen::kSentRequests, "ClanInvites", "MY SENT REQUESTS"},
    {ClanSearchScreen::kSuggested, "AvailableClans", "SUGGESTED CLANS"},
    {ClanSearchScreen::kDeniedInvitations, "ClanInvites", "MY DENIED INVITES"},
    {ClanSearchScreen::kDeniedRequests, "ClanInvites", "DENIED REQUESTS"},
};

// Positions past the vector and null nodes are skipped, so a layout lacking an optional node does
// no harm.
void setShown(const NodeVector& nodes, size_t i, bool shown)
{
    if (i < nodes.size() && nodes[i])
        nodes[i]->setRenderEnabled(shown);
}

// The parts both row kinds share: name, members, minimum CP, openness, specialties, emblem.
void fillClanColumns(const NodeVector& nodes, size_t first, size_t specialtyTouch1, size_t emblem,
                     const std::string& name, int members, int64_t minCP, int openness,
                     const std::vector<std::string>& specialties, const json* emblemLayers)
{
    // Columns are found by offset from the name: +2 members, +3 CP, +4 openness, +5 to +7
    // specialties. Offset +1 is the level badge, left to showLevelBadge because sent requests are
    // shown without XP.
    ClanListCells::setLabel(nodes, first, name);
    // 12 members read "12/50"; the 50 is fixed text and does not come from the clan's data.
    ClanListCells::setLabel(nodes, first + 2, std::to_string(members) + "/50");
    ClanListCells::setLabel(nodes, first + 3, ZPMath::numberTo5Digits(static_cast<long>(minCP)) + "+");
    ClanListCells::setLabel(nodes, first + 4, KaloClanManager::getOpennessText(openness));
    // At most three specialties are shown; a fourth would have no node. Each touch area gets
    // "specialty@" plus its key, which showSpecialtyName later splits off to look up the name.
    for (size_t i = 0; i < 3 && i < specialties.size(); ++i) {
        if (auto image = ClanListCells::at<NodeWebImage>(nodes, first + 5 + i))
            image->swapToImage("KaloClanSpecialties", specialties[i]);
        ClanListCells::setActivity(nodes, specialtyTouch1 + i, "specialty@" + specialties[i]);
    }
    // A null pointer or a value that is not an array leaves the emblem node untouched, and entries
    // that are not strings are dropped while the others still form the emblem.
    if (emblemLayers && emblemLayers->is_array())
        if (auto node = ClanListCells::at<NodeBase>(nodes, emblem)) {
            std::vector<std::string> keys;
            for (const json& key : *emblemLayers)
                if (key.is_string())
                    keys.push_back(key.get<std::string>());
            ClanEmblemCalls::setEmblemLayers(node, keys);
        }
}

// The badge is derived from XP through the manager's level table: an XP that gives level 7 picks
// the image "Level7".
void showLevelBadge(const NodeVector& nodes, size_t i, int64_t xp)
{
    if (auto badge = ClanListCells::at<NodeWebImage>(nodes, i))
        badge->swapToImage("KaloClanLevel", "Level" + std::to_string(KaloClanManager::getLevelForXP(xp).level));
}

// Shared end of the failed requests that put up their own spinner. Requests sent through
// sendBehindSpinner do not come through here.
void failed(const std::string& failure)
{
    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
    ZPShowMessage(failure, "ERROR");
}

// DenyInvite behind the spinner; the invitations are loaded again after it (also after a
// failure when refreshOnFailure).
void sendDenyInvite(const json& record, bool deleteInvite, bool refreshOnFailure)
{
    // Both IDs are read before anything is sent, so a record lacking either one is reported and no
    // request goes out.
    std::string clanID;
    std::string userID;
    try {
        clanID = ClanInvitationRecord::text(record, "clanID");
        userID = ClanInvitationRecord::text(record, "userID");
    } catch (const ClanInvitationRecord::ReadError& error) {
        ClanListCells::reportFault(std::string("ClanSearchScreen: the invitation cannot be sent back (") + error.what() + ")");
        return;
    }
    // The sending lambda borrows clanID and userID by reference, so it has to run before this
    // function returns. The finishing lambda runs with the server's answer and therefore holds its
    // flag by value.
    ClanListCells::sendBehindSpinner(
        [&](const auto& onSuccess, const auto& onFailure) {
            KaloServerCommand::denyInvite(clanID, userID, deleteInvite, onSuccess, onFailure);
        },
        [refreshOnFailure](bool succeeded) {
            if (succeeded || refreshOnFailure)
                KaloClanManager::sharedManager()->refreshInvitations();
        });
}

// Used for the wording of the dialogs. The requests themselves read the clan's ID with text(),
// which throws when it cannot be read.
std::string clanNameOf(const json& record)
{
    return ClanInvitationRecord::textOr(record, "clanName");
}
}  // namespace clan_search_detail

ClanSearchScreen::ClanSearchScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+ClanSearchScreen");
    screenLayer = 14.7f;
    forgetOnReset = true;
}

ClanSearchScreen* ClanSearchScreen::screen()
{
    // Callbacks of server requests come through here too, rather than holding a pointer to the
    // screen that sent them.
    return sharedScreen<ClanSearchScreen>(clan_search_detail::kScreen);
}

bool ClanSearchScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    // Row activities end in "@" and a row number, so they are matched by a part of the text, while
    // the fixed buttons above them are compared whole. A new activity must not contain one of
    // these parts, or the earlier branch would take it.
    const auto contains = [&activity](const char* part) { return activity.find(part) != std::string::npos; };
    if (activity == "invitesButtonTapped")
        ClanMenuBar::screen()->switchToTab(5, nullptr);
    else if (activity == "searchButtonTapped")
        searchByTag();
    else if (activity == "createClanButtonTapped")
        createClanTapped();
    else if (contains("acceptTapped"))
        acceptTouched(activity);
    else if (contains("declineTapped"))
        declineTouched(activity);
    else if (contains("trashTapped"))
        trashTouched(activity);
    else if (contains("removeTapped"))
        removeTouched(activity);
    else if (contains("flagTapped"))
        flagTouched(activity);
    else if (activity.rfind("specialty@", 0) == 0)
        showSpecialtyName(activity);
    else
        return false;
    // True marks the activity as handled, even if the chosen method found no record and did
    // nothing.
    return true;
}

// ---- loading ----

void ClanSearchScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    KaloClanManager* manager = KaloClanManager::sharedManager();
    // The lists are filled before the viewer gets its delegate, so the first getCollectionDetails
    // already finds them. They are copies: row indexes stay valid when the manager's own lists
    // change.
    sentRequests = manager->myJoinRequests;
    receivedInvitations = manager->myInvitations;
    deniedInvitations = manager->myInvitationsDeclined;
    deniedRequests = manager->myJoinRequestsDenied;
    std::shared_ptr<NodeBase> node = nodeNamed("CollectionViewer", true, nullptr);
    collectionViewer = std::dynamic_pointer_cast<NodeCollectionViewer>(node);
    // Without the viewer there is nothing to show, so the screen hides itself and returns before
    // it starts listening or sends a request.
    if (!collectionViewer) {
        hide();
        report("Failed to find collection controller in clan search");
        return;
    }
    // This shared_ptr points at the delegate base but shares ownership of the whole screen.
    // shared_from_this requires that the screen is already owned by a shared_ptr.
    collectionViewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
    startListening();
    // unloadAll keeps the suggestions, so reopening the screen shows the earlier ones with no new
    // request, spinner or tutorial trigger. Listening has to start before this return.
    if (!searchResults.empty())
        return;
    ZPTutorialManager::sharedManager()->reachedTrigger("FindClan");
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::findClan(
        "global", -1, -1, {},
        [](const json& reply) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            screen()->takeFindClanReply(reply);
        },
        [](const json&, const std::string& failure) { clan_search_detail::failed(failure); });
}

void ClanSearchScreen::takeFindClanReply(const json& reply)
{
    // The player's own clan is left out of the suggestions, judged by the clan ID held when the
    // reply arrives.
    const std::string ownClan = ZPProductUserManager::sharedManager()->clan;
    if (!reply.is_array()) {
        report("ClanSearchScreen: the FindClan reply is not a list (" + ZPJSONValue::kindOf(reply) + ")");
        return;
    }
    for (const json& element : reply) {
        try {
            KaloClan clan(element);
            if (clan.ID != ownClan)
                searchResults.push_back(std::move(clan));
        } catch (const json::exception& error) {
            // One unreadable clan leaves the others listed.
            report(std::string("ClanSearchScreen: a suggested clan cannot be read (") + error.what() + ")");
        }
    }
    // The viewer is null if the reply comes after unloadAll; the suggestions are still kept for
    // the next load.
    if (collectionViewer)
        collectionViewer->startTransition();
}

void ClanSearchScreen::unloadAll()
{
    ZPScreen::unloadAll();
    stopListening();
    collectionViewer.reset();
    // Dropping the mark keeps old pending lists from replacing the fresh ones that the next
    // didLoadAll copies. searchResults is deliberately absent from the clearing below, as
    // didLoadAll checks it before asking the server.
    invitationListsChanged = false;
    sentRequests.clear();
    receivedInvitations.clear();
    deniedInvitations.clear();
    deniedRequests.clear();
}

// ---- the collection ----

const std::vector<json>* ClanSearchScreen::invitationList(int kind) const
{
    switch (kind) {
    case kReceivedInvitations: return &receivedInvitations;
    case kSentRequests: return &sentRequests;
    case kDeniedInvitations: return &deniedInvitations;
    case kDeniedRequests: return &deniedRequests;
    // kSuggested lands here, since suggestions are KaloClan objects and not JSON records.
    // getCollectionDetails takes the null as the sign to count searchResults instead.
    default: return nullptr;
    }
}

void ClanSearchScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections,
                                            NodeNameLists& cellNodeNames, NodeNameLists&, NodeCollectionViewer*)
{
    // Pending lists are taken over here because this is where the viewer learns the new row
    // counts. Swapping them earlier would let rows still on screen, and the indexes in their
    // buttons, point at other records.
    if (invitationListsChanged) {
        invitationListsChanged = false;
        receivedInvitations = pendingReceivedInvitations;
        sentRequests = pendingSentRequests;
        deniedInvitations = pendingDeniedInvitations;
        deniedRequests = pendingDeniedRequests;
    }
    cellNodeNames["AvailableClans"] = {"ClanNameLabel",   "ClanLevelBadge",  "ClanMembersCountLabel", "CPLabel",
                                       "OpennessLabel",   "Specialty1",      "Specialty2",            "Specialty3",
                                       "EmblemImage",     "Specialty1Touch", "Specialty2Touch",       "Specialty3Touch"};
    cellNodeNames["ClanInvites"] = {"ClanNameLabel",   "ClanLevelBadge",  "ClanMembersCountLabel", "CPLabel",
                                    "OpennessLabel",   "Specialty1",      "Specialty2",            "Specialty3",
                                    "EmblemImage",     "FeedText",        "AcceptButton",          "DenyButton",
                                    "Specialty1Touch", "Specialty2Touch", "Specialty3Touch",       "FlagIcon",
                                    "FlagTouch"};
    // Empty invitation sections are skipped, so section numbers shift and sectionKinds records
    // what each one became. With 2 received invitations, no sent requests, 10 suggestions and 1
    // denied request, section 0 is received, 1 is suggested and 2 is denied requests.
    sectionKinds.clear();
    sections.clear();
    for (const auto& entry : clan_search_detail::kSections) {
        const std::vector<json>* list = invitationList(entry.kind);
        const size_t count = list ? list->size() : searchResults.size();
        // The suggestions have a null list, so their section stays even with a count of 0, for
        // example while the first reply is awaited.
        if (list && count == 0)
            continue;
        sections.push_back({entry.cellType, entry.title, static_cast<int>(count)});
        sectionKinds.push_back(entry.kind);
    }
}

// The pointer leads into searchResults and is good until that vector changes, so callers use it at
// once or copy what they need.
const KaloClan* ClanSearchScreen::suggestedAt(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= searchResults.size()) {
        report("Out of index item");
        return nullptr;
    }
    return &searchResults[static_cast<size_t>(index)];
}

// The pointer is good until the list is replaced by getCollectionDetails or cleared by unloadAll.
// Row actions, which outlive this, take a copy through rowFor instead.
const json* ClanSearchScreen::invitationAt(int kind, int index) const
{
    const std::vector<json>* list = invitationList(kind);
    if (!list || index < 0 || static_cast<size_t>(index) >= list->size()) {
        report("Out of index item");
        return nullptr;
    }
    return &(*list)[static_cast<size_t>(index)];
}

void ClanSearchScreen::populateCellWithItem(int, int section, int indexInSection, std::string, NodeVector& nodes,
                                            NodeCollectionViewer*)
{
    // Section numbers have meaning just for the sectionKinds of the latest getCollectionDetails;
    // one outside it is ignored.
    if (section < 0 || static_cast<size_t>(section) >= sectionKinds.size())
        return;
    const int kind = sectionKinds[static_cast<size_t>(section)];
    if (kind == kSuggested) {
        if (const KaloClan* clan = suggestedAt(indexInSection))
            fillSuggestedRow(*clan, nodes);
        return;
    }
    const json* record = invitationAt(kind, indexInSection);
    if (!record)
        return;
    // One unreadable record costs its own row alone. The log line names the row and the key error,
    // while the report carries a general text.
    try {
        fillInvitationRow(*record, kind, indexInSection, nodes);
    } catch (const ClanInvitationRecord::ReadError& error) {
        ZPLogMessage(std::string("ClanSearchScreen: invitation row ") + std::to_string(indexInSection) + ": " +
                     error.what());
        report("Exception while populating cell");
    }
}

void ClanSearchScreen::fillSuggestedRow(const KaloClan& clan, NodeVector& nodes)
{
    using namespace clan_search_detail;
    fillClanColumns(nodes, kSName, kSSpecialtyTouch1, kSEmblem, clan.name, clan.members, clan.minCP, clan.openness,
                    clan.specialties, &clan.emblem);
    showLevelBadge(nodes, kSLevel, clan.XP);
}

void ClanSearchScreen::fillInvitationRow(const json& record, int kind, int row, NodeVector& nodes)
{
    using namespace clan_search_detail;
    namespace read = ClanInvitationRecord;
    // Everything is read before the first node changes, so a bad record leaves the cell whole.
    const std::string name = read::text(record, "clanName");
    const int members = read::integer(record, "memberCount");
    const int64_t minCP = read::integer64(record, "CPMinimum");
    const int openness = read::integer(record, "openness");
    const std::vector<std::string> specialties = read::texts(record, "specialties");
    const std::string message = read::text(record, "message");
    // XP is not demanded of a sent request. Reading it there would throw for a record without it
    // and lose the whole row, so 0 stands in and the badge is left alone further down.
    const int64_t xp = kind == kSentRequests ? 0 : read::integer64(record, "XP");
    // The emblem is optional, unlike the values above, whose absence throws ReadError.
    const auto emblem = record.find("emblem");
    fillClanColumns(nodes, kIName, kISpecialtyTouch1, kIEmblem, name, members, minCP, openness, specialties,
                    emblem != record.end() ? &*emblem : nullptr);
    if (auto feed = ClanListCells::at<NodeTextMultiLine>(nodes, kIFeed))
        feed->setText(message);
    if (kind != kSentRequests)
        showLevelBadge(nodes, kILevel, xp);
    // The icon is moved back to 0 for received invitations as well as out of view for the others,
    // so a cell that changes kind ends up right.
    if (auto flag = ClanListCells::at<NodeBase>(nodes, kIFlagIcon))
        flag->getTransformation().offset.x = kind == kReceivedInvitations ? 0.0f : kOutOfView;
    const std::string number = std::to_string(row);
    auto accept = ClanListCells::at<NodeButton>(nodes, kIAccept);
    // Each branch sets both buttons' visibility, because the four kinds share one cell type and a
    // button shown for one kind must not linger in another.
    switch (kind) {
    case kReceivedInvitations:
        ClanListCells::setActivity(nodes, kIFlagTouch, "flagTapped@" + number);
        setShown(nodes, kIAccept, true);
        if (accept)
            accept->setText("ACCEPT");
        ClanListCells::setActivity(nodes, kIAccept, "acceptTapped@" + number);
        setShown(nodes, kIDeny, true);
        ClanListCells::setActivity(nodes, kIDeny, "declineTapped@" + number);
        break;
    case kSentRequests:
    case kDeniedInvitations:
        setShown(nodes, kIAccept, true);
        if (accept)
            accept->setText("REMOVE");
        // The accept button doubles as REMOVE, and the activity tells the two kinds apart: row 2
        // becomes "removeTapped@2" for a sent request and "trashTapped@2" for a denied invitation.
        // Each handler looks in its own list, so mixing them up would act on another record.
        ClanListCells::setActivity(nodes, kIAccept, (kind == kSentRequests ? "removeTapped@" : "trashTapped@") + number);
        setShown(nodes, kIDeny, false);
        break;
    // Denied requests are shown for information, with neither button.
    default:
        setShown(nodes, kIAccept, false);
        setShown(nodes, kIDeny, false);
        break;
    }
}

void ClanSearchScreen::itemWasTapped(int, int section, int indexInSection, NodeCollectionViewer*)
{
    if (section < 0 || static_cast<size_t>(section) >= sectionKinds.size())
        return;
    const int kind = sectionKinds[static_cast<size_t>(section)];
    if (kind == kSuggested) {
        const KaloClan* clan = suggestedAt(indexInSection);
        if (!clan)
            return;
        // A copy: the switch below may change the suggestions.
        const std::string clanID = clan->ID;
        // The own clan can still be among the suggestions if the player joined it after they were
        // loaded, so the ID is compared again here and leads to the player's clan tab.
        if (clanID == ZPProductUserManager::sharedManager()->clan)
            ClanMenuBar::screen()->switchToTab(1, nullptr);
        else
            MyClanScreen::startForOtherClan(clanID);
        return;
    }
    const json* record = invitationAt(kind, indexInSection);
    if (!record)
        return;
    try {
        MyClanScreen::startForOtherClan(ClanInvitationRecord::text(*record, "clanID"));
    } catch (const ClanInvitationRecord::ReadError& error) {
        report(std::string("ClanSearchScreen: the tapped invitation names no clan (") + error.what() + ")");
    }
}

// ---- the invitation lists ----

void ClanSearchScreen::invitationsChanged()
{
    refreshInvitationLists();
}

// Rows are not touched here. The new lists are set aside, and the transition has the viewer ask
// getCollectionDetails, which takes them over together with the new counts.
void ClanSearchScreen::refreshInvitationLists()
{
    KaloClanManager* manager = KaloClanManager::sharedManager();
    pendingSentRequests = manager->myJoinRequests;
    pendingReceivedInvitations = manager->myInvitations;
    pendingDeniedInvitations = manager->myInvitationsDeclined;
    pendingDeniedRequests = manager->myJoinRequestsDenied;
    invitationListsChanged = true;
    if (collectionViewer)
        collectionViewer->startTransition();
}

// ---- the bar's actions ----

void ClanSearchScreen::searchByTag()
{
    auto box = typedNodeNamed<NodeTextEdit>("SearchBox", clan_search_detail::kScreen, true);
    if (!box)
        return;
    const std::string tag = box->getContentText();
    if (tag.size() != 4) {
        ZPFadingTextPopup::showText("Clan tag must be 4 characters long");
        return;
    }
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::getClan(
        tag, true,
        [](const json& reply) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            // A null reply counts as success with no clan found, so it gets a short notice and not
            // the error message of the failure path.
            if (reply.is_null())
                ZPFadingTextPopup::showText("Clan not found");
            else
                MyClanScreen::showWithClanData(reply);
        },
        [](const json&, const std::string& failure) { clan_search_detail::failed(failure); });
}

void ClanSearchScreen::createClanTapped()
{
    const int needed = ZPProductConfigManager::sharedManager()->getCPToCreateClan();
    const int have = ZPProductUserManager::sharedManager()->points;
    // Having exactly the needed points is enough: with 500 needed, 499 brings the popup and 500
    // goes on. Points are checked first, so a clan member short of points sees this popup and not
    // the one about leaving the clan.
    if (have < needed) {
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
            "NOT ENOUGH CP",
            "You must have at least " + ZPMath::numberToCommaSeperated(needed) +
                " CP (Collection Points) to create a new clan. You currently only have " +
                ZPMath::numberToCommaSeperated(have) + " CP. To earn collection points, collect more cards.",
            {"OK"}, [](int) {});
        return;
    }
    if (KaloClanManager::hasClan()) {
        ZPFadingTextPopup::showText("You must leave your clan before creating a new one.");
        return;
    }
    CreateClanScreen::showForNewClan();
}

void ClanSearchScreen::showSpecialtyName(const std::string& activity)
{
    const std::vector<std::string> parts = ZPString::splitString(activity, '@');
    if (parts.size() < 2)
        return;
    // The key follows the "@" that fillClanColumns wrote. A key without a row in the object store
    // shows nothing.
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloClanSpecialties", parts[1]);
    if (row.exists)
        ZPFadingTextPopup::showText(row["name"]);
}

// ---- the invitation rows' actions ----

std::shared_ptr<const json> ClanSearchScreen::rowFor(const std::string& activity, const std::vector<json>& list)
{
    const std::optional<std::string> suffix = ClanInvitationRecord::activitySuffix(activity);
    const std::optional<int64_t> row = suffix ? ClanInvitationRecord::decimal(*suffix) : std::nullopt;
    // Rows count from 0, so in a list of three "acceptTapped@2" names the last record and
    // "acceptTapped@3" gives null. A missing or non-decimal suffix gives null as well, and the
    // callers then do nothing.
    if (!row || *row < 0 || static_cast<uint64_t>(*row) >= list.size())
        return nullptr;
    // The record is copied into shared ownership because a dialog may stay open while the lists
    // are replaced; its answer must still concern the row that was tapped.
    return std::make_shared<const json>(list[static_cast<size_t>(*row)]);
}

void ClanSearchScreen::acceptTouched(const std::string& activity)
{
    const std::shared_ptr<const json> record = rowFor(activity, receivedInvitations);
    if (!record)
        return;
    // Checked before the dialog opens, so a player who already has a clan is not asked to confirm
    // a join.
    if (KaloClanManager::sharedManager()->clan) {
        ZPFadingTextPopup::showText("You are already in a clan");
        return;
    }
    ClanListCells::confirm(
        "Accept invitation to join?",
        "Accept " + clan_search_detail::clanNameOf(*record) + " Invitation to join their clan?", "ACCEPT", [record] {
            std::string clanID;
            try {
                clanID = ClanInvitationRecord::text(*record, "clanID");
            } catch (const ClanInvitationRecord::ReadError& error) {
                report(std::string("ClanSearchScreen: the invitation names no clan (") + error.what() + ")");
                return;
            }
            ZPQuickSpinnerScreen::addQuickSpinnerScreen();
            KaloServerCommand::joinClan(
                clanID, "",
                [clanID](const json& reply) {
                    // The clan ID is stored before the reply's data is read. If setClan or
                    // setMembers throws, the player still counts as a member, and the connection
                    // and the switch to the clan tab still follow.
                    KaloClanManager* manager = KaloClanManager::sharedManager();
                    manager->refreshInvitations();
                    ZPProductUserManager::sharedManager()->clan = clanID;
                    try {
                        // Either part may be absent from the reply and is then skipped. An
                        // exception in setClan also skips setMembers.
                        if (reply.is_object() && reply.contains("clan"))
                            manager->setClan(reply["clan"]);
                        if (reply.is_object() && reply.contains("members"))
                            manager->setMembers(reply["members"]);
                    } catch (const json::exception& error) {
                        report(std::string("ClanSearchScreen: the joined clan's data cannot be read (") +
                               error.what() + "); the chat brings it");
                    }
                    manager->connect();
                    ClanMenuBar::screen()->switchToTab(1, nullptr);
                    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                },
                [](const json&, const std::string& failure) { clan_search_detail::failed(failure); });
        });
}

void ClanSearchScreen::declineTouched(const std::string& activity)
{
    const std::shared_ptr<const json> record = rowFor(activity, receivedInvitations);
    if (!record)
        return;
    // Declining sends deleteInvite as false, whereas removing a request or trashing a denied
    // invite sends true. A failed decline does not reload the invitations.
    ClanListCells::confirm("Decline " + clan_search_detail::clanNameOf(*record) + "?", "Decline request to join?",
                           "DECLINE", [record] { clan_search_detail::sendDenyInvite(*record, false, false); });
}

void ClanSearchScreen::removeTouched(const std::string& activity)
{
    const std::shared_ptr<const json> record = rowFor(activity, sentRequests);
    if (!record)
        return;
    // This is the one action that reloads the invitations after a failure too, so the list is
    // brought up to date with the server either way.
    ClanListCells::confirm("Remove your request?",
                           "Remove the request you sent to " + clan_search_detail::clanNameOf(*record) + "?", "REMOVE",
                           [record] { clan_search_detail::sendDenyInvite(*record, true, true); });
}

void ClanSearchScreen::trashTouched(const std::string& activity)
{
    const std::shared_ptr<const json> record = rowFor(activity, deniedInvitations);
    if (!record)
        return;
    ClanListCells::confirmDelete("TrashClanRequestIncoming",
                                 "Delete denied invite from " + clan_search_detail::clanNameOf(*record) + "?",
                                 [record] { clan_search_detail::sendDenyInvite(*record, true, false); });
}

void ClanSearchScreen::flagTouched(const std::string& activity)
{
    const std::shared_ptr<const json> record = rowFor(activity, receivedInvitations);
    if (!record)
        return;
    // The invitation's message goes into the confirmation, and the IDs are read once the player
    // agrees. Nothing is sent if either is unreadable.
    ClanFlagConfirmation::confirm(ClanInvitationRecord::textOr(*record, "message"), [record] {
        std::string clanID;
        std::string userID;
        try {
            clanID = ClanInvitationRecord::text(*record, "clanID");
            userID = ClanInvitationRecord::text(*record, "userID");
        } catch (const ClanInvitationRecord::ReadError& error) {
            ClanListCells::reportFault(std::string("ClanSearchScreen: the flagged invitation cannot be named (") +
                                            error.what() + ")");
            return;
        }
        // No finishing step is passed, so flagging does not itself reload the lists and the row
        // stays. As in sendDenyInvite, the IDs are borrowed by reference and must be used before
        // this callback returns.
        ClanListCells::sendBehindSpinner([&](const auto& onSuccess, const auto& onFailure) {
            KaloServerCommand::flagClanInvite(clanID, userID, onSuccess, onFailure);
        });
    });
}
