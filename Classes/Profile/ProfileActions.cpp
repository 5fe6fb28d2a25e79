// The profile's buttons and touch areas, and the sticker sheet's questions to it. Every
// command runs under the quick spinner, which each callback removes first; the tables the
// buttons read ("KaloFollows", "KaloUserBlocking", the user record) change through the
// replies' client commands.
#include "Profile/ProfileScreen.h"

#include <cctype>
#include <optional>
#include <utility>

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductUserManager.h"
#include "Audio/ZPAudioManager.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Clans/ClanMessageCheck.h"
#include "Clans/KaloClan.h"
#include "Clans/KaloClanManager.h"
#include "Common/KaloConstants.h"
#include "Contests/ContestCarouselItems.h"
#include "Contests/GenericContestEntryCarouselScreen.h"
#include "Foundation/ZPJSONValue.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Profile/ProfileNeighbours.h"
#include "Screens/ZPDoNotAskAgainPopupScreen.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPInputScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Season/KaloSeasonPassManager.h"
#include "Stickers/SelectStickerSheetScreen.h"
#include "Stickers/StickerDetailsScreen.h"
#include "Contests/NodeContestEntryCarousel.h"
#include "Widgets/NodeTextEdit.h"

using nlohmann::json;

namespace profile_actions_detail {

// Shared by the player's own top and recent entries. A percentile of 12 passes, 100 does not, and
// 0 passes only with a position of 1 or more, so an entry with both at 0 stays out of the lists.
constexpr const char* kEntriesClause =
    "(percentile > 0 AND percentile != 100) OR (percentile = 0 AND position > 0)";
constexpr const char* kWhitespace = " \t\n\v\f\r";

void removeSpinner() { ZPQuickSpinnerScreen::removeQuickSpinnerScreen(); }

// The failure that only shows its error text under the title.
ZPServerCommandObject::FailureCallback showError(const char* title)
{
    // The lambda keeps the bare title pointer until the reply arrives, so the title must outlive
    // the request. The callers here pass string literals, which do; the text of a temporary
    // std::string would not.
    return [title](const json&, const std::string& error) {
        removeSpinner();
        ZPShowMessage(error, title);
    };
}

// Adds the items in list order through the NodeCarousel base. A null carousel is left alone, so
// the screen's fill callbacks can pass on what they were given.
void fill(const std::shared_ptr<NodeContestEntryCarousel>& carousel, const ContestCarouselItems& items)
{
    if (!carousel)
        return;
    for (const auto& item : items)
        std::static_pointer_cast<NodeCarousel>(carousel)->addCarouselItem(item);
}

// The number that a name's rest starts with; none when it starts with anything else.
std::optional<long long> leadingNumber(const std::string& text)
{
    // "12abc" gives 12, while "" and "-3" give nothing, so a result is never negative. At most 18
    // digits are read, which always fit a long long and keep std::stoll from throwing; a longer
    // run is cut to its first 18. The unsigned char cast is needed because std::isdigit is
    // undefined for negative char values.
    std::size_t digits = 0;
    while (digits < text.size() && digits < 18 && std::isdigit(static_cast<unsigned char>(text[digits])))
        ++digits;
    if (digits == 0)
        return std::nullopt;
    return std::stoll(text.substr(0, digits));
}

// Null, {} and [] count as empty; a bare value such as 0, false or "" does not.
bool isEmptyReply(const json& reply)
{
    return reply.is_null() || ((reply.is_object() || reply.is_array()) && reply.empty());
}

}  // namespace profile_actions_detail

