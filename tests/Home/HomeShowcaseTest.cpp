// The home screen's showcase on its layout: designs mixed with store packs by the configured
// rule in an injected order, fresh random orders otherwise, the chart title and the charts the
// loopback game server sends, the touch rules of the showcase area, and the flipping card image.
#include "HomeClaimsKit.h"

#include <algorithm>
#include <map>
#include <set>

#include "Contests/ContestsSetup.h"
#include "HomeShowcaseStandIns.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPTextureFile.h"
#include "Widgets/CarouselItem.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCarousel.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

namespace home_showcase_test {

using namespace home_claims_kit;

json designEntries(int count)
{
    json entries = json::array();
    for (int i = 0; i < count; ++i)
        entries.push_back(json{{"userID", "u" + std::to_string(i)},
                               {"designName", "D" + std::to_string(i)},
                               {"design", R"({"K":"DemoPistol","M":[]})"}});
    return entries;
}

// Pack j previews "P<j>a", "P<j>b", "P<j>c"; one item with only two previews comes first.
json storePacks(int count)
{
    json items = json::array({json::parse(R"({"Set": "Short", "Preview": ["Xa", "Xb"]})")});
    for (int j = 0; j < count; ++j) {
        const std::string p = "P" + std::to_string(j);
        items.push_back(json{{"Set", "S" + std::to_string(j)}, {"Preview", {p + "a", p + "b", p + "c"}}});
    }
    return items;
}

class HomeShowcaseTest : public HomeWithGameServer {
protected:
    void SetUp() override
    {
        HomeWithGameServer::SetUp();
        if (HasFatalFailure())
            return;
        standIns = zptest::HomeShowcaseStandIns::install();
        home = showHome();
        ASSERT_TRUE(home->showcaseCarousel);
    }
    void TearDown() override
    {
        HomeScreenV2::shuffleOrderOverride = nullptr;
        HomeWithGameServer::TearDown();
    }

    // The economy section with "GunsBetweenCardPacks" (absent when null) and the flipping flag.
    void configure(const json& gunsBetweenPacks, bool flippingCards = true)
    {
        json document = json::parse(zptest::gameConfigurationDocument());
        if (!gunsBetweenPacks.is_null())
            document["EconomyConfig"]["GunsBetweenCardPacks"] = gunsBetweenPacks;
        document["EconomyConfig"]["ShowFlippingCardsOnHome"] = flippingCards;
        ZPProductConfigManager::sharedManager()->reset();
        ASSERT_TRUE(zptest::loadGameConfiguration(document.dump()));
    }

    std::string showcase() const { return zptest::showcaseSequence(home->showcaseCarousel->getEntries()); }

    std::string selectionText() const
    {
        auto text = std::dynamic_pointer_cast<NodeTextLabel>(home->nodeNamed("SelectionText", false, nullptr));
        return text ? text->getText() : std::string();
    }

