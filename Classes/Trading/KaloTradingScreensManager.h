#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Trading/KaloOtherUser.h"

// The trade flow: finds a partner (a trade started from a card), lets the player pick the
// partner's cards to receive and his own to give, confirms the offer with the fairness rules,
// asks for an optional message and sends a new trade (MakeAnOffer) or a counter-offer
// (ReplyToOffer). It owns no screen: it drives the partner picker, the card selection, the
// confirmation screen and the engine's popups.
//
// One flow at a time: each start replaces the state of the previous one. A flow ends with done
// (offer sent), cancel (cancel button, picker cancelled, the partner's cards not loaded) or,
// when the player backs out where neither applies, silently. The singleton lives for the
// process. Main thread only; server replies arrive there too.
class KaloTradingScreensManager {
public:
    static KaloTradingScreensManager* sharedManager();

    // A new trade for one card: the card is wanted and the partner is picked among its owners.
    void startTradeForCard(const std::string& cardKey, std::function<void()> done, std::function<void()> cancel);
    // A new trade with a known player.
    void startTradeWithUser(const KaloOtherUser& user, std::function<void()> done, std::function<void()> cancel);
    // A counter-offer in an existing trade, both lists preselected; mySide is 1 or 2.
    void startTradeCounter(const KaloOtherUser& user, int mySide, std::vector<std::string> theirCards,
                           std::vector<std::string> myCards, std::function<void()> done, std::function<void()> cancel);

    // [side 1 gives, side 2 gives]: my cards first for side 1, theirs first for side 2. Any
    // other side is reported ("Invalid index passed to getOfferForServer") and built as side 1.
    static nlohmann::json getOfferForServer(const std::vector<std::string>& theirCards,
                                            const std::vector<std::string>& myCards, int mySide);
    // What a side sees of a status; every side other than 1 reads as side 2. An unknown status
    // gives empty texts, no icon and group 0 (needs the viewer's answer).
    static std::string getTradeStatusText(const std::string& status, int mySide);
    static std::string getTradeStatusShortText(const std::string& status, int mySide);
    static std::string getTradeStatusIcon(const std::string& status, int mySide);
    // 0 my answer is needed, 1 waiting for the partner, 2 finished.
    static int getTradeStatusGroup(const std::string& status, int mySide);

    // ---- the flow's steps (run inside the flow) ----
    void showSelectPartnerForCard(const std::string& cardKey);
    void loadPartnersCards();
    void showTheirCards();
    void showMyCards();
    void showConfirm();
    // The message of the offer; "" at once for a muted player.
    void requestMessage(std::function<void(std::string)> callback);
    void sendOffer(const nlohmann::json& offer, const std::string& text);

    // Ratio between what is asked and what is given beyond which an ask is unfair.
    const float askRatioLimit = 2.5f;
    // Ratio beyond which the trade is a bad deal for the player.
    const float badDealRatio = 4.7f;
    // Collection points from which an unfair ask only warns.
    const int fairnessPointLimit = 15000;

    std::function<void()> doneCallback;
    std::function<void()> cancelCallback;
    // Wanted from the partner and given by the player, one key per copy; still readable after
    // done (the negotiation screen reads them after its counter-offer).
    std::vector<std::string> theirCards;
    std::vector<std::string> myCards;
    KaloOtherUser partner;
    int mySide = 1;
    std::string startCard;
    bool isCounter = false;
    // The message of the last offer sent; "" when none was added.
    std::string message;
    std::unordered_map<std::string, int> partnersCards;
    std::unordered_map<std::string, int> partnersTradeableCards;

private:
    KaloTradingScreensManager() = default;
};
