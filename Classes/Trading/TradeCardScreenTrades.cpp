// The trade tab of the hub: ingestion, groups and order, the trade cells, opening a trade, the
// refresh on a push and the rejected-trade notice.
#include <algorithm>
#include <string_view>
#include <utility>

#include "Foundation/ZPJSON.h"
#include "Product/KaloServerCommand.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Trading/KaloTradeRecord.h"
#include "Trading/KaloTradingScreensManager.h"
#include "Trading/TradeCardCells.h"
#include "Trading/TradeCardScreen.h"
#include "Trading/TradeNegotiationScreen.h"

using nlohmann::json;

namespace trade_list_detail {

// The trade cell's nodes after its root, in the order the cell type names them.
enum TradeCell : size_t {
    // Numbering starts at 1 because index 0 is the cell's root. The order must stay that of the
    // cell type's nodes, since populateTradeCell reaches each node by these numbers alone.
    kUsername = 1,
    kStatus,
    kStatusIcon,
    kAvatar,
    kPoints,
    kTradeCount,
    kSkill,
    kStars,
    kBanner,
    kTitle,
    kContainer,
    kFairStar1,
    // Five nodes are left for the fair stars: kFairStar1 counts up to 12, so they take 12 to 16
    // and the polite stars begin at 17. A node put in before them shifts both runs together.
    kPoliteStar1 = kFairStar1 + 5,
};

// What a trade member must hold: a text, a number, or anything (a member no cell reads). Read
// from the key itself so checking every member costs no hashing and no lookup table.
enum class MemberKind { Any, Text, Number };

// Which member a key names: its kind, and for the four the ingestion reads, which one (1
// "userID_1", 2 "userID_2", 3 "status", 4 "dateModified"; else 0).
struct MemberOfKey {
    // The defaults describe a key that nothing here knows: it is neither checked nor read.
    MemberKind kind = MemberKind::Any;
    int read = 0;
};

// Full names are compared first, then keys that end in "_1" or "_2" are split into stem and side.
// "points_2" has the stem "points" and gives Number with 0, while "userID_2" gives Text with 2.
MemberOfKey memberOfKey(std::string_view key)
{
    using std::string_view;
    if (key == string_view("status"))
        return {MemberKind::Text, 3};
    if (key == string_view("dateModified"))
        return {MemberKind::Number, 4};
    if (key == string_view("offer") || key == string_view("textStream"))
        return {MemberKind::Text, 0};
    // The length test comes first because the next one indexes size() - 2, which would wrap around
    // on a shorter key. It also turns away "_1", whose stem would be empty.
    if (key.size() < 3 || key[key.size() - 2] != '_' || (key.back() != '1' && key.back() != '2'))
        return {};
    const string_view stem = key.substr(0, key.size() - 2);
    if (stem == string_view("userID"))
        return {MemberKind::Text, key.back() == '1' ? 1 : 2};
    static constexpr string_view kTexts[] = {"name", "avatar", "title", "banner"};
    static constexpr string_view kNumbers[] = {"points", "skill", "stars", "tradeCount", "tradeFairScore",
                                               "tradePoliteScore"};
    for (const string_view text : kTexts)
        if (stem == text)
            return {MemberKind::Text, 0};
    for (const string_view number : kNumbers)
        if (stem == number)
            return {MemberKind::Number, 0};
    return {};
}

// The members a trade's ingestion reads, taken in the one pass that checks the kinds.
struct TradeMembers {
    // These point into the record that was read and are null for a missing member. They hold only
    // while that record is neither changed nor moved, so ingestTradeList uses them up before its
    // moving pass.
    const json* userID1 = nullptr;
    const json* userID2 = nullptr;
    const json* status = nullptr;
    const json* date = nullptr;
    // Names of the members with a wrong type, joined by ", ". Empty means that nothing needs
    // reporting.
    std::string wrong;
};

void readTradeMembers(const json& record, TradeMembers& out)
{
    // With no pointer set, the caller finds no side for such a record, so it is reported once and
    // then left out of the groups.
    if (!record.is_object()) {
        out.wrong = "record";
        return;
    }
    for (auto it = record.begin(); it != record.end(); ++it) {
        const std::string& key = it.key();
        const MemberOfKey member = memberOfKey(key);
        if (member.kind == MemberKind::Any)
            continue;
        // The pointer is kept before the type is checked, so a wrongly typed member is still
        // handed on. That is why textOf, holdsUser and the date read in ingestTradeList test the
        // type again.
        switch (member.read) {
        case 1: out.userID1 = &*it; break;
        case 2: out.userID2 = &*it; break;
        case 3: out.status = &*it; break;
        case 4: out.date = &*it; break;
        default: break;
        }
        // A null member is neither text nor number, so "avatar_1": null is listed as wrong while
        // an absent "avatar_1" is not.
        if (member.kind == MemberKind::Text ? it->is_string() : it->is_number())
            continue;
        if (!out.wrong.empty())
            out.wrong += ", ";
        out.wrong += key;
    }
}

// Returns a reference to avoid a copy. The fallback is static, so the reference stays valid after
// the call; otherwise it lives as long as the record does.
const std::string& textOf(const json* member)
{
    static const std::string kNone;
    return member && member->is_string() ? member->get_ref<const std::string&>() : kNone;
}

bool holdsUser(const json* member, const std::string& userID)
{
    return member && member->is_string() && member->get_ref<const std::string&>() == userID;
}

// A missing or non-numeric date reads as the oldest.
double dateOf(const json& record)
{
    const auto found = record.find("dateModified");
    return found != record.end() && found->is_number() ? found->get<double>() : 0.0;
}

// Any side but 1 gives "_2", so a caller must rule out side 0 first, as populateTradeCell does.
std::string suffixOf(int side) { return side == 1 ? "_1" : "_2"; }

} // namespace trade_list_detail