    std::shared_ptr<zptest::HomeShowcaseStandIns> standIns;
    HomeScreenV2* home = nullptr;
};

TEST_F(HomeShowcaseTest, TheHotChartMixesDesignsAndPacksByTheConfiguredSpacing)
{
    struct Case {
        const char* name;
        json gunsBetweenPacks;
        int designs;
        int packs;
        bool reversed;
        const char* expected;
    };
    const Case cases[] = {
        {"absent: designs only", json(), 7, 2, false, "d0 d1 d2 d3 d4 d5 d6"},
        {"0: a pack per design, no design", 0, 3, 2, false, "p0 p1 p0"},
        {"1: alternating, a design first", 1, 3, 2, false, "d0 p0 d1 p1 d2 p0"},
        {"3 with 7 designs and 2 packs", 3, 7, 2, false, "d0 p0 d1 d2 d3 p1 d4 d5 d6 p0"},
        {"2 with 5 designs and 3 packs", 2, 5, 3, false, "d0 p0 d1 d2 p1 d3 d4 p2"},
        {"no pack on sale", 3, 7, 0, false, "d0 d1 d2 d3 d4 d5 d6"},
        {"0 and no pack on sale: nothing", 0, 3, 0, false, ""},
        {"the shuffled order is the one used, packs too", 1, 3, 2, true, "d2 p1 d1 p0 d0 p1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.gunsBetweenPacks);
        standIns->activeStoreItems = storePacks(c.packs);
        const bool reversed = c.reversed;
        HomeScreenV2::shuffleOrderOverride = [reversed](std::size_t n) {
            std::vector<std::size_t> order(n);
            for (std::size_t i = 0; i < n; ++i)
                order[i] = reversed ? n - 1 - i : i;
            return order;
        };
        home->fillShowcase(designEntries(c.designs), true);
        EXPECT_EQ(showcase(), c.expected);
        EXPECT_FALSE(standIns->lastNumbered) << "hot entries are not numbered";
    }

    // A pack entry shows its set's name and a store button when the set has a row.
    ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(
        ZPRow("KaloCollectableSets", {{"key", "S0"}, {"name", "First Set"}})));
    standIns->activeStoreItems = storePacks(2);
    HomeScreenV2::shuffleOrderOverride = nullptr;
    const std::vector<std::shared_ptr<CarouselItem>> packs = HomeScreenV2::makeStorePackShowcaseItems();
    ASSERT_EQ(packs.size(), 2u) << "the item with two previews is skipped";
    for (const std::shared_ptr<CarouselItem>& pack : packs) {
        const json& data = pack->data;
        ASSERT_EQ(pack->imagePairs.size(), 3u);
        EXPECT_EQ(pack->imagePairs[2].first, "KaloCollectableCards");
        if (pack->imagePairs[0].second == "P0a") {
            EXPECT_EQ(data.at("BottomTitle1").at("Text"), "First Set");
            EXPECT_EQ(data.at("StoreButton"), true);
        } else {
            EXPECT_EQ(pack->imagePairs[0].second, "P1a");
            EXPECT_TRUE(data.is_null()) << "no set row: no title, no store button";
        }
    }
}

TEST_F(HomeShowcaseTest, EachFillShufflesAfresh)
{
    configure(json());
    std::set<std::string> orders;
    for (int fill = 0; fill < 6; ++fill) {
        home->fillShowcase(designEntries(8), true);
        const std::string order = showcase();
        std::vector<std::string> names;
        for (std::size_t at = 0; at < order.size(); at = order.find(' ', at) == std::string::npos ? order.size()
                                                                                                 : order.find(' ', at) + 1)
            names.push_back(order.substr(at, order.find(' ', at) - at));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7"})) << order;
        orders.insert(order);
    }
    // Six equal orders of eight entries would come once in 40320^5.
    EXPECT_GT(orders.size(), 1u);
}

TEST_F(HomeShowcaseTest, ChartsChangeTheTitleAtOnceAndKeepTheEntriesUntilNewOnesCome)
{
    configure(json());
    json hot;
    queue->addCommand(ZPServerCommandObject::createServerCommand(
        "GetTopEntries", json{{"chart", 0}}, [&hot](const json& reply) { hot = reply; },
        [](const json&, const std::string&) {}));
    ASSERT_TRUE(waitUntilIdle());
    home->hotEntries = hot["entries"];

    home->showChart("hot");
    EXPECT_EQ(selectionText(), "HOT");
    EXPECT_EQ(home->nodeNamed("SelectionIcon", false, nullptr)->getSprite(), "hot");
    ASSERT_EQ(home->showcaseCarousel->getEntries().size(), 8u);

    // The title first; the server's entries replace the hot ones when they come, numbered.
    const int spinners = spinnerCount();
    home->showChart("weekly");
    EXPECT_EQ(selectionText(), "TOP WEEKLY");
    EXPECT_EQ(home->nodeNamed("SelectionIcon", false, nullptr)->getSprite(), "top");
    EXPECT_EQ(spinnerCount(), spinners + 1);
    EXPECT_EQ(home->showcaseCarousel->getEntries().size(), 8u);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(spinnerCount(), spinners);
    const auto& weekly = home->showcaseCarousel->getEntries();
    ASSERT_EQ(weekly.size(), 5u);
    EXPECT_TRUE(standIns->lastNumbered);
    EXPECT_EQ(weekly[0]->data["BottomTitle1"], "#1");
    EXPECT_EQ(weekly[4]->data["BottomTitle1"], "#5");
    EXPECT_EQ(weekly[0]->userID, "D3516E0000000000000000000000A004") << "the server's order, best first";

    // The icon sits left of the centred title, at a gap proportional to its height.
    const auto text = home->nodeNamed("SelectionText", false, nullptr);
    const zcore::Rect bounds = text->getRenderBoundingRect();
    EXPECT_FLOAT_EQ(home->nodeNamed("SelectionIcon", false, nullptr)->getTransformation().position.x,
                    bounds.size.width * -0.5f + bounds.size.height / -1.6f);

    // No winners, an empty chart, a refused download: the weekly entries stay.
    home->showChart("contest");
    EXPECT_EQ(selectionText(), "CONTEST WINNERS");
    EXPECT_EQ(home->nodeNamed("SelectionIcon", false, nullptr)->getSprite(), "star");
    HomeScreenV2::links().contestWinners = [](int, bool) { return json::array(); };
    HomeScreenV2::links().carouselItemsForWinners = [](const json&) {
        return std::vector<std::shared_ptr<CarouselItem>>{};
    };
    home->showChart("contest");
    home->fillShowcase(json::array(), false);
    home->fillShowcase(json::object(), true);
    home->downloadAndShowChart(7);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(spinnerCount(), spinners);
    EXPECT_EQ(home->showcaseCarousel->getEntries().size(), 5u);
    EXPECT_EQ(home->showcaseCarousel->getEntries()[0]->data["BottomTitle1"], "#1");
    // A name the charts do not know changes nothing.
    home->showChart("yearly");
    EXPECT_EQ(selectionText(), "CONTEST WINNERS");
    std::vector<std::string> charts;
    for (const std::string& body : server.logic().requestBodies()) {
        const json parsed = json::parse(body);
        for (const json& command : parsed["commands"])
            if (command["command"] == "GetTopEntries")
                charts.push_back(command["chart"].dump());
    }
    EXPECT_EQ(charts, (std::vector<std::string>{"0", "1", "7"}));
}

TEST_F(HomeShowcaseTest, AtRestTheDesignInFocusStandsInFrontWhateverTheNumberOfDesigns)
{
    // A carousel shows an entry that two places carry at the later place; at rest the last
    // place is fully faded. So it must hold fewer places than the fewest entries it can have
    // (four, with its fillers), or a resting showcase of as many designs hides the one in focus.
    const std::shared_ptr<NodeCarousel> carousel = home->showcaseCarousel;
    for (int count : {4, 5, 6, 9}) {
        SCOPED_TRACE(std::to_string(count) + " designs");
        carousel->emptyCarousel();
        for (int i = 0; i < count; ++i)
            carousel->addCarouselItem(std::make_shared<CarouselItem>(
                std::vector<std::pair<std::string, std::string>>{{"KaloCollectableCards", "C" + std::to_string(i)}},
                json::object()));
        for (float rest : {0.0f, 2.0f}) {
            carousel->setSpinOffset(rest);
            const std::vector<CarouselItemTracker> places = carousel->getActiveItems();
            const int focus = static_cast<int>(rest) % count;
            auto last = std::find_if(places.rbegin(), places.rend(),
                                     [&](const CarouselItemTracker& place) { return place.itemIndex == focus; });
            ASSERT_NE(last, places.rend());
            EXPECT_GT(last->colour.w, 0.99f) << "at offset " << rest;
            EXPECT_NEAR(last->position.y, carousel->getStartPoint().y, 0.01f) << "at offset " << rest;
        }
    }
}

TEST_F(HomeShowcaseTest, AShowcaseTapMovesTheContentUnlessTheTouchMovedOrCameTooSoon)
{
    // The whole surface is the showcase area, so every touch starts inside it.
    home->showcaseTouchRect = zcore::Rect(-1e6f, -1e6f, 2e6f, 2e6f);
    frame(0.5);
    struct Step {
        const char* name;
        float moveX;  // the touch's move before it ends
        double waitBefore;
        bool contentInAfter;
    };
    const Step steps[] = {
        {"moved more than 4: no tap", 3.0f, 0.0, true},
        {"moved 4 at most: a tap, the content goes out", 2.8f, 0.0, false},
        {"0.2 s after the last tap: ignored", 0.0f, 0.2, false},
        {"0.35 s after: the content comes back", 0.0f, 0.35, true},
        {"and out again after 0.4 s", 0.0f, 0.4, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.waitBefore > 0.0)
            frame(step.waitBefore);
        home->touchBegin(20.0f, 20.0f, 1);
        home->touchMove(20.0f + step.moveX, 20.0f + step.moveX);
        home->touchEnd(20.0f + step.moveX, 20.0f + step.moveX);
        EXPECT_EQ(home->contentIn, step.contentInAfter);
        EXPECT_FALSE(home->showcaseTouchDown);
    }
    frames(30);
    EXPECT_FLOAT_EQ(home->nodeNamed("Content", false, nullptr)->getTransformation().position.x, -2600.0f);
    // The back button brings the content in, whatever it was.
    home->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData());
    EXPECT_TRUE(home->contentIn);
    frames(30);
    EXPECT_FLOAT_EQ(home->nodeNamed("Content", false, nullptr)->getTransformation().position.x, 0.0f);
    // A touch outside the area is never a showcase tap.
    home->showcaseTouchRect = zcore::Rect(-1e6f, -1e6f, 1.0f, 1.0f);
    frame(0.5);
    home->touchBegin(20.0f, 20.0f, 1);
    home->touchEnd(20.0f, 20.0f);
    EXPECT_TRUE(home->contentIn);
}

