/*
 * Runs the page that shows one clan and its members, in two modes: the player's own clan, read
 * live from KaloClanManager, or another clan, read from a server reply and kept in clan and
 * members. viewingOtherClan picks the mode and is set together with clan before the page is shown,
 * because didLoadAll trims the buttons by it and unloadAll resets both. Taps come in through
 * handleNodeActivity and go to the action methods, which ask, call the server and report. Popup
 * and server callbacks can run after the page has unloaded, so they capture what they need or
 * fetch the page again through screen().
 */
#include "Clans/MyClanScreen.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductUserManager.h"
#include "Clans/ClanEmblemLinks.h"
#include "Clans/ClanMembersOptionsPopup.h"
#include "Clans/ClanMessageCheck.h"
#include "Clans/ClanMenuBar.h"
#include "Clans/KaloClan.h"
#include "Clans/KaloClanManager.h"
#include "Common/KaloStyleHelper.h"
#include "Foundation/ZPJSONValue.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPSimpleTimer.h"
#include "Foundation/ZPString.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPDoNotAskAgainPopupScreen.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPInputScreen.h"
#include "Screens/ZPOptionSelectScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Screens/ZPTextViewerPopup.h"
#include "Screens/ZPTutorialManager.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace my_clan_detail {
const char* const kScreen = "MyClanScreen";
const char* const kViewer = "CollectionViewer2";
const char* const kInviteLink = "https://kalovex.example/JoinMyClan7.html?ClanTag=";
// Horizontal offsets that push a node off the page. The node stays in the tree, so a later update
// can bring it back by setting the offset to 0.
constexpr float kOutOfView = 10000.0f;
constexpr float kFlagOutOfView = 4000.0f;
const zcore::Vec4 kOwnRow(0.8f, 0.8f, 0.8f, 1.0f);
const zcore::Vec4 kOtherRow(1.0f, 1.0f, 1.0f, 1.0f);
// Opaque enough to reach 3:1 on the row's dark shade (white at 0.3 never can).
const zcore::Vec4 kOnline(0.0f, 1.0f, 0.0f, 0.8f);
const zcore::Vec4 kOffline(1.0f, 1.0f, 1.0f, 0.6f);

// Positions in the node list that populateCellWithItem gets. They follow the names in
// getCollectionDetails, shifted by one: "Avatar" is 1 and "PlayerTitle" is 13. A name inserted
// there without its enumerator here would send the later values to the wrong nodes.
enum MemberCell : size_t {
    kAvatar = 1,
    kUsername,
    kRank,
    kLastWeek,
    kThisWeek,
    kTotal,
    kContainer,
    kCP,
    kSkill,
    kStars,
    kBanner,
    kActivity,
    kTitle,
};

std::shared_ptr<NodeBase> cellNode(const NodeVector& nodes, size_t i)
{
    // A position past the end gives null, and the setters below skip null, so a cell with fewer
    // nodes is filled as far as it goes.
    return i < nodes.size() ? nodes[i] : nullptr;
}

void setCellLabel(const NodeVector& nodes, size_t i, const std::string& text)
{
    // The cast gives null for a missing node as well as for one of another type, so both cases are
    // covered by this one test.
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(cellNode(nodes, i)))
        label->setText(text);
}

void swapCellImage(const NodeVector& nodes, size_t i, const std::string& type, const std::string& key)
{
    if (auto image = std::dynamic_pointer_cast<NodeWebImage>(cellNode(nodes, i)))
        image->swapToImage(type, key);
}

