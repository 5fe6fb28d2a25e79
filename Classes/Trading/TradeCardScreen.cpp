/*
 * Runs the hub's tab switching, lobby loading and list building. didLoadAll resets the state and
 * picks a tab; setScreenMode then either fetches what the tab lacks or restarts the list with what
 * is held. A restart leads to getCollectionDetails, which copies screenMode into shownMode and
 * takes over waiting posts before it describes the sections. The cell and tap methods go by
 * shownMode, so they agree with the sections on show and not with a tab still being switched to.
 */
#include "Trading/TradeCardScreen.h"

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductUserManager.h"
#include "Clans/KaloClan.h"
#include "Clans/KaloClanManager.h"
#include "Common/KaloLinks.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Trading/TradeCardCells.h"
#include "Trading/TradingSeams.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"

using nlohmann::json;

namespace trade_card_screen_detail {
const char* const kScreen = "TradeCardScreen";
const char* const kForumPage = "https://www.reddit.com/r/kalovex";
const char* const kChatChannelLink = "https://discord.gg/kalovex-trading";
const zcore::Vec4 kSelectedColour(0.69f, 0.137f, 0.137f, 1.0f);
const zcore::Vec4 kOtherTabColour(0.35f, 0.35f, 0.35f, 1.0f);
const zcore::Vec4 kOtherLobbyColour(0.3f, 0.3f, 0.3f, 1.0f);

// Null stays null; an array or object loses its elements and keeps its type.
void emptyKeepingType(json& value)
{
    // The type test matters because clear() on a string or number would reset its value too; such
    // a value is left as it is.
    if (value.is_array() || value.is_object())
        value.clear();
}

// Null, [] and {} give false; a filled list or a bare value gives true. setScreenMode uses this to
// decide between showing the held posts and fetching the lobby.
bool holdsElements(const json& value) { return !value.is_null() && !(value.is_structured() && value.empty()); }

// Agrees with holdsElements: the count is 0 exactly where that gives false, and a bare value
// counts as one.
int elementCount(const json& value)
{
    if (value.is_null())
        return 0;
    return value.is_structured() ? static_cast<int>(value.size()) : 1;
}
} // namespace trade_card_screen_detail

// A position in this table is at once the item number in the lobby section and the value of
// lobbyIndex, so reordering rows changes what both mean. Row 0 has no minimum, which suits
// lobbyIndex starting at 0.
const TradeCardScreen::Lobby TradeCardScreen::kLobbies[TradeCardScreen::kLobbyCount] = {
    {"GENERAL LOBBY", "Global", 0},
    {"25K+ CP LOBBY", "Global25", 25000},
    {"100K+ CP LOBBY", "Global100", 100000},
    {"250K+ CP LOBBY", "Global250", 250000},
};

TradeCardScreen::TradeCardScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayout);
    screenLayer = 25.0f;
    coversScreensBelow = true;
    passesTouchesThrough = false;
    unloadOnStop = true;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    notificationsAlways = {"PushReceived"};
}

TradeCardScreen::~TradeCardScreen() = default;

TradeCardScreen* TradeCardScreen::screen() { return sharedScreen<TradeCardScreen>(trade_card_screen_detail::kScreen); }

void TradeCardScreen::restartList()
{
    // A server reply can come in after the screen was unloaded. Its data is still stored by then,
    // but there is no list to restart.
    if (!isScreenLoaded())
        return;
    if (auto viewer = typedNodeNamed<NodeCollectionViewer>("CollectionViewer", trade_card_screen_detail::kScreen, true))
        viewer->startTransition();
}

void TradeCardScreen::didLoadAll()
{
    using namespace trade_card_screen_detail;
    const std::shared_ptr<KaloClan> clan = KaloClanManager::sharedManager()->clan;
    myClanTag = clan ? clan->tag : std::string();
    // A load makes new cells.
    containerColours_.clear();
    // Back to None so that the setScreenMode call at the end does not return early when it picks
    // the tab that was open last time.
    screenMode = None;
    shownMode = None;
    emptyTradeGroups();
    ZPScreen::didLoadAll();
    // Without elements here, opening on the feed tab fetches the lobby afresh instead of showing
    // posts from the previous visit.
    emptyKeepingType(feedPosts);
    // The aliasing shared_ptr points at the delegate base but shares ownership of the whole
    // screen. It is set before the mode is chosen, since setScreenMode can restart the list at
    // once.
    if (auto viewer = typedNodeNamed<NodeCollectionViewer>("CollectionViewer", kScreen, true))
        viewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
    setScreenMode(tradesNeedingAction >= 1 ? Trades : Feed);
}

