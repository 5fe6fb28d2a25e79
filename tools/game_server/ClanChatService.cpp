/*
 * Runs the clan chat as a per-connection state machine fed by the listener's callbacks. Frames
 * enter through received(), which hands out a connection ID, checks the tag of later frames and
 * passes them to authentication or to chat. A connection gains a player ID and then a clan, and
 * the clan field alone decides who gets a broadcast. Socket callbacks, pushes and the watchdog
 * thread share the connection, message, rate and journal state under one non-recursive mutex. Code
 * therefore collects ids or copies under the lock and releases it before it calls the store, the
 * listener or a method that locks for itself.
 */
#include "ClanChatService.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include "ClanDirectory.h"
#include "GameContent.h"
#include "GameServerLogic.h"
#include "PlayerStore.h"
#include "RunSecrets.h"
#include "commands/PlayerRecord.h"
#include "commands/PlayerStanding.h"

namespace zpgameserver {

using nlohmann::json;

namespace clan_chat_detail {

constexpr unsigned kPolicyViolation = 1008;
constexpr std::size_t kTagLength = 10;
constexpr std::size_t kConnectionIDLength = 16;

// Wall-clock time, because it dates chat messages and is compared with mute times. The
// authentication limit uses the steady clock instead, so setting the system clock does not shift
// it.
std::int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// A missing key and a value of another type both give an empty string, so callers need one check
// and get<std::string>() cannot throw on a client's number or list.
std::string textOf(const json& message, const char* key)
{
    const auto it = message.find(key);
    return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace clan_chat_detail

ClanChatService::ClanChatService(GameServerLogic& logic, zploopback::LoopbackHttpsServer& listener,
                                 std::string integrityText, int authenticateWithinMs)
    : logic_(logic),
      listener_(listener),
      integrityText_(std::move(integrityText)),
      authenticateWithin_(authenticateWithinMs)
{
    // Started in the body, when every member the thread uses has been constructed.
    watchdog_ = std::thread([this] {
        std::unique_lock<std::mutex> lock(mutex_);
        // wait_for returns the predicate, so a timeout gives false and runs one sweep about every
        // 100 ms. With the default limit of 10000 ms, a silent connection is closed between
        // roughly 10000 and 10100 ms after it opened.
        while (!stopSignal_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping_; })) {
            // closeUnauthenticated() takes the same mutex, so holding it here would deadlock; the
            // next wait needs it locked again.
            lock.unlock();
            closeUnauthenticated();
            lock.lock();
        }
    });
}

ClanChatService::~ClanChatService()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so that the watchdog cannot test the flag, miss the change and then
        // sleep through the notification.
        stopping_ = true;
    }
    stopSignal_.notify_all();
    // The thread uses the members, so it must end before they are destroyed; destroying a joinable
    // std::thread would also terminate the program.
    watchdog_.join();
}

void ClanChatService::closeUnauthenticated()
{
    std::vector<int> late;
    {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [id, connection] : connections_)
            if (connection.playerID.empty() && !connection.closing && now - connection.opened >= authenticateWithin_) {
                // Keeps the next sweep, or closePlayer(), from closing this connection a second
                // time. The entry itself stays until closed() erases it.
                connection.closing = true;
                late.push_back(id);
            }
    }
    for (int id : late) {
        note("not authenticated in time");
        listener_.closeWebSocket(id, clan_chat_detail::kPolicyViolation);
    }
}

// Closes every connection the player has, since one account may be connected several times.
// Connections already marked as closing are skipped.
void ClanChatService::closePlayer(const std::string& playerID)
{
    std::vector<int> ids;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [id, connection] : connections_)
            if (connection.playerID == playerID && !connection.closing) {
                connection.closing = true;
                ids.push_back(id);
            }
    }
    for (int id : ids)
        listener_.closeWebSocket(id, clan_chat_detail::kPolicyViolation);
}

zploopback::LoopbackHttpsServer::WebSocketSessionHandler ClanChatService::handler()
{
    zploopback::LoopbackHttpsServer::WebSocketSessionHandler handler;
    // The callbacks capture this, so the service must outlive their use by the listener.
    handler.opened = [this](int id) { opened(id); };
    handler.closed = [this](int id) { closed(id); };
    // Answers go through the connection's queue, so they keep their order with the pushes.
    handler.message = [this](int id, const zploopback::LoopbackHttpsServer::WebSocketMessage& message) {
        // A binary frame is ignored: it leaves no journal line and does not close the connection.
        if (!message.isBinary)
            received(id, message.payload);
        return std::vector<zploopback::LoopbackHttpsServer::WebSocketMessage>{};
    };
    return handler;
}