void TradeCardScreen::emptyTradeGroups()
{
    // Leaves no groups at all, unlike an ingestion, which leaves three even when they are empty.
    // The bounds checks in populateTradeCell and openTrade then refuse every section, and
    // showNewlyRejectedTradeIfNeeded does nothing.
    tradeGroups.clear();
    groupOfSection.clear();
}

void TradeCardScreen::ingestTrades(const json& trades) { ingestTradeList(trades, nullptr); }

// Passes the same object twice, once to read and once to take records from. The caller must not
// use the list's contents afterwards.
void TradeCardScreen::ingestTrades(json&& trades) { ingestTradeList(trades, &trades); }

// Works in two passes. The first checks each record and notes only its date and index per group;
// the second sorts those pairs and then copies or moves the records. Nothing is moved while the
// first pass still holds pointers into the list.
void TradeCardScreen::ingestTradeList(const json& trades, json* taken)
{
    using namespace trade_list_detail;
    // The groups exist before the early returns below, so a null or malformed reply gives three
    // empty groups and a count of 0 instead of the previous trades.
    tradeGroups.resize(3);
    for (auto& group : tradeGroups)
        group.clear();
    groupOfSection = {0, 1, 2};
    tradesNeedingAction = 0;
    if (!trades.is_array()) {
        // Null counts as having no trades and passes without a report.
        if (!trades.is_null())
            report("TradeCardScreen: the trades are not a list; none is shown");
        return;
    }
    const std::string me = trade_card_cells::currentUserID();
    // Per group: (date, place in the reply), so the sort moves no records. Kept between
    // ingestions so a refresh reuses the room.
    for (auto& group : datedScratch_)
        group.clear();
    for (size_t index = 0; index < trades.size(); ++index) {
        const json& record = trades[index];
        TradeMembers members;
        readTradeMembers(record, members);
        if (!members.wrong.empty())
            report("TradeCardScreen: a trade has members of the wrong type (" + members.wrong + "); they read as empty");
        // Side 1 is tested first. A trade that names the current user on neither side is dropped
        // here, and the later functions rely on that.
        const int side = holdsUser(members.userID1, me) ? 1 : holdsUser(members.userID2, me) ? 2 : 0;
        if (side == 0)
            continue;
        // The result is used as an index into the three scratch groups, so it is clamped whatever
        // the status text leads to.
        const int group = std::clamp(KaloTradingScreensManager::getTradeStatusGroup(textOf(members.status), side), 0, 2);
        // Group 0 alone feeds the count of trades needing action.
        if (group == 0)
            ++tradesNeedingAction;
        // Follows the same rule as dateOf, but uses the member already found, which saves a second
        // search of the record.
        const double date = members.date && members.date->is_number() ? members.date->get<double>() : 0.0;
        datedScratch_[static_cast<size_t>(group)].emplace_back(date, index);
    }
    // With the pairs (5, 0), (9, 1) and (5, 2) the sort gives (9, 1), (5, 0), (5, 2): the newest
    // first, then the two equal dates by their place in the reply.
    for (size_t g = 0; g < 3; ++g) {
        auto& group = datedScratch_[g];
        // Newest first; equal dates keep the reply's order (the place breaks ties, so no stable
        // sort and its buffer is needed).
        std::sort(group.begin(), group.end(),
                  [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
        // An index was put into exactly one group, so the moves below take each record at most
        // once.
        tradeGroups[g].reserve(group.size());
        // Each record its own shared copy (taken over from a reply no one reads again), which
        // the negotiation screen may keep across refreshes.
        for (const auto& entry : group)
            tradeGroups[g].push_back(taken ? std::make_shared<json>(std::move((*taken)[entry.second]))
                                           : std::make_shared<json>(trades[entry.second]));
    }
}

void TradeCardScreen::fetchTrades()
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::getTrades(
        [this](json&& result) {
            // Both callbacks remove the spinner. handlePushReceived waits while the spinner's
            // requestCount is not zero, so a path that left it up would hold back pushes.
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ingestTrades(std::move(result));
            // Has to follow the ingestion, because it searches the groups that were just built.
            showNewlyRejectedTradeIfNeeded();
            restartList();
        },
        [](const json&, const std::string& message) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(message, "Error");
        });
}