bool TradeCardScreen::colourTabs(ScreenModes selected)
{
    using namespace trade_card_screen_detail;
    auto feedTab = nodeNamed("FeedTab_Text", true, nullptr);
    auto tradeTab = nodeNamed("TradeTab_Text", true, nullptr);
    // Both tabs are looked up before either is coloured, so a layout that lacks one is left
    // unchanged.
    if (!feedTab || !tradeTab)
        return false;
    (selected == Trades ? tradeTab : feedTab)->setColor(kSelectedColour);
    (selected == Trades ? feedTab : tradeTab)->setColor(kOtherTabColour);
    return true;
}

void TradeCardScreen::setScreenMode(ScreenModes mode)
{
    using namespace trade_card_screen_detail;
    if (mode == screenMode)
        return;
    screenMode = mode;
    // None, or a layout without the tab labels, restarts the list without fetching anything.
    if ((mode != Trades && mode != Feed) || !colourTabs(mode)) {
        restartList();
        return;
    }
    if (mode == Trades) {
        if (tradeGroupsEmpty())
            fetchTrades();
        else
            restartList();
        return;
    }
    // Coming back from the trade tab shows the posts already held. A lobby that came back empty
    // holds no elements and is fetched again.
    if (holdsElements(feedPosts)) {
        restartList();
        return;
    }
    if (lobbyIndex < 0 || lobbyIndex >= kLobbyCount) {
        report("Out of bounds lobby index");
        return;
    }
    fetchLobby(lobbyIndex);
}

// The index must already be in range, as it is used on kLobbies unchecked; setScreenMode and
// itemWasTapped test it first. Both replies take down the spinner put up here.
void TradeCardScreen::fetchLobby(int index)
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::getRecentTradingPostMessages(
        kLobbies[index].area,
        [this](const json& result) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            // Checked on the raw reply, before filtering, so bad posts of blocked authors are
            // reported as well.
            reportBadPosts(result);
            feedPosts = filterBlockedUsers(result);
            restartList();
        },
        [](const json&, const std::string& message) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(message, "Error");
        });
}

bool TradeCardScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    using namespace trade_card_screen_detail;
    // Plain buttons are compared by their whole name. The profile and flag activities end in a
    // post index, as in "FlagTapped@3", so they are searched for instead.
    if (activity == "feedTabTapped")
        setScreenMode(Feed);
    else if (activity == "tradeTabTapped")
        setScreenMode(Trades);
    else if (activity == "backButtonTapped") {
        emptyTradeGroups();
        hideWithTransition(ZPTransitionType::PickUp);
    } else if (activity == "redditButtonTapped")
        KaloLinks::openForPlayer(kForumPage);
    else if (activity == "discordButtonTapped")
        TradingSeams::genericDiscordButtonTapped(kChatChannelLink, kScreen);
    else if (activity == "feedAddButtonTouched")
        touchedPostMessage();
    else if (activity.find("ProfileTapped") != std::string::npos)
        openPostAuthor(activity);
    else if (activity.find("FlagTapped") != std::string::npos)
        reportPost(activity);
    else
        return false;
    return true;
}

// The name is not looked at, because "PushReceived" is the one notification the constructor
// subscribes to.
void TradeCardScreen::gotScreenNotification(const std::string&, json&) { handlePushReceived(); }

void TradeCardScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                                           NodeNameLists&, NodeCollectionViewer*)
{
    using namespace trade_card_screen_detail;
    shownMode = screenMode;
    // A list filtered after a block waits here until the sections are rebuilt, so cells still on
    // show keep indices that fit feedPosts.
    if (holdsElements(pendingFeedPosts)) {
        feedPosts = std::move(pendingFeedPosts);
        pendingFeedPosts = json();
    }
    if (shownMode == Trades) {
        static const char* const kTitles[] = {"Your Input Needed", "Waiting for Response", "Finished"};
        cellNodeNames["Trade"] = {"UsernameLabel", "StatusLabel", "StatusIcon", "Avatar2", "CPLabel",
                                  "TradesNumber2", "SkillLabel",  "StarsLabel", "Banner2", "PlayerTitle",
                                  "CellContainer", "FStar1",      "FStar2",     "FStar3",  "FStar4",
                                  "FStar5",        "PStar1",      "PStar2",     "PStar3",  "PStar4",
                                  "PStar5"};
        // Empty groups leave for good, so section k reads element k; titles follow the group.
        for (size_t k = 0; k < tradeGroups.size();) {
            // After an erase k stays put, because the next group slides into its place. With group
            // sizes 0, 2 and 1, group 0 goes, groupOfSection becomes {1, 2}, and the titles are
            // "Waiting for Response" and "Finished".
            if (tradeGroups[k].empty()) {
                tradeGroups.erase(tradeGroups.begin() + static_cast<std::ptrdiff_t>(k));
                groupOfSection.erase(groupOfSection.begin() + static_cast<std::ptrdiff_t>(k));
                continue;
            }
            NodeCollectionSection section;
            section.cellType = "Trade";
            const int group = groupOfSection[k];
            section.title = group >= 0 && group < 3 ? kTitles[group] : "";
            section.itemCount = static_cast<int>(tradeGroups[k].size());
            sections.push_back(section);
            ++k;
        }
        return;
    }
    if (shownMode == Feed) {
        // The order is a contract with the PostCell positions used by populatePostCell: a name
        // added, removed or moved here shifts the nodes that follow it.
        cellNodeNames["Feed"] = {"UsernameLabel", "FeedText",    "Avatar",        "TimestampLabel", "CPLabel",
                                 "SkillLabel",    "StarsLabel",  "ProfileTouch",  "FlagTouch",      "TradesNumber",
                                 "Banner",        "PlayerTitle", "CellContainer", "FStar1",         "FStar2",
                                 "FStar3",        "FStar4",      "FStar5",        "PStar1",         "PStar2",
                                 "PStar3",        "PStar4",      "PStar5"};
        cellNodeNames["Lobbies"] = {"LobbyButton"};
        // Lobbies must stay section 0 and posts section 1, since itemWasTapped tells them apart by
        // number.
        sections.push_back(NodeCollectionSection{"Lobbies", "", kLobbyCount});
        sections.push_back(NodeCollectionSection{"Feed", "", elementCount(feedPosts)});
        return;
    }
    cellNodeNames["Feed"] = {"UsernameLabel", "StatusLabel", "StatusIcon", "Avatar"};
    sections.push_back(NodeCollectionSection{"Feed", "", 0});
}

void TradeCardScreen::populateCellWithItem(int, int section, int item, std::string cellType, NodeVector& nodes,
                                           NodeCollectionViewer*)
{
    // Element 0 is the cell's root, so two nodes are the least that leaves something to fill;
    // populateLobbyCell reads nodes[1] relying on this.
    if (nodes.size() < 2)
        return;
    if (shownMode == Trades)
        populateTradeCell(section, item, nodes);
    else if (shownMode == Feed && cellType == "Lobbies")
        populateLobbyCell(item, nodes);
    else if (shownMode == Feed && cellType == "Feed")
        populatePostCell(item, nodes);
}

void TradeCardScreen::populateLobbyCell(int item, NodeVector& nodes)
{
    using namespace trade_card_screen_detail;
    if (item < 0 || item >= kLobbyCount)
        return;
    if (auto button = std::dynamic_pointer_cast<NodeButton>(nodes[1])) {
        button->setText(kLobbies[item].buttonText);
        button->setTextColor(NodeBase::vectorRGBAToJSON(item == lobbyIndex ? kSelectedColour : kOtherLobbyColour));
    }
}

void TradeCardScreen::itemWasTapped(int, int section, int item, NodeCollectionViewer*)
{
    if (shownMode == Trades) {
        openTrade(section, item);
        return;
    }
    if (shownMode != Feed)
        return;
    if (section == 1) {
        // The player needs a username before a trade can start. The callback keeps the item
        // number, not the post, and touchedUsersPostAtIndex checks it again.
        ZPProductUserManager::sharedManager()->setUsernameIfNecessary(
            [this, item](const json&) { touchedUsersPostAtIndex(item); },
            [](const json&, const std::string& message) { ZPShowMessage(message, "Error"); });
        return;
    }
    if (section != 0)
        return;
    if (item < 0 || item >= kLobbyCount) {
        report("Out of bounds lobby index");
        return;
    }
    const Lobby& lobby = kLobbies[item];
    // The minimum itself is enough: 24999 points are refused for the second lobby, 25000 get in.
    if (ZPProductUserManager::sharedManager()->points < lobby.minimumPoints) {
        ZPFadingTextPopup::showText("You must have over " + ZPMath::numberTo5Digits(lobby.minimumPoints) +
                                    " CP to use this Lobby");
        return;
    }
    // Set before the fetch, so the list rebuilt by the reply highlights the new button. sendPost
    // also takes its area from this index. Tapping the current lobby passes through here too and
    // reloads it.
    lobbyIndex = item;
    fetchLobby(item);
}
