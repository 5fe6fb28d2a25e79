// The store's offer cells over the store's bundled layout: which container an offer keeps, the
// card list and its summary line, the reward positions by count, and a reused cell.

#include "SpecialOfferKit.h"

#include "Widgets/NodeTextMultiLine.h"

namespace store_offer_cells_test {

using special_offer_kit::Columns;
using special_offer_kit::json;

// The cell's node numbers.
enum : std::size_t {
    kTitle = 1, kBuy = 2, kExpires = 3, kCrate = 4, kBadge = 5, kBadgeLower = 6, kRewardContainer = 7,
    kRewardPos1 = 8, kRewardText1 = 11, kCardContainer = 14, kCardPicture = 15, kIncludes = 16, kCardList = 17,
};

class StoreOfferCellsTest : public special_offer_kit::SpecialOfferScene {
protected:
    // The offers, added in order, each with the given row columns, cards and reticles; then the
    // store opens. Returns the viewer's cells of the offers section (the first section).
    struct Offer {
        std::string key;
        Columns columns;
        int cards = 0;
        std::vector<std::string> reticles;
    };
    std::vector<NodeVector> openWithOffers(const std::vector<Offer>& list)
    {
        for (const Offer& offer : list) {
            putOffer(offer.key, offer.columns);
            offers()->addOffer(offer.key, cardKeys(offer.cards), offer.reticles, "", "", "");
        }
        store = openStore();
        std::vector<NodeVector> cells;
        for (std::size_t i = 0; i < list.size(); ++i)
            cells.push_back(cellAt(store->collectionViewer, static_cast<int>(i)));
        return cells;
    }
    static bool attached(const NodeVector& cell, std::size_t i) { return !cell.at(i)->getParent().expired(); }
    static float offsetOf(const NodeVector& cell, std::size_t i, float zcore::Vec3::*axis)
    {
        return cell.at(i)->getTransformation().offset.*axis;
    }
    static std::string listOf(const NodeVector& cell)
    {
        const auto list = std::dynamic_pointer_cast<NodeTextMultiLine>(cell.at(kCardList));
        return list ? list->getText() : "<not text>";
    }