TEST_F(HomeShowcaseTest, TheFlippingImageTakesOneItemPerSetTwiceAndThreeImagesEach)
{
    const double now = nowMs();
    auto item = [](const char* set, const char* variant, double start, double end) {
        return json{{"Set", set}, {"Group", "G"}, {"VariantsToShow", {variant}}, {"StartDate", start}, {"EndDate", end}};
    };
    standIns->sections = {
        json::array({item("A", "a1", 0, 0), item("A", "a2", 0, 0), item("Old", "o", 0, now - 1000)}),
        json::array({item("B", "b1", now - 1000, now + 1000), item("Later", "l", now + 60000, 0), item("C", "c1", 0, 0)}),
    };
    HomeScreenV2::shuffleOrderOverride = [](std::size_t n) {
        std::vector<std::size_t> order(n);
        for (std::size_t i = 0; i < n; ++i)
            order[i] = i;
        return order;
    };
    home->setupFlippingCards();
    std::vector<std::string> sets;
    for (const FlippingStoreItem& flipping : home->flippingItems)
        sets.push_back(flipping.setKey + "/" + flipping.variantsToShow.at(0));
    EXPECT_EQ(sets, (std::vector<std::string>{"A/a1", "B/b1", "C/c1", "A/a1", "B/b1", "C/c1"}));
    auto cardImage = std::dynamic_pointer_cast<NodeWebImage>(home->nodeNamed("CardImage", false, nullptr));
    ASSERT_TRUE(cardImage);
    const std::vector<std::string>& images = cardImage->getImageIDs();
    ASSERT_EQ(images.size(), 18u) << "three of the four variant images of each item";
    EXPECT_EQ(images[0], "KaloCollectableSetVariant+a1-0");
    EXPECT_EQ(images[2], "KaloCollectableSetVariant+a1-2");
    EXPECT_EQ(images[3], "KaloCollectableSetVariant+b1-0");

    // Eight at most: five sets give eight items.
    standIns->sections = {json::array({item("A", "a", 0, 0), item("B", "b", 0, 0), item("C", "c", 0, 0),
                                       item("D", "d", 0, 0), item("E", "e", 0, 0)})};
    standIns->variantImagesPerItem = 2;
    home->setupFlippingCards();
    EXPECT_EQ(home->flippingItems.size(), 8u);
    EXPECT_EQ(cardImage->getImageIDs().size(), 16u);

    // Switched off: the image and its tap area leave the layout.
    configure(json(), false);
    home->setupFlippingCards();
    EXPECT_FALSE(home->nodeNamed("CardImage", false, nullptr));
    EXPECT_FALSE(home->nodeNamed("CardTap", false, nullptr));
}