// Takes the mutex itself, so it must be called with the mutex released.
void ClanChatService::note(const std::string& line)
{
    std::lock_guard<std::mutex> lock(mutex_);
    journal_.push_back(line);
    if (journal_.size() > kJournalLines)
        journal_.pop_front();
}

std::vector<std::string> ClanChatService::journal() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::vector<std::string>(journal_.begin(), journal_.end());
}

void ClanChatService::opened(int id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A fresh Connection also starts the authentication clock, through the default value of its
    // opened field.
    connections_[id] = Connection{};
}

void ClanChatService::closed(int id)
{
    std::string clan;
    std::string player;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = connections_.find(id);
        if (it == connections_.end())
            return;
        clan = it->second.clan;
        player = it->second.playerID;
        connections_.erase(it);
        // The text times go only with the player's last connection, so closing one of two does not
        // reset the rate count.
        if (std::none_of(connections_.begin(), connections_.end(),
                         [&player](const auto& entry) { return entry.second.playerID == player; }))
            textTimes_.erase(player);
        // Checked after the erase, so only what remains counts. A player with another connection
        // in the clan, or listed as online by the content, is still online and no departure is
        // announced.
        if (clan.empty() || onlineIn(clan).count(player) != 0)
            return;
    }
    sendToClan(clan, json{{"Type", "UpdateClan"}, {"RemoveActive", {player}}});
}

void ClanChatService::sendTo(int id, const json& message)
{
    // The replace handler substitutes invalid UTF-8; with the default handler dump() would throw
    // on such text.
    listener_.sendWebSocket(id, {message.dump(-1, ' ', false, json::error_handler_t::replace), false});
}

void ClanChatService::sendToClan(const std::string& clan, const json& message)
{
    std::vector<int> ids;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [id, connection] : connections_)
            if (connection.clan == clan)
                ids.push_back(id);
    }
    for (int id : ids)
        sendTo(id, message);
}

void ClanChatService::received(int id, const std::string& frame)
{
    using namespace clan_chat_detail;
    std::string connectionID;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connectionID = connections_[id].connectionID;
    }
    if (frame == "GetConnection") {
        note("GetConnection");
        // Each "GetConnection" makes a new ID and forgets the player and clan, so frames tagged
        // with the previous ID fail and the client has to authenticate again.
        connectionID = randomPhrase(kConnectionIDLength);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            Connection& connection = connections_[id];
            connection.connectionID = connectionID;
            connection.playerID.clear();
            connection.clan.clear();
        }
        sendTo(id, json{{"Type", "Authenticate"}, {"ConnectionID", connectionID}});
        return;
    }
    // Every other frame is tagged for this connection, and only after "GetConnection".
    const std::string text = frame.size() > kTagLength ? frame.substr(kTagLength + 1) : std::string();
    // The underscore is at index 0, the tag at 1 to 10 and the JSON from 11, so a frame needs at
    // least 12 bytes. The length test comes before the indexing and the substr, which rely on it.
    // An empty connection ID means that no "GetConnection" came first.
    if (connectionID.empty() || frame.size() <= kTagLength + 1 || frame[0] != '_' ||
        !GameServerLogic::constantTimeEqual(frame.substr(1, kTagLength), GameServerLogic::digestMD5(integrityText_ + connectionID + text).substr(0, kTagLength))) {
        note("tag wrong");
        listener_.closeWebSocket(id, kPolicyViolation);
        return;
    }
    const json message = GameServerLogic::parseOutside(text);
    if (!message.is_object()) {
        note("not JSON");
        listener_.closeWebSocket(id, kPolicyViolation);
        return;
    }
    const std::string type = textOf(message, "Type");
    note(type + " tag ok");
    // Other types are journaled above and otherwise ignored; the connection stays open.
    if (type == "ClientAuthenticate")
        authenticate(id, message);
    else if (type == "ClanText")
        clanText(id, message);
}