// Letters, digits and "-._~" stay; every other byte becomes %XX, so a tag cannot add query
// keys or cut the link.
std::string percentEncode(const std::string& value)
{
    std::string out;
    out.reserve(value.size());
    // The bytes are taken as unsigned because isalnum is undefined for negative values, and a
    // negative char would print as more than two hex digits.
    for (const unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            // Room for the percent sign, two hex digits and the terminating zero: "&" becomes
            // "%26", so the tag "A&B" gives "A%26B".
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

bool isOnline(const std::string& memberID)
{
    return KaloClanManager::sharedManager()->activeMembers.count(memberID) != 0;
}

// Name order of "NAME": ASCII letters folded, the other bytes unsigned, a prefix first.
bool foldedLess(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // The cast keeps tolower defined for bytes above 127. "bob" and "Bob" come out equal, and
        // "Al" comes before "alan" because the shared part ties and the shorter one wins.
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

void failedWithMessage(const std::string& failure)
{
    // The request that failed had put up a spinner, and its success path is not going to run, so
    // the spinner is taken down here before the message shows.
    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
    ZPShowMessage(failure, "ERROR");
}

void failedWithFadingText(const std::string& failure)
{
    // The same duty as in failedWithMessage; the difference is that the text goes through
    // ZPExtractServerError and fades by itself instead of being shown as an error message.
    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
    ZPFadingTextPopup::showText(ZPExtractServerError(failure));
}

std::string playerID()
{
    const std::shared_ptr<ZPUserObject> user = ZPIdentityManager::sharedManager()->currentUser;
    // An empty result means there is no current user. Callers must test for it before comparing
    // IDs, since an ID left empty would otherwise match.
    return user ? user->UserID : std::string();
}
} // namespace my_clan_detail

const std::vector<std::string>& MyClanScreen::sortTitles()
{
    // These texts are labels and keys at once: sortsBefore compares against them, and the chosen
    // one is stored under kSortSettingKey. Changing a title means changing sortsBefore too, and a
    // choice stored under the old text then falls back to rank order.
    static const std::vector<std::string> titles = {"RANK",         "NAME",         "LAST ACTIVITY",
                                                    "TOTAL XP",     "XP THIS WEEK", "XP LAST WEEK",
                                                    "COLLECTION POINTS", "SKILL",   "TOTAL STARS"};
    return titles;
}

MyClanScreen::MyClanScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+MyClanScreen");
    screenLayer = 15.0f;
    passesTouchesThrough = true;
    // Hiding the page therefore runs unloadAll, which drops the viewed clan.
    unloadOnStop = true;
}

MyClanScreen::~MyClanScreen()
{
    // The manager's set holds a plain pointer to this page, which must not outlive it. Erasing a
    // pointer that is not in the set does nothing.
    KaloClanManager::sharedManager()->delegates.erase(this);
}

MyClanScreen* MyClanScreen::screen()
{
    return sharedScreen<MyClanScreen>(my_clan_detail::kScreen);
}

MyClanScreenLinks& MyClanScreen::links()
{
    // Created at the first call, with its links empty until other code fills them. That is why the
    // handlers test a link before calling it.
    static MyClanScreenLinks slots;
    return slots;
}

// ---- starting ----

void MyClanScreen::startForClanTag(const std::string& clanTag, const std::string& inviteCode)
{
    // The values come from a link anyone can write: only sizes a tag or code can have.
    if (clanTag.empty() || clanTag.size() > kMaxLinkValueBytes || inviteCode.size() > kMaxLinkValueBytes) {
        ZPLogMessage("MyClanScreen: a clan link whose tag or code is empty or over 64 bytes is ignored");
        return;
    }
    // The code is stored when the reply has arrived, just before the page is shown, and is marked
    // fresh so that didLoadAll keeps it. If the request fails, the page's state stays as it was.
    fetchClan(clanTag, [inviteCode] {
        MyClanScreen* page = screen();
        page->inviteCode = inviteCode;
        page->inviteCodeFresh = true;
    });
}

void MyClanScreen::startForOtherClan(const std::string& clanID)
{
    // No code is set here, so the load that follows clears whatever an earlier link left behind.
    fetchClan(clanID, [] {});
}

void MyClanScreen::fetchClan(const std::string& clanIDOrTag, std::function<void()> beforeShowing)
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::getClan(
        clanIDOrTag, true,
        [beforeShowing](const json& reply) {
            // Must come before showWithClanData, which starts the transition: the load reads the
            // invite code and its fresh mark.
            beforeShowing();
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            showWithClanData(reply);
        },
        [](const json&, const std::string& failure) { my_clan_detail::failedWithMessage(failure); });
}

void MyClanScreen::showWithClanData(const json& reply)
{
    MyClanScreen* page = screen();
    const auto clanValue = reply.is_object() ? reply.find("clan") : reply.end();
    if (!reply.is_object() || clanValue == reply.end() || !clanValue->is_object()) {
        // Without this, the mark of a failed link would survive and the next clan opened would be
        // shown with a code that belongs to another.
        page->inviteCodeFresh = false;
        ZPFadingTextPopup::showText("Clan not found");
        return;
    }
    // Read whole before anything is shown: a reply with a bad value shows nothing half-read.
    std::shared_ptr<KaloClan> readClan;
    std::vector<std::shared_ptr<KaloClanMember>> readMembers;
    const auto memberList = reply.find("members");
    const bool hasMembers = memberList != reply.end() && memberList->is_array();
    // One unreadable member rejects the whole reply. The page's own fields are written after this
    // block, so they still hold their former values when the catch returns.
    try {
        readClan = std::make_shared<KaloClan>(*clanValue);
        if (hasMembers)
            for (const json& member : *memberList)
                readMembers.push_back(std::make_shared<KaloClanMember>(member));
    } catch (const json::exception& error) {
        page->inviteCodeFresh = false;
        report(std::string("MyClanScreen: the clan reply cannot be read (") + error.what() + ")");
        ZPFadingTextPopup::showText("Clan not found");
        return;
    }
    // The mode and the clan must be in place before the transition below, since didLoadAll decides
    // by them which buttons stay and what the header shows.
    page->viewingOtherClan = true;
    page->clan = readClan;
    if (hasMembers)
        page->members = std::move(readMembers);
    page->showWithTransition(ZPTransitionType::LayDown);
}

// ---- loading ----

bool MyClanScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    // A link that is not installed is logged and the tap still counts as handled.
    MyClanScreenLinks& slots = links();
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
    } else if (activity == "editButtonTapped") {
        if (slots.showForModify)
            slots.showForModify();
        else
            ZPLogMessage("MyClanScreen: no link is installed for the clan edit form; nothing happens.");
    } else if (activity == "sortButtonTapped") {
        sortButtonTapped();
    } else if (activity == "leaveButtonTapped") {
        leaveButtonTapped();
    } else if (activity == "leaderButtonTapped") {
        ZPTextViewerPopup::showPopupWithFile("CLAN LEADER GUIDE", "LeaderGuide.txt");
    } else if (activity == "clanStoreButtonTapped") {
        openClanStore();
    } else if (activity == "joinButtonTapped") {
        joinButtonTapped();
    } else if (activity == "emblemTouched") {
        // Taken so the touch goes no further.
    } else if (activity == "requestsButtonTapped") {
        ZPScreen* requests = slots.requestsScreen ? slots.requestsScreen() : nullptr;
        if (requests)
            requests->showWithTransition(ZPTransitionType::LayDown);
        else
            ZPLogMessage("MyClanScreen: no link is installed for the join requests screen; nothing happens.");
    } else if (activity == "specialty1Tapped") {
        // The buttons are numbered from 1, the specialties list from 0.
        specialtyTapped(0);
    } else if (activity == "specialty2Tapped") {
        specialtyTapped(1);
    } else if (activity == "specialty3Tapped") {
        specialtyTapped(2);
    } else if (activity == "flagTouched") {
        flagTapped();
    } else if (activity == "inviteButtonTapped") {
        inviteButtonTapped();
    } else {
        // Reports the activity as not handled; the branches above all end in true.
        return false;
    }
    return true;
}

void MyClanScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    // A stored value that is not a text is ignored and the current sort key stays. A text that
    // matches no title is accepted and sorts by rank.
    if (environment->doesDataExistForKey(kSortSettingKey)) {
        const json stored = environment->getDataForKey(kSortSettingKey);
        if (stored.is_string())
            sortKey = stored.get<std::string>();
    }
    // An invite code lasts for one load. A link sets the mark, this load clears the mark and keeps
    // the code, and the next load without a new link finds no mark and clears the code.
    if (inviteCodeFresh)
        inviteCodeFresh = false;
    else
        inviteCode.clear();

    KaloClanManager* manager = KaloClanManager::sharedManager();
    if (viewingOtherClan) {
        if (ZPProductUserManager::sharedManager()->clan.empty())
            ZPTutorialManager::sharedManager()->reachedTrigger("TryJoiningClan");
        // These act on the player's own clan. The other branch does the reverse and removes the
        // join button and the title container.
        for (const char* name : {"EditButton", "ClanStoreButton", "InviteButton", "LeaveButton", "RequestsButton"})
            removeNodeNamed(name);
        // Has to follow the invite code handling above, because the button's text depends on
        // whether a code is held.
        updateJoinButton();
        std::string title = clan ? clan->name : std::string();
        ZPString::toUppercase(title);
        setTextNode("OtherClanTitle", "VIEWING " + title, true);
    } else {
        ZPTutorialManager::sharedManager()->reachedTrigger("TryInvitingClan");
        // Just the own-clan page listens to the manager; another clan's page shows a fixed reply
        // that the manager's news does not concern.
        manager->delegates.insert(this);
        removeNodeNamed("OtherClanContainer");
        removeNodeNamed("JoinButton");
    }
    updateRequestsBadge();
    fillHeader();
    // The delegate pointer uses the aliasing constructor: it points to the delegate part of this
    // object but shares the screen's ownership count, so no second count is started for the same
    // object.
    if (auto viewer = typedNodeNamed<NodeCollectionViewer>(my_clan_detail::kViewer, my_clan_detail::kScreen, true))
        viewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
}

void MyClanScreen::unloadAll()
{
    ZPScreen::unloadAll();
    // The screen object is shared and shown again later. Without this reset, opening the own clan
    // after another one would start in the wrong mode.
    viewingOtherClan = false;
    clan.reset();
    KaloClanManager::sharedManager()->delegates.erase(this);
}

void MyClanScreen::removeNodeNamed(const std::string& name)
{
    // Giving the node an empty parent takes it off the page. An unknown name is ignored.
    if (std::shared_ptr<NodeBase> node = nodeNamed(name, true, nullptr))
        node->setParent(std::weak_ptr<NodeBase>());
}

std::shared_ptr<KaloClan> MyClanScreen::shownClan() const
{
    // Can be null in either mode: before a reply was stored, after unloadAll, or when the manager
    // holds no clan. Callers check before use.
    return viewingOtherClan ? clan : KaloClanManager::sharedManager()->clan;
}

void MyClanScreen::updateJoinButton()
{
    std::shared_ptr<NodeButton> button = typedNodeNamed<NodeButton>("JoinButton", my_clan_detail::kScreen, true);
    if (!button || !clan)
        return;
    KaloClanManager* manager = KaloClanManager::sharedManager();
    hasInvitation = false;
    hasPendingRequest = false;
    // A missing "clanID" becomes a JSON null, which equals no text, so such an entry never
    // matches. A denied entry is passed over. The entries must be objects, since value() throws on
    // other types.
    for (const json& invitation : manager->myInvitations)
        if (invitation.value("clanID", json()) == clan->ID && !invitation.value("denied", false))
            hasInvitation = true;
    for (const json& request : manager->myJoinRequests)
        if (request.value("clanID", json()) == clan->ID && !request.value("denied", false))
            hasPendingRequest = true;
    // The first match wins. A player who has a clan, or a closed clan (openness 2) without a code,
    // is settled before any invitation counts; an invitation or code then goes before a pending
    // request. An open clan with none of these keeps the button as the layout made it.
    if (KaloClanManager::hasClan() || (clan->openness == 2 && inviteCode.empty())) {
        setButtonStyle(button, 2);
    } else if (hasInvitation || !inviteCode.empty()) {
        button->setText("ACCEPT INVITE");
    } else if (hasPendingRequest) {
        button->setText("REQUEST PENDING");
        setButtonStyle(button, 2);
    } else if (clan->openness == 1) {
        button->setText("REQUEST TO JOIN");
    }
}

void MyClanScreen::updateRequestsBadge()
{
    // The count concerns requests to the player's own clan, so it has no place on another clan's
    // page.
    if (viewingOtherClan)
        return;
    std::shared_ptr<NodeBase> badge = nodeNamed("RequestsBadge", true, nullptr);
    if (!badge) {
        ZPAlertMessage("Badge node missing");
        return;
    }
    const int count = KaloClanManager::sharedManager()->joinRequestCount;
    if (count != 0) {
        badge->getTransformation().offset.x = 0.0f;
        setTextNode("RequestsBadgeText", std::to_string(count), true);
    } else {
        // Moved instead of removed, because clanCountsChanged may need to show it again while the
        // page is open.
        badge->getTransformation().offset.x = my_clan_detail::kOutOfView;
    }
}