void TradeCardScreen::populateTradeCell(int section, int item, NodeVector& nodes)
{
    using namespace trade_list_detail;
    using namespace trade_card_cells;
    // Indexes can be older than the groups, which are emptied or rebuilt on a refresh. The sign is
    // tested before the cast to an unsigned type.
    if (section < 0 || static_cast<size_t>(section) >= tradeGroups.size() || item < 0 ||
        static_cast<size_t>(item) >= tradeGroups[static_cast<size_t>(section)].size())
        return;
    const json& record = *tradeGroups[static_cast<size_t>(section)][static_cast<size_t>(item)];
    const int mySide = tradeSideOfUser(record, currentUserID());
    // Ingestion kept only the user's own trades, so reaching this means the two checks disagree,
    // for instance because the current user has changed since.
    if (mySide == 0) {
        report("Could not find self in own trades?");
        return;
    }
    // The cell shows the other player: for side 1 the suffix is "_2", so the name comes from
    // "name_2" and the points from "points_2". Only the status is read without a suffix and worded
    // for the user's own side.
    const std::string partner = suffixOf(mySide == 1 ? 2 : 1);
    const std::string status = read<std::string>(record, "status", "");
    const std::string name = read<std::string>(record, "name" + partner, "");
    setLabel(nodes, kUsername, name);
    setLabel(nodes, kStatus, KaloTradingScreensManager::getTradeStatusShortText(status, mySide));
    if (auto icon = nodeAt(nodes, kStatusIcon))
        icon->setSprite(KaloTradingScreensManager::getTradeStatusIcon(status, mySide));
    setWebImage(nodes, kAvatar, "KaloCollectableAvatars", read<std::string>(record, "avatar" + partner, ""));
    // Numbers are read as double, so whole and fractional values both work, and the cast then
    // drops the fraction: 1250.9 is passed on as 1250.
    setLabel(nodes, kPoints, ZPMath::numberTo5Digits(static_cast<long>(read<double>(record, "points" + partner, 0))));
    setLabel(nodes, kSkill, ZPMath::numberTo5Digits(static_cast<long>(read<double>(record, "skill" + partner, 0))));
    setLabel(nodes, kStars, ZPMath::numberTo5Digits(static_cast<long>(read<double>(record, "stars" + partner, 0))));
    setLabel(nodes, kTitle, read<std::string>(record, "title" + partner, ""));
    setWebImage(nodes, kBanner, "KaloProfileBanner", read<std::string>(record, "banner" + partner, ""));
    setLabel(nodes, kTradeCount, std::to_string(static_cast<long long>(read<double>(record, "tradeCount" + partner, 0))));
    // The trade list drops the fraction, unlike the feed.
    setStars(nodes, kFairStar1, static_cast<int>(read<double>(record, "tradeFairScore" + partner, 0)));
    setStars(nodes, kPoliteStar1, static_cast<int>(read<double>(record, "tradePoliteScore" + partner, 0)));
    tintClanMate(nodes, kContainer, name, myClanTag, containerColours_);
}

