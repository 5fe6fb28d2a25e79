// The feed tab of the hub: the post cells, blocked authors, writing a post, answering one,
// the author's profile and reporting a post (and blocking its author).
#include <charconv>
#include <cmath>

#include "Common/KaloActiveRow.h"
#include "Product/KaloServerCommand.h"
#include "Product/ZPProductUserManager.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPProfanityFilter.h"
#include "SceneGraph/NodeTouch.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPInputScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Trading/KaloOtherUser.h"
#include "Trading/KaloTradingScreensManager.h"
#include "Trading/TradeCardCells.h"
#include "Trading/TradeCardScreen.h"
#include "Trading/TradingSeams.h"
#include "Widgets/NodeTextMultiLine.h"

using nlohmann::json;

namespace trade_feed_detail {

// The post cell's nodes after its root, in the order the cell type names them.
enum PostCell : size_t {
    // Counting starts at 1 because element 0 is the cell's root. Each value is the name's place in
    // the "Feed" list of getCollectionDetails: "CellContainer" is the thirteenth name, so
    // kContainer is 13.
    kUsername = 1,
    kFeedText,
    kAvatar,
    kTimestamp,
    kPoints,
    kSkill,
    kStars,
    kProfileTouch,
    kFlagTouch,
    kTradeCount,
    kBanner,
    kTitle,
    kContainer,
    kFairStar1,
    // The fair stars take five nodes in a row, 14 to 18, so the polite stars begin at 19. setStars
    // gets just the first position of each row.
    kPoliteStar1 = kFairStar1 + 5,
};

// True marks a text, false a number. The table also covers tradeActions and tradeFlags, which no
// post cell shows but which go along when the whole post is handed to KaloOtherUser::fromJson.
const trade_card_cells::MemberKinds& postKinds()
{
    static const trade_card_cells::MemberKinds kinds = {
        {"userID", true},         {"name", true},       {"avatar", true},          {"message", true},
        {"title", true},          {"banner", true},     {"dateModified", false},   {"points", false},
        {"skill", false},         {"stars", false},     {"tradeCount", false},     {"tradeFairScore", false},
        {"tradePoliteScore", false}, {"tradeActions", false}, {"tradeFlags", false}};
    return kinds;
}

std::string integerText(const json& post, const char* key)
{
    // Reads a double and cuts the fraction, so 12.9 shows as "12". A missing member, or one of the
    // wrong type, shows as "0".
    return std::to_string(static_cast<long long>(trade_card_cells::read<double>(post, key, 0)));
}

void setTouchActivity(const NodeVector& nodes, size_t i, const std::string& activity)
{
    // nodeAt gives null past the end of the list and the cast keeps null, so a short cell or a
    // node of another type is passed over.
    if (auto touch = std::dynamic_pointer_cast<NodeTouch>(trade_card_cells::nodeAt(nodes, i)))
        touch->setGenerateActivity(json(activity));
}

void showError(const std::string& message) { ZPShowMessage(message, "Error"); }

} // namespace trade_feed_detail

std::string TradeCardScreen::postAgeText(double serverSeconds, double dateModifiedMs)
{
    // The server time is in seconds and the post's date in milliseconds. A time of 1000 with a
    // date of 880000 gives 120 seconds, shown as "2 minutes ago".
    const double elapsed = serverSeconds - dateModifiedMs / 1000.0;
    const long long minutes = static_cast<long long>(elapsed / 60.0);
    // Minutes are cut, not rounded: 59 seconds still reads in seconds, and 119 seconds is 1
    // minute. At 45 whole minutes the number itself is shown; from 46 on the text is "45+".
    if (minutes != 0)
        return (minutes >= 46 ? std::string("45+") : std::to_string(minutes)) + " minutes ago";
    return std::to_string(static_cast<long long>(elapsed)) + " seconds ago";
}

// Adding slightly less than a half before the cut sends halves down: 3.5 becomes 3.9999 and gives
// 3, while 3.6 becomes 4.0999 and gives 4.
int TradeCardScreen::postStarRating(double score) { return static_cast<int>(score + 0.4999); }