void MyClanScreen::fillHeader()
{
    const std::shared_ptr<KaloClan> shown = shownClan();
    // Runs at load and again at each clanUpdated. With no clan to show, the texts stay as they
    // are.
    if (!shown)
        return;
    const KaloClan& c = *shown;
    setTextNode("ClanNameLabel", c.name + " [" + c.tag + "]", true);
    setTextNode("CPReqValue", ZPMath::numberTo5Digits(c.minCP) + "+", true);
    setTextNode("OpennessValue", KaloClanManager::getOpennessText(c.openness), true);
    // The numbers are role values, from 3 for the leader down to 0 for a plain member. getRoleName
    // supplies the default where the clan has no name of its own.
    setTextNode("LeaderLabel", c.getRoleName(3), true);
    setTextNode("CoLeaderLabel", c.getRoleName(2), true);
    setTextNode("OfficerLabel", c.getRoleName(1), true);
    setTextNode("MemberLabel", c.getRoleName(0), true);
    setTextNode("MembersCount", std::to_string(c.members) + "/50", true);
    setTextNode("TotalXPLabel", "Total XP: " + ZPMath::numberToCommaSeperated(static_cast<long>(c.XP)), true);
    const ClanLevelInfo level = KaloClanManager::getLevelForXP(c.XP);
    setTextNode("PointsLabel",
                ZPMath::numberToCommaSeperated(static_cast<long>(level.xpIntoLevel)) + "/" +
                    ZPMath::numberToCommaSeperated(static_cast<long>(level.levelXP)),
                true);
    auto bar = typedNodeNamed<NodeProgressIndicator>("XPBar", my_clan_detail::kScreen, true);
    auto levelIcon = typedNodeNamed<NodeWebImage>("LevelIcon", my_clan_detail::kScreen, true);
    auto startIcon = typedNodeNamed<NodeWebImage>("StartLevelIcon", my_clan_detail::kScreen, true);
    auto endIcon = typedNodeNamed<NodeWebImage>("EndLevelIcon", my_clan_detail::kScreen, true);
    // The bar and its icons change together or not at all, so a layout that lacks one of them does
    // not show a level that disagrees with the bar. 1500 XP into a level of 6000 gives 0.25.
    if (bar && levelIcon && startIcon && endIcon) {
        // A level that spans no XP shows a full bar rather than a non-finite one.
        const double progress =
            level.levelXP > 0 ? static_cast<double>(level.xpIntoLevel) / static_cast<double>(level.levelXP) : 1.0;
        bar->setProgressPercent(static_cast<float>(progress));
        levelIcon->swapToImage("KaloClanLevel", "Level" + std::to_string(level.level));
        startIcon->swapToImage("KaloClanLevel", "Level" + std::to_string(level.level));
        // The far end of the bar stands for the level to come: at level 7 the bar runs from
        // "Level7" to "Level8".
        endIcon->swapToImage("KaloClanLevel", "Level" + std::to_string(level.level + 1));
    }
    setTextNode("FoundedLabel",
                "Founded " +
                    ZPSynchedTimeManager::getMonthNameForBase0Index(ZPSynchedTimeManager::getUTCMonthBase0(c.dateCreated)) +
                    " " + std::to_string(ZPSynchedTimeManager::getUTCYear(c.dateCreated)),
                true);
    if (auto bio = typedNodeNamed<NodeTextMultiLine>("ClanBio", my_clan_detail::kScreen, true))
        bio->setText(c.bio);
    // The icon nodes are numbered from 1, so specialties[0] goes to "Specialty1". A specialty
    // without such a node is skipped.
    for (size_t i = 0; i < c.specialties.size(); ++i)
        if (auto icon = typedNodeNamed<NodeWebImage>("Specialty" + std::to_string(i + 1), my_clan_detail::kScreen, true))
            icon->swapToImage("KaloClanSpecialties", c.specialties[i]);
    showEmblem(c);

    std::shared_ptr<NodeBase> edit = nodeNamed("EditButton", false, nullptr);
    std::shared_ptr<NodeBase> leaderButton = nodeNamed("LeaderButton", false, nullptr);
    std::shared_ptr<NodeBase> flag = nodeNamed("FlagIcon", true, nullptr);
    const std::string me = my_clan_detail::playerID();
    // Leader controls need a known player. The test runs at each fill, so a change of leader in
    // the manager's clan moves the edit and guide buttons with it. A leader gets the edit button
    // and loses the flag; the other viewers get the flag.
    if (edit && !me.empty() && flag) {
        const bool leader = c.leader == me;
        if (leader)
            showLeaderGuideOnce();
        edit->setRenderEnabled(leader);
        if (leaderButton)
            leaderButton->setRenderEnabled(leader);
        flag->getTransformation().offset.x = leader ? my_clan_detail::kFlagOutOfView : 0.0f;
    } else if (leaderButton) {
        leaderButton->setRenderEnabled(false);
    }
}

void MyClanScreen::showEmblem(const KaloClan& shown)
{
    std::shared_ptr<NodeBase> node = nodeNamed("Emblem", true, nullptr);
    if (!node)
        return;
    // A value that is not a list leaves the emblem without layers.
    if (!ClanEmblemCalls::setEmblemLayers(
            node, shown.emblem.is_array() ? shown.getEmblemLayers() : std::vector<std::string>()))
        reportWrongNodeType("Emblem", my_clan_detail::kScreen);
}

void MyClanScreen::openClanStore()
{
    ClanEmblemCalls::showClanStore();
}

// ---- the member list ----