// Exact names are compared first, then the two activities that carry an index or key behind a
// prefix. Most handled names return true, but the block button and the banner return false even
// after acting, the same answer an unknown name gets. The activity comes by value because the
// prefixed branches cut it up.
bool ProfileScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    // Comparing with kMe is enough, because pushUser stores that marker in place of the player's
    // real ID before it reaches currentUserId.
    const bool own = currentUserId == kMe;
    if (activity == "flagTapped") {
        if (!own)
            tappedFlag();
        return true;
    }
    if (activity == "backButtonTapped") {
        goBack();
        return true;
    }
    if (activity == "closeButtonTapped") {
        closeProfile();
        return true;
    }
    // Whether to block or unblock is decided by the table at the moment of the tap, not by the
    // text on the button. Only blocking asks for confirmation.
    if (activity == "blockButtonTapped") {
        if (isBlockedUser(currentUserId))
            unblockUser();
        else
            promptToBlock();
        return false;
    }
    if (activity == "allowInviteTouched") {
        clanInviteTouched();
        return true;
    }
    if (activity == "CPChartButtonTapped") {
        profile_neighbours::showTopPoints();
        return true;
    }
    // One button serves two purposes: fillButtons labels it "VIEW BLOCKED USERS" on the own
    // profile and "INVITE TO CLAN" on another player's, and this branch has to match.
    if (activity == "inviteToClanButtonTapped") {
        if (own)
            profile_neighbours::showBlockedUsers();
        else
            clanInvitationTapped();
        return true;
    }
    if (activity == "stickersButtonTapped") {
        SelectStickerSheetScreen::screen()->showWithTransition(ZPTransitionType::LayDown);
        return true;
    }
    if (activity == "bannerTouched") {
        if (own)
            profile_neighbours::showAvatarSelect();
        return false;
    }
    if (activity == "topRatedButtonTapped") {
        own ? showMyTopEntries() : showTopEntriesForUser(currentUserId);
        return true;
    }
    if (activity == "favoriteButtonTapped") {
        own ? showMyFavorites() : showFavoritesForUser(currentUserId);
        return true;
    }
    if (activity == "recentButtonTapped") {
        own ? showMyRecentEntries() : showRecentEntriesForUser(currentUserId);
        return true;
    }
    if (activity == "followButtonTapped") {
        if (own) {
            ZPAlertMessage("You cannot follow yourself!");
            return true;
        }
        KaloSeasonPassManager::sharedManager()->progressActionTask("Follow");
        if (isFollowingUser(currentUserId))
            unfollowUserIfValid(currentUserId);
        else
            followUserIfValid(currentUserId, false);
        return true;
    }
    if (activity == "followTextInput") {
        followByEnteredID();
        return true;
    }
    // fillFollowsList names these touches, for example "touchedUser_3" for the fourth row it
    // added.
    if (activity.find("touchedUser_") != std::string::npos) {
        openFollowedUser(std::move(activity));
        return true;
    }
    if (activity.find("touchedMedal_") != std::string::npos) {
        ZPAudioManager::sharedManager()->playEffectWithResourceID("KaloMenu+Default+ButtonTouch.wav", 1.0f, 1.0f, false);
        ZPString::findAndReplaceInString(activity, "touchedMedal_", "");
        // What remains after the prefix is the badge key. The record on top of the stack goes
        // along with it, or a null value when the stacks have been cleared.
        profile_neighbours::showBadge(activity, userDataStack.empty() ? json() : userDataStack.back());
        return true;
    }
    return false;
}

// ---- following ----

void ProfileScreen::followUserIfValid(const std::string& userId, bool showSuccess)
{
    // The table is asked before the server, so a player who is already followed costs no request.
    // showSuccess is true only for a typed ID; the button passes false and lets the rebuilt screen
    // show the result.
    if (isFollowingUser(userId)) {
        ZPShowMessage("You are already following this user", "Error");
        return;
    }
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::followUser(
        userId,
        [showSuccess](const json&) {
            profile_actions_detail::removeSpinner();
            if (showSuccess)
                ZPShowMessage("User Successfully Followed", "Success");
            // The rebuild lays the screen out again, so the follow button and the followed list
            // read KaloFollows afresh. The screen is fetched through screen() because the reply
            // may come long after this method has returned.
            screen()->rebuild();
        },
        [](const json&, const std::string& error) {
            profile_actions_detail::removeSpinner();
            ZPShowMessage("You must enter a valid 6 digit proile ID. " + error, "Error");
        });
}

void ProfileScreen::unfollowUserIfValid(const std::string& userId)
{
    // Mirrors followUserIfValid: no active row means nothing to undo, and a successful reply
    // rebuilds the screen in the same way.
    if (!isFollowingUser(userId)) {
        ZPShowMessage("You are not following this user", "Error");
        return;
    }
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::unfollowUser(
        userId,
        [](const json&) {
            profile_actions_detail::removeSpinner();
            screen()->rebuild();
        },
        profile_actions_detail::showError("Error"));
}

void ProfileScreen::followByEnteredID()
{
    const auto field = std::dynamic_pointer_cast<NodeTextEdit>(nodeNamed("FollowingEnterID", false, nullptr));
    // A missing field is read as empty text and so ends in the same message as a wrong length.
    // Trimming comes before the length check: " ab12cd " becomes "ab12cd", passes with 6 and is
    // sent as "AB12CD". Only the length is checked here; whether the ID exists is for the server
    // to say.
    std::string entered = ZPString::trim(field ? field->getContentText() : std::string(), profile_actions_detail::kWhitespace);
    if (entered.size() != 6) {
        ZPShowMessage("Enter a 6 digit profile ID for the user you want to follow.", "Invalid Profile ID");
        return;
    }
    ZPString::toUppercase(entered);
    followUserIfValid(entered, true);
}

