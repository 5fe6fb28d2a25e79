/*
 * Shows player profiles as a stack: one list holds the IDs, a second the matching records, and the
 * top of both is what is on screen. Pushing, going back and rebuilding change the stacks or
 * entranceTransition and then hide the screen; didHide calls showTopOfStack, which loads the
 * layout again and fills it. The own profile is filled from local managers and tables, another
 * player's from the server record kept on the stack. The fill steps read both through the same
 * keys, and a missing node or value mostly leaves the layout as it is.
 */
#include "Profile/ProfileScreen.h"

#include <cmath>
#include <optional>
#include <utility>

#include "Common/KaloActiveRow.h"
#include "Product/KaloServerCommand.h"
#include "Product/ZPProductUserManager.h"
#include "ClanEmblems/NodeEmblem.h"
#include "Clans/KaloClan.h"
#include "Clans/KaloClanManager.h"
#include "Common/KaloConstants.h"
#include "Common/KaloStyleHelper.h"
#include "Foundation/ZPJSONValue.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPUserObject.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Profile/ProfileNeighbours.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Stickers/StickerSheetScreen.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace profile_screen_detail {

// These distances hide parts of the layout by shifting them sideways. The nodes stay loaded, and
// moveNode with 0 brings them back.
constexpr float kOutOfViewDesigns = 100000.0f;
constexpr float kOutOfViewInviteBox = 10000.0f;
constexpr float kOutOfViewButtons = 5000.0f;

// What a team looks like on the profile: the patch sprite and the tint of the star icons, as red,
// green, blue and alpha from 0 to 1.
struct Team {
    const char* patch;
    zcore::Vec4 starColour;
};
// The order follows the team numbers in the records, which start at 1: team 2 reads kTeams[1], the
// kraken patch. Reordering the rows would give players the wrong team.
const Team kTeams[3] = {{"hydra_patch", zcore::Vec4(0.19f, 0.85f, 0.12f, 1.0f)},
                        {"kraken_patch", zcore::Vec4(0.25f, 0.32f, 0.95f, 1.0f)},
                        {"phoenix_patch", zcore::Vec4(0.92f, 0.08f, 0.08f, 1.0f)}};

// Gives null for a missing key and for a record that is no object, so callers need no type test of
// their own. The pointer leads into the record and is good only while that record lives unchanged.
const json* member(const json& record, const char* key)
{
    if (!record.is_object())
        return nullptr;
    const auto found = record.find(key);
    return found == record.end() ? nullptr : &*found;
}

// Replies come from the server: a member of the wrong type counts as absent.
template <typename T>
std::optional<T> checked(const json& record, const char* key)
{
    const json* value = member(record, key);
    return value ? ZPJSONValue::as<T>(*value) : std::nullopt;
}

std::string textOf(const json& record, const char* key) { return checked<std::string>(record, key).value_or(""); }

}  // namespace profile_screen_detail

ProfileScreen::ProfileScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+ProfileScreen");
    // gotZephrinObjectUpdateForType acts on this type.
    objectTypesWhileLoaded = {"KaloUser"};
    screenLayer = 28.0f;
    passesTouchesThrough = true;
    // Showing the next profile depends on the unload, because showTopOfStack refuses to go on
    // while the screen is still loaded.
    unloadOnStop = true;
}

ProfileScreen::~ProfileScreen() = default;

ProfileScreen* ProfileScreen::screen() { return sharedScreen<ProfileScreen>(kScreenName); }

void ProfileScreen::pushUser(std::string userId)
{
    ProfileScreen* profile = screen();
    const auto user = ZPIdentityManager::sharedManager()->currentUser;
    // The own profile can be asked for by marker or by real ID, and both end up as kMe. The empty
    // test keeps an empty userId from matching an identity whose ID is not set yet.
    if (userId == kMe || (user && !user->UserID.empty() && userId == user->UserID)) {
        profile->userIdStack.emplace_back(kMe);
        profile->userDataStack.push_back(profile->buildMyUserData());
        profile->showAfterPush();
        return;
    }
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::getUsersProfile(
        userId,
        [userId](const json& record) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ProfileScreen* shown = screen();
            // ID and record are pushed together and only once the reply is here, so the stacks
            // stay the same size and a pending request leaves them untouched.
            shown->userIdStack.push_back(userId);
            shown->userDataStack.push_back(record);
            shown->showAfterPush();
        },
        [](const json&, const std::string& error) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            // A failed lookup closes the whole profile, including any profiles further down the
            // stack, and then shows the error.
            screen()->closeProfile();
            ZPShowMessage(error, "Error");
        });
}