const std::unordered_set<std::string>& TradeCardScreen::blockedUsers()
{
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    // Taken before the rows are read, so a change to the store during the read leaves an older
    // stamp behind and the next call reads again.
    const std::uint64_t stamp = store->changeStamp();
    // Read again only when the store may have changed since the last read.
    if (blockedRead_ && stamp == blockedStamp_)
        return blocked_;
    blocked_.clear();
    for (const std::shared_ptr<const ZPRow>& row : store->getSharedPackagesForType("KaloUserBlocking")) {
        // An unblock is kept as an inactive row: that player is no longer blocked.
        if (!isActiveSocialRow(*row))
            continue;
        blocked_.insert((*row)["blockedUserID"]);
    }
    blockedStamp_ = stamp;
    // Needed beside the stamp: blockedStamp_ starts at 0, so a store whose stamp is also 0 would
    // otherwise pass as already read and yield an empty set.
    blockedRead_ = true;
    return blocked_;
}

// Reports only; nothing is removed here. A post with bad members stays in the list and its cell
// falls back to empty texts and zeros.
void TradeCardScreen::reportBadPosts(const json& posts)
{
    if (!posts.is_array()) {
        report("TradeCardScreen: the posts are not a list; none is shown");
        return;
    }
    for (const json& post : posts) {
        const std::string wrong = trade_card_cells::wrongMembers(post, trade_feed_detail::postKinds());
        if (!wrong.empty())
            report("TradeCardScreen: a post has members of the wrong type (" + wrong + "); they read as empty");
    }
}

json TradeCardScreen::filterBlockedUsers(const json& posts)
{
    json kept = json::array();
    if (!posts.is_array())
        return kept;
    // Fetched once for the whole pass, so the store's stamp is not asked for again with each post.
    const std::unordered_set<std::string>& blocked = blockedUsers();
    for (const json& post : posts) {
        const auto author = post.is_object() ? post.find("userID") : post.end();
        // A post is dropped only when its author is a text found in the set. One that is not an
        // object, or has no text as userID, is kept and shown with fallbacks. The object test
        // comes first because the iterator means nothing for other types.
        if (post.is_object() && author != post.end() && author->is_string() &&
            blocked.count(author->get_ref<const std::string&>()) != 0)
            continue;
        kept.push_back(post);
    }
    return kept;
}

void TradeCardScreen::populatePostCell(int item, NodeVector& nodes)
{
    using namespace trade_feed_detail;
    using namespace trade_card_cells;
    // The item number dates from when the sections were counted, and feedPosts may have been
    // replaced by another lobby's posts since then.
    if (!feedPosts.is_array() || item < 0 || static_cast<size_t>(item) >= feedPosts.size())
        return;
    const json& post = feedPosts[static_cast<size_t>(item)];
    const std::string name = read<std::string>(post, "name", "");
    setLabel(nodes, kUsername, name);
    if (auto text = std::dynamic_pointer_cast<NodeTextMultiLine>(nodeAt(nodes, kFeedText)))
        text->setText(read<std::string>(post, "message", ""));
    setWebImage(nodes, kAvatar, "KaloCollectableAvatars", read<std::string>(post, "avatar", ""));
    setLabel(nodes, kTimestamp,
             postAgeText(ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds(),
                         read<double>(post, "dateModified", 0)));
    setLabel(nodes, kPoints, ZPMath::numberTo5Digits(static_cast<long>(read<double>(post, "points", 0))));
    setLabel(nodes, kSkill, integerText(post, "skill"));
    setLabel(nodes, kStars, integerText(post, "stars"));
    // The post's index travels inside the activity name and is read back by postIndexOfActivity.
    // It must be set on each fill, because a recycled cell still carries the index of its former
    // post.
    setTouchActivity(nodes, kProfileTouch, "ProfileTapped@" + std::to_string(item));
    setTouchActivity(nodes, kFlagTouch, "FlagTapped@" + std::to_string(item));
    setLabel(nodes, kTradeCount, integerText(post, "tradeCount"));
    setWebImage(nodes, kBanner, "KaloProfileBanner", read<std::string>(post, "banner", ""));
    setLabel(nodes, kTitle, read<std::string>(post, "title", ""));
    setStars(nodes, kFairStar1, postStarRating(read<double>(post, "tradeFairScore", 0)));
    setStars(nodes, kPoliteStar1, postStarRating(read<double>(post, "tradePoliteScore", 0)));
    tintClanMate(nodes, kContainer, name, myClanTag, containerColours_);
}