TEST_F(HomeShowcaseTest, AStoreTapOnAPackOpensTheStoreAtItsFirstCardsSet)
{
    configure(0);
    standIns->activeStoreItems = storePacks(1);
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    home->fillShowcase(designEntries(1), true);
    ASSERT_EQ(showcase(), "p0");
    // Without a card row for the first preview nothing opens.
    home->handleNodeActivity("storeTappedInCarousel", nullptr, NodeActivityData());
    EXPECT_TRUE(standIns->storeOpenedAt.empty());
    ASSERT_TRUE(store->setRowValue(ZPRow("KaloCollectableCards", {{"key", "P0a"}, {"setKey", "DemoSet"}})));
    home->handleNodeActivity("storeTappedInCarousel", nullptr, NodeActivityData());
    EXPECT_EQ(standIns->storeOpenedAt, std::vector<std::string>{"DemoSet"});
}

}  // namespace home_showcase_test

namespace home_showcase_test {

TEST_F(HomeShowcaseTest, TheEntryButtonsActOnTheEntryInFocusAndWinnersReplaceTheEntries)
{
    std::vector<std::string> calls;
    HomeLinks& links = HomeScreenV2::links();
    links.pushUserProfile = [&](const std::string& user) { calls.push_back("profile " + user); };
    links.toggleFavoriteEntry = [&](const std::shared_ptr<CarouselItem>& item) { calls.push_back("favourite " + item->userID); };
    links.toggleEntryVote = [&](const std::shared_ptr<CarouselItem>& item, int vote) {
        calls.push_back("vote " + item->userID + " " + std::to_string(vote));
    };
    const char* const activities[] = {"BottomTitle2UserTouched", "FavoriteTouched", "UpvoteTouched", "DownvoteTouched"};
    // Nothing in the showcase: no entry in focus, nothing happens.
    for (const char* activity : activities)
        EXPECT_TRUE(home->handleNodeActivity(activity, nullptr, NodeActivityData()));
    EXPECT_TRUE(calls.empty());

    configure(json());
    home->fillShowcase(designEntries(1), false);
    ASSERT_TRUE(home->showcaseCarousel->getCarouselFocusItem());
    for (const char* activity : activities)
        home->handleNodeActivity(activity, nullptr, NodeActivityData());
    EXPECT_EQ(calls, (std::vector<std::string>{"profile u0", "favourite u0", "vote u0 1", "vote u0 0"}));

    // Contest winners, when there are any, take the showcase's place in their order.
    links.contestWinners = [](int count, bool includeBad) {
        EXPECT_EQ(count, 15);
        EXPECT_FALSE(includeBad);
        return json::parse(R"([{"w": "W0"}, {"w": "W1"}])");
    };
    links.carouselItemsForWinners = [](const json& winners) {
        std::vector<std::shared_ptr<CarouselItem>> items;
        for (const json& winner : winners)
            items.push_back(std::make_shared<CarouselItem>(
                std::vector<std::pair<std::string, std::string>>{{"KaloGun", "DemoPistol"}},
                json{{"BottomSubTitle1", "D" + winner["w"].get<std::string>().substr(1)}}));
        return items;
    };
    home->showChart("contest");
    EXPECT_EQ(showcase(), "d0 d1");
}

}  // namespace home_showcase_test

