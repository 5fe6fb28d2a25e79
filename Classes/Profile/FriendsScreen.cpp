/*
 * Shows the followed players and the player's own entry as one list ranked by points, with ways to
 * invite, follow, trade and open a profile. loadAndShow and reloadData both read the followed IDs,
 * fetch the summaries and pass the reply to takeList, which checks, completes and sorts it.
 * friendsList is then the one source for the cells, and its indices travel in the trade buttons'
 * activities, so a new list must be followed by a rebuild. Changes to the follows table come in
 * through gotZephrinObjectUpdateForType and start a reload.
 */
#include "Profile/FriendsScreen.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Common/KaloConstants.h"
#include "Common/KaloStyleHelper.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Networking/ZPIdentityManager.h"
#include "Platform/ZPPlatform.h"
#include "Profile/KaloReferralHelper.h"
#include "Profile/ProfileScreen.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPInputScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Trading/KaloOtherUser.h"
#include "Trading/KaloTradingScreensManager.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace friends_screen_detail {

const char* const kCell = "Friend";
const char* const kTrade = "TradeTapped";
// The order here fixes the positions in FriendCell: a name at place n is node n + 1 of a cell.
// Adding or moving a name means changing the enum and kCellNodeCount with it.
const char* const kCellNames[FriendsScreen::kCellNodeCount] = {
    "Avatar", "UsernameLabel", "CPLabel", "TradeButton", "RankLabel", "IdleLabel", "FStar1", "FStar2",
    "FStar3", "FStar4", "FStar5", "PStar1", "PStar2", "PStar3", "PStar4", "PStar5"};
// Slot 0 is not one of the named nodes, so counting starts at 1. The fair stars take slots 7 to 11
// and the polite ones 12 to 16.
enum FriendCell : size_t { kAvatar = 1, kName, kCP, kButton, kRank, kIdle, kFStar1, kPStar1 = kFStar1 + 5 };

// Server values: a member of another type reads as the fallback, never an exception.
std::string textOf(const json& entry, const char* key)
{
    const auto found = entry.is_object() ? entry.find(key) : entry.end();
    return entry.is_object() && found != entry.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A number sent as text, such as "4", is not converted and gives the fallback.
double numberOf(const json& entry, const char* key, double fallback)
{
    const auto found = entry.is_object() ? entry.find(key) : entry.end();
    return entry.is_object() && found != entry.end() && found->is_number() ? found->get<double>() : fallback;
}

long long pointsOf(const json& entry)
{
    const auto found = entry.is_object() ? entry.find("points") : entry.end();
    if (!entry.is_object() || found == entry.end() || !found->is_number())
        return 0;
    // Integers are read directly, because a double holds whole numbers exactly only up to 2^53. A
    // fraction is cut off: 12.9 gives 12.
    return found->is_number_integer() ? found->get<long long>() : static_cast<long long>(found->get<double>());
}

// Rounds a score of zero or more to the nearest whole number: 3.4 gives 3, 3.5 gives 4.
int halfStars(double score) { return static_cast<int>(score + 0.5); }

}  // namespace friends_screen_detail

FriendsScreen::FriendsScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    screenLayer = 27.0f;
    unloadOnStop = true;
    passesTouchesThrough = false;
    // The same table that gotZephrinObjectUpdateForType tests for before it reloads.
    objectTypesWhileActive = {KaloTables::KaloFollows};
}

FriendsScreen::~FriendsScreen() = default;

FriendsScreen* FriendsScreen::screen() { return sharedScreen<FriendsScreen>("FriendsScreen"); }

std::vector<std::string> FriendsScreen::followedIDs()
{
    std::vector<std::string> ids;
    for (const ZPRow& row : ZPZephrinObjectManager::sharedManager()->getPackagesForType(KaloTables::KaloFollows))
        ids.push_back(row.has("userFollowed") ? row["userFollowed"] : std::string());
    return ids;
}

// Builds the list for every path. A null reply stands for nobody followed and, like an invalid
// one, gives an empty array, so the result always holds at least the player's own entry.
void FriendsScreen::takeList(const json* reply)
{
    friendsList = reply && isValidUserList(*reply) ? *reply : json::array();
    appendSelfEntry();
    // Sorting comes after the own entry is added, so the player is ranked among the others: with
    // 500 points beside friends of 900 and 300 the player is second. Entries with equal points
    // come in no fixed order, as std::sort is not stable.
    std::sort(friendsList.begin(), friendsList.end(), [](const json& a, const json& b) {
        return friends_screen_detail::pointsOf(a) > friends_screen_detail::pointsOf(b);
    });
}