void ProfileScreen::showAfterPush()
{
    // With a profile already on screen, the old one slides out to the left and didHide brings in
    // the new top from the right. Without one there is nothing to hide, so the new top is shown
    // directly.
    if (isScreenLoaded()) {
        entranceTransition = 0;
        hideWithTransition(ZPTransitionType::QuickSlideOutLeft);
        return;
    }
    entranceTransition = 2;
    showTopOfStack();
}

void ProfileScreen::showTopOfStack()
{
    // A loaded screen has to be hidden first; the next profile then gets a fresh layout.
    if (isScreenLoaded() && !userDataStack.empty()) {
        ZPAlertMessage("You many not load the next if screen is active");
        return;
    }
    // goBack and the fill step take the top of both stacks as a pair. Once the sizes differ, the
    // pairs can no longer be trusted, so everything is dropped.
    if (userIdStack.size() != userDataStack.size()) {
        ZPAlertMessage("Different stack sizes found. This should not be possible");
        clearStacks();
        return;
    }
    // Empty stacks are the normal case after closing: didHide still comes here, and nothing is
    // shown.
    if (!userIdStack.empty()) {
        currentUserId = userIdStack.back();
        // 0 is a newly pushed profile, 1 a return to the one below, 2 the first profile opened and
        // 3 a rebuild, which appears without a transition. The slides pair up with those in
        // showAfterPush and goBack: out to the right, then in from the left.
        switch (entranceTransition) {
        case 0:
            showWithTransition(ZPTransitionType::QuickSlideInRight);
            break;
        case 1:
            showWithTransition(ZPTransitionType::QuickSlideInLeft);
            break;
        case 2:
            showWithTransition(ZPTransitionType::LayDown);
            break;
        default:
            show();
            break;
        }
        // A layout that failed its buttons hid itself again.
        if (!isScreenLoaded())
            return;
        // The own profile is read anew every time it is shown. Another player's comes from the
        // record on the stack, so going back to it needs no server request.
        if (currentUserId == kMe)
            refreshMyProfile();
        else
            fillOtherUserProfile(userDataStack.back());
    }
    // Has to follow the fill, because the shift is measured from the finished name label.
    shiftFlagIcon();
}

void ProfileScreen::shiftFlagIcon()
{
    const auto username = nodeNamed("UsernameLabel", false, nullptr);
    const auto flag = nodeNamed("FlagIcon", false, nullptr);
    const auto background = nodeNamed("PopupBackground", false, nullptr);
    if (!username || !flag || !background)
        return;
    flag->setRenderEnabled(currentUserId != kMe);
    // The flag moves right by the name's width plus a gap of 1.8% of the background: a name 200
    // wide on a background of 1000 gives 218. The amount is added to the present position, so this
    // may run only once for each loaded layout.
    flag->getTransformation().position.x +=
        username->getRenderBoundingRect().size.width + 0.018f * background->getRenderBoundingRect().size.width;
}

void ProfileScreen::clearStacks()
{
    userIdStack.clear();
    userDataStack.clear();
}

void ProfileScreen::goBack()
{
    // Both stacks lose their top, and the profile below appears once the hide is done. With a
    // single profile left, the back button closes the screen.
    if (userIdStack.size() > 1 && userDataStack.size() > 1) {
        userIdStack.pop_back();
        userDataStack.pop_back();
        entranceTransition = 1;
        hideWithTransition(ZPTransitionType::QuickSlideOutRight);
        return;
    }
    // The stacks must be empty before the hide ends, or didHide would show the same profile again.
    clearStacks();
    hideWithTransition(ZPTransitionType::PickUp);
}

void ProfileScreen::closeProfile()
{
    clearStacks();
    // A lookup can fail before any profile is on screen, so there may be nothing to hide.
    if (isScreenLoaded())
        hideWithTransition(ZPTransitionType::PickUp);
}

void ProfileScreen::rebuild()
{
    // The stacks stay as they are. Value 3 makes didHide show the same top at once and without a
    // transition, which reloads the layout and runs all the fill steps again.
    entranceTransition = 3;
    hide();
}

void ProfileScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // The pointer shares this screen's ownership but points at its StickerSheetScreenDelegate
    // base. Building a separate shared_ptr from this would start a second count and delete the
    // screen twice.
    StickerSheetScreen::screen()->delegate =
        std::shared_ptr<StickerSheetScreenDelegate>(shared_from_this(), static_cast<StickerSheetScreenDelegate*>(this));
    inviteToClanButton = nodeNamed("InviteToClanButton", false, nullptr);
    followButton = nodeNamed("FollowButton", false, nullptr);
    blockButton = nodeNamed("BlockButton", false, nullptr);
    // fillButtons and the text setters work on these nodes. Hiding here makes showTopOfStack find
    // the screen unloaded right after its show call and skip the fill.
    if (!inviteToClanButton || !followButton || !blockButton) {
        ZPAlertMessage("Failed to load profile due to missing buttons");
        hide();
    }
}

void ProfileScreen::unloadAll()
{
    ZPScreen::unloadAll();
    // Without the resets these members would keep nodes of the old layout alive. They are null
    // until the next load, which moveNode and the text setters accept.
    inviteToClanButton.reset();
    followButton.reset();
    blockButton.reset();
}

void ProfileScreen::didHide()
{
    ZPScreen::didHide();
    // A rebuild shows the top again within the same call, so no frame passes without the profile.
    // The other ways of hiding wait for the next frame, and by then the stacks may also be empty.
    if (entranceTransition == 3) {
        showTopOfStack();
        return;
    }
    runBlockNextFrame([this] { showTopOfStack(); });
}

void ProfileScreen::gotZephrinObjectUpdateForType(const std::string& type, json&)
{
    // The choices made in the avatar selection change the user record and should show on the
    // profile behind it at once. While that screen is closed, the update is ignored.
    if (type == "KaloUser" && profile_neighbours::isAvatarSelectActive())
        refreshMyProfile();
}

namespace profile_screen_detail {

bool hasActiveRow(const std::string& table, const std::string& key)
{
    // The player's ID is the row key in both tables. The row's own state decides as well, not just
    // its presence.
    return isActiveSocialRow(ZPZephrinObjectManager::sharedManager()->getPackageForType(table, key));
}

}  // namespace profile_screen_detail

bool ProfileScreen::isFollowingUser(const std::string& id) const
{
    return profile_screen_detail::hasActiveRow(KaloTables::KaloFollows, id);
}

bool ProfileScreen::isBlockedUser(const std::string& id) const
{
    return profile_screen_detail::hasActiveRow(KaloTables::KaloUserBlocking, id);
}

void ProfileScreen::setFollowButtonText(bool following)
{
    // The text names what the next tap will do, not the present state: an already followed player
    // reads "UNFRIEND".
    if (auto button = std::dynamic_pointer_cast<NodeButton>(followButton))
        button->setText(following ? "UNFRIEND" : "ADD FRIEND");
}

void ProfileScreen::setBlockButtonText(bool blocked)
{
    if (auto button = std::dynamic_pointer_cast<NodeButton>(blockButton))
        button->setText(blocked ? "UNBLOCK" : "BLOCK");
}

// ---- building the records ----

json ProfileScreen::buildMyUserData() const
{
    // Local values go under the keys that the fill steps also look for in server records, so one
    // set of steps serves both kinds of profile. No "clanData" is written, which refreshMyProfile
    // counts on.
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    json follows = json::array();
    for (const ZPRow& row : ZPZephrinObjectManager::sharedManager()->getPackagesForType(KaloTables::KaloFollows)) {
        if (!row.exists)
            continue;
        char* end = nullptr;
        const std::string& modified = row["dateModified"];
        const double date = std::strtod(modified.c_str(), &end);
        // strtod leaves end at the start when it finds no number, so "abc" or an empty column
        // gives 0.0 and "1700.5" gives 1700.5.
        follows.push_back(json{{"dateModified", end == modified.c_str() ? 0.0 : date},
                               {"name", row["name"]},
                               {"userID", row["userID"]},
                               {"userFollowed", row["userFollowed"]}});
    }
    return json{{"stars", user->stars},
                {"profileID", ZPIdentityManager::sharedManager()->profileID()},
                {"monthStars", user->monthStars},
                {"name", user->name.empty() ? std::string("(No Name)") : user->name},
                {"points", user->points},
                {"avatar", user->avatar},
                {"banner", user->banner},
                {"title", user->title},
                {"tradeFlags", user->tradeFlags},
                {"tradeActions", user->tradeActions},
                {"tradePoliteScore", user->tradePoliteScore},
                {"tradeFairScore", user->tradeFairScore},
                {"tradeCount", user->tradeCount},
                {"skill", user->skill},
                {"dateModified", user->dateModified},
                {"badges", user->badges},
                {"team", user->team},
                {"follows", std::move(follows)}};
}

