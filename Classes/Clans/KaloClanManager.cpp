/*
 * Holds what the process knows about the player's clan: its record, members, chat messages,
 * invitation lists and the counts derived from them. Data comes from game server replies and a
 * chat websocket, and listeners hear of changes through the delegates. connect opens the socket,
 * onOpen asks for a connection ID, and the "Authenticate" message brings it and triggers the
 * login; later messages pass through handleMessage into the apply functions. Closing is
 * asynchronous: socket stays set until onClose drops it, and only then can a new connection start.
 * connectionWanted decides whether onClose retries, and connectionSuspended blocks connecting
 * altogether.
 */
#include "Clans/KaloClanManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Product/KaloServerCommand.h"
#include "Product/ZPProductConfigManager.h"
#include "Product/ZPProductUserManager.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/ZPCrypto.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPLocalGameServer.h"
#include "Networking/ZPNetworkThread.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Networking/ZPUserObject.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "Platform/ZPEnvironmentManager.h"

using nlohmann::json;
using zcore::network::WebSocket;

const char* const KaloClanManager::kEndpointKey = ZPClanChatKeys::kEndpointKey;
const char* const KaloClanManager::kIntegrityTextKey = ZPRunSecretKeys::kClanChatIntegrityTextKey;
const char* const KaloClanManager::kRetryTimerKey = "RetryTimer";