void FriendsScreen::loadAndShow()
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    FriendsScreen* shown = screen();
    const std::vector<std::string> ids = followedIDs();
    // With nobody followed there is nothing to ask the server for, so the screen appears at once
    // with the own entry alone.
    if (ids.empty()) {
        shown->takeList(nullptr);
        ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        shown->showWithTransition(ZPTransitionType::LayDown);
        return;
    }
    KaloServerCommand::getMultipleUsers(
        ids,
        [shown](const json& response) {
            // A reply that fails the check leaves only the own row, as a reload does.
            shown->takeList(&response);
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            shown->showWithTransition(ZPTransitionType::LayDown);
        },
        [](const json&, const std::string& failure) {
            // A failed request leaves the screen unshown and the previous friendsList untouched.
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(failure, "Error");
        });
}

// Loads the layout anew so that the cells are made from the current friendsList, which must
// therefore be replaced before this call. didLoadAll then has to attach the delegate again, as the
// viewer is a new one.
void FriendsScreen::rebuild()
{
    unloadAll();
    loadAll();
}

void FriendsScreen::reloadData()
{
    const std::vector<std::string> ids = followedIDs();
    if (ids.empty()) {
        // The list is rebuilt only while the screen is up; otherwise nothing needs doing, since
        // loadAndShow reads the follows itself.
        if (isScreenActive()) {
            takeList(nullptr);
            rebuild();
        }
        return;
    }
    KaloServerCommand::getMultipleUsers(
        ids,
        [this](const json& response) {
            // Tested when the reply arrives and not when the request goes out, because the player
            // may leave the screen in between.
            if (isScreenActive())
                rebuildWithReply(response);
        },
        [](const json&, const std::string& failure) { ZPShowMessage(failure, "Error"); });
}

void FriendsScreen::rebuildWithReply(const json& reply)
{
    takeList(&reply);
    rebuild();
}

// One incomplete entry rejects the whole reply, while an empty array passes. Only the presence of
// the keys is tested, not their types, which is why the cells still read values through textOf,
// numberOf and pointsOf.
bool FriendsScreen::isValidUserList(const json& reply)
{
    if (!reply.is_array())
        return false;
    static const char* const kKeys[] = {"ID", "name", "avatar", "points", "tradeFlags", "tradeActions"};
    for (const json& user : reply) {
        const bool complete = user.is_object() && std::all_of(std::begin(kKeys), std::end(kKeys),
                                                              [&user](const char* key) { return user.contains(key); });
        if (!complete) {
            report("Invalid server data detected");
            return false;
        }
    }
    return true;
}

// Adds the player in the same shape as a server summary, so that sorting and cell filling need no
// special path. "Self" marks the entry; its presence is what populateCellWithItem tests, not its
// value.
void FriendsScreen::appendSelfEntry()
{
    if (!friendsList.is_array())
        friendsList = json::array();
    const ZPProductUserManager* me = ZPProductUserManager::sharedManager();
    friendsList.push_back({{"Self", true},
                           {"ID", me->getUserID()},
                           {"name", me->name},
                           {"avatar", me->avatar},
                           {"points", me->points},
                           {"tradeFlags", me->tradeFlags},
                           {"tradeActions", me->tradeActions},
                           {"tradePoliteScore", me->tradePoliteScore},
                           {"tradeFairScore", me->tradeFairScore},
                           {"dateModified", me->dateModified}});
}

// Looks the row up by its key, so the argument must be in the form of the key; followedIDs reads
// the "userFollowed" column instead.
bool FriendsScreen::isFollowingUser(std::string key)
{
    return ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloFollows, key).exists;
}

void FriendsScreen::followUserIfValid(std::string user, bool showSuccess)
{
    if (isFollowingUser(user)) {
        ZPShowMessage("You are already following this user", "Error");
        return;
    }
    // The check above uses only local rows and so costs no request. Success does not touch
    // friendsList here: the list follows when the table reports its change.
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::followUser(
        user,
        [showSuccess](const json&) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            if (showSuccess)
                ZPShowMessage("User Successfully Followed", "Success");
        },
        [](const json&, const std::string& failure) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage("You must enter a valid 6 digit proile ID. " + failure, "Error");
        });
}