void ClanChatService::authenticate(int id, const json& message)
{
    using namespace clan_chat_detail;
    const std::string user = textOf(message, "User");
    const std::string key = textOf(message, "Key");
    std::string connectionID;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connectionID = connections_[id].connectionID;
    }
    std::optional<std::string> secret;
    std::optional<clan_directory::Membership> membership;
    json clan;
    json members;
    const GameContent& content = logic_.content();
    // Results leave through the captured locals, and an early return leaves the later ones unset.
    // Below, no secret means refusal, while a secret without a membership means a valid player who
    // has no clan.
    logic_.withStore([&](PlayerStore& store) {
        secret = user.empty() ? std::nullopt : store.sharedSecret(user);
        if (!secret)
            return;
        const std::int64_t nowSeconds = nowMs() / 1000;
        clan_directory::ensureMembers(store, content, user, nowSeconds);
        membership = clan_directory::membershipOf(store, user);
        if (!membership)
            return;
        clan = clan_directory::clanRecord(store, content, membership->clan);
        OtherPlayer reader(store, content, logic_.secrets(), nowSeconds, user);
        members = clan_directory::memberRecords(reader.context, membership->clan);
    });
    // The missing secret is tested first because the comparison dereferences it. An unknown user
    // and a wrong key get the same close code.
    if (!secret || !GameServerLogic::constantTimeEqual(key, GameServerLogic::digestMD5(connectionID + "_" + *secret))) {
        note("ClientAuthenticate " + user + " key wrong");
        listener_.closeWebSocket(id, kPolicyViolation);
        return;
    }
    note("ClientAuthenticate " + user + " key ok");
    if (!membership || clan.is_null()) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recording the player is enough to satisfy the watchdog. With the clan left empty, the
        // connection gets no broadcasts and its texts are dropped.
        connections_[id].playerID = user;
        return;
    }
    json recent = json::array();
    json online = json::array();
    bool wasOnline = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Must be read before the clan is set below, since from then on this connection itself
        // makes the player online.
        wasOnline = onlineIn(membership->clan).count(user) != 0;
        connections_[id].playerID = user;
        connections_[id].clan = membership->clan;
        const std::vector<json>& all = messagesOf(membership->clan);
        // With 120 messages kept, first is 70 and messages 70 to 119 are sent; with 30, all are
        // sent. The size test keeps the unsigned subtraction from wrapping.
        const std::size_t first = all.size() > kRecentMessages ? all.size() - kRecentMessages : 0;
        for (std::size_t i = first; i < all.size(); ++i)
            recent.push_back(all[i]);
        for (const std::string& player : onlineIn(membership->clan))
            online.push_back(player);
    }
    sendTo(id, json{{"Type", "UpdateClan"}, {"Clan", clan}, {"Messages", recent}, {"AddMembers", members},
                    {"AddActive", online}});
    // A further connection of a player already online is not announced again. The new connection
    // is left out because its own list already names the player.
    if (!wasOnline) {
        std::vector<int> others;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const auto& [other, connection] : connections_)
                if (other != id && connection.clan == membership->clan)
                    others.push_back(other);
        }
        for (int other : others)
            sendTo(other, json{{"Type", "UpdateClan"}, {"AddActive", {user}}});
    }
}

void ClanChatService::clanText(int id, const json& message)
{
    const std::string text = clan_chat_detail::textOf(message, "Text");
    Connection connection;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connection = connections_[id];
    }
    // The limit counts bytes, not characters: 1000 pass and 1001 are dropped without a journal
    // line.
    if (connection.clan.empty() || text.empty() || text.size() > kMaxTextBytes)
        return;
    bool overRate = false;
    {
        // A person typing never sends this many; a script flooding the clan is not broadcast.
        const std::int64_t now = clan_chat_detail::nowMs();
        std::lock_guard<std::mutex> lock(mutex_);
        std::deque<std::int64_t>& times = textTimes_[connection.playerID];
        // Times are appended in order, so expired ones are at the front. After 60 texts at time 0,
        // another at 59999 ms is refused and one at 60000 ms is accepted. Refused texts are not
        // recorded, so they do not lengthen the wait.
        while (!times.empty() && times.front() <= now - kTextWindowMs)
            times.pop_front();
        overRate = times.size() >= kMaxTextsPerWindow;
        if (!overRate)
            times.push_back(now);
    }
    if (overRate) {
        note("ClanText over the rate");
        return;
    }
    TestSwitches switches = logic_.switches();
    if (switches.dropClanChatOnText > 0) {
        // Each count uses up one text: the connection is dropped and the text is neither stored
        // nor broadcast. The switches are a copy, so the lower count has to be written back.
        --switches.dropClanChatOnText;
        logic_.setSwitches(switches);
        listener_.dropWebSocket(id);
        return;
    }
    json member;
    bool account = false;
    bool inClan = false;
    bool muted = false;
    logic_.withStore([&](PlayerStore& store) {
        // A deleted account's connection is being closed; it posts nothing meanwhile.
        account = store.sharedSecret(connection.playerID).has_value();
        const std::optional<clan_directory::Membership> membership =
            clan_directory::membershipOf(store, connection.playerID);
        inClan = membership && membership->clan == connection.clan;
        OtherPlayer reader(store, logic_.content(), logic_.secrets(), clan_chat_detail::nowMs() / 1000,
                           connection.playerID);
        // The fallback membership only lets the record be built; without a real one inClan is
        // false and the record goes unused.
        member = clan_directory::memberRecord(reader.context, connection.playerID,
                                              membership.value_or(clan_directory::Membership{connection.clan, 0}));
        muted = !player_standing::muteRefusal(player_standing::of(store, logic_.content(), connection.playerID),
                                              clan_chat_detail::nowMs())
                     .empty();
    });
    if (!account) {
        closePlayer(connection.playerID);
        return;
    }
    // A kick or a leave that lands while the connection authenticates finds it not yet attached,
    // so it stays with the old clan: it speaks there no more and hears it no more.
    if (!inClan) {
        note("ClanText not a member");
        std::lock_guard<std::mutex> lock(mutex_);
        // The mutex was released after the connection was copied, so the clan is cleared only if
        // it is still the one this text was meant for.
        if (connections_[id].clan == connection.clan)
            connections_[id].clan.clear();
        return;
    }
    // The game sends no text while its player is muted; a client that does is not relayed.
    if (muted) {
        note("ClanText muted");
        return;
    }
    json chat = {{"Type", "AddChat"},
                 {"User", connection.playerID},
                 {"Name", member.value("name", std::string())},
                 {"Date", clan_chat_detail::nowMs()},
                 {"Text", text},
                 {"ChatType", 0}};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<json>& all = messagesOf(connection.clan);
        // Stored before it is broadcast, so a player who joins in between finds it among the
        // recent messages. The 1001st message pushes out the oldest.
        all.push_back(chat);
        if (all.size() > kKeptMessages)
            all.erase(all.begin());
    }
    sendToClan(connection.clan, chat);
}