bool MyClanScreen::sortsBefore(const std::string& key, const KaloClanMember& a, const KaloClanMember& b)
{
    // Names go up, figures go down with the largest first. The comparisons are strict, so equal
    // members give false both ways, which std::sort requires.
    if (key == "NAME")
        return my_clan_detail::foldedLess(a.name, b.name);
    if (key == "TOTAL XP")
        return a.clanXPTotal > b.clanXPTotal;
    if (key == "XP THIS WEEK")
        return a.periodXP > b.periodXP;
    if (key == "XP LAST WEEK")
        return a.lastPeriodXP > b.lastPeriodXP;
    if (key == "LAST ACTIVITY") {
        // Members who are online come first whatever their dates; the last session decides just
        // between two members of the same state.
        const bool aOnline = my_clan_detail::isOnline(a.ID);
        const bool bOnline = my_clan_detail::isOnline(b.ID);
        if (aOnline != bOnline)
            return aOnline;
        return a.dateLastSession > b.dateLastSession;
    }
    if (key == "COLLECTION POINTS")
        return a.points > b.points;
    if (key == "SKILL")
        return a.skill > b.skill;
    if (key == "TOTAL STARS")
        return a.stars > b.stars;
    // Reached for "RANK" and for any key that matches no title, so an unknown stored key still
    // gives a proper order. Higher roles come first.
    if (a.clanRole != b.clanRole)
        return a.clanRole > b.clanRole;
    return a.name > b.name;
}

void MyClanScreen::sortMembers()
{
    const std::string key = sortKey;
    // The members are dereferenced, so the list must hold no null pointer. std::sort is not
    // stable: members that tie may change places from one sort to the next.
    std::sort(members.begin(), members.end(),
              [&key](const auto& a, const auto& b) { return sortsBefore(key, *a, *b); });
}

std::string MyClanScreen::activityText(double dateLastSessionMs, double nowSeconds)
{
    // The session time is in milliseconds and the current time in seconds, hence the division by
    // 1000; 86400 seconds make a day. A session 3.5 days ago gives "IDLE 3 DAYS", and a date of 0,
    // the default, gives "IDLE 7+ DAYS". A date ahead of the clock gives a negative number and
    // counts as today.
    const double days = (nowSeconds - dateLastSessionMs / 1000.0) / 86400.0;
    if (days < 1.0)
        return "ACTIVE TODAY";
    if (days < 7.0)
        return "IDLE " + std::to_string(static_cast<long long>(days)) + " DAYS";
    return "IDLE 7+ DAYS";
}

void MyClanScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                                        NodeNameLists&, NodeCollectionViewer*)
{
    // The own list is taken from the manager afresh whenever the viewer asks. For another clan,
    // members holds what showWithClanData read and is just sorted again.
    if (!viewingOtherClan)
        members = KaloClanManager::sharedManager()->getMembers();
    // Sorting before the count is handed over makes the viewer's flat index the same as the index
    // in members, which populateCellWithItem and itemWasTapped rely on.
    sortMembers();
    NodeCollectionSection section;
    section.cellType = "Members";
    section.itemCount = static_cast<int>(members.size());
    sections = {section};
    // The key must equal the section's cellType, and the order of the names must match MemberCell.
    cellNodeNames["Members"] = {"Avatar",     "UsernameLabel", "MemberRankLabel", "LastWeekValue", "ThisWeekValue",
                                "TotalValue", "CellContainer", "CPLabel",         "SkillLabel",    "StarsLabel",
                                "Banner",     "ActivityLabel", "PlayerTitle"};
}

void MyClanScreen::populateCellWithItem(int flatIndex, int, int, std::string, NodeVector& nodes, NodeCollectionViewer*)
{
    using namespace my_clan_detail;
    // The negative case is tested before the cast, which would otherwise turn it into a huge
    // index.
    if (flatIndex < 0 || static_cast<size_t>(flatIndex) >= members.size()) {
        report("Out of index item");
        return;
    }
    const KaloClanMember& m = *members[static_cast<size_t>(flatIndex)];
    swapCellImage(nodes, kAvatar, "KaloCollectableAvatars", m.avatar);
    setCellLabel(nodes, kUsername, m.name);
    setCellLabel(nodes, kLastWeek, ZPMath::numberToCommaSeperated(m.lastPeriodXP));
    setCellLabel(nodes, kThisWeek, ZPMath::numberToCommaSeperated(m.periodXP));
    setCellLabel(nodes, kTotal, ZPMath::numberToCommaSeperated(m.clanXPTotal));
    setCellLabel(nodes, kCP, ZPMath::numberTo5Digits(m.points));
    setCellLabel(nodes, kSkill, ZPMath::numberToCommaSeperated(m.skill));
    setCellLabel(nodes, kStars, ZPMath::numberToCommaSeperated(m.stars));
    setCellLabel(nodes, kTitle, m.title);
    swapCellImage(nodes, kBanner, "KaloProfileBanner", m.banner);
    // The chat's list of active members outranks the stored date, so a member who is online never
    // reads as idle. Both branches set the colour as well as the text, so neither is left over
    // from an earlier fill.
    if (auto activity = std::dynamic_pointer_cast<NodeTextLabel>(cellNode(nodes, kActivity))) {
        if (isOnline(m.ID)) {
            activity->setColor(kOnline);
            activity->setText("ACTIVE");
        } else {
            activity->setColor(kOffline);
            activity->setText(activityText(m.dateLastSession, static_cast<double>(ZPSimpleTimer::GetCurrentTime())));
        }
    }
    // Both cases set a colour, so a cell that showed the player's own row before does not keep
    // that shade for someone else.
    if (auto container = cellNode(nodes, kContainer))
        container->setColor(m.ID == ZPProductUserManager::sharedManager()->getUserID() ? kOwnRow : kOtherRow);
    // Rank names belong to the clan and not to the member, so without a clan the rank label is
    // left alone.
    const std::shared_ptr<KaloClan> shown = shownClan();
    auto rank = std::dynamic_pointer_cast<NodeTextLabel>(cellNode(nodes, kRank));
    if (rank && shown) {
        rank->setColor(KaloClanManager::getRoleColor(m.clanRole));
        rank->setText(shown->getRoleName(m.clanRole));
    }
}