bool FriendsScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "inviteTapped") {
        shareInvitation();
        // Inviting and adding a friend return false although they were acted on; going back and
        // trading return true.
        return false;
    }
    if (activity == "addFriendTapped") {
        ZPInputScreen::showPopup("ADD FRIEND", {"Enter 6-Digit Profile ID or E-Mail"}, {"CANCEL", "ADD"}, false,
                                 [](int button, std::vector<std::string> fields) {
                                     // Button 0 is "CANCEL", so any other index means "ADD".
                                     if (button != 0) {
                                         std::string text = fields.empty() ? std::string() : fields[0];
                                         // Upper case is applied before the check for an existing
                                         // follow, so "ab12cd" is looked up and sent as "AB12CD".
                                         ZPString::toUppercase(text);
                                         followUserIfValid(text, true);
                                     }
                                     return true;
                                 },
                                 -1);
        return false;
    }
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    // The button's activity ends in "@" and a row index, so the name is searched for and not
    // compared.
    if (activity.find(friends_screen_detail::kTrade) != std::string::npos) {
        trade(activity);
        return true;
    }
    return false;
}

void FriendsScreen::trade(const std::string& activity)
{
    ZPProductUserManager* me = ZPProductUserManager::sharedManager();
    // Asked before the row is looked at: a player who may not trade gets the explanation whichever
    // button was tapped. The minimum read below is only for the text; canTrade makes the decision.
    if (!me->canTrade()) {
        const int minCP = ZPProductConfigManager::sharedManager()->getTradingMinCP();
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
            "TRADING REQUIRES MORE COLLECTION POINTS",
            "You only have " + std::to_string(me->points) + " of " + std::to_string(minCP) +
                " Collection Points (CP) needed to Trade. Gain collection points by collecting more cards. Higher "
                "rarity cards are worth more CP.",
            {"OK"}, [](int) {});
        return;
    }
    // "TradeTapped@2" gives the index 2, the third entry of the sorted list.
    const std::vector<std::string> parts = ZPString::splitString(activity, '@');
    if (parts.size() != 2)
        return;
    int index = -1;
    const std::string& digits = parts[1];
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // Partly numeric text such as "2x" would leave 2 in index, so whatever was not read to the end
    // becomes -1 and is caught by the range test.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        index = -1;
    if (!friendsList.is_array() || index < 0 || static_cast<size_t>(index) >= friendsList.size()) {
        report("Out of range index");
        return;
    }
    const json& entry = friendsList[static_cast<size_t>(index)];
    using namespace friends_screen_detail;
    // The partner is built from the summary already in the list, without another request. Text of
    // the wrong type becomes empty and missing points become 0.
    const KaloOtherUser partner(textOf(entry, "ID"), textOf(entry, "name"), textOf(entry, "avatar"),
                                static_cast<int>(pointsOf(entry)));
    KaloTradingScreensManager::sharedManager()->startTradeWithUser(partner, [] {}, [] {});
}

void FriendsScreen::shareInvitation()
{
    std::string id = ZPIdentityManager::sharedManager()->profileID();
    ZPString::toLowercase(id);
    // The path comes from the configuration and may be missing or of another type, so it is tested
    // before it is read as text.
    const json path = ZPProductConfigManager::sharedManager()->getConfiguration(ReferralSharePath);
    if (!path.is_string() || path.get<std::string>().empty()) {
        // Without a page the link would lead nowhere: share nothing rather than a broken link.
        ZPLogMessage("FriendsScreen invite: the configuration has no /ReferralConfig/SharePath; nothing is shared");
        return;
    }
    // The lower-case ID goes into both the message and the link. With the path "/join" and the ID
    // "AB12CD" the link ends in "/join.htm?u=ab12cd".
    ZPPlatform::socialShareMessage("Download and trade guns with me in Kalovex! My Profile ID is " + id, "",
                                   KaloReferralHelper::websiteBase() + path.get<std::string>() + ".htm?u=" + id);
}

void FriendsScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // Runs on each load, a rebuild included, because the viewer belongs to the layout just loaded.
    // The pointer shares ownership with the screen and points at its delegate base.
    if (auto viewer = std::dynamic_pointer_cast<NodeCollectionViewer>(nodeNamed("CollectionViewer", true, nullptr)))
        viewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
}