void ProfileScreen::openFollowedUser(std::string activity)
{
    ZPAudioManager::sharedManager()->playEffectWithResourceID("KaloMenu+Default+ButtonTouch.wav", 1.0f, 1.0f, false);
    ZPString::findAndReplaceInString(activity, "touchedUser_", "");
    // "touchedUser_12" leaves "12", which must be a position in the list that the last
    // fillFollowsList built. leadingNumber gives no negative values, so only the upper bound needs
    // a test.
    const std::optional<long long> index = profile_actions_detail::leadingNumber(activity);
    // A stale or made-up index opens nobody.
    if (!index || *index >= static_cast<long long>(followedUserIds.size())) {
        ZPAlertMessage("Invalid User to Follow Map lookup");
        return;
    }
    // pushUser takes its ID by value, so the text stays valid even when showing the next profile
    // clears followedUserIds.
    pushUser(followedUserIds[static_cast<std::size_t>(*index)]);
}

// ---- flag and block ----

void ProfileScreen::tappedFlag()
{
    // A muted player gets no further than this, before either popup opens.
    if (ZPProductUserManager::sharedManager()->showMutedMessageIfMuted())
        return;
    const std::string name = currentUserName;
    // Two confirmations are nested and their buttons are in opposite order. In the first popup
    // answer 1 goes on; in the second answer 1 cancels and answer 0 sends the flag. Changing
    // either button list means changing the matching test.
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "OFFENSIVE USER NAME?",
        "Are you sure the name " + name +
            " is offensive? Falsly flagging another user can get you muted or banned.",
        {"CANCEL", "FLAG FOR STAFF"}, [name](int first) {
            if (first != 1)
                return;
            ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
                "SEND NAME TO STAFF?",
                "Flagging a name that is not offensive can GET YOU BANNED OR PERMANENTLY MUTED. If you are simply "
                "angry at this person, do not send it to staff. Are you sure you want to flag the name " +
                    name + "?",
                {"FLAG NAME", "CANCEL"}, [](int second) {
                    if (second == 1)
                        return;
                    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
                    KaloServerCommand::flagUserName(
                        screen()->currentUserId, [](const json&) { profile_actions_detail::removeSpinner(); },
                        profile_actions_detail::showError("ERROR"));
                });
        });
}

void ProfileScreen::promptToBlock()
{
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "BLOCK USER?",
        "Would you like to block this user? This will hide their posts and not allow them to trade or message you.",
        {"BLOCK", "CANCEL"}, [](int answer) {
            // BLOCK is the first button, so only answer 0 goes on.
            if (answer != 0)
                return;
            ZPQuickSpinnerScreen::addQuickSpinnerScreen();
            KaloServerCommand::setUserBlock(
                screen()->currentUserId, true,
                [](const json&) {
                    profile_actions_detail::removeSpinner();
                    ProfileScreen* profile = screen();
                    // The text is taken from the blocking table again, not assumed from the
                    // request, so the button shows the state that the next tap will act on.
                    profile->setBlockButtonText(profile->isBlockedUser(profile->currentUserId));
                },
                profile_actions_detail::showError("ERROR"));
        });
}

void ProfileScreen::unblockUser()
{
    // Unblocking is sent without a question, unlike promptToBlock. The reply only updates the
    // button text and does not rebuild the screen.
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::setUserBlock(
        currentUserId, false,
        [](const json&) {
            profile_actions_detail::removeSpinner();
            ProfileScreen* profile = screen();
            profile->setBlockButtonText(profile->isBlockedUser(profile->currentUserId));
        },
        profile_actions_detail::showError("ERROR"));
}

// ---- clans ----