void MyClanScreen::itemWasTapped(int flatIndex, int, int, NodeCollectionViewer*)
{
    if (flatIndex < 0 || static_cast<size_t>(flatIndex) >= members.size()) {
        report("Out of index item");
        return;
    }
    // A copy of the shared pointer keeps this member alive for the popup, even if a reload
    // replaces the list meanwhile.
    const std::shared_ptr<KaloClanMember> member = members[static_cast<size_t>(flatIndex)];
    // In another clan a tap leads to the profile; the options popup below is for members of the
    // player's own clan.
    if (viewingOtherClan) {
        if (links().pushUser)
            links().pushUser(member->ID);
        else
            ZPLogMessage("MyClanScreen: no link is installed for the profile screen; nothing happens.");
        return;
    }
    const std::string me = my_clan_detail::playerID();
    if (me.empty())
        return;
    if (member->ID == me)
        ZPFadingTextPopup::showText("This is your profile");
    else
        ClanMembersOptionsPopup::screen()->showForMember(member, nullptr);
}

void MyClanScreen::sortButtonTapped()
{
    ZPOptionSelectScreen::ShowWithTitles("SORT BY", sortTitles(), {}, true, [](std::string title, int index) {
        // An index of -1 carries no choice, so the order and the stored setting stay as they are.
        if (index == -1)
            return;
        MyClanScreen* page = screen();
        page->sortKey = title;
        // The page can have unloaded while the selection was open. The key is kept and stored all
        // the same, and the next load sorts by it.
        if (page->nodeController)
            if (auto viewer = page->typedNodeNamed<NodeCollectionViewer>(my_clan_detail::kViewer,
                                                                         my_clan_detail::kScreen, true))
                viewer->startTransition();
        ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
        environment->setData(title, kSortSettingKey, Persistent);
        environment->saveEnvironment();
    });
}

// ---- the clan manager's news ----

void MyClanScreen::clanUpdated()
{
    if (auto viewer = typedNodeNamed<NodeCollectionViewer>(my_clan_detail::kViewer, my_clan_detail::kScreen, true))
        viewer->reloadItems(false, false, true);
    // The clan is looked up again through shownClan, so a new clan object in the manager replaces
    // the one shown before.
    fillHeader();
}

void MyClanScreen::bootedFromClan()
{
    if (viewingOtherClan)
        return;
    // The same tab that leaveClanNow opens, so being removed and leaving end in the same place.
    ClanMenuBar::screen()->switchToTab(4, nullptr);
}

void MyClanScreen::clanCountsChanged()
{
    updateRequestsBadge();
}

// ---- actions ----

void MyClanScreen::showLeaderGuideOnce()
{
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    // What counts is that the key exists, not its value. fillHeader calls this at each fill for a
    // leader, and the stored key is what keeps the guide from opening again.
    if (environment->doesDataExistForKey("ShowLeaderGuideOnce"))
        return;
    ZPTextViewerPopup::showPopupWithFile("CLAN LEADER GUIDE", "LeaderGuide.txt");
    environment->setData(true, "ShowLeaderGuideOnce", Persistent);
    environment->saveEnvironment();
}

void MyClanScreen::specialtyTapped(int index)
{
    const std::shared_ptr<KaloClan> shown = shownClan();
    // The page has three specialty buttons, but a clan may list fewer, so a tap on an unused one
    // ends here.
    if (!shown || index < 0 || static_cast<size_t>(index) >= shown->specialties.size())
        return;
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(
        "KaloClanSpecialties", shown->specialties[static_cast<size_t>(index)]);
    // A specialty for which the object store has no row shows nothing.
    if (row.exists)
        ZPFadingTextPopup::showText(row["name"]);
}

void MyClanScreen::joinButtonTapped()
{
    if (!clan)
        return;
    const KaloClan& c = *clan;
    const char* refusal = nullptr;
    // The first reason that applies is the one the player reads: a full clan that also asks for
    // more CP is reported as full. The checks here mirror those of updateJoinButton, whose flags
    // they use, so the two should change together.
    if (c.members >= kMaxMembers)
        refusal = "This clan is already full";
    else if (c.openness == 2 && inviteCode.empty())
        refusal = "This clan is closed and is by invite only";
    else if (ZPProductUserManager::sharedManager()->points < c.minCP)
        refusal = "Your CP is too low to join this clan";
    else if (KaloClanManager::hasClan())
        refusal = "You must leave your current clan before joining";
    else if (hasPendingRequest)
        refusal = "Your request is already waiting for approval";
    if (refusal) {
        ZPFadingTextPopup::showText(refusal);
        return;
    }
    // Openness 1 needs approval unless an invitation or a code already grants it. A clan with
    // openness 2 gets this far just with a code, and goes straight to the confirmation.
    if (c.openness == 1 && !hasInvitation && inviteCode.empty()) {
        showJoinRequestPopup();
        return;
    }
    confirmJoin();
}