namespace home_showcase_test {

// A chart that answers after a reset has dropped the screen goes nowhere: the old screen is
// gone, the fresh one keeps what it shows, and the spinner still goes.
TEST_F(HomeShowcaseTest, AChartAnsweringAfterAResetFillsNothing)
{
    configure(json());
    const int spinners = spinnerCount();
    home->showChart("weekly");
    zptest::capturedStdout([&] { screens->reset(); });
    home = nullptr;
    ASSERT_EQ(screens->getScreenWithName("HomeScreenV2"), nullptr);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(spinnerCount(), spinners);
    EXPECT_EQ(screens->getScreenWithName("HomeScreenV2"), nullptr) << "the answer made no new home screen";
    EXPECT_EQ(standIns->entryBuilds, 0);
}

}  // namespace home_showcase_test

namespace home_showcase_test {

// The overlay of the design in focus, on the home layout: every mark a finger can take, or a
// reader needs, stands clear of the home buttons and the player banner, inside the view, at a
// size a player can use (about 40 px in the 828 px window: 72 units of the 1500 the camera
// shows), and the vote count reads at 12 px or more.
// In the default window, with the contests' own set-up, which installs the contest entry
// overlay the showcase draws.
class HomeShowcaseOverlayTest : public HomeShowcaseTest {
protected:
    void SetUp() override
    {
        surfaceWidth = 1792;
        surfaceHeight = 828;
        ContestsSetup::install();
        HomeShowcaseTest::SetUp();
    }
};

TEST_F(HomeShowcaseOverlayTest, TheOverlayOfTheDesignInFocusStandsClearOfTheHomeButtonsAtAUsableSize)
{
    const std::shared_ptr<NodeCarousel> carousel = home->showcaseCarousel;
    carousel->emptyCarousel();
    carousel->addCarouselItem(std::make_shared<CarouselItem>(
        std::vector<std::pair<std::string, std::string>>{{"KaloCollectableCards", "C0"}},
        json{{"BottomTitle1", {{"Text", "\"Night Watch\""}}},
             {"ClickableBottomTitle2", {{"Text", "Designed By: Quill"}}},
             {"Placement", {{"Place", 1}}},
             {"CopyButton", json::object()},
             {"Favorite", {{"Favorited", false}}},
             {"Vote", {{"Vote", 0}, {"Score", 37}}}}));
    carousel->setSpinOffset(0.0f);
    carousel->pauseAutoSpinFor(100.0f);
    frames(3);

    // A node's rectangle in the screen's units: its world place and its drawn size.
    const auto worldRect = [](const NodeBase& node) {
        const zcore::Vec3 at = node.getTransformation().getRawPosition();
        const zcore::Size size = node.getSpriteSize();
        return zcore::Rect(at.x - size.width / 2, at.y - size.height / 2, size.width, size.height);
    };
    std::vector<std::pair<std::string, zcore::Rect>> buttons;
    home->nodeNamed("Content", false, nullptr)->runBlockOnTree([&](NodeBase& node) {
        if (dynamic_cast<NodeButton*>(&node) && !node.doNotRender())
            buttons.emplace_back(node.getName(), worldRect(node));
    });
    ASSERT_GT(buttons.size(), 15u);
    const zcore::Rect banner = home->nodeNamed("Banner", false, nullptr)->getRenderBoundingRect();
    const auto camera = home->cameraTransform;
    const float halfWidth = camera->getWidth() / 2;
    const float halfHeight = camera->getHeight() / 2;

    for (const char* name : {"UpArrow", "DownArrow", "Favorite", "CopyButton", "Complication_ItemName", "Text_Votes"}) {
        SCOPED_TRACE(name);
        std::shared_ptr<NodeBase> mark;
        carousel->runBlockOnTree([&](NodeBase& node) {
            // The medal shares its name with the text blocks: it is the one with a sprite.
            if (!mark && node.getName() == name && !node.doNotRender() &&
                (std::string(name) != "Complication_ItemName" || !node.getSprite().empty()))
                mark = node.shared_from_this();
        });
        ASSERT_TRUE(mark) << "shown for the entry in focus";
        const zcore::Rect rect = worldRect(*mark);
        for (const auto& [button, area] : buttons)
            EXPECT_FALSE(rect.intersectsRect(area)) << "over " << button;
        EXPECT_LT(rect.getMaxY(), banner.getMinY()) << "under the player banner";
        EXPECT_GT(rect.getMinX(), -halfWidth);
        EXPECT_LT(rect.getMaxX(), halfWidth);
        EXPECT_GT(rect.getMinY(), -halfHeight);
        if (auto votes = std::dynamic_pointer_cast<NodeTextLabel>(mark)) {
            EXPECT_EQ(votes->getText(), "37");
            // Its digits stand three quarters of the font size high, in a window 828 px high.
            EXPECT_GE(votes->getFontSize() * 0.75f * 828.0f / camera->getHeight(), 12.0f);
        } else {
            EXPECT_GE(rect.size.width, 72.0f);
            EXPECT_GE(rect.size.height, 72.0f);
        }
    }
}

}  // namespace home_showcase_test