void TradeCardScreen::openTrade(int section, int item)
{
    if (section < 0 || static_cast<size_t>(section) >= tradeGroups.size() || item < 0 ||
        static_cast<size_t>(item) >= tradeGroups[static_cast<size_t>(section)].size())
        return;
    // The screen gets a share of the record itself, so the record stays alive when the groups are
    // emptied or replaced while it is open.
    TradeNegotiationScreen::showScreenForTrade(tradeGroups[static_cast<size_t>(section)][static_cast<size_t>(item)],
                                               [this](bool changed) {
                                                   if (!changed)
                                                       return;
                                                   emptyTradeGroups();
                                                   // Makes the mode differ from Trades before
                                                   // setScreenMode is called, even if the trade tab was
                                                   // already the current one.
                                                   screenMode = None;
                                                   setScreenMode(Trades);
                                               });
}

void TradeCardScreen::handlePushReceived()
{
    // A hidden screen has no rebuild to wait for: only a shown list's pending switch holds.
    const bool switchWaits = isScreenLoaded() && shownMode != screenMode;
    // Both conditions belong to work still under way: a tab switch not yet shown, or a request
    // whose spinner is up. The push is put off and not dropped.
    if (switchWaits || ZPQuickSpinnerScreen::screen()->requestCount != 0) {
        // Remembered once and fetched when the condition clears, so the badge catches up.
        pushPending = true;
        retryPendingPushNextFrame();
        return;
    }
    pushPending = false;
    // Must run before the mode is overwritten below, since it tests the old one. The tabs are
    // recoloured only when a visible screen leaves the feed.
    if (isScreenActive() && screenMode == Feed)
        colourTabs(Trades);
    screenMode = Trades;
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::getTrades(
        [this](json&& result) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            // The new groups must be in place before the open negotiation is looked up, or it
            // would be reloaded with its old record.
            ingestTrades(std::move(result));
            TradeNegotiationScreen* negotiation = TradeNegotiationScreen::screen();
            if (negotiation->isScreenActive()) {
                std::string first;
                std::string second;
                negotiation->getTradeUserIDs(first, second);
                // The IDs come back with side 1 first, which is the order findTradeWithUsers
                // compares them in.
                if (std::shared_ptr<json> found = findTradeWithUsers(first, second)) {
                    negotiation->reloadWithTrade(found);
                } else {
                    negotiation->hideWithTransition(ZPTransitionType::PickUp);
                    report("Can't find trade that was open?");
                }
            }
            // The groups are refreshed even for a hidden screen; only the rebuild of the list is
            // left out.
            if (isScreenActive())
                restartList();
        },
        [](const json&, const std::string& message) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(message, "Error");
        });
}