void ProfileScreen::clanInvitationTapped()
{
    // The checks run from the player's own side to the other player's: clan loaded, rank high
    // enough, not already clan mates, invites accepted. The first one that fails shows its reason
    // and ends the method, so no popup opens for an invitation that would be refused here.
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    // Holding a copy of the shared pointer keeps this clan object alive for the whole method, even
    // if the manager replaces its own.
    const std::shared_ptr<KaloClan> clan = KaloClanManager::sharedManager()->clan;
    if (!clan) {
        ZPFadingTextPopup::showText("Missing clan information. Please try again later.");
        return;
    }
    // An openness of 0 lets every rank invite; with any other value the role must be at least 1.
    // Role 0 passes with openness 0 and is refused with openness 1, while role 1 passes with both.
    // fillButtons uses the same rule for the button's style.
    if (user->clanRole < 1 && clan->openness != 0) {
        ZPFadingTextPopup::showText("You must have a higher rank to invite people into a clan");
        return;
    }
    const auto theirClan = currentUserData.is_object() ? currentUserData.find("clan") : currentUserData.end();
    // A record without a clan, or with one that is not text, cannot match and goes on to the next
    // check.
    if (currentUserData.is_object() && theirClan != currentUserData.end() && theirClan->is_string() &&
        theirClan->get<std::string>() == user->clan) {
        ZPFadingTextPopup::showText("They are already in your clan");
        return;
    }
    const auto accepts = currentUserData.is_object() && currentUserData.contains("clanInvites")
                             ? ZPJSONValue::as<bool>(currentUserData["clanInvites"])
                             : std::nullopt;
    // An absent clanInvites, one of the wrong type and a plain false all count as a refusal; only
    // a readable true goes on.
    if (!accepts.value_or(false)) {
        ZPFadingTextPopup::showText("This user has indicated they do not want clan invites");
        return;
    }
    const std::string name = currentUserData.is_object() && currentUserData.contains("name") &&
                                     currentUserData["name"].is_string()
                                 ? currentUserData["name"].get<std::string>()
                                 : std::string();
    // The ID is copied before the popup opens, because currentUserId changes when another profile
    // is shown. The invitation thus goes to the player named in the popup's title.
    const std::string invited = currentUserId;
    ZPInputScreen::showPopup(
        "Invite " + name + " to Your Clan", {"Invitation Message"}, {"CANCEL", "SEND INVITE"}, false,
        [invited](int button, std::vector<std::string> fields) {
            // SEND INVITE is button 1. The callback returns false only when the message is refused
            // for profanity; cancelling and sending both return true.
            if (button != 1)
                return true;
            const std::string message = fields.empty() ? std::string() : fields[0];
            if (ClanMessageCheck::refusedForProfanity(message))
                return false;
            ZPQuickSpinnerScreen::addQuickSpinnerScreen();
            KaloServerCommand::inviteUserToClan(
                invited, message,
                [](const json&) {
                    profile_actions_detail::removeSpinner();
                    ZPFadingTextPopup::showText("Invite Sent!");
                },
                [](const json&, const std::string& error) {
                    profile_actions_detail::removeSpinner();
                    ZPFadingTextPopup::showText(ZPExtractServerError(error));
                });
            return true;
        },
        -1);
}

void ProfileScreen::clanInviteTouched()
{
    // Switching invites on is sent at once. Switching them off goes through the popup kept under
    // the "AllowInvite" key, and only a confirmed stop sends it.
    if (!ZPProductUserManager::sharedManager()->clanInvites) {
        setClanAllowInvite(true);
        return;
    }
    ZPDoNotAskAgainPopupScreen::showPopup("AllowInvite", "STOP INVITES?",
                                          "This will not allow anyone to invite you to a clan. Are you sure?",
                                          "CANCEL", "STOP INVITES", [](bool stop) {
                                              if (stop)
                                                  screen()->setClanAllowInvite(false);
                                          });
}

void ProfileScreen::setClanAllowInvite(bool allow)
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::setUserClanOpenness(
        allow,
        [](const json&) {
            profile_actions_detail::removeSpinner();
            // The checkmark is drawn from the user manager's clanInvites while the own profile is
            // filled, so it takes a rebuild to show the new setting.
            screen()->rebuild();
        },
        profile_actions_detail::showError("Error"));
}

// ---- entries and favourites ----