namespace home_showcase_test {

// The overlay's vote arrows and heart are drawn at button size, from a sheet at 8X, and every sheet the home
// screen draws with is one the texture manager keeps while idle: loading the screen again (after
// a reset unloaded it) takes each sheet back as it was uploaded, with no decode and no upload.
TEST_F(HomeShowcaseOverlayTest, LoadingHomeAgainReadsNoSheetAgain)
{
    const auto focusOneDesign = [this] {
        const std::shared_ptr<NodeCarousel> carousel = home->showcaseCarousel;
        carousel->emptyCarousel();
        carousel->addCarouselItem(std::make_shared<CarouselItem>(
            std::vector<std::pair<std::string, std::string>>{{"KaloCollectableCards", "C0"}},
            json{{"CopyButton", json::object()},
                 {"Favorite", {{"Favorited", false}}},
                 {"Vote", {{"Vote", 0}, {"Score", 3}}}}));
        carousel->setSpinOffset(0.0f);
        carousel->pauseAutoSpinFor(100.0f);
        frames(3);
    };
    focusOneDesign();
    for (const char* name : {"UpArrow", "DownArrow", "Favorite"}) {
        SCOPED_TRACE(name);
        std::shared_ptr<NodeBase> mark;
        home->showcaseCarousel->runBlockOnTree([&](NodeBase& node) {
            if (!mark && node.getName() == name && !node.doNotRender())
                mark = node.shared_from_this();
        });
        ASSERT_TRUE(mark);
        EXPECT_NE(mark->getSpriteMapResourceID().find("@ZP8X"), std::string::npos) << mark->getSpriteMapResourceID();
    }

    ZPOpenGLManager* manager = ZPOpenGLManager::sharedManager();
    std::map<std::string, std::weak_ptr<ZPTextureFile>> sheets;
    for (const std::string& id : manager->textureGroupsContainingString("+SpriteMap@ZP")) {
        const std::string slot = manager->getShaderConfig()[manager->getPrimaryShaderForGroup(id)]["TextureFileMapping"][""];
        sheets[id] = manager->getTextureForGroupResourceID(id, slot);
    }
    ASSERT_TRUE(sheets.count("KaloMenu+V11_HomeScreen+SpriteMap@ZP8X.png"));

    ZPScreen::hideAll();
    home->unloadAll();
    frames(2);
    ASSERT_FALSE(home->isScreenLoaded());
    home = showHome();
    focusOneDesign();
    for (const auto& [id, before] : sheets) {
        SCOPED_TRACE(id);
        if (!manager->textureGroupExists(id))
            continue;
        const std::string slot = manager->getShaderConfig()[manager->getPrimaryShaderForGroup(id)]["TextureFileMapping"][""];
        const std::shared_ptr<ZPTextureFile> now = manager->getTextureForGroupResourceID(id, slot);
        ASSERT_TRUE(now);
        EXPECT_EQ(now, before.lock()) << now->width << " x " << now->height << " read and uploaded again";
    }
}

}  // namespace home_showcase_test