int TradeCardScreen::postIndexOfActivity(const std::string& activity)
{
    const std::vector<std::string> parts = ZPString::splitString(activity, '@');
    // A name without exactly one "@" gives -2 with no alert, unlike a bad index. Both callers
    // merely test for a negative result.
    if (parts.size() != 2)
        return -2;
    const std::string& text = parts[1];
    int index = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
    // from_chars would accept the 12 in "12x", so the parse counts only if it used up the whole
    // text.
    const bool whole = error == std::errc() && end == text.data() + text.size() && !text.empty();
    // The negative test must stand before the cast, which would turn -1 into a huge unsigned
    // number.
    if (!whole || !feedPosts.is_array() || index < 0 || static_cast<size_t>(index) >= feedPosts.size()) {
        report("Out of range index");
        return -1;
    }
    return index;
}

void TradeCardScreen::openPostAuthor(const std::string& activity)
{
    const int index = postIndexOfActivity(activity);
    if (index < 0)
        return;
    const std::string userID = trade_card_cells::read<std::string>(feedPosts[static_cast<size_t>(index)], "userID", "");
    TradingSeams::pushUser(userID, "TradeCardScreen");
}

void TradeCardScreen::reportPost(const std::string& activity)
{
    // Muted players stop here, before any popup asks about the post.
    if (ZPProductUserManager::sharedManager()->showMutedMessageIfMuted())
        return;
    const int index = postIndexOfActivity(activity);
    if (index < 0)
        return;
    // A copy, not a reference: the popups answer later, when feedPosts may hold other posts. The
    // same copy is captured all the way through confirmReport.
    const json post = feedPosts[static_cast<size_t>(index)];
    if (trade_card_cells::read<std::string>(post, "userID", "") == trade_card_cells::currentUserID()) {
        ZPFadingTextPopup::showText("You cannot flag yourself");
        return;
    }
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "WAS THIS POST OFFENSIVE?", "\"" + trade_card_cells::read<std::string>(post, "message", "") + "\"",
        {"CANCEL", "OFFENSIVE"}, [this, post](int button) {
            // The button number is the position in the label list, so 0 is "CANCEL" and 1 goes on
            // to the second question.
            if (button == 1)
                confirmReport(post);
        });
}

void TradeCardScreen::confirmReport(const json& post)
{
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "REPORT THIS POST?", "WARNING: Do not report this post unless it is offensive or threatening",
        {"CANCEL", "REPORT"}, [this, post](int button) {
            if (button != 1)
                return;
            const std::string userID = trade_card_cells::read<std::string>(post, "userID", "");
            ZPQuickSpinnerScreen::addQuickSpinnerScreen();
            // The request names the post by its author and date, so dateModified has to go back as
            // it was received, in milliseconds.
            KaloServerCommand::flagTradingPostMessage(
                userID, trade_card_cells::read<double>(post, "dateModified", 0),
                [this, userID](const json&) {
                    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                    offerBlock(userID);
                },
                [](const json&, const std::string& message) {
                    trade_feed_detail::showError(message);
                    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                });
        });
}

// Follows a report the server has accepted; choosing "CANCEL" here leaves that report standing.
void TradeCardScreen::offerBlock(const std::string& userID)
{
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "BLOCK USER?",
        "Would you like to block this user? This will hide their posts and not allow them to trade or message you.",
        {"CANCEL", "BLOCK"}, [this, userID](int button) {
            if (button != 1)
                return;
            ZPQuickSpinnerScreen::addQuickSpinnerScreen();
            KaloServerCommand::setUserBlock(
                userID, true,
                [this](const json&) {
                    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                    // Set aside instead of replacing feedPosts at once: if post 2 went away now, a
                    // cell still showing "ProfileTapped@3" would open the author of the post after
                    // its own. The new block takes effect here only if its row has reached the
                    // store by this time, since blockedUsers reads it from there.
                    pendingFeedPosts = filterBlockedUsers(feedPosts);
                    restartList();
                },
                [](const json&, const std::string& message) {
                    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                    ZPShowMessage(message, "ERROR");
                });
        });
}