void MyClanScreen::confirmJoin()
{
    // The page unloads when it hides: what the answer needs is kept here.
    const std::shared_ptr<KaloClan> joining = clan;
    const std::string code = inviteCode;
    const bool invited = hasInvitation;
    // From here on clan may be null, because hiding leads to unloadAll. The code below uses
    // joining, code and invited instead.
    hideWithTransition(ZPTransitionType::PickUp);
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "JOIN CLAN", "Do you want to join " + joining->name + "?", {"CANCEL", "JOIN"},
        [joining, code, invited](int choice) {
            // The choice is the position in the button list, so 1 is "JOIN".
            if (choice != 1)
                return;
            ZPQuickSpinnerScreen::addQuickSpinnerScreen();
            KaloServerCommand::joinClan(
                joining->ID, code,
                [joining, invited](const json& reply) {
                    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                    ZPProductUserManager::sharedManager()->clan = joining->ID;
                    KaloClanManager* manager = KaloClanManager::sharedManager();
                    if (reply.is_object()) {
                        // By now the server has accepted the player, so unreadable data is logged
                        // and the steps after it still run. Both parts share one try: a clan that
                        // throws means the members are not applied either.
                        try {
                            if (reply.contains("clan"))
                                manager->setClan(reply["clan"]);
                            if (reply.contains("members"))
                                manager->setMembers(reply["members"]);
                        } catch (const json::exception& error) {
                            report(std::string("MyClanScreen: the joined clan's data cannot be read (") +
                                   error.what() + "); the chat brings it");
                        }
                    }
                    manager->connect();
                    ClanMenuBar* bar = ClanMenuBar::screen();
                    // Without an active menu bar there is no tab to switch, so a short text tells
                    // the player that the join worked.
                    if (bar->isScreenActive())
                        bar->switchToTab(1, nullptr);
                    else
                        ZPFadingTextPopup::showText("You have joined the clan");
                    // The flag was captured before the page unloaded. Joining through an
                    // invitation makes the manager's list out of date, so it is fetched again.
                    if (invited)
                        manager->refreshInvitations();
                },
                [](const json&, const std::string& failure) { my_clan_detail::failedWithFadingText(failure); });
        });
}

void MyClanScreen::showJoinRequestPopup()
{
    // Keeps the clan alive for the popup and the request, both of which can end after the page has
    // dropped it.
    const std::shared_ptr<KaloClan> requested = clan;
    ZPInputScreen::showPopup(
        "Request To Join " + requested->name, {"Personal Message For Request"}, {"CANCEL", "SEND REQUEST"}, false,
        [requested](int button, std::vector<std::string> fields) {
            // Returning true closes the popup, returning false keeps it open with the typed text.
            // Cancelling is therefore true.
            if (button != 1)
                return true;
            const std::string message = fields.empty() ? std::string() : fields[0];
            // size() counts bytes and not letters: in UTF-8 an "é" takes two.
            if (message.size() > kMaxRequestBytes) {
                // Said to the player too: the popup stays open and needs a reason.
                ZPAlertMessage("Your message must be under 150 characters");
                ZPFadingTextPopup::showText("Your message must be under 150 characters");
                return false;
            }
            if (ClanMessageCheck::refusedForProfanity(message))
                return false;
            ZPQuickSpinnerScreen::addQuickSpinnerScreen();
            KaloServerCommand::requestJoinClan(
                requested->ID, message,
                [](const json& reply) {
                    KaloClanManager::sharedManager()->addSentJoinRequest(reply);
                    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                    // The button needs no update here, because updateJoinButton works out the
                    // pending state again at the next load.
                    screen()->hideWithTransition(ZPTransitionType::PickUp);
                },
                [](const json&, const std::string& failure) { my_clan_detail::failedWithFadingText(failure); });
            // The popup closes as soon as the request is sent; the spinner covers the wait for the
            // answer.
            return true;
        },
        -1);
}

void MyClanScreen::leaveButtonTapped()
{
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "LEAVE CLAN?", "Are you sure you want to leave this clan?", {"CANCEL", "LEAVE"}, [](int choice) {
            if (choice == 0)
                return;
            // Two questions in a row: this one, then the XP warning if there is XP to lose.
            // leaveClanNow runs after both. The page is fetched through screen() each time, since
            // the popups do not hold it.
            screen()->warnAboutLeaveIfNeeded([] { screen()->leaveClanNow(); });
        });
}

void MyClanScreen::warnAboutLeaveIfNeeded(std::function<void()> action)
{
    // With no clan XP there is nothing to forfeit, so the action runs at once without a second
    // question.
    if (ZPProductUserManager::sharedManager()->clanXPTotal == 0) {
        action();
        return;
    }
    ZPDoNotAskAgainPopupScreen::showPopup(
        "LoseXPOnLeave", "FORFEIT CLAN XP?",
        "Leaving your clan will reset all of your clan XP records, even if you return to the same clan. This may also "
        "make it harder to claim your rewards for this week.",
        "CANCEL", "LEAVE CLAN", [action](bool proceed) {
            if (proceed)
                action();
        });
}

void MyClanScreen::leaveClanNow()
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    // Closing the chat while leaving is neither retried nor told as a boot.
    KaloClanManager::sharedManager()->connectionWanted = false;
    KaloServerCommand::leaveClan(
        [](const json&) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            KaloClanManager* manager = KaloClanManager::sharedManager();
            // The local clan data goes once the server has confirmed. Until then a refusal can
            // still leave the player in the clan with everything in place.
            manager->clearClanData();
            manager->disconnect();
            ClanMenuBar::screen()->switchToTab(4, nullptr);
        },
        [](const json&, const std::string& failure) {
            // The player is still a member, so the connection is wanted again. Without this line
            // the flag cleared above would stay off after a refusal.
            KaloClanManager::sharedManager()->connectionWanted = true;
            my_clan_detail::failedWithMessage(failure);
        });
}

