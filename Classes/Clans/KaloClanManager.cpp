#include "Clans/KaloClanManager.h"

using nlohmann::json;

const char* const KaloClanManager::kEndpointKey = "ZP_Clan_Chat_Endpoint";
const char* const KaloClanManager::kIntegrityTextKey = "ZP_Clan_Chat_Integrity_Text";
const char* const KaloClanManager::kRetryTimerKey = "RetryTimer";

KaloClanManager* KaloClanManager::sharedManager()
{
    static KaloClanManager* const instance = new KaloClanManager();
    return instance;
}

KaloClanManager::KaloClanManager() = default;
KaloClanManager::~KaloClanManager() = default;

KaloClanScreenLinks& KaloClanManager::screenLinks()
{
    static KaloClanScreenLinks links;
    return links;
}

bool KaloClanManager::hasClan() { return false; }
bool KaloClanManager::isClanLeader() { return false; }
std::shared_ptr<KaloClanMember> KaloClanManager::getMember(std::string) { return nullptr; }
std::vector<std::shared_ptr<KaloClanMember>> KaloClanManager::getMembers() { return {}; }
std::vector<std::shared_ptr<KaloClanMessage>> KaloClanManager::getMessages() { return messages; }
ClanLevelInfo KaloClanManager::getLevelForXP(int64_t xp) { return ClanLevelInfo{1, xp, 0, 0}; }
std::string KaloClanManager::getOpennessText(int) { return "Invalid Openness"; }
zcore::Vec4 KaloClanManager::getRoleColor(int) { return zcore::Vec4(1, 0, 0, 1); }
void KaloClanManager::setClan(json) {}
void KaloClanManager::setMembers(json) {}
void KaloClanManager::addMember(json) {}
void KaloClanManager::removeMember(std::string) {}
void KaloClanManager::clearClanData() {}
void KaloClanManager::disconnect() {}
void KaloClanManager::markChatViewed() {}
void KaloClanManager::refreshInvitations() {}
void KaloClanManager::addSentJoinRequest(json) {}
void KaloClanManager::addInvitation(json, std::string, std::string) {}
void KaloClanManager::addInvitations(json) {}
void KaloClanManager::updateCounts() {}
int KaloClanManager::countUnreadMessages() { return 0; }
bool KaloClanManager::connect() { return false; }
bool KaloClanManager::sendChatMessage(std::string) { return false; }
void KaloClanManager::reset() {}
bool KaloClanManager::startup() { return true; }
void KaloClanManager::didEnterBackground() {}
void KaloClanManager::willEnterForegroundWithoutReset() {}
void KaloClanManager::onOpen(zcore::network::WebSocket*) {}
void KaloClanManager::onMessage(zcore::network::WebSocket*, const zcore::network::WebSocket::Data&) {}
void KaloClanManager::onClose(zcore::network::WebSocket*) {}
void KaloClanManager::onError(zcore::network::WebSocket*, const zcore::network::WebSocket::ErrorCode&) {}
void KaloClanManager::handleMessage(const json&, zcore::network::WebSocket*) {}
void KaloClanManager::sendClientAuthenticate(zcore::network::WebSocket*) {}
void KaloClanManager::sendMessage(json&, zcore::network::WebSocket*) {}
void KaloClanManager::retryConnectWithBackoff() {}
std::string KaloClanManager::tagFor(const std::string&) const { return ""; }