// Passes a row of gates before anything is sent: reputation, mute, username, then the text itself.
// The username step may have to ask the player, so the input popup opens from its success
// callback.
void TradeCardScreen::touchedPostMessage()
{
    ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    if (!user->canPostTrade()) {
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
            "REPUTATION TOO LOW",
            "You politeness star rating has been lowered by offensive messagess. You cannot post to the feed until "
            "your reputation improves. Improve your reputation by completing good trades.",
            {"OK"}, [](int) {});
        return;
    }
    if (user->showMutedMessageIfMuted())
        return;
    user->setUsernameIfNecessary(
        [this](const json&) {
            ZPInputScreen::showPopup(
                "WHAT CARDS ARE YOU LOOKING FOR?", {"Message"}, {"CANCEL", "POST"}, false,
                [this](int button, std::vector<std::string> values) {
                    // The result tells the popup whether the input is finished: true for a cancel
                    // or a post that is sent, false for a text that is refused.
                    if (button != 1)
                        return true;
                    const std::string message = values.empty() ? std::string() : values[0];
                    // Trimming serves this test alone. A message of blanks is refused, but " hello
                    // " is sent with its spaces.
                    if (ZPString::trim(message, " \t\n\v\f\r").empty()) {
                        ZPFadingTextPopup::showText("You must enter a message to post on the trade feed");
                        return false;
                    }
                    if (ZPProfanityFilter::checkForProfanity(message)) {
                        ZPFadingTextPopup::showText("Offensive messages can get you BANNED. Revise your message");
                        return false;
                    }
                    // sendPost uses lobbyIndex on kLobbies without a test of its own and relies on
                    // this one.
                    if (lobbyIndex < 0 || lobbyIndex >= kLobbyCount) {
                        report("Out of bounds lobby index");
                        return false;
                    }
                    sendPost(message);
                    return true;
                },
                100);
        },
        [](const json&, const std::string& message) { trade_feed_detail::showError(message); });
}

void TradeCardScreen::sendPost(const std::string& message)
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::makeTradingPostMessage(
        message, kLobbies[lobbyIndex].area,
        [this, message](const json&) {
            // The new post is added to the held list locally, which saves fetching the lobby again
            // just to show it.
            addOwnPost(message);
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
        },
        [](const json&, const std::string& error) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            trade_feed_detail::showError(error);
        });
}

void TradeCardScreen::addOwnPost(const std::string& message)
{
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    // insert with begin() needs an array, and feedPosts may still be null or an empty object, for
    // instance when no lobby has arrived yet.
    if (!feedPosts.is_array() || feedPosts.empty())
        feedPosts = json::array();
    const double now = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds();
    // Carries the same members as postKinds, so cells, filters and taps treat it like a post from
    // the server. The date is turned into milliseconds because postAgeText divides by 1000.
    json post = {{"avatar", user->avatar},
                 {"name", user->name},
                 {"points", user->points},
                 {"skill", user->skill},
                 {"stars", user->stars},
                 {"title", user->title},
                 {"banner", user->banner},
                 {"tradeActions", user->tradeActions},
                 {"tradeFlags", user->tradeFlags},
                 {"tradePoliteScore", user->tradePoliteScore},
                 {"tradeFairScore", user->tradeFairScore},
                 {"tradeCount", user->tradeCount},
                 {"message", message},
                 {"dateModified", now * 1000.0},
                 {"userID", trade_card_cells::currentUserID()}};
    // The newest post goes on top. If the trade tab is showing, no restart is needed now:
    // setScreenMode finds elements in feedPosts and lists them when the feed is opened.
    feedPosts.insert(feedPosts.begin(), std::move(post));
    if (shownMode == Feed)
        restartList();
}

void TradeCardScreen::touchedUsersPostAtIndex(int item)
{
    // Checked here because the item was tapped before the username step, and the list may have
    // changed while that waited for its answer.
    if (!feedPosts.is_array() || item < 0 || static_cast<size_t>(item) >= feedPosts.size()) {
        report("Out of range index");
        return;
    }
    const json post = feedPosts[static_cast<size_t>(item)];
    // The player's own posts do appear in the list, not least through addOwnPost, so a tap on one
    // has to be turned away.
    if (trade_card_cells::read<std::string>(post, "userID", "") == trade_card_cells::currentUserID()) {
        ZPFadingTextPopup::showText("You cannot respond to your own message");
        return;
    }
    // The partner is built from the post itself, without a separate profile request here. This
    // screen has nothing to do in either callback, so both are empty.
    KaloTradingScreensManager::sharedManager()->startTradeWithUser(KaloOtherUser::fromJson(post, "TradeCardScreen"),
                                                                  [] {}, [] {});
}