void ClanChatService::push(const json& push)
{
    if (push.is_object() && push.value("disconnect", json()).is_string()) {
        closePlayer(push["disconnect"].get<std::string>());
        return;
    }
    if (!push.is_object() || !push.value("clan", json()).is_string() || !push.contains("message"))
        return;
    const std::string clan = push["clan"].get<std::string>();
    // Sent before the detach below, so the departing player's connections still receive this
    // message.
    sendToClan(clan, push["message"]);
    const std::string detach = push.value("detach", std::string());
    if (detach.empty())
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the clan is cleared: the connection stays open and authenticated. A connection already
    // attached to another clan is left alone.
    for (auto& [id, connection] : connections_)
        if (connection.playerID == detach && connection.clan == clan)
            connection.clan.clear();
}

void ClanChatService::dropConnections()
{
    std::vector<int> ids;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& entry : connections_)
            ids.push_back(entry.first);
    }
    for (int id : ids)
        listener_.dropWebSocket(id);
}

// Seeds a clan's history on first use and stores even an empty list, so seeding happens once. The
// reference points into shared state and may be used only while the mutex is held.
std::vector<json>& ClanChatService::messagesOf(const std::string& clan)
{
    auto it = messages_.find(clan);
    if (it != messages_.end())
        return it->second;
    // The content's messages, dated back from now by their "minutesAgo".
    std::vector<json> seeded;
    const json& section = clan_directory::section(logic_.content());
    const std::int64_t now = clan_chat_detail::nowMs();
    if (const auto list = section.find("messages"); list != section.end() && list->is_array())
        for (const json& entry : *list) {
            if (!entry.is_object() || entry.value("clan", std::string()) != clan)
                continue;
            json message = entry;
            message.erase("clan");
            message.erase("minutesAgo");
            // An entry with minutesAgo 5 is dated 300000 ms before now. Entries keep the content's
            // order, and the front of the list counts as the oldest, so the content should list
            // them oldest first.
            message["Date"] = now - entry.value("minutesAgo", 0) * 60000;
            seeded.push_back(std::move(message));
        }
    return messages_.emplace(clan, std::move(seeded)).first->second;
}

// Joins the content's fixed list with the live connections; the set removes duplicates. Players on
// the fixed list count as online whether or not they are connected.
std::set<std::string> ClanChatService::onlineIn(const std::string& clan) const
{
    std::set<std::string> online;
    const json& section = clan_directory::section(logic_.content());
    if (const auto list = section.find("online"); list != section.end() && list->is_object())
        if (const auto ids = list->find(clan); ids != list->end() && ids->is_array())
            for (const json& id : *ids)
                if (id.is_string())
                    online.insert(id.get<std::string>());
    for (const auto& [id, connection] : connections_)
        if (connection.clan == clan && !connection.playerID.empty())
            online.insert(connection.playerID);
    return online;
}

}  // namespace zpgameserver
