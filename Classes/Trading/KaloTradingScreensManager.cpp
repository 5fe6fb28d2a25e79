#include "Trading/KaloTradingScreensManager.h"

#include <nlohmann/json.hpp>

#include "Common/KaloTradeStates.h"
#include "Foundation/ZPMessages.h"

namespace trading_manager_detail {

// One row per status: the long and short texts of each side, the icon, the group of each side.
struct StatusLook {
    const std::string* status;
    const char* longText[2];
    const char* shortText[2];
    const char* icon;
    int group[2];
};

const StatusLook kStatusLooks[] = {
    {&KaloTradeStatus::Waiting1, {"Response Needed", "Waiting For Other User"}, {"Respond", "Waiting"},
     "tradeNotification", {0, 1}},
    {&KaloTradeStatus::Waiting2, {"Waiting For Other User", "Response Needed"}, {"Waiting", "Respond"},
     "tradeNotification", {1, 0}},
    {&KaloTradeStatus::Accepted, {"Trade Accepted", "Trade Accepted"}, {"Accepted", "Accepted"}, "acceptIcon", {2, 2}},
    {&KaloTradeStatus::Rejected, {"Trade Rejected", "Trade Rejected"}, {"Rejected", "Rejected"}, "declineIcon", {2, 2}},
    {&KaloTradeStatus::Invalid, {"Trade Invalidated", "Trade Invalidated"}, {"Invalidated", "Invalidated"},
     "declineIcon", {2, 2}},
    {&KaloTradeStatus::Expired, {"Trade Expired", "Trade Expired"}, {"Expired", "Expired"}, "declineIcon", {2, 2}},
};

enum class LookKind { LongText, ShortText, Icon };

// Eight tables (kind x side), each built on first use and kept for the process.
const std::unordered_map<std::string, std::string>& textTable(LookKind kind, int mySide)
{
    static std::unordered_map<std::string, std::string> tables[3][2];
    static bool built[3][2] = {};
    const int k = static_cast<int>(kind);
    const int side = mySide == 1 ? 0 : 1;
    if (!built[k][side]) {
        for (const StatusLook& look : kStatusLooks)
            tables[k][side][*look.status] =
                kind == LookKind::LongText ? look.longText[side]
                : kind == LookKind::ShortText ? look.shortText[side] : look.icon;
        built[k][side] = true;
    }
    return tables[k][side];
}

const std::unordered_map<std::string, int>& groupTable(int mySide)
{
    static std::unordered_map<std::string, int> tables[2];
    const int side = mySide == 1 ? 0 : 1;
    if (tables[side].empty())
        for (const StatusLook& look : kStatusLooks)
            tables[side][*look.status] = look.group[side];
    return tables[side];
}

std::string lookUp(LookKind kind, const std::string& status, int mySide)
{
    const auto& table = textTable(kind, mySide);
    const auto found = table.find(status);
    return found == table.end() ? std::string() : found->second;
}

} // namespace trading_manager_detail

KaloTradingScreensManager* KaloTradingScreensManager::sharedManager()
{
    // Leaked: the flow's callbacks may run while the process ends.
    static KaloTradingScreensManager* manager = new KaloTradingScreensManager();
    return manager;
}

nlohmann::json KaloTradingScreensManager::getOfferForServer(const std::vector<std::string>& theirCards,
                                                             const std::vector<std::string>& myCards, int mySide)
{
    if (mySide != 1 && mySide != 2) {
        ZPLogMessage("Invalid index passed to getOfferForServer");
        ZPAlertMessage("Invalid index passed to getOfferForServer");
    }
    nlohmann::json offer = nlohmann::json::array();
    if (mySide == 2) {
        offer.push_back(theirCards);
        offer.push_back(myCards);
    } else {
        offer.push_back(myCards);
        offer.push_back(theirCards);
    }
    return offer;
}

std::string KaloTradingScreensManager::getTradeStatusText(const std::string& status, int mySide)
{
    return trading_manager_detail::lookUp(trading_manager_detail::LookKind::LongText, status, mySide);
}

std::string KaloTradingScreensManager::getTradeStatusShortText(const std::string& status, int mySide)
{
    return trading_manager_detail::lookUp(trading_manager_detail::LookKind::ShortText, status, mySide);
}

std::string KaloTradingScreensManager::getTradeStatusIcon(const std::string& status, int mySide)
{
    return trading_manager_detail::lookUp(trading_manager_detail::LookKind::Icon, status, mySide);
}

int KaloTradingScreensManager::getTradeStatusGroup(const std::string& status, int mySide)
{
    const auto& table = trading_manager_detail::groupTable(mySide);
    const auto found = table.find(status);
    return found == table.end() ? 0 : found->second;
}

void KaloTradingScreensManager::startTradeForCard(const std::string& cardKey, std::function<void()> done,
                                                  std::function<void()> cancel)
{
    startCard = cardKey;
    doneCallback = std::move(done);
    cancelCallback = std::move(cancel);
    isCounter = false;
    mySide = 1;
    theirCards = {cardKey};
    myCards.clear();
    showSelectPartnerForCard(cardKey);
}

void KaloTradingScreensManager::startTradeWithUser(const KaloOtherUser& user, std::function<void()> done,
                                                   std::function<void()> cancel)
{
    partner = user;
    startCard.clear();
    doneCallback = std::move(done);
    cancelCallback = std::move(cancel);
    isCounter = false;
    mySide = 1;
    theirCards.clear();
    myCards.clear();
    loadPartnersCards();
}

void KaloTradingScreensManager::startTradeCounter(const KaloOtherUser& user, int side, std::vector<std::string> theirs,
                                                  std::vector<std::string> mine, std::function<void()> done,
                                                  std::function<void()> cancel)
{
    partner = user;
    startCard.clear();
    doneCallback = std::move(done);
    cancelCallback = std::move(cancel);
    mySide = side;
    isCounter = true;
    theirCards = std::move(theirs);
    myCards = std::move(mine);
    loadPartnersCards();
}

// The steps are filled in by the screens' work; until then each logs.
void KaloTradingScreensManager::showSelectPartnerForCard(const std::string&) { ZPLogMessage("KaloTradingScreensManager: partner picker pending"); }
void KaloTradingScreensManager::loadPartnersCards() { ZPLogMessage("KaloTradingScreensManager: partner's cards pending"); }
void KaloTradingScreensManager::showTheirCards() {}
void KaloTradingScreensManager::showMyCards() {}
void KaloTradingScreensManager::showConfirm() {}
void KaloTradingScreensManager::requestMessage(std::function<void(std::string)> callback) { callback(""); }
void KaloTradingScreensManager::sendOffer(const nlohmann::json&, const std::string&) {}