void ProfileScreen::refreshMyProfile()
{
    // Must come first, since fillBadges and later populateCellWithItem read currentUserData and
    // not a parameter.
    currentUserData = buildMyUserData();
    fillAllowInvite(true);
    if (const auto checkmark = nodeNamed("AllowInviteCheckmark", false, nullptr))
        checkmark->setRenderEnabled(ZPProductUserManager::sharedManager()->clanInvites);
    fillBadges();
    fillStars(currentUserData);
    fillIdentity(currentUserData);
    fillFollowsList(currentUserData);
    fillDesignsBox(true);
    fillTradingRatings(currentUserData);
    fillCP(currentUserData);
    fillLooks(currentUserData, true, false, false);
    fillLooks(currentUserData, false, false, true);
    fillLooks(currentUserData, false, true, false);
    fillButtons(true);
    // A loaded clan is wrapped as "clanData", the form fillClanBox expects from the server.
    // Without one, the plain user record is passed; it has no such member, so the box says "Not in
    // a Clan".
    if (const std::shared_ptr<KaloClan> clan = KaloClanManager::sharedManager()->clan) {
        json record = {{"name", clan->name},     {"tag", clan->tag}, {"members", clan->members},
                       {"emblem", clan->emblem}, {"XP", clan->XP},   {"openness", clan->openness}};
        fillClanBox(json{{"clanData", std::move(record)}});
    } else {
        fillClanBox(currentUserData);
    }
}

void ProfileScreen::fillOtherUserProfile(const json& record)
{
    // fillBadges and fillButtons read this member, so it has to hold the new record before they
    // run.
    currentUserData = record;
    fillAllowInvite(false);
    fillBadges();
    fillFollowsList(record);
    fillStars(record);
    fillIdentity(record);
    fillClanBox(record);
    fillDesignsBox(false);
    setFollowButtonText(isFollowingUser(currentUserId));
    fillTradingRatings(record);
    fillButtons(false);
    fillCP(record);
    fillLooks(record, true, false, false);
    fillLooks(record, false, true, false);
    fillLooks(record, false, false, true);
}

// ---- fill steps ----

void ProfileScreen::setLabel(const std::string& nodeName, const json& record, const std::string& key,
                             const std::string& prefix)
{
    const auto label = std::dynamic_pointer_cast<NodeTextLabel>(nodeNamed(nodeName, false, nullptr));
    const json* value = profile_screen_detail::member(record, key.c_str());
    // A missing label or value keeps the text from the layout.
    if (!label || !value)
        return;
    if (value->is_number()) {
        const double number = value->get<double>();
        // Fractions are cut toward zero, so 12.9 reads "12". Infinity and NaN are skipped because
        // converting them to an integer is undefined. Null, booleans and lists change nothing.
        if (std::isfinite(number))
            label->setText(prefix + std::to_string(static_cast<long long>(std::trunc(number))));
    } else if (value->is_string()) {
        label->setText(prefix + value->get<std::string>());
    }
}

int ProfileScreen::teamOf(const json& record) const
{
    // The result is always 1 to 3, which callers rely on when they index kTeams with team - 1. No
    // readable team gives 1 quietly; 0 or 4 also gives 1, but with an alert.
    const std::optional<int> team = profile_screen_detail::checked<int>(record, "team");
    if (!team)
        return 1;
    if (*team < 1 || *team > 3) {
        ZPAlertMessage("Out of range team");
        return 1;
    }
    return *team;
}

void ProfileScreen::fillIdentity(const json& record)
{
    setLabel("ProfileIDLabel", record, "profileID", "Profile ID: ");
    setLabel("UsernameLabel", record, "name", "");
    setLabel("SkillLabel", record, "skill", "");
    setLabel("TradesNumber", record, "tradeCount", "");
    if (const auto idle = std::dynamic_pointer_cast<NodeTextLabel>(nodeNamed("IdleLabel", false, nullptr))) {
        const double modified = profile_screen_detail::checked<double>(record, "dateModified").value_or(0.0);
        const std::string text = getActivityStringForTime(modified);
        idle->setText(text);
        // The colour hangs on the exact word "Active" from getActivityStringForTime. Changing that
        // wording would turn active players grey.
        idle->setColor(text == "Active" ? KaloStyleHelper::GreenFont : KaloStyleHelper::GrayFont);
    }
    // Kept for the flag popup and the carousel titles; it is empty when the record has no name in
    // text form.
    currentUserName = profile_screen_detail::textOf(record, "name");
    if (const auto icon = nodeNamed("TeamIcon", false, nullptr))
        icon->setSprite(profile_screen_detail::kTeams[teamOf(record) - 1].patch);
}