void FriendsScreen::gotZephrinObjectUpdateForType(const std::string& type, json& modifiedKeys)
{
    // The base class handles the update first, whatever the type; only a change of the follows
    // table leads to a new request.
    ZPScreen::gotZephrinObjectUpdateForType(type, modifiedKeys);
    if (type == KaloTables::KaloFollows)
        reloadData();
}

void FriendsScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                                         NodeNameLists&, NodeCollectionViewer*)
{
    using namespace friends_screen_detail;
    cellNodeNames[kCell] = std::vector<std::string>(std::begin(kCellNames), std::end(kCellNames));
    NodeCollectionSection section;
    section.cellType = kCell;
    // The own entry is counted too, so a player who follows nobody still gets one row.
    section.itemCount = friendsList.is_array() ? static_cast<int>(friendsList.size()) : 0;
    sections.push_back(section);
}

void FriendsScreen::populateCellWithItem(int flatIndex, int, int, std::string, NodeVector& nodes,
                                         NodeCollectionViewer*)
{
    using namespace friends_screen_detail;
    // The list needs slot 0 and the named nodes, 17 in all. This test must come before the next
    // one, which walks that range without checking the size.
    if (nodes.size() < static_cast<size_t>(kCellNodeCount) + 1 || !friendsList.is_array() || flatIndex < 0 ||
        static_cast<size_t>(flatIndex) >= friendsList.size())
        return;
    // One missing node leaves the whole cell unfilled. In return the code below may use the nodes
    // without testing them for null.
    if (std::any_of(nodes.begin() + 1, nodes.begin() + 1 + kCellNodeCount, [](const auto& node) { return !node; }))
        return;
    const json& entry = friendsList[static_cast<size_t>(flatIndex)];
    // Entries from the server may lack the activity and ratings: idle for long, no stars.
    const std::string idle = getActivityStringForTime(numberOf(entry, "dateModified", 0));
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(nodes[kIdle]))
        label->setText(idle);
    nodes[kIdle]->setColor(idle == "Active" ? KaloStyleHelper::GreenFont : KaloStyleHelper::GrayFont);
    std::vector<std::shared_ptr<NodeBase>> fair(nodes.begin() + kFStar1, nodes.begin() + kFStar1 + 5);
    setStarsToRating(fair, halfStars(numberOf(entry, "tradeFairScore", 0)));
    std::vector<std::shared_ptr<NodeBase>> polite(nodes.begin() + kPStar1, nodes.begin() + kPStar1 + 5);
    setStarsToRating(polite, halfStars(numberOf(entry, "tradePoliteScore", 0)));
    const bool self = entry.is_object() && entry.contains("Self");
    nodes[kButton]->setRenderEnabled(!self);
    // Visibility and offset are set for every row, not just the own one, so a cell that held the
    // own entry before gets its button back in place when filled with another.
    nodes[kButton]->getTransformation().offset = zcore::Vec3(self ? 4000.0f : 0.0f, 0.0f, 0.0f);
    if (auto button = std::dynamic_pointer_cast<NodeButton>(nodes[kButton]))
        button->setGenerateActivity(json(std::string(kTrade) + "@" + std::to_string(flatIndex)));
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(nodes[kRank]))
        label->setText(ZPMath::numberToOrdinal(flatIndex + 1));
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(nodes[kName]))
        label->setText(textOf(entry, "name"));
    if (auto image = std::dynamic_pointer_cast<NodeWebImage>(nodes[kAvatar]))
        image->swapToImage("KaloCollectableAvatars", textOf(entry, "avatar"));
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(nodes[kCP]))
        label->setText(ZPMath::numberToCommaSeperated(static_cast<long>(pointsOf(entry))));
}

void FriendsScreen::itemWasTapped(int flatIndex, int, int, NodeCollectionViewer*)
{
    if (!friendsList.is_array() || flatIndex < 0 || static_cast<size_t>(flatIndex) >= friendsList.size())
        return;
    // The own row opens a profile as well, since its entry carries the player's ID like the
    // others.
    ProfileScreen::pushUser(friends_screen_detail::textOf(friendsList[static_cast<size_t>(flatIndex)], "ID"));
}