namespace profile_actions_detail {

// The player's own judged entries in an order; an error popup without any.
void showOwnEntries(const std::string& order, const std::string& title)
{
    const std::string clause = std::string(kEntriesClause) + " order by " + order;
    // The same query runs twice: here to decide between the carousel and the error popup, and
    // again when the carousel is filled, so the items come from the table as it is then. The
    // clause is captured by value because this method has returned by that time.
    if (ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWhere(KaloTables::KaloEntries, clause).empty()) {
        ZPEasyPopupScreen::screen()->showErrorWithMessage("You do not have any judged entries yet");
        return;
    }
    GenericContestEntryCarouselScreen::showWithItems([clause, title](std::shared_ptr<NodeContestEntryCarousel> carousel) {
        fill(carousel, makeCarouselItemsForMyEntries(
                           ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWhere(KaloTables::KaloEntries, clause),
                           title));
    });
}

using DesignsCommand = void (*)(const std::string&, const KaloServerCommand::SuccessCallback&,
                                const KaloServerCommand::FailureCallback&);

// Another player's designs from the server; the titles take the shown name when the carousel
// fills. Only the favourites have a "No Designs" answer.
void showDesignsOf(const std::string& userId, DesignsCommand command, const std::string& titleEnd, bool favourites)
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    // The command is a plain function pointer, so the three server calls with this signature share
    // the spinner and reply handling. A failed request removes the spinner and shows nothing else.
    command(
        userId,
        [titleEnd, favourites](const json& reply) {
            removeSpinner();
            if (favourites && isEmptyReply(reply)) {
                ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
                    "No Designs", "This user has not yet favorited any designs.", {"OK"}, [](int) {});
                return;
            }
            // The reply is copied into the fill callback, since the reference is only good during
            // this call. With the name "ANNA" and the ending "'S TOP ENTRIES" the title reads
            // "ANNA'S TOP ENTRIES".
            GenericContestEntryCarouselScreen::showWithItems(
                [reply, titleEnd, favourites](std::shared_ptr<NodeContestEntryCarousel> carousel) {
                    const std::string title = ProfileScreen::screen()->currentUserName + titleEnd;
                    fill(carousel, favourites ? makeCarouselItemsForFavoritesJSON(reply, title)
                                              : makeCarouselItemsForEntriesJSON(reply, title, true, false));
                });
        },
        [](const json&, const std::string&) { removeSpinner(); });
}

}  // namespace profile_actions_detail

// A low percentile is the better place, so ascending order puts the best entries first: 0, then 3,
// then 40.
void ProfileScreen::showMyTopEntries() { profile_actions_detail::showOwnEntries("percentile asc", "MY TOP ENTRIES"); }

void ProfileScreen::showMyRecentEntries()
{
    profile_actions_detail::showOwnEntries("contestStartDate desc", "MY RECENT ENTRIES");
}

void ProfileScreen::showMyFavorites()
{
    if (ZPZephrinObjectManager::sharedManager()->getPackagesForType(KaloTables::KaloFavorites).empty()) {
        ZPEasyPopupScreen::screen()->showErrorWithMessage("You have not favorited any guns yet");
        return;
    }
    GenericContestEntryCarouselScreen::showWithItems([](std::shared_ptr<NodeContestEntryCarousel> carousel) {
        // Only favourites with an entryKey make items, and the one modified longest ago comes
        // first.
        profile_actions_detail::fill(carousel, makeCarouselItemsForMyFavorites(
                                                   ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWhere(
                                                       KaloTables::KaloFavorites, "entryKey != '' order by dateModified asc"),
                                                   "MY FAVORITES"));
    });
}

void ProfileScreen::showTopEntriesForUser(const std::string& userId)
{
    profile_actions_detail::showDesignsOf(userId, &KaloServerCommand::getTopDesignsForUser, "'S TOP ENTRIES", false);
}

void ProfileScreen::showRecentEntriesForUser(const std::string& userId)
{
    profile_actions_detail::showDesignsOf(userId, &KaloServerCommand::getRecentDesignsForUser, "'S RECENT ENTRIES", false);
}

void ProfileScreen::showFavoritesForUser(const std::string& userId)
{
    // The final true selects the favourites reader for the reply as well as the "No Designs" popup
    // for an empty one.
    profile_actions_detail::showDesignsOf(userId, &KaloServerCommand::getRecentFavoritesForUser, "'S FAVORITE ENTRIES",
                                          true);
}

// ---- stickers ----

int ProfileScreen::getOwnedStickerCount(const std::string& stickerKey)
{
    // The result has three meanings. No row gives 0, a row whose count is 0 or unreadable gives
    // -1, and any other row gives its count: "3" gives 3, "0" and "abc" give -1. Callers must tell
    // 0 from -1 and not treat the result as a plain amount.
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloOwnedCollectableCards,
                                                                               cardKeyFromStickerKey(stickerKey));
    if (!row.exists)
        return 0;
    const std::optional<long long> count = profile_actions_detail::leadingNumber(row["count"]);
    // A count that is no number is taken as none left, like 0.
    if (!count || *count == 0)
        return -1;
    return static_cast<int>(*count);
}

void ProfileScreen::stickerWasTapped(const std::string& stickerKey) { StickerDetailsScreen::showForSticker(stickerKey); }
