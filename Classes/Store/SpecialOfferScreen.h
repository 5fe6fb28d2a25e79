#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Screens/ZPScreen.h"
#include "Store/SpecialOfferReward.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class ZPRow;

// The modal popup that presents one special offer and sells it for real money: the offer's
// texts, crate, value badge, up to three other rewards and the offered cards. A buy first tells
// the server which offer, cards and reticles the next purchase is for, then starts the store
// purchase; only its success takes the offer out of the player's active offers.
//
// One shared instance, registered as "SpecialOfferScreen"; modal, at layer 54. The layout
// follows the offer's contents and is chosen afresh at every showing (the popup unloads when
// hidden). An offer whose row is gone, or whose rewards cannot be shown, is reported and hidden
// at once, so no empty modal stays up. Main thread only; the command and purchase callbacks
// arrive there too.
class SpecialOfferScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    static constexpr const char* kPlainLayout = "KaloMenu+SpecialOfferScreen";
    static constexpr const char* kWithCardsLayout = "KaloMenu+SpecialOfferWithCardsScreen";
    static constexpr const char* kCardsOnlyLayout = "KaloMenu+SpecialOfferCardsOnlyScreen";

    SpecialOfferScreen();
    ~SpecialOfferScreen() override;

    static SpecialOfferScreen* screen();
    // Stores the offer and lays the popup down over the current screens.
    static void showScreenForOffer(std::string offerKey, std::vector<std::string> cards,
                                   std::vector<std::string> reticles, std::string offerSet, std::string offerGroup,
                                   std::string offerVariant);

    // ---- ZPScreen ----
    // "buyButtonTapped" buys (false: not consumed); "backButtonTapped" closes (true).
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void loadAll() override;
    void didLoadAll() override;

    // ---- NodeCollectionViewerDelegate (the "CardController" viewer) ----
    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    // The layout for the offer row and the stored cards and reticles.
    std::string chooseLayout(const ZPRow& row) const;
    // Rubies, then the reticles, then the gold pass; empty when "rubies" is not a whole number.
    std::vector<SpecialOfferReward> buildRewardList(const ZPRow& row) const;
    // Adds the cluster of 1 to 3 rewards and fills it; nothing for another count.
    void buildRewardCluster(const std::vector<SpecialOfferReward>& rewards);
    // The buy: spinner, "SetSpecialOffer", then the store purchase.
    void buy();

    std::vector<std::string> cards;
    std::vector<std::string> reticles;
    std::string offerKey;
    std::string productId;
    std::string offerSet;
    std::string offerGroup;
    std::string offerVariant;

private:
    // Reports and takes the popup off the stack now (no transition).
    void hideAtOnce(const std::string& report);
};