void TradeCardScreen::retryPendingPushNextFrame()
{
    // Allows one scheduled block at a time, so several pushes in one frame do not start several
    // retry chains.
    if (retryScheduled_)
        return;
    retryScheduled_ = true;
    runBlockNextFrame([this] {
        // Cleared before the tests, because the call further down could not schedule the next
        // frame while it is still set.
        retryScheduled_ = false;
        // Another call of handlePushReceived may have started the fetch in the meantime and
        // cleared the flag.
        if (!pushPending)
            return;
        const bool switchWaits = isScreenLoaded() && shownMode != screenMode;
        if (switchWaits || ZPQuickSpinnerScreen::screen()->requestCount != 0)
            retryPendingPushNextFrame();
        else
            handlePushReceived();
    });
}

// The pair is ordered: a trade stored as ("A", "B") is not found with ("B", "A"). If several
// match, the first group wins and, inside it, the newest trade. Returns null when none matches.
std::shared_ptr<json> TradeCardScreen::findTradeWithUsers(const std::string& first, const std::string& second) const
{
    for (const auto& group : tradeGroups)
        for (const std::shared_ptr<json>& record : group)
            if (trade_card_cells::read<std::string>(*record, "userID_1", "") == first &&
                trade_card_cells::read<std::string>(*record, "userID_2", "") == second)
                return record;
    return nullptr;
}

// Looks only at the last chat entry. For side 1, {"2": "no", "reject": 3} gives true. A reject of
// 0, a missing reject or an entry keyed "1" gives false.
bool TradeCardScreen::wasRejectedByPartner(const json& record, int mySide)
{
    const json entries = ZPJSON::parseOutside(trade_card_cells::read<std::string>(record, "textStream", ""));
    if (entries.is_discarded()) {
        report("Failed to parse text");
        return false;
    }
    if (!entries.is_array() || entries.empty())
        return false;
    const json& last = entries.back();
    if (!last.is_object() || last.contains(std::to_string(mySide)))
        return false;
    if (!last.contains(std::to_string(mySide == 1 ? 2 : 1)) || !last.contains("reject"))
        return false;
    // The const operator[] needs an existing key, which the contains test above ensures.
    const json& reject = last["reject"];
    return reject.is_number() && static_cast<long long>(reject.get<double>()) != 0;
}

// Shows at most one rejection per call, the newest that qualifies, since group 2 is sorted newest
// first. Returns whether one was scheduled.
bool TradeCardScreen::showNewlyRejectedTradeIfNeeded()
{
    // Any other size means that no list has been ingested since the groups were last emptied.
    if (tradeGroups.size() != 3)
        return false;
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    double last = 0;
    if (environment->doesDataExistForKey(kLastRejectionKey)) {
        const json stored = environment->getDataForKey(kLastRejectionKey);
        last = stored.is_number() ? stored.get<double>() : 0;
    }
    const std::string me = trade_card_cells::currentUserID();
    for (const std::shared_ptr<json>& record : tradeGroups[2]) {
        if (trade_card_cells::read<std::string>(*record, "status", "") != "REJECTED")
            continue;
        const double date = trade_list_detail::dateOf(*record);
        // Only dates strictly after the stored one count. If 100 is stored and rejections dated
        // 130 and 120 qualify, 130 is shown and stored, and from then on 120 is passed over too.
        if (date <= last)
            continue;
        // Ingestion ensured that the user is on one side, so not being side 2 means being side 1.
        const int mySide = trade_card_cells::read<std::string>(*record, "userID_2", "") == me ? 2 : 1;
        if (!wasRejectedByPartner(*record, mySide))
            continue;
        // The date is stored before the screen opens, so another refresh does not bring up the
        // same trade again.
        environment->setData(date, kLastRejectionKey, 2);
        environment->saveEnvironment();
        // Its own copy: the list may be replaced while the negotiation screen shows it.
        std::shared_ptr<json> copy = std::make_shared<json>(*record);
        runBlockNextFrame([copy] { TradeNegotiationScreen::showScreenForTrade(copy, [](bool) {}); });
        return true;
    }
    return false;
}