void ProfileScreen::fillStars(const json& record)
{
    setLabel("AllStarsAmountLabel", record, "stars", "");
    setLabel("StarsLabel", record, "stars", "");
    setLabel("MonthlyStarsAmountLabel", record, "monthStars", "");
    const auto first = nodeNamed("StarsIcon1", false, nullptr);
    const auto second = nodeNamed("StarsIcon2", false, nullptr);
    // Both icons are tinted together or not at all.
    if (first && second) {
        const zcore::Vec4 colour = profile_screen_detail::kTeams[teamOf(record) - 1].starColour;
        first->setColor(colour);
        second->setColor(colour);
    }
}

void ProfileScreen::fillCP(const json& record)
{
    const std::optional<std::int64_t> points = profile_screen_detail::checked<std::int64_t>(record, "points");
    // Without a readable number of points the label stays as the layout has it.
    if (!points)
        return;
    if (const auto label = std::dynamic_pointer_cast<NodeTextLabel>(nodeNamed("CPLabel", false, nullptr)))
        label->setText(ZPMath::numberToCommaSeperated(static_cast<long>(*points)));
}

void ProfileScreen::fillTradingRatings(const json& record)
{
    const std::optional<double> fair = profile_screen_detail::checked<double>(record, "tradeFairScore");
    const std::optional<double> polite = profile_screen_detail::checked<double>(record, "tradePoliteScore");
    // One missing score leaves both star rows untouched.
    if (!fair || !polite)
        return;
    for (const auto& [prefix, score] : {std::pair<const char*, double>{"FStar", *fair}, {"PStar", *polite}}) {
        std::vector<std::shared_ptr<NodeBase>> stars;
        for (int i = 1; i <= 5; ++i) {
            // The nodes are named "FStar1" to "FStar5" and "PStar1" to "PStar5". The fairness row
            // is done first, so a star missing there also leaves the politeness row unset.
            auto star = nodeNamed(prefix + std::to_string(i), false, nullptr);
            if (!star) {
                ZPAlertMessage("Failed to find tick mark");
                return;
            }
            stars.push_back(std::move(star));
        }
        // Adding 0.5 before the cut rounds to the nearest whole star: 3.4 gives 3 and 3.5 gives 4.
        setStarsToRating(stars, static_cast<int>(score + 0.5));
    }
}

void ProfileScreen::fillLooks(const json& record, bool avatar, bool banner, bool title)
{
    // The flags choose which parts are filled, and each part stands alone: a missing key or node
    // leaves only that image or text unchanged.
    if (avatar)
        if (const auto key = profile_screen_detail::checked<std::string>(record, "avatar"))
            if (const auto image = std::dynamic_pointer_cast<NodeWebImage>(nodeNamed("Avatar", false, nullptr)))
                image->swapToImage("KaloCollectableAvatars", *key);
    if (banner)
        if (const auto key = profile_screen_detail::checked<std::string>(record, "banner"))
            if (const auto image = std::dynamic_pointer_cast<NodeWebImage>(nodeNamed("Banner", false, nullptr)))
                image->swapToImage("KaloProfileBanner", *key);
    if (title)
        if (const auto text = profile_screen_detail::checked<std::string>(record, "title"))
            if (const auto label = std::dynamic_pointer_cast<NodeTextLabel>(nodeNamed("PlayerTitle", false, nullptr)))
                label->setText(*text);
}

