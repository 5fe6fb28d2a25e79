#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "Clans/ClanLevelInfo.h"
#include "Clans/ClanManagerDelegate.h"
#include "Clans/ClanRole.h"
#include "Clans/KaloClan.h"
#include "Clans/KaloClanMember.h"
#include "Clans/KaloClanMessage.h"
#include "Foundation/Core/Vec4.h"
#include "Foundation/ZPSimpleTimer.h"
#include "Networking/WebSocket.h"
#include "Platform/ZPLifecycleManagerSystem.h"

// The clan chat socket as the manager drives it: the engine's WebSocket in the game; tests
// give one that records what is sent. The delegate's calls name webSocket().
class KaloClanSocket {
public:
    virtual ~KaloClanSocket() = default;
    virtual bool init(zcore::network::WebSocket::Delegate* delegate, const std::string& url,
                      const std::vector<std::string>& protocols, const std::string& caFilePath) = 0;
    virtual void send(const std::string& text) = 0;
    virtual void closeAsync() = 0;
    virtual zcore::network::WebSocket* webSocket() = 0;
};

// The clan screens the manager reaches without depending on them; the clan screens fill
// these when they are built. Empty members are skipped.
struct KaloClanScreenLinks {
    // Shows the clan notification overlay unless it is already active.
    std::function<void()> showNotificationOverlay;
    // Whether the clan chat screen is active (a message read there counts as viewed).
    std::function<bool()> isChatScreenActive;
};

// The game's one clan service: the player's clan, its members and who is online, the clan
// chat and its socket, every invitation and join request concerning the player or the
// player's clan, and the badge counters. Every change is announced to the listeners.
// Main thread only.
//
// The integrity text that tags every outgoing frame and the player's shared secret come from
// settings and the identity; neither is ever logged, nor is any frame.
class KaloClanManager : public ZPLifecycleManagerSystem, public zcore::network::WebSocket::Delegate {
public:
    // Settings key of the chat service's base address ("wss://host[:port]/path"); the
    // stage's path ("/sandbox" or "/prod") is appended.
    static const char* const kEndpointKey;
    static const char* const kIntegrityTextKey;
    static const char* const kRetryTimerKey;  // "RetryTimer"
    static constexpr std::size_t kIntegrityTextLength = 34;
    static constexpr int kMaxLevels = 500;

    // Made on first use and never destroyed.
    static KaloClanManager* sharedManager();
    // Single instances for tests; the game uses sharedManager().
    KaloClanManager();
    ~KaloClanManager() override;
    KaloClanManager(const KaloClanManager&) = delete;
    KaloClanManager& operator=(const KaloClanManager&) = delete;

    static KaloClanScreenLinks& screenLinks();
    // Makes the socket connect() opens; the engine's WebSocket unless replaced.
    std::function<std::unique_ptr<KaloClanSocket>()> socketMaker;

    // ---- queries ----
    static bool hasClan();
    bool isClanLeader();
    std::shared_ptr<KaloClanMember> getMember(std::string userID);
    std::vector<std::shared_ptr<KaloClanMember>> getMembers();
    std::vector<std::shared_ptr<KaloClanMessage>> getMessages();
    // The level table of /ClanConfig "ClanXPPerLevel" (the last entry repeats, at most 500
    // levels, levels numbered by the entry's index); level 1 without a usable table.
    static ClanLevelInfo getLevelForXP(int64_t xp);
    static std::string getOpennessText(int openness);
    static zcore::Vec4 getRoleColor(int role);

    // ---- changes ----
    void setClan(nlohmann::json clanObject);
    // Member entries that cannot be read are skipped with the alert.
    void setMembers(nlohmann::json members);
    void addMember(nlohmann::json member);
    void removeMember(std::string memberID);
    void clearClanData();
    void disconnect();
    void markChatViewed();
    void refreshInvitations();
    void addSentJoinRequest(nlohmann::json request);
    void addInvitation(nlohmann::json invitation, std::string playerID = "", std::string clanID = "");
    void addInvitations(nlohmann::json list);
    void updateCounts();
    int countUnreadMessages();

    // ---- the chat connection ----
    bool connect();
    // True when the text went out; false (with the alert) while the clan data has not arrived.
    bool sendChatMessage(std::string text);

    // ---- lifecycle ----
    void reset() override;
    bool startup() override;
    void didEnterBackground() override;
    void willEnterForegroundWithoutReset() override;

    // ---- WebSocket::Delegate ----
    void onOpen(zcore::network::WebSocket* ws) override;
    void onMessage(zcore::network::WebSocket* ws, const zcore::network::WebSocket::Data& data) override;
    void onClose(zcore::network::WebSocket* ws) override;
    void onError(zcore::network::WebSocket* ws, const zcore::network::WebSocket::ErrorCode& error) override;

    // ---- inner steps ----
    void handleMessage(const nlohmann::json& message, zcore::network::WebSocket* ws);
    void sendClientAuthenticate(zcore::network::WebSocket* ws);
    // False when nothing went out (no integrity text, or not the socket held now).
    bool sendMessage(nlohmann::json& message, zcore::network::WebSocket* ws);
    void retryConnectWithBackoff();
    // The ten hex digits that tag a frame's JSON text on the current connection.
    std::string tagFor(const std::string& jsonText) const;

    // ---- state, read directly by the screens ----
    std::unique_ptr<KaloClanSocket> socket;
    std::string connectionID;
    std::string userID;
    std::shared_ptr<KaloClan> clan;
    std::vector<std::shared_ptr<KaloClanMessage>> messages;
    std::unordered_map<std::string, std::shared_ptr<KaloClanMember>> members;
    std::unordered_set<std::string> activeMembers;
    std::unordered_set<ClanManagerDelegate*> delegates;
    bool isConnected = false;
    bool connectionSuspended = true;
    bool connectionWanted = false;
    int retryCount = 0;
    ZPSimpleTimer retryTimer;
    std::string lastChatViewedKey = "LastClanChatViewed";
    double lastChatViewed = 0;
    int invitationCount = 0;
    int unreadMessageCount = 0;
    int joinRequestCount = 0;
    std::vector<nlohmann::json> clanInvitesSent;
    std::vector<nlohmann::json> clanJoinRequests;
    std::vector<nlohmann::json> clanInvitesDeclined;
    std::vector<nlohmann::json> clanJoinRequestsDenied;
    std::vector<nlohmann::json> myJoinRequests;
    std::vector<nlohmann::json> myInvitations;
    std::vector<nlohmann::json> myInvitationsDeclined;
    std::vector<nlohmann::json> myJoinRequestsDenied;

private:
    template <typename Call>
    void callDelegates(Call call);
    // Whether a delegate call is about the socket held now.
    bool isCurrent(zcore::network::WebSocket* ws) const;
    bool sendOn(zcore::network::WebSocket* ws, const std::string& text);
    void applyUpdateClan(const nlohmann::json& message);
    void applyAddChat(const nlohmann::json& message);
    void applyRemoveChat(const nlohmann::json& message);
    void applyAddInvite(const nlohmann::json& message);
    void applyRemoveInvite(const nlohmann::json& message);
    void storeChatViewed(double milliseconds);
    std::string endpointForStage() const;
};