namespace clan_manager_detail {

const char* const kBadJSONAlert = "Invalid JSON sent from clan websocket";
constexpr float kRetryResetSeconds = 60.0f;
constexpr float kMaxRetryDelay = 16.0f;

// The engine's socket behind the manager's seam.
class EngineClanSocket : public KaloClanSocket {
public:
    bool init(WebSocket::Delegate* delegate, const std::string& url, const std::vector<std::string>& protocols,
              const std::string& caFilePath) override
    {
        return socket_.init(delegate, url, protocols, caFilePath);
    }
    void send(const std::string& text) override { socket_.send(text); }
    void closeAsync() override { socket_.closeAsync(); }
    WebSocket* webSocket() override { return &socket_; }

private:
    WebSocket socket_;
};

double serverSeconds() { return ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds(); }

ZPProductUserManager* userRecord() { return ZPProductUserManager::sharedManager(); }

std::shared_ptr<ZPUserObject> currentUser() { return ZPIdentityManager::sharedManager()->currentUser; }

// A string member, or "" when it is absent or of another type.
std::string textOr(const json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool boolOr(const json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// Where an invitation belongs once the player test or the clan test has matched.
std::vector<json>& listFor(KaloClanManager& manager, bool mine, bool clanToUser, bool denied)
{
    // With mine and clanToUser true and denied false, the invitation lands in myInvitations;
    // another player's open request to the clan lands in clanJoinRequests.
    if (mine) {
        if (clanToUser)
            return denied ? manager.myInvitationsDeclined : manager.myInvitations;
        return denied ? manager.myJoinRequestsDenied : manager.myJoinRequests;
    }
    if (clanToUser)
        return denied ? manager.clanInvitesDeclined : manager.clanInvitesSent;
    return denied ? manager.clanJoinRequestsDenied : manager.clanJoinRequests;
}

}  // namespace clan_manager_detail

KaloClanManager* KaloClanManager::sharedManager()
{
    // Created on first use and never deleted, so callbacks that capture the manager can rely on it
    // until the process ends.
    static KaloClanManager* const instance = new KaloClanManager();
    return instance;
}

KaloClanManager::KaloClanManager()
    : socketMaker([] { return std::make_unique<clan_manager_detail::EngineClanSocket>(); })
{
}

// The retry callback captures this, so a pending one must not outlive the object.
KaloClanManager::~KaloClanManager()
{
    if (zcore::Director* director = zcore::Director::getInstance())
        if (zcore::Scheduler* scheduler = director->getScheduler())
            scheduler->unschedule(kRetryTimerKey, this);
}

KaloClanScreenLinks& KaloClanManager::screenLinks()
{
    static KaloClanScreenLinks links;
    return links;
}

template <typename Call>
void KaloClanManager::callDelegates(Call call)
{
    // A listener may change the set during the call; one taken out by an earlier call of this
    // round may be gone, so it is skipped.
    const std::vector<ClanManagerDelegate*> copy(delegates.begin(), delegates.end());
    // The lookup compares addresses only and so does not touch a listener that is already gone.
    for (ClanManagerDelegate* delegate : copy)
        if (delegates.count(delegate) != 0)
            call(delegate);
}

// ---- queries ----

bool KaloClanManager::hasClan() { return !clan_manager_detail::userRecord()->clan.empty(); }

// Needs the loaded clan record and reads false until there is one, whereas hasClan looks at the
// user record and can be true earlier.
bool KaloClanManager::isClanLeader()
{
    return clan && clan->leader == clan_manager_detail::userRecord()->getUserID();
}

std::shared_ptr<KaloClanMember> KaloClanManager::getMember(std::string memberID)
{
    const auto it = members.find(memberID);
    return it == members.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<KaloClanMember>> KaloClanManager::getMembers()
{
    std::vector<std::shared_ptr<KaloClanMember>> all;
    all.reserve(members.size());
    for (const auto& entry : members)
        all.push_back(entry.second);
    return all;
}

std::vector<std::shared_ptr<KaloClanMessage>> KaloClanManager::getMessages() { return messages; }

// Walks up the levels, adding each level's need to sum until xp falls inside one. With needs 100
// and 200, an xp of 350 passes the sums 100 and 300, and level 2 takes the last need again: the
// result is level 2, 200 needed, 50 gained. A missing, empty or unreadable table gives the start
// value.
ClanLevelInfo KaloClanManager::getLevelForXP(int64_t xp)
{
    const ClanLevelInfo start{1, xp, 0, 0};
    const json config = ZPProductConfigManager::sharedManager()->getConfiguration(ClanConfig);
    if (!config.is_object())
        return start;
    const auto table = config.find("ClanXPPerLevel");
    if (table == config.end() || !table->is_array() || table->empty())
        return start;
    std::vector<int64_t> perLevel;
    perLevel.reserve(table->size());
    for (const json& entry : *table) {
        if (!entry.is_number_integer())
            return start;
        perLevel.push_back(entry.get<int64_t>());
    }
    int64_t sum = 0;
    for (int i = 0; i < kMaxLevels; ++i) {
        const int64_t need = perLevel[std::min<std::size_t>(static_cast<std::size_t>(i), perLevel.size() - 1)];
        if (xp < sum + need)
            return ClanLevelInfo{i, xp, need, xp - sum};
        sum += need;
    }
    return start;
}

std::string KaloClanManager::getOpennessText(int openness)
{
    static const std::unordered_map<int, std::string> names{{0, "Open"}, {1, "By Request"}, {2, "Closed"}};
    const auto it = names.find(openness);
    return it == names.end() ? "Invalid Openness" : it->second;
}

zcore::Vec4 KaloClanManager::getRoleColor(int role)
{
    switch (role) {
    case ClanRole::Member: return zcore::Vec4(0.67059f, 0.68627f, 0.67843f, 1.0f);
    case ClanRole::Officer: return zcore::Vec4(0.46667f, 0.6902f, 0.18039f, 1.0f);
    case ClanRole::CoLeader: return zcore::Vec4(0.21176f, 0.48235f, 0.71765f, 1.0f);
    case ClanRole::Leader: return zcore::Vec4(0.89412f, 0.55686f, 0.01961f, 1.0f);
    default: return zcore::Vec4(1.0f, 0.0f, 0.0f, 1.0f);
    }
}

// ---- changes ----

void KaloClanManager::setClan(json clanObject)
{
    // The new record is assigned only after its constructor succeeds, so a value of the wrong type
    // leaves the earlier clan in place.
    try {
        clan = std::make_shared<KaloClan>(clanObject);
    } catch (const json::exception& error) {
        ZPAlertMessage(std::string("Bad clan data passed to setClan: ") + error.what());
    }
}

// Merges into members: a known ID gets a new record, and members the list does not name stay. A
// bad entry raises an alert and the rest still load.
void KaloClanManager::setMembers(json memberList)
{
    if (!memberList.is_array()) {
        ZPAlertMessage("Bad JSON data passed to setMembers");
        return;
    }
    for (const json& entry : memberList) {
        if (!entry.is_object()) {
            ZPAlertMessage("Bad JSON data passed to setMembers");
            continue;
        }
        try {
            auto member = std::make_shared<KaloClanMember>(entry);
            members[member->ID] = std::move(member);
        } catch (const json::exception&) {
            ZPAlertMessage("Bad JSON data passed to setMembers");
        }
    }
}

// Also takes over the player's own role when the record is his, which updateCounts later uses to
// decide whether join requests count. A record that cannot be read throws to the caller.
void KaloClanManager::addMember(json member)
{
    auto record = std::make_shared<KaloClanMember>(member);
    if (record->ID == userID)
        clan_manager_detail::userRecord()->clanRole = record->clanRole;
    members[record->ID] = std::move(record);
}

// For another member this is a plain erase. For the player himself, while a connection is wanted,
// it also ends his membership locally and tells the listeners last, when the clan data is already
// cleared.
void KaloClanManager::removeMember(std::string memberID)
{
    members.erase(memberID);
    const std::shared_ptr<ZPUserObject> user = clan_manager_detail::currentUser();
    if (!user || user->UserID != memberID || !connectionWanted)
        return;
    ZPShowMessage("You have been booted from the clan. Getting booted for being annoying or offensive will damage "
                  "your reputation and could prevent you from joining clans in the future.",
                  "YOU HAVE BEEN BOOTED");
    // Cleared before the close so that onClose does not retry; it also makes a second removal
    // message for the player stop at the test above.
    connectionWanted = false;
    if (socket) {
        isConnected = false;
        socket->closeAsync();
    }
    ZPProductUserManager* record = clan_manager_detail::userRecord();
    record->clan.clear();
    record->clanRole = ClanRole::Member;
    clan.reset();
    messages.clear();
    activeMembers.clear();
    members.clear();
    callDelegates([](ClanManagerDelegate* d) { d->bootedFromClan(); });
}

void KaloClanManager::clearClanData()
{
    isConnected = false;
    clan.reset();
    messages.clear();
    members.clear();
    activeMembers.clear();
    clan_manager_detail::userRecord()->clan.clear();
    connectionID.clear();
}

void KaloClanManager::disconnect()
{
    connectionWanted = false;
    if (socket) {
        isConnected = false;
        socket->closeAsync();
    }
}

// The time is also written to the environment, because countUnreadMessages reads it back from
// there before it counts.
void KaloClanManager::storeChatViewed(double milliseconds)
{
    lastChatViewed = milliseconds;
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    environment->setData(lastChatViewed, lastChatViewedKey, Persistent);
    environment->saveEnvironment();
}

void KaloClanManager::markChatViewed()
{
    storeChatViewed(clan_manager_detail::serverSeconds() * 1000.0);
    updateCounts();
}

// The lists are emptied when the reply arrives, not when the request goes out, so the old rows
// stay available meanwhile and after a failure.
void KaloClanManager::refreshInvitations()
{
    KaloServerCommand::getClanInvitations(
        [this](const json& reply) {
            for (std::vector<json>* list : {&clanInvitesSent, &clanJoinRequests, &clanInvitesDeclined,
                                            &clanJoinRequestsDenied, &myJoinRequests, &myInvitations,
                                            &myInvitationsDeclined, &myJoinRequestsDenied})
                list->clear();
            addInvitations(reply);
            updateCounts();
            callDelegates([](ClanManagerDelegate* d) { d->clanInvitationsAdded(); });
        },
        [](const json&, const std::string& message) { ZPAlertMessage(message); });
}

void KaloClanManager::addSentJoinRequest(json request)
{
    myJoinRequests.push_back(std::move(request));
    callDelegates([](ClanManagerDelegate* d) { d->clanInvitationsAdded(); });
}

// Sorts one invitation into its list. An empty player or clan ID is filled from the user record,
// which applyAddInvite relies on.
void KaloClanManager::addInvitation(json invitation, std::string playerID, std::string clanID)
{
    using namespace clan_manager_detail;
    if (playerID.empty())
        playerID = userRecord()->getUserID();
    if (clanID.empty())
        clanID = userRecord()->clan;
    // Keys of another type make the invitation unreadable; an absent "denied" is false.
    const auto typed = [&invitation](const char* key, bool (json::*is)() const noexcept) {
        const auto it = invitation.find(key);
        return it == invitation.end() || ((*it).*is)();
    };
    if (!invitation.is_object() || !invitation.contains("clanToUser") || !typed("clanToUser", &json::is_boolean) ||
        !typed("denied", &json::is_boolean) || !typed("userID", &json::is_string) || !typed("clanID", &json::is_string)) {
        ZPAlertMessage("Invalid Clan Invite?");
        return;
    }
    // The player test wins over the clan test, so an invitation that matches both goes to one of
    // his own lists.
    const bool mine = textOr(invitation, "userID") == playerID;
    if (!mine && textOr(invitation, "clanID") != clanID) {
        ZPAlertMessage("Got invitation back that didn't involve me?");
        return;
    }
    const bool clanToUser = boolOr(invitation, "clanToUser");
    const bool denied = boolOr(invitation, "denied");
    listFor(*this, mine, clanToUser, denied).push_back(std::move(invitation));
}

void KaloClanManager::addInvitations(json list)
{
    const std::shared_ptr<ZPUserObject> user = clan_manager_detail::currentUser();
    if (!user)
        return;
    if (!list.is_array()) {
        ZPAlertMessage("Invalid Clan Invite?");
        return;
    }
    const std::string clanID = clan_manager_detail::userRecord()->clan;
    for (json& entry : list)
        addInvitation(std::move(entry), user->UserID, clanID);
}

// Recounts the three figures and calls the listeners only when one differs. Join requests count
// only from the approving role upward; below it the figure is 0 even if the list holds some.
void KaloClanManager::updateCounts()
{
    ZPProductUserManager* record = clan_manager_detail::userRecord();
    const int approveRole = ZPProductConfigManager::sharedManager()->getApproveInviteRole();
    const int requests = record->clanRole < approveRole ? 0 : static_cast<int>(clanJoinRequests.size());
    const int unread = countUnreadMessages();
    const int invitations = static_cast<int>(myInvitations.size());
    const bool changed =
        requests != joinRequestCount || unread != unreadMessageCount || invitations != invitationCount;
    joinRequestCount = requests;
    unreadMessageCount = unread;
    invitationCount = invitations;
    if (changed)
        callDelegates([](ClanManagerDelegate* d) { d->clanCountsChanged(); });
}

// Counts text messages dated after the last look at the chat; one dated exactly at that time
// counts as read.
int KaloClanManager::countUnreadMessages()
{
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    if (environment->doesDataExistForKey(lastChatViewedKey))
        lastChatViewed = environment->getValueForKey<double>(lastChatViewedKey, lastChatViewed);
    int unread = 0;
    for (const auto& message : messages)
        if (message->chatType == KaloClanMessage::kText && message->date > lastChatViewed)
            ++unread;
    return unread;
}

// ---- the chat connection ----

std::string KaloClanManager::endpointForStage() const
{
    const std::string base = ZPEnvironmentManager::sharedManager()->getValueForKey<std::string>(kEndpointKey, "");
    if (base.empty())
        return "";
    return base + (ZPZephrinObjectConfig::getCurrentStage() == "sandbox" ? "/sandbox" : "/prod");
}

// Returns true only when a new socket was started, which does not mean the connection is ready:
// isConnected waits for the first "UpdateClan" message.
bool KaloClanManager::connect()
{
    if (connectionSuspended)
        return false;
    if (clan_manager_detail::userRecord()->clan.empty())
        return false;
    // Set before the socket test: when an old socket is still closing, the call returns false, and
    // onClose then sees the wish and schedules a retry.
    connectionWanted = true;
    if (socket)
        return false;
    const std::string url = endpointForStage();
    if (url.empty() || !socketMaker) {
        ZPLogMessage("KaloClanManager: no clan chat endpoint is set; not connecting");
        return false;
    }
    // A service whose CA this process was told to trust (a local game server) is checked
    // against that CA; every other against the bundle's.
    std::string caFile = ZPNetworkThread::caFileForURL(url);
    if (caFile.empty() || caFile == ZPNetworkThread::caFile())
        caFile = ZPFileManager::getBundlePathForFile("root_cert.pem");
    socket = socketMaker();
    // The ID belongs to one connection and goes into the message tags and the login key, so an old
    // one must not be used on the new socket.
    connectionID.clear();
    socket->init(this, url, {}, caFile);
    return true;
}

// isConnected is set by the first "UpdateClan", so no chat text goes out before that message. True
// means handed to the socket, not delivered.
bool KaloClanManager::sendChatMessage(std::string text)
{
    if (!isConnected || !socket) {
        ZPAlertMessage("Attempted to send with closed or unready socket");
        return false;
    }
    if (!clan_manager_detail::currentUser())
        return false;
    json message = {{"Type", "ClanText"}, {"Text", std::move(text)}};
    return sendMessage(message, socket->webSocket());
}

// Lets onClose and sendOn ignore a callback from any socket but the one held now; with none held
// the answer is false.
bool KaloClanManager::isCurrent(WebSocket* ws) const { return socket && socket->webSocket() == ws; }

bool KaloClanManager::sendOn(WebSocket* ws, const std::string& text)
{
    if (!isCurrent(ws))
        return false;
    socket->send(text);
    return true;
}

// Takes ten characters of a digest over the integrity text, the connection ID and the exact
// message text, in that order. The tag therefore belongs to one text on one connection and cannot
// be reused for another.
std::string KaloClanManager::tagFor(const std::string& jsonText) const
{
    const std::string integrity =
        ZPEnvironmentManager::sharedManager()->getValueForKey<std::string>(kIntegrityTextKey, "");
    return ZPCrypto::MD5(integrity + connectionID + jsonText).substr(0, 10);
}

// Adds the time to the caller's object, turns it into text once and sends "_", the ten-character
// tag and that same text. Changing the text after the tag was made would break the match. Nothing
// is sent when the integrity text does not have the expected length.
bool KaloClanManager::sendMessage(json& message, WebSocket* ws)
{
    const std::size_t integrityLength =
        ZPEnvironmentManager::sharedManager()->getValueForKey<std::string>(kIntegrityTextKey, "").size();
    if (integrityLength != kIntegrityTextLength) {
        ZPLogMessage("KaloClanManager: no clan chat integrity text is set; the message is not sent");
        return false;
    }
    message["Time"] = clan_manager_detail::serverSeconds() * 1000.0;
    // The replace handler swaps invalid UTF-8 for a substitute character; the default handler
    // would throw on such chat text.
    const std::string text = message.dump(-1, ' ', false, json::error_handler_t::replace);
    return sendOn(ws, "_" + tagFor(text) + text);
}

void KaloClanManager::sendClientAuthenticate(WebSocket* ws)
{
    const std::shared_ptr<ZPUserObject> user = clan_manager_detail::currentUser();
    if (!user)
        return;
    // The key digests the connection ID together with the user's shared secret, so it changes with
    // the connection, and the secret itself is not in the message.
    json message = {{"Type", "ClientAuthenticate"},
                    {"Key", ZPCrypto::MD5(connectionID + "_" + user->SharedSecret)},
                    {"User", user->UserID}};
    sendMessage(message, ws);
}

void KaloClanManager::retryConnectWithBackoff()
{
    if (retryTimer.GetElapsedTime() > clan_manager_detail::kRetryResetSeconds)
        retryCount = 0;
    const int attempt = retryCount++;
    // Attempts 0 to 4 wait 1, 2, 4, 8 and 16 s; later ones would give 32 and are held at 16.
    // Limiting the exponent to 5 keeps the shift valid however high the attempt number is.
    const float delay = std::min(static_cast<float>(1u << std::min(attempt, 5)), clan_manager_detail::kMaxRetryDelay);
    char line[96];
    std::snprintf(line, sizeof line, "Scheduling retry multiplayer server #%d at %f seconds", attempt + 1,
                  static_cast<double>(delay));
    ZPLogMessage(line);
    zcore::Director::getInstance()->getScheduler()->schedule(
        [this](float) {
            // Tested when the delay ends, since in the meantime another call may have connected or
            // the wish may have been withdrawn.
            if (!socket && connectionWanted)
                connect();
        },
        this, 0.0f, 0, delay, false, kRetryTimerKey);
}

// ---- lifecycle ----

void KaloClanManager::reset()
{
    // Suspends first: connectionWanted is not cleared here, so onClose may still schedule a retry,
    // and connect then refuses it.
    connectionSuspended = true;
    clearClanData();
    if (socket)
        socket->closeAsync();
}

// Needs a current user. The suspension is lifted before connect, which would otherwise refuse, and
// userID is set before a member record can arrive to be compared with it. True says that startup
// ran, not that the chat is connected.
bool KaloClanManager::startup()
{
    const std::shared_ptr<ZPUserObject> user = clan_manager_detail::currentUser();
    if (!user)
        return false;
    connectionSuspended = false;
    userID = user->UserID;
    connect();
    refreshInvitations();
    if (screenLinks().showNotificationOverlay)
        screenLinks().showNotificationOverlay();
    else
        ZPLogMessage("KaloClanManager: no link is installed for the clan notification overlay; not shown");
    return true;
}

// Unlike reset, it keeps the clan data. The suspension stops connect until the app returns to the
// foreground, and the cleared wish stops onClose from retrying.
void KaloClanManager::didEnterBackground()
{
    connectionSuspended = true;
    connectionWanted = false;
    if (socket) {
        isConnected = false;
        socket->closeAsync();
    }
}

void KaloClanManager::willEnterForegroundWithoutReset()
{
    connectionSuspended = false;
    connect();
}

// ---- WebSocket::Delegate ----

void KaloClanManager::onOpen(WebSocket* ws)
{
    ZPLogMessage("Websocket: Opened Connection!");
    // Sent bare, without a tag, since the connection ID that goes into a tag comes only with the
    // "Authenticate" message.
    sendOn(ws, "GetConnection");
}

void KaloClanManager::onMessage(WebSocket* ws, const WebSocket::Data& data)
{
    ZPLogMessage("Websocket: Got Message");
    if (data.bytes == nullptr)
        return;
    // The bytes need not end in a zero; strnlen stops at the first zero or at len, whichever comes
    // first.
    const std::string text(data.bytes, strnlen(data.bytes, data.len));
    if (text.empty())
        return;
    const json parsed = ZPJSON::parseOutside(text);
    if (parsed.is_discarded()) {
        ZPAlertMessage(clan_manager_detail::kBadJSONAlert);
        return;
    }
    // Errors are caught for each message, so in an array a bad one raises an alert and the ones
    // after it are still handled.
    const auto handle = [this, ws](const json& message) {
        try {
            handleMessage(message, ws);
        } catch (const json::exception&) {
            ZPAlertMessage(clan_manager_detail::kBadJSONAlert);
        }
    };
    if (parsed.is_array())
        for (const json& message : parsed)
            handle(message);
    else
        handle(parsed);
}

void KaloClanManager::onClose(WebSocket* ws)
{
    ZPLogMessage("Websocket: Closed!");
    if (!isCurrent(ws))
        return;
    // Released before the listeners and the retry run, because connect starts nothing while socket
    // is set.
    socket.reset();
    isConnected = false;
    callDelegates([](ClanManagerDelegate* d) { d->clanConnectionClosed(); });
    if (connectionWanted)
        retryConnectWithBackoff();
}

void KaloClanManager::onError(WebSocket*, const WebSocket::ErrorCode&) { ZPLogMessage("Websocket: Got Error!"); }

// ---- incoming messages ----

void KaloClanManager::handleMessage(const json& message, WebSocket* ws)
{
    // Messages that are not objects, have no string in "Type" or carry an unknown one are ignored
    // without an alert. A value of the wrong type further down can throw, and onMessage then
    // raises the alert.
    if (!message.is_object())
        return;
    const auto type = message.find("Type");
    if (type == message.end() || !type->is_string())
        return;
    const std::string& name = type->get_ref<const std::string&>();
    if (name == "Authenticate") {
        const auto id = message.find("ConnectionID");
        if (id != message.end()) {
            connectionID = id->get<std::string>();
            sendClientAuthenticate(ws);
        }
    } else if (name == "UpdateClan") {
        applyUpdateClan(message);
    } else if (name == "AddChat") {
        applyAddChat(message);
    } else if (name == "RemoveChat") {
        applyRemoveChat(message);
    } else if (name == "AddInvite") {
        applyAddInvite(message);
    } else if (name == "RemoveInvite") {
        applyRemoveInvite(message);
    }
}

void KaloClanManager::applyUpdateClan(const json& message)
{
    using clan_manager_detail::kBadJSONAlert;
    // A late message after a disconnect or a removal must not fill the cleared data again.
    if (!connectionWanted)
        return;
    if (!clan)
        clan = std::make_shared<KaloClan>();
    if (const auto it = message.find("Clan"); it != message.end())
        clan->updateFromJSON(*it);
    // In each list an element that cannot be read is skipped; the others still apply.
    if (const auto it = message.find("Messages"); it != message.end() && it->is_array()) {
        // Two or more entries are taken as the full list and replace the old one; a single entry
        // is added to it. So three messages replace the history and one extends it. "AddMembers"
        // and "AddActive" work the same way.
        if (it->size() >= 2)
            messages.clear();
        for (const json& entry : *it) {
            try {
                auto record = std::make_shared<KaloClanMessage>(entry);
                if (record->chatType != KaloClanMessage::kTransient)
                    messages.push_back(std::move(record));
            } catch (const json::exception&) {
                ZPAlertMessage(kBadJSONAlert);
            }
        }
    }
    if (const auto it = message.find("AddMembers"); it != message.end() && it->is_array()) {
        if (it->size() >= 2)
            members.clear();
        for (const json& entry : *it) {
            if (!entry.is_object()) {
                ZPAlertMessage(kBadJSONAlert);
                continue;
            }
            try {
                addMember(entry);
            } catch (const json::exception&) {
                ZPAlertMessage(kBadJSONAlert);
            }
        }
    }
    if (const auto it = message.find("AddActive"); it != message.end() && it->is_array()) {
        if (it->size() >= 2)
            activeMembers.clear();
        for (const json& id : *it) {
            if (id.is_string())
                activeMembers.insert(id.get<std::string>());
            else
                ZPAlertMessage(kBadJSONAlert);
        }
        // A single ID is news of one member coming online. "AddMembers" was applied above, so a
        // member who arrives in the same message is already found.
        if (it->size() == 1 && it->front().is_string())
            if (std::shared_ptr<KaloClanMember> member = getMember(it->front().get<std::string>()))
                callDelegates([&member](ClanManagerDelegate* d) { d->clanMemberOnline(member); });
    }
    if (const auto it = message.find("RemoveActive"); it != message.end() && it->is_array())
        for (const json& id : *it)
            if (id.is_string())
                activeMembers.erase(id.get<std::string>());
    bool removedMyself = false;
    if (const auto it = message.find("RemoveMember"); it != message.end()) {
        const std::string memberID = it->get<std::string>();
        const std::shared_ptr<ZPUserObject> user = clan_manager_detail::currentUser();
        // Worked out before removeMember, which clears connectionWanted when it removes the
        // player.
        removedMyself = user && user->UserID == memberID && connectionWanted;
        removeMember(memberID);
    }
    // A player just removed has no clan to be connected to or to show.
    if (!removedMyself) {
        // The first "UpdateClan" marks the connection as usable, so listeners get clanConnected
        // before they get clanUpdated.
        if (!isConnected) {
            isConnected = true;
            callDelegates([](ClanManagerDelegate* d) { d->clanConnected(); });
        }
        callDelegates([](ClanManagerDelegate* d) { d->clanUpdated(); });
    }
    updateCounts();
}

void KaloClanManager::applyAddChat(const json& message)
{
    auto record = std::make_shared<KaloClanMessage>(message);
    if (record->chatType != KaloClanMessage::kTransient) {
        messages.push_back(record);
        callDelegates([&record](ClanManagerDelegate* d) { d->clanMessageAdded(record); });
    }
    if (!screenLinks().isChatScreenActive) {
        static bool logged = false;
        if (!logged)
            ZPLogMessage(
                "KaloClanManager: no link is installed for the clan chat screen; no message counts as read on arrival");
        logged = true;
    } else if (screenLinks().isChatScreenActive()) {
        // The mark lies two seconds ahead of the server time, so a message dated slightly later
        // than this clock still counts as read: at 1000 s the mark is 1,002,000 ms, and a message
        // dated 1,001,500 is not unread.
        storeChatViewed((clan_manager_detail::serverSeconds() + 2.0) * 1000.0);
    }
    updateCounts();
}

void KaloClanManager::applyRemoveChat(const json& message)
{
    const auto user = message.find("UserID");
    const auto date = message.find("DateModified");
    if (user != message.end() && date != message.end()) {
        const std::string sender = user->get<std::string>();
        if (!date->is_number())
            throw json::type_error::create(302, "type must be number", &*date);
        const double when = date->get<double>();
        // Sender and exact date together identify the message to remove. The listeners are told
        // below even if nothing matched.
        messages.erase(std::remove_if(messages.begin(), messages.end(),
                                      [&](const std::shared_ptr<KaloClanMessage>& m) {
                                          return m->user == sender && m->date == when;
                                      }),
                       messages.end());
    }
    callDelegates([](ClanManagerDelegate* d) { d->clanMessageRemoved(); });
    updateCounts();
}

void KaloClanManager::applyAddInvite(const json& message)
{
    const auto invite = message.find("Invite");
    if (invite == message.end()) {
        ZPAlertMessage("Invalid add invite message received from server");
        return;
    }
    addInvitation(*invite);
    callDelegates([](ClanManagerDelegate* d) { d->clanInvitationsAdded(); });
    updateCounts();
}

void KaloClanManager::applyRemoveInvite(const json& message)
{
    const auto user = message.find("User");
    if (user == message.end()) {
        ZPAlertMessage("Invalid remove invite message received from server");
        return;
    }
    const std::string invited = user->get<std::string>();
    // The lists are searched in this order and the first entry for that user is removed; the
    // return then ends the search before a further list is touched. Without a match there is no
    // call to the listeners and no recount.
    for (std::vector<json>* list : {&clanInvitesSent, &clanJoinRequests, &clanInvitesDeclined}) {
        const auto match = std::find_if(list->begin(), list->end(), [&](const json& entry) {
            return clan_manager_detail::textOr(entry, "userID") == invited;
        });
        if (match != list->end()) {
            list->erase(match);
            callDelegates([](ClanManagerDelegate* d) { d->clanInvitationRemoved(); });
            updateCounts();
            return;
        }
    }
}