void ProfileScreen::fillClanBox(const json& holder)
{
    const json* clan = profile_screen_detail::member(holder, "clanData");
    if (clan && clan->is_object()) {
        setTextNode("ClanNameLabel", profile_screen_detail::textOf(*clan, "name"), false);
        setTextNode("ClanTagLabel", "[" + profile_screen_detail::textOf(*clan, "tag") + "]", false);
        const int members = profile_screen_detail::checked<int>(*clan, "members").value_or(0);
        // A clan of 37 reads "37/50"; an absent member count reads "0/50".
        setTextNode("ClanMembersCountLabel", std::to_string(members) + "/50", false);
        if (const auto emblem = std::dynamic_pointer_cast<NodeEmblem>(nodeNamed("EmblemWrapper", false, nullptr))) {
            std::vector<std::string> layers;
            // Layer keys keep their order, and entries that are not text are dropped. An absent
            // list still reaches the emblem, as an empty one.
            if (const json* keys = profile_screen_detail::member(*clan, "emblem"); keys && keys->is_array())
                for (const json& key : *keys)
                    if (key.is_string())
                        layers.push_back(key.get<std::string>());
            emblem->setEmblemLayers(layers);
        }
        if (const auto badge = std::dynamic_pointer_cast<NodeWebImage>(nodeNamed("ClanLevelBadge", false, nullptr))) {
            const std::int64_t xp = profile_screen_detail::checked<std::int64_t>(*clan, "XP").value_or(0);
            // XP is turned into a level first, and the level names the image, such as "Level7".
            // Missing XP counts as 0.
            badge->swapToImage("KaloClanLevel", "Level" + std::to_string(KaloClanManager::getLevelForXP(xp).level));
        }
        return;
    }
    // Covers both a record without "clanData" and one where it is no object.
    setTextNode("ClanNameLabel", "Not in a Clan", false);
    setTextNode("ClanMembersCountLabel", "", false);
    setTextNode("ClanTagLabel", "", false);
    if (const auto icon = nodeNamed("MembersIcon", false, nullptr))
        icon->setRenderEnabled(false);
    if (const auto badge = nodeNamed("ClanLevelBadge", false, nullptr))
        badge->setRenderEnabled(false);
}

void ProfileScreen::moveNode(const std::shared_ptr<NodeBase>& node, float x)
{
    // The offset is set, not added to, so calling this again with the same value changes nothing.
    // The node's own position stays as laid out.
    if (node)
        node->getTransformation().offset.x = x;
}

void ProfileScreen::fillDesignsBox(bool own)
{
    if (!own) {
        setFollowButtonText(isFollowingUser(currentUserId));
        setBlockButtonText(isBlockedUser(currentUserId));
    }
    const auto mine = nodeNamed("DesignsBox", false, nullptr);
    const auto other = nodeNamed("DesignsBox_OtherUser", false, nullptr);
    if (!mine || !other)
        return;
    // Both versions of the box are in the layout, and exactly one of them is in view.
    moveNode(mine, own ? 0.0f : profile_screen_detail::kOutOfViewDesigns);
    moveNode(other, own ? profile_screen_detail::kOutOfViewDesigns : 0.0f);
}

void ProfileScreen::fillAllowInvite(bool own)
{
    moveNode(nodeNamed("AllowInviteBox", false, nullptr), own ? 0.0f : profile_screen_detail::kOutOfViewInviteBox);
}

void ProfileScreen::fillButtons(bool own)
{
    const auto invite = std::dynamic_pointer_cast<NodeButton>(inviteToClanButton);
    if (own) {
        // Following or blocking oneself makes no sense, so those two buttons leave the view and
        // the invite button takes on the blocked players' list.
        moveNode(followButton, profile_screen_detail::kOutOfViewButtons);
        moveNode(blockButton, profile_screen_detail::kOutOfViewButtons);
        moveNode(inviteToClanButton, 0.0f);
        if (invite)
            invite->setText("VIEW BLOCKED USERS");
        return;
    }
    moveNode(followButton, 0.0f);
    moveNode(blockButton, 0.0f);
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    // A player without a clan has nothing to invite to, so the button is moved away.
    if (user->clan.empty()) {
        moveNode(inviteToClanButton, profile_screen_detail::kOutOfViewButtons);
        return;
    }
    const bool accepts = profile_screen_detail::checked<bool>(currentUserData, "clanInvites").value_or(false);
    if (!accepts) {
        // Style 4 marks an invitation that would be refused. The button stays in place, and a tap
        // on it lets clanInvitationTapped give the reason.
        setButtonStyle(invite, 4);
    } else if (const std::shared_ptr<KaloClan> clan = KaloClanManager::sharedManager()->clan) {
        const json* theirClan = profile_screen_detail::member(currentUserData, "clan");
        // Comparing as JSON is false for a clan that is not text, so no type test is needed.
        const bool sameClan = theirClan && *theirClan == json(user->clan);
        if ((user->clanRole <= 0 && clan->openness != 0) || sameClan)
            setButtonStyle(invite, 4);
    }
    moveNode(inviteToClanButton, 0.0f);
    if (invite)
        invite->setText("INVITE TO CLAN");
}

