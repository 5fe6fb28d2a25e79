// The store's offer cells over the store's bundled layout: which container an offer keeps, the
// card list and its summary line, the reward positions by count, a reused cell, and the list
// drawn in its own place in the default window.

#include "SpecialOfferKit.h"

#include <algorithm>

#include "Screens/ZPScreenDescription.h"
#include "TestPaths.h"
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
        const std::string log = zptest::capturedStdout([&, &item = item, &nodes = nodes] { store->populateSpecialOfferCell(item, *nodes); });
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

// The default window's drawable.
class OfferCellInTheWindowTest : public StoreOfferCellsTest {
protected:
    OfferCellInTheWindowTest()
    {
        surfaceWidth = 1792;
        surfaceHeight = 828;
    }
    // The shipped cards whose lines ("name : group") are the longest, longest first.
    static std::vector<std::string> longestShippedCards(std::size_t count)
    {
        const json content = json::parse(zptest::readFile(zptest::gameServerContentDir() + "/cards.json"));
        std::vector<std::pair<std::size_t, std::string>> lines;
        for (const json& card : content["tables"]["KaloCollectableCards"]) {
            Columns columns;
            for (const char* column : {"key", "name", "groupKey", "setKey", "variantKey", "rarity"})
                columns[column] = card.value(column, "");
            put("KaloCollectableCards", columns);
            lines.emplace_back(columns["name"].size() + 3 + columns["groupKey"].size(), columns["key"]);
        }
        std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<std::string> keys;
        for (std::size_t i = 0; i < count && i < lines.size(); ++i)
            keys.push_back(lines[i].second);
        return keys;
    }
    static bool meet(const zcore::Rect& a, const zcore::Rect& b)
    {
        return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width &&
               a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
    }
    static bool inside(const zcore::Rect& inner, const zcore::Rect& outer)
    {
        return inner.origin.x >= outer.origin.x && inner.origin.y >= outer.origin.y &&
               inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width &&
               inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height;
    }
    static std::string text(const zcore::Rect& r)
    {
        return std::to_string(r.origin.x) + "," + std::to_string(r.origin.y) + " " + std::to_string(r.size.width) +
               "x" + std::to_string(r.size.height);
    }
};

// Eight cards of the longest shipped names take eight lines, one a card, and nine take the
// eight lines with the summary; the list stays inside its cell, clear of the caption, the card
// picture, the badge, the price and the rewards, and every line reads at least 12 px high.
TEST_F(OfferCellInTheWindowTest, TheCardListKeepsOneLineACardInsideItsPlaceAndReadsAt12Px)
{
    const std::vector<std::string> longest = longestShippedCards(9);
    ASSERT_EQ(longest.size(), 9u);
    struct Case {
        const char* key;
        Columns columns;
        std::size_t cards;
        std::size_t lines;
    };
    const std::vector<Case> cases = {
        {"EightLong", {{"rubies", "0"}, {"valueText1", "50%"}, {"valueText2", "MORE"}}, 8, 8},
        {"NineLong", {{"rubies", "80"}, {"valueText1", "2X"}, {"valueText2", "VALUE"}}, 9, 8},
    };
    for (const Case& c : cases) {
        putOffer(c.key, c.columns);
        offers()->addOffer(c.key, std::vector<std::string>(longest.begin(), longest.begin() + c.cards), {}, "", "", "");
    }
    store = openStore();
    frames(2);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.key);
        const NodeVector cell = cellAt(store->collectionViewer, static_cast<int>(i));
        ASSERT_EQ(cell.size(), 18u) << "the cell is not in view";
        const auto list = std::dynamic_pointer_cast<NodeTextMultiLine>(cell.at(kCardList));
        ASSERT_TRUE(list);
        const std::string listed = list->getText();
        EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n') + (listed.back() == '\n' ? 0 : 1),
                  static_cast<std::ptrdiff_t>(c.lines));
        // The break after the last card leaves an empty line, which draws nothing.
        std::vector<std::string> drawn = list->getLines();
        while (!drawn.empty() && drawn.back().empty())
            drawn.pop_back();
        EXPECT_EQ(drawn.size(), c.lines) << "a card's line wrapped:\n" << listed;

        zcore::Rect band = list->getRenderBoundingRect();
        const float unused = list->getLeading() * static_cast<float>(list->getLines().size() - drawn.size());
        band.origin.y += unused;
        band.size.height -= unused;
        const zcore::Rect back = cell.at(0)->getChildren().front()->getRenderBoundingRect();
        EXPECT_TRUE(inside(band, back)) << "list " << text(band) << ", cell " << text(back);
        for (std::size_t other : {std::size_t{kTitle}, std::size_t{kBuy}, std::size_t{kExpires}, std::size_t{kCrate},
                                  std::size_t{kBadge}, std::size_t{kBadgeLower}, std::size_t{kCardPicture},
                                  std::size_t{kIncludes}, std::size_t{kRewardText1}, std::size_t{kRewardText1 + 1},
                                  std::size_t{kRewardText1 + 2}}) {
            const std::shared_ptr<NodeBase>& node = cell.at(other);
            if (node->getParent().expired() || node->getParent().lock()->getParent().expired())
                continue;  // detached with its container
            const zcore::Rect r = node->getRenderBoundingRect();
            if (r.size.width <= 1.0f)
                continue;  // an empty text
            EXPECT_FALSE(meet(band, r)) << node->getName() << " " << text(r) << " under the list " << text(band);
        }
    }
    // As drawn: every line of the lists and their captions is at least 12 px high.
    const json described = json::parse(ZPScreenDescription::describeShownScreens(surfaceWidth, surfaceHeight));
    int lines = 0;
    for (const json& screen : described["screens"])
        for (const json& label : screen["labels"]) {
            const std::string node = label.value("node", "");
            if (node != "CardList" && node != "IncludesLabel")
                continue;
            lines += node == "CardList";
            EXPECT_GE(label.value("pixelHeight", 0.0), 12.0) << node << " \"" << label.value("text", "") << "\"";
        }
    EXPECT_GE(lines, 16) << "both lists drawn in full";
}

}  // namespace store_offer_cells_test