void MyClanScreen::flagTapped()
{
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "FLAG CLAN CONTENT",
        "Only do this if the clans NAME, TAG, ROLES, or BIO is offensive. Flagging for other reasons may get you MUTED "
        "or BANNED from the game",
        {"CANCEL", "FLAG OFFENSIVE"}, [](int choice) {
            if (choice == 0)
                return;
            screen()->sendFlag();
        });
}

void MyClanScreen::sendFlag()
{
    // Works in both modes, on the clan whose page is open.
    const std::shared_ptr<KaloClan> flagged = shownClan();
    if (!flagged)
        return;
    // Shows the player the very texts the flag is about, with default role names where the clan
    // has none.
    const std::string summary = "Name: " + flagged->name + " \n" + "Tag: " + flagged->tag + " \n" + "Roles: " +
                                flagged->getRoleName(0) + ", " + flagged->getRoleName(1) + ", " +
                                flagged->getRoleName(2) + ", " + flagged->getRoleName(3) + ", " + " \n" + "Bio: " +
                                flagged->bio;
    // Copied out so that the confirmation still names the right clan if the page shows another one
    // or unloads before the answer.
    const std::string clanID = flagged->ID;
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "CONFIRM OFFENSIVE",
        summary + "\n\nAre you sure you want to send this for staff to review? If this is not offensive, you may be "
                  "MUTED or BANNED.",
        {"CONFIRM OFFENSIVE", "CANCEL"}, [clanID](int choice) {
            // The buttons stand the other way round than in flagTapped: here 1 is "CANCEL" and 0
            // confirms, so the test must not be copied from there.
            if (choice == 1)
                return;
            ZPQuickSpinnerScreen::addQuickSpinnerScreen();
            KaloServerCommand::flagClanData(
                clanID, [](const json&) { ZPQuickSpinnerScreen::removeQuickSpinnerScreen(); },
                [](const json&, const std::string& failure) { my_clan_detail::failedWithFadingText(failure); });
        });
}

std::string MyClanScreen::invitationText(const std::string& tag, const std::string& code)
{
    std::string text = "I'm playing Kalovex. Join my clan so we can work together!\n\n";
    // The link constant ends where the tag's value begins, so the tag is simply appended. Tag
    // "A&B" with code "x1" ends in "ClanTag=A%26B&InviteCode=x1"; unescaped, the "&" would cut the
    // tag down to "A".
    text += my_clan_detail::kInviteLink + my_clan_detail::percentEncode(tag);
    // Without a code the key is left out altogether, and startForClanTag treats the link as one to
    // the clan page alone.
    if (!code.empty())
        text += "&InviteCode=" + my_clan_detail::percentEncode(code);
    return text;
}

void MyClanScreen::inviteButtonTapped()
{
    const std::shared_ptr<KaloClan> own = KaloClanManager::sharedManager()->clan;
    if (!own)
        return;
    // Role 1 is the officer, so officers and above count as ranked.
    const bool ranked = ZPProductUserManager::sharedManager()->clanRole >= 1;
    // An open clan needs no code, and a plain member of a clan with openness 1 can share just the
    // plain link, whose receiver must ask to join. Ranked members of clans with openness 1 or 2
    // create a code; a plain member of a closed clan gets the notice below.
    if (own->openness == 0 || (own->openness == 1 && !ranked)) {
        shareClanLink();
    } else if (ranked) {
        createAndPostFullInvite();
    } else {
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
            "RANK TOO LOW", "You must be an officer to invite other into your clan because it is closed. If",
            {"CANCEL", "SEND"}, [](int choice) {
                // "SEND" still shares a link, but the plain one, which carries no code.
                if (choice == 1)
                    screen()->shareClanLink();
            });
    }
}

void MyClanScreen::shareClanLink()
{
    // The clan is read when the share happens, since the popup before it may have stayed open
    // while the clan changed or went away.
    if (const std::shared_ptr<KaloClan> own = KaloClanManager::sharedManager()->clan)
        ZPPlatform::socialShareMessage(invitationText(own->tag, ""), "", "");
}

void MyClanScreen::createAndPostFullInvite()
{
    ZPDoNotAskAgainPopupScreen::showPopup(
        "InvitesAllow", "INVITES AUTO JOIN",
        "This link will give permission for the person who uses it to join your clan. After its first use, it will "
        "only link to your clan and they will need to request permission to join.",
        "CANCEL", "INVITE", [](bool proceed) {
            if (!proceed)
                return;
            ZPQuickSpinnerScreen::addQuickSpinnerScreen();
            KaloServerCommand::getInvitationCode(
                [](const json& reply) {
                    // Only a text is a code, and an empty one is none: anything else would share a
                    // link that lets nobody in.
                    if (!reply.is_string() || reply.get_ref<const std::string&>().empty()) {
                        ZPLogMessage("MyClanScreen: the invitation code reply is " +
                                     (reply.is_string() ? std::string("an empty text") : ZPJSONValue::kindOf(reply)) +
                                     ", not a code");
                        // This also takes the spinner down, which the normal path does by itself
                        // further below.
                        my_clan_detail::failedWithMessage("The server sent no invitation code");
                        return;
                    }
                    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                    // Read again after the wait: if the player is no longer in a clan, the code is
                    // dropped and nothing is shared.
                    const std::shared_ptr<KaloClan> own = KaloClanManager::sharedManager()->clan;
                    if (!own)
                        return;
                    ZPPlatform::socialShareMessage(invitationText(own->tag, reply.get<std::string>()), "", "");
                },
                [](const json&, const std::string& failure) { my_clan_detail::failedWithMessage(failure); });
        });
}