void ProfileScreen::fillFollowsList(const json& record)
{
    const bool own = currentUserId == kMe;
    if (!own) {
        for (const char* name : {"FollowingEnterID", "FollowingButton"})
            if (const auto node = nodeNamed(name, false, nullptr))
                node->setParent(std::weak_ptr<NodeBase>());
    }
    const auto scroller = nodeNamed("FollowingScroller", false, nullptr);
    if (!scroller)
        return;
    // Heights are percentages of the parent. Own rows start lower, at 16, 25, 34, below the ID
    // field; another player's start at 9, 18, 27.
    float y = own ? 16.0f : 9.0f;
    json label = json::parse(R"({"FontSize": "4%PSH", "MaxLength": "90%PSW", "TextAlignment": 0,
                                 "Transformation": {"Position": {"X": "5%PL"}}, "Color": [0.694, 0.137, 0.137, 1]})");
    json touch = json::parse(R"({"LayerField": 5, "Width": "100%PW", "Height": "9%PH",
                                 "Transformation": {"Position": {"X": "50%PL"}}})");
    // The list is emptied as the index restarts at 0, so the number in "touchedUser_N" is always
    // the position of that row's ID in followedUserIds.
    followedUserIds.clear();
    int index = 0;
    // Label and touch are templates reused for every row, so each value that differs between rows
    // has to be overwritten here. The captures are references to locals, so the lambda must not
    // outlive this method.
    const auto addRow = [&](const json& name, const std::string& followed, const std::string& labelName) {
        label["Text"] = name;
        const std::string position = std::to_string(y) + "%PT";
        label["Transformation"]["Position"]["Y"] = position;
        touch["Transformation"]["Position"]["Y"] = position;
        followedUserIds.push_back(followed);
        touch["GenerateActivity"] = "touchedUser_" + std::to_string(index);
        ZPNodeFactory::createAndLoad<NodeTextLabel>(labelName, scroller, label);
        ZPNodeFactory::createAndLoad<NodeTouch>("TouchNode", scroller, touch);
        ++index;
        y += 9.0f;
    };
    if (own) {
        // The own list comes straight from the table, not from the record passed in.
        for (const ZPRow& row : ZPZephrinObjectManager::sharedManager()->getPackagesForType(KaloTables::KaloFollows))
            if (row.exists)
                addRow(json(row["name"]), row["userFollowed"], "Label");
        return;
    }
    const json* follows = profile_screen_detail::member(record, "follows");
    if (!follows || !(follows->is_array() || follows->is_object()))
        return;
    // Works for a list and for an object alike; for an object the loop visits its values.
    for (const json& entry : *follows) {
        const json* name = profile_screen_detail::member(entry, "name");
        const std::optional<std::string> followed = profile_screen_detail::checked<std::string>(entry, "userFollowed");
        // Only a text name makes a label; anything else is the same formatting fault.
        if (!name || !name->is_string() || !followed) {
            ZPAlertMessage("Skipping follower due to improper formatting issue");
            // Skipping happens before addRow, so a bad entry takes up neither an index nor a line.
            continue;
        }
        addRow(*name, *followed, *followed);
    }
}

// ---- badges ----

void ProfileScreen::buildBadgeLists(const json& record)
{
    // Emptied before any check, so a record without usable badges shows none, not those of the
    // last profile.
    collectedBadges.clear();
    unclaimedBadges.clear();
    const json* badges = profile_screen_detail::member(record, "badges");
    if (!badges) {
        ZPAlertMessage("User missing badge information");
        return;
    }
    if (!badges->is_object()) {
        ZPAlertMessage("Failed ot get badges because JSON is not an array");
        return;
    }
    for (const ZPRow& row : badgeRowsByPriority()) {
        if (!row.isUsable())
            continue;
        // "badges" maps a badge key to how often it was earned. Both lists keep the order of the
        // rows, highest priority first.
        if (badges->contains(row["key"]))
            collectedBadges.push_back(row);
        else
            unclaimedBadges.push_back(row);
    }
}