    CollectableStoreScreen* store = nullptr;
};

TEST_F(StoreOfferCellsTest, AnOfferKeepsTheContainersOfWhatItHasAndADetachedOneStaysDetached)
{
    const std::vector<NodeVector> cells = openWithOffers({
        {"CardsOnly", {{"rubies", "0"}}, 2, {}},
        {"RubiesOnly", {{"rubies", "80"}}, 0, {}},
        {"Both", {{"rubies", "80"}}, 1, {}},
        {"LostReticle", {{"rubies", "0"}}, 0, {"NoSuchReticle"}},
    });
    ASSERT_EQ(store->activeOffers.size(), 4u);
    for (const NodeVector& cell : cells)
        ASSERT_EQ(cell.size(), 18u);
    EXPECT_FALSE(attached(cells[0], kRewardContainer));
    EXPECT_TRUE(attached(cells[0], kCardContainer));
    EXPECT_EQ(offsetOf(cells[0], kCardContainer, &zcore::Vec3::y), 0.0f);
    EXPECT_TRUE(attached(cells[1], kRewardContainer));
    EXPECT_FALSE(attached(cells[1], kCardContainer));
    EXPECT_EQ(offsetOf(cells[1], kRewardContainer, &zcore::Vec3::y), 0.0f);
    EXPECT_TRUE(attached(cells[2], kRewardContainer));
    EXPECT_TRUE(attached(cells[2], kCardContainer));
    // A reticle without its row shows neither picture nor text.
    EXPECT_TRUE(childNames(cells[3].at(kRewardPos1 + 1)).empty());
    EXPECT_EQ(textOf(cells[3], kRewardText1 + 1), "");

    EXPECT_EQ(textOf(cells[1], kTitle), "TITLE RubiesOnly");
    EXPECT_EQ(textOf(cells[1], kBuy), ZPPlatform::getCostStringForProduct("salebundle5"));
    EXPECT_EQ(textOf(cells[1], kExpires), "OFFER EXPIRES SOON");

    // The rubies-only cell filled again with the offer that has cards: its card container
    // stays off.
    NodeVector reused = cells[1];
    store->populateSpecialOfferCell(2, reused);
    EXPECT_FALSE(attached(reused, kCardContainer));
    EXPECT_TRUE(attached(reused, kRewardContainer));
    EXPECT_EQ(textOf(reused, kTitle), "TITLE Both");
    // An index past the offers, or a cell with too few nodes, is refused and changes nothing.
    NodeVector shortCell(cells[2].begin(), cells[2].begin() + 17);
    for (auto& [item, nodes] : std::vector<std::pair<int, NodeVector*>>{{4, &reused}, {0, &shortCell}}) {
        const std::string log = zptest::capturedStdout([&] { store->populateSpecialOfferCell(item, *nodes); });
        EXPECT_NE(log.find("Out of range offer"), std::string::npos) << item;
    }
    EXPECT_EQ(textOf(cells[2], kTitle), "TITLE Both");
}

TEST_F(StoreOfferCellsTest, CardsAreListedAndFromNineOnTheEighthLineSumsUpTheRest)
{
    const std::vector<NodeVector> cells = openWithOffers({
        {"Nine", {{"rubies", "0"}}, 9, {}},
        {"Eight", {{"rubies", "0"}}, 8, {}},
        {"One", {{"rubies", "0"}}, 1, {}},
        {"Two", {{"rubies", "0"}}, 2, {}},
    });
    std::string nineLines;
    for (int i = 1; i <= 7; ++i)
        nineLines += "Offer Card " + std::to_string(i) + " : " + (i <= 6 ? "OfferGroup" : "OtherGroup") + "\n";
    EXPECT_EQ(listOf(cells[0]), nineLines + "+2 Other Cards");
    EXPECT_EQ(textOf(cells[0], kIncludes), "INCLUDES 9 CARDS");
    const auto pictures = std::dynamic_pointer_cast<NodeWebImage>(cells[0].at(kCardPicture));
    ASSERT_TRUE(pictures);
    EXPECT_EQ(pictures->getImageIDs().size(), 9u) << "every card's picture, listed or not";
    EXPECT_EQ(pictures->getImageIDs().front(), "KaloCollectableCards+OfferCard1");

    const std::string eight = listOf(cells[1]);
    EXPECT_EQ(std::count(eight.begin(), eight.end(), '\n'), 8);
    EXPECT_EQ(eight.find("Other Cards"), std::string::npos);
    EXPECT_EQ(textOf(cells[2], kIncludes), "INCLUDES 1 CARD");
    EXPECT_EQ(textOf(cells[3], kIncludes), "INCLUDES 2 CARDS");
}

TEST_F(StoreOfferCellsTest, RewardPositionsFollowTheCountInTheCellsOrder)
{
    const std::vector<NodeVector> cells = openWithOffers({
        {"OneReward", {{"rubies", "80"}}, 1, {}},
        {"TwoRewards", {{"rubies", "80"}, {"hasGoldPass", "1"}}, 1, {}},
        {"ThreeRewards", {{"rubies", "0"}, {"hasGoldPass", "1"}}, 1, {"OfferScope", "OfferRing"}},
        {"FourRewards", {{"rubies", "80"}, {"hasGoldPass", "1"}}, 1, {"OfferScope", "OfferRing"}},
    });
    const auto positions = [](const NodeVector& cell) {
        std::vector<std::vector<std::string>> children;
        for (std::size_t i = kRewardPos1; i < kRewardPos1 + 3; ++i)
            children.push_back(childNames(cell.at(i)));
        return children;
    };
    using Names = std::vector<std::vector<std::string>>;
    // One reward in the middle position with the middle text.
    EXPECT_EQ(positions(cells[0]), (Names{{}, {"Ruby"}, {}}));
    EXPECT_EQ(textOf(cells[0], kRewardText1 + 1), "80 RUBIES");
    EXPECT_FALSE(attached(cells[0], kRewardPos1));
    EXPECT_FALSE(attached(cells[0], kRewardPos1 + 2));
    EXPECT_EQ(offsetOf(cells[0], kRewardPos1 + 1, &zcore::Vec3::x), 0.0f);
    // Two: rubies, then the gold pass; the third position is gone.
    EXPECT_EQ(positions(cells[1]), (Names{{"Ruby"}, {"Ruby"}, {}}));
    EXPECT_EQ(textOf(cells[1], kRewardText1), "80 RUBIES");
    EXPECT_EQ(textOf(cells[1], kRewardText1 + 1), "GOLD PASS");
    EXPECT_FALSE(attached(cells[1], kRewardPos1 + 2));
    // Three: the gold pass before the reticles.
    EXPECT_EQ(positions(cells[2]), (Names{{"Ruby"}, {"reticle"}, {"reticle"}}));
    EXPECT_EQ(textOf(cells[2], kRewardText1), "GOLD PASS");
    EXPECT_EQ(textOf(cells[2], kRewardText1 + 2), "HALO RING");
    for (std::size_t i : {std::size_t{kRewardPos1}, std::size_t{kRewardPos1 + 1}})
        EXPECT_EQ(offsetOf(cells[2], i, &zcore::Vec3::x), 0.0f);
    // Four are refused and none is shown; the rest of the cell is filled.
    EXPECT_EQ(positions(cells[3]), (Names{{}, {}, {}}));
    EXPECT_EQ(textOf(cells[3], kRewardText1), "");
    EXPECT_EQ(textOf(cells[3], kTitle), "TITLE FourRewards");
    // Filled again, and then reused for another offer, a cell shows that offer's rewards only.
    NodeVector reused = cells[2];
    store->populateSpecialOfferCell(2, reused);
    EXPECT_EQ(positions(reused), (Names{{"Ruby"}, {"reticle"}, {"reticle"}}));
    store->populateSpecialOfferCell(1, reused);
    EXPECT_EQ(positions(reused), (Names{{"Ruby"}, {"Ruby"}, {}}));
    EXPECT_EQ(textOf(reused, kRewardText1), "80 RUBIES");
    EXPECT_EQ(textOf(reused, kRewardText1 + 1), "GOLD PASS");
    EXPECT_EQ(textOf(reused, kRewardText1 + 2), "");
    EXPECT_FALSE(attached(reused, kRewardPos1 + 2));
    NodeVector again = cells[3];
    const std::string log = zptest::capturedStdout([&] { store->populateSpecialOfferCell(3, again); });
    EXPECT_NE(log.find("Invalid Reward. Over three items"), std::string::npos);
}

}  // namespace store_offer_cells_test