const std::vector<ZPRow>& ProfileScreen::badgeRowsByPriority()
{
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    const std::uint64_t stamp = store->changeStamp();
    // The rows are read again only after the store has changed. The separate flag covers the first
    // call, when the stamp could happen to equal its starting value. The returned reference is to
    // the cached list, which the next reading replaces.
    if (!badgeRowsRead || stamp != badgeRowsStamp) {
        badgeRows = store->getPackagesForTypeWhere("KaloBadge", "priority > -10000 ORDER BY priority DESC");
        badgeRowsStamp = stamp;
        badgeRowsRead = true;
    }
    return badgeRows;
}

void ProfileScreen::fillBadges()
{
    // The lists must be ready before the viewer is touched, because it asks getCollectionDetails
    // for their sizes. The first fill sets the delegate; later ones reload the items.
    buildBadgeLists(currentUserData);
    const auto viewer = std::dynamic_pointer_cast<NodeCollectionViewer>(nodeNamed("BadgeCollectionViewer", false, nullptr));
    if (!viewer)
        return;
    if (viewer->getDelegate())
        viewer->reloadItems(false, false, true);
    else
        viewer->setDelegate(
            std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), static_cast<NodeCollectionViewerDelegate*>(this)));
}

void ProfileScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                                         NodeNameLists&, NodeCollectionViewer*)
{
    // The order of the sections matters: badgeAt takes section 1 as unclaimed and any other as
    // collected. The node names fix the positions that populateCellWithItem uses.
    sections.push_back({"BadgesSmall", "", static_cast<int>(collectedBadges.size())});
    sections.push_back({"Uncollected", "UNCLAIMED", static_cast<int>(unclaimedBadges.size())});
    cellNodeNames["BadgesSmall"] = {"Badge1", "Badge1Count", "Badge1CountBorder", "Badge1CountInner"};
    cellNodeNames["Uncollected"] = {"UncollectedBadge"};
}

const ZPRow* ProfileScreen::badgeAt(int section, int index) const
{
    const std::vector<ZPRow>& list = section == 1 ? unclaimedBadges : collectedBadges;
    // An index outside the list gives null, which both callers check. The pointer is good until
    // buildBadgeLists runs again.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        return nullptr;
    return &list[static_cast<std::size_t>(index)];
}

void ProfileScreen::populateCellWithItem(int, int section, int indexInSection, std::string, NodeVector& nodes,
                                         NodeCollectionViewer*)
{
    // nodes[0] is the cell itself; the named nodes follow in the order getCollectionDetails gave.
    const ZPRow* row = badgeAt(section, indexInSection);
    if (!row || nodes.size() < 2) {
        ZPAlertMessage("Exception on populating NodeCollectionViewer");
        return;
    }
    if (const auto image = std::dynamic_pointer_cast<NodeWebImage>(nodes[1]))
        image->swapToImage((*row)["imageName"] + "-Medal.png");
    // Unclaimed cells have only the image node, so the count handling below is for collected ones.
    if (section != 0)
        return;
    const json* badges = profile_screen_detail::member(currentUserData, "badges");
    if (!badges || !badges->is_object() || !badges->contains((*row)["key"])) {
        ZPAlertMessage("Illegal user data when trying to render count");
        return;
    }
    const std::optional<int> count = ZPJSONValue::as<int>((*badges)[(*row)["key"]]);
    // A collected cell needs five nodes: itself, the image, the count label and the two parts of
    // its border.
    if (!count || nodes.size() < 5) {
        ZPAlertMessage("Exception on populating NodeCollectionViewer");
        return;
    }
    if (const auto label = std::dynamic_pointer_cast<NodeTextLabel>(nodes[2]))
        label->setText(std::to_string(*count));
    // A badge earned once shows no number; from 2 on, the label and both border parts appear
    // together.
    if (nodes[2])
        nodes[2]->setRenderEnabled(*count >= 2);
    for (std::size_t i : {std::size_t(3), std::size_t(4)})
        if (nodes[i])
            nodes[i]->setRenderEnabled(*count > 1);
}

void ProfileScreen::itemWasTapped(int, int section, int indexInSection, NodeCollectionViewer*)
{
    const ZPRow* row = badgeAt(section, indexInSection);
    // The stacks are emptied before the closing transition ends, so a late tap may find no record
    // to show the badge with.
    if (!row || userDataStack.empty()) {
        ZPAlertMessage("Exception on populating NodeCollectionViewer touch");
        return;
    }
    profile_neighbours::showBadge((*row)["key"], userDataStack.back());
}
