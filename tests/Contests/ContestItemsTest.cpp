#include "ContestStoreKit.h"

#include <clocale>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Contests/ContestCarouselItems.h"
#include "Contests/ContestWinners.h"
#include "Contests/ContestsSetup.h"
#include "Contests/KaloContest.h"
#include "Home/HomeLinksSetup.h"
#include "Home/HomeScreenV2.h"
#include "Items/ZPItem.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPUserObject.h"
#include "Widgets/CarouselItem.h"

namespace contest_items_test {

using nlohmann::json;
using zptest::contests::ContestStoreFixture;

// A compact design of the demo pistol with a name and a designer.
std::string design(const std::string& name, const std::string& designer = "Ann")
{
    return json{{"T", "KaloGun"}, {"K", "DemoPistol"}, {"N", name}, {"U", designer}}.dump();
}

int countOf(const std::string& log, const std::string& line)
{
    int count = 0;
    for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
        ++count;
    return count;
}

class ContestItemsTest : public ContestStoreFixture {
protected:
    void SetUp() override
    {
        ContestStoreFixture::SetUp();
        ZPIdentityManager::sharedManager()->switchToUser(std::make_shared<ZPUserObject>("Me", "secret-Me"));
    }
    void TearDown() override
    {
        ZPIdentityManager::sharedManager()->currentUser = nullptr;
        ContestStoreFixture::TearDown();
    }
    // A contest in the viewing state judged at judgeEnd with these winners.
    static void putJudged(const std::string& key, int judgeEnd, const std::string& winners,
                          const std::string& topicKey = "Camo", const std::string& startDate = "1765152000")
    {
        put("KaloActiveContests", {{"key", key}, {"state", "viewing"}, {"judgeEndDate", std::to_string(judgeEnd)},
                                   {"startDate", startDate}, {"topicKey", topicKey}, {"winners", winners}});
    }
    static std::string winner(const std::string& user, const std::string& name = "Dune")
    {
        return json{{"design", json::parse(design(name))}, {"userHandle", "H" + user}, {"user", user}}.dump();
    }
    // "contest start/place/user" per winner.
    static std::vector<std::string> summary(const std::vector<ContestWinner>& winners)
    {
        std::vector<std::string> lines;
        for (const ContestWinner& w : winners)
            lines.push_back(w.contestStartDate + "/" + std::to_string(w.place) + "/" + w.userID);
        return lines;
    }
    // Every item's data, author and contest, as one JSON list.
    static json itemsJSON(const ContestCarouselItems& items)
    {
        json list = json::array();
        for (const auto& item : items)
            list.push_back(json{{"data", item->data},
                                {"user", item->userID},
                                {"contest", item->contestStartDate},
                                {"type", item->previewType},
                                {"design", item->item ? item->item->itemName : "(none)"}});
        return list;
    }
};

TEST_F(ContestItemsTest, WinnersComeNewestFirstWithTheirPlacesAndSkipBadLookingTopics)
{
    put("KaloContestTopics", {{"key", "Camo"}, {"title", "Desert Camo"}, {"looksBad", "0"}});
    put("KaloContestTopics", {{"key", "Gore"}, {"title", "Too Much"}, {"looksBad", "1"}});
    putJudged("A-1", 30, "[" + winner("a1") + ", {\"design\": 5, \"user\": \"bad\"}, " + winner("a2") + "]", "Camo",
              "1.5");
    putJudged("B-2", 40, "[" + winner("b1") + "]", "Gore", "2");
    putJudged("C-3", 20, "[{\"design\": " + design("Plain") + ", \"user\": \"c1\"}]", "Missing", "3");
    putJudged("D-4", 50, "[]", "Camo", "4");
    put("KaloActiveContests", {{"key", "E-5"}, {"state", "entering"}, {"judgeEndDate", "60"}, {"winners", "[" + winner("e1") + "]"}});

    std::vector<ContestWinner> winners;
    const std::string log = zptest::capturedStdout([&] { winners = getContestWinners(15, false); });
    // A bad design takes no place; the fraction of a start date is cut.
    EXPECT_EQ(summary(winners), (std::vector<std::string>{"1/1/a1", "1/2/a2", "3/1/c1"}));
    EXPECT_NE(log.find("Tried to get winner with bad ZPItem\n"), std::string::npos) << log;
    ASSERT_EQ(winners.size(), 3u);
    EXPECT_EQ(winners[0].userHandle, "Ha1");
    EXPECT_EQ(winners[0].title, "Desert Camo");
    EXPECT_EQ(winners[0].topicKey, "Camo");
    EXPECT_EQ(winners[0].design->itemName, "Dune");
    EXPECT_EQ(winners[2].userHandle, "");
    EXPECT_EQ(winners[2].title, "");

    EXPECT_EQ(summary(getContestWinners(15, true)), (std::vector<std::string>{"2/1/b1", "1/1/a1", "1/2/a2", "3/1/c1"}));
    // The limit is tested after a contest is taken: limit 0 takes two contests, and a skipped
    // bad-looking contest does not count.
    EXPECT_EQ(summary(getContestWinners(0, false)), (std::vector<std::string>{"1/1/a1", "1/2/a2", "3/1/c1"}));
    EXPECT_EQ(summary(getContestWinners(0, true)), (std::vector<std::string>{"2/1/b1", "1/1/a1", "1/2/a2"}));
}

TEST_F(ContestItemsTest, FifteenMeansSeventeenContestsAndABrokenContestEndsTheScan)
{
    for (int i = 1; i <= 20; ++i)
        putJudged("K-" + std::to_string(i), 100 + i, "[" + winner("u" + std::to_string(i)) + "]", "Camo",
                  std::to_string(i));
    std::vector<std::string> expected;
    for (int i = 20; i > 3; --i)
        expected.push_back(std::to_string(i) + "/1/u" + std::to_string(i));
    EXPECT_EQ(summary(getContestWinners(15, false)), expected);

    struct Case {
        const char* name;
        std::string winners;
    };
    const Case cases[] = {
        {"winners that are not JSON", "[{"},
        {"a winner that is a number", "[7]"},
        {"a user handle that is a number", R"([{"design": )" + design("X") + R"(, "userHandle": 3, "user": "x"}])"},
        {"a user that is a list", R"([{"design": )" + design("X") + R"(, "user": []}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putJudged("K-18", 118, c.winners, "Camo", "18");
        std::vector<ContestWinner> winners;
        const std::string log = zptest::capturedStdout([&] { winners = getContestWinners(15, false); });
        EXPECT_EQ(summary(winners), (std::vector<std::string>{"20/1/u20", "19/1/u19"}));
        EXPECT_NE(log.find("Had an exception when looking for a winner in a contest\n"), std::string::npos) << log;
    }
}

TEST_F(ContestItemsTest, WinnerItemsCarryTheirBlocksAndTheMarks)
{
    put("KaloFavorites", {{"key", "a1++1"}, {"entryKey", "a1++1"}, {"needsSynced", "0"}});
    put("KaloUpvotes", {{"key", "a1++1"}, {"entryKey", "a1++1"}, {"vote", "-1.000000"}});
    ContestWinner first;
    first.userHandle = "Ann";
    first.userID = "a1";
    first.contestStartDate = "1";
    first.design = std::make_shared<ZPItem>(json::parse(design("  Dune  ")), nullptr);
    first.title = "Desert Camo";
    first.place = 4;
    ContestWinner second = first;
    second.userHandle = "";
    second.userID = "Me";
    second.design = std::make_shared<ZPItem>(json::parse(design("\tTab ")), nullptr);
    second.place = 1;
    const json expected = json::parse(R"([
        {"contest": "1", "design": "  Dune  ", "type": "FullScreenCarousel", "user": "a1", "data": {
            "BottomTitle1": {"Text": "\"Dune\""}, "BottomSubTitle1": {"Text": "Desert Camo"}, "Placement": {"Place": 4},
            "ClickableBottomTitle2": {"Text": "Designed By: Ann"}, "CopyButton": {}, "Favorite": {"Favorited": true},
            "Vote": {"Vote": -1}}},
        {"contest": "1", "design": "\tTab ", "type": "FullScreenCarousel", "user": "Me", "data": {
            "BottomTitle1": {"Text": "\"\tTab\""}, "BottomSubTitle1": {"Text": "Desert Camo"}, "Placement": {"Place": 1},
            "CopyButton": {}, "Favorite": {"Favorited": false}, "Vote": {"Vote": 0}}}])");
    EXPECT_EQ(itemsJSON(makeCarouselItemsForWinners({first, second})), expected);
}

TEST_F(ContestItemsTest, FavouriteRowsBecomeItemsWithoutAVoteOnThePlayersOwn)
{
    put("KaloFavorites", {{"key", "a1++7"}, {"entryKey", "a1++7"}, {"design", design("Dune")}, {"needsSynced", "0"}});
    put("KaloFavorites", {{"key", "Me++8"}, {"entryKey", "Me++8"}, {"design", design("Mine", "")}, {"needsSynced", "1"},
                          {"needsDeleted", "1"}});
    put("KaloUpvotes", {{"key", "a1++7"}, {"entryKey", "a1++7"}, {"vote", "1"}});
    std::vector<ZPRow> rows = store()->getPackagesForTypeWhere("KaloFavorites", "entryKey != '' order by key asc");
    ZPRow noSplit = rows.front();
    noSplit["entryKey"] = "a1+7";
    ZPRow badDesign = rows.front();
    badDesign["design"] = "{nope";
    rows.insert(rows.begin(), {noSplit, badDesign});
    ContestCarouselItems items;
    const std::string log = zptest::capturedStdout([&] { items = makeCarouselItemsForMyFavorites(rows, "MY FAVORITES"); });
    EXPECT_EQ(countOf(log, "Invalid Favorites found\n"), 1) << log;
    EXPECT_EQ(countOf(log, "Design parse error\n"), 1) << log;
    EXPECT_EQ(itemsJSON(items), json::parse(R"([
        {"contest": "8", "design": "Mine", "type": "FullScreenCarousel", "user": "Me", "data": {
            "TopTitle1": {"Text": "MY FAVORITES"}, "BottomSubTitle1": {"Text": "\"Mine\""}, "CopyButton": {},
            "Favorite": {"Favorited": false}}},
        {"contest": "7", "design": "Dune", "type": "FullScreenCarousel", "user": "a1", "data": {
            "TopTitle1": {"Text": "MY FAVORITES"}, "BottomSubTitle1": {"Text": "\"Dune\""},
            "ClickableBottomTitle2": {"Text": "Designed By: Ann"}, "CopyButton": {}, "Favorite": {"Favorited": true},
            "Vote": {"Vote": 1}}}])"));
}

TEST_F(ContestItemsTest, OwnEntryRowsShowTopicPercentileAndOnlyTheFirstThreePlaces)
{
    put("KaloContestTopics", {{"key", "Camo"}, {"title", "Desert Camo"}});
    put("KaloFavorites", {{"key", "Me++5"}, {"entryKey", "Me++5"}, {"needsSynced", "1"}});
    struct Case {
        const char* position;
        bool placed;
    };
    std::vector<ZPRow> rows;
    for (const Case& c : {Case{"2", true}, Case{"4", false}, Case{"0", false}, Case{"1.000000", true}}) {
        ZPRow row("KaloEntries", {{"key", c.position}, {"topicKey", "Camo"}, {"contestStartDate", "5"},
                                  {"designName", "Dune"}, {"percentile", "87.5"}, {"position", c.position},
                                  {"design", design("Dune")}});
        rows.push_back(row);
    }
    rows.push_back(ZPRow("KaloEntries", {{"key", "x"}, {"topicKey", "Gone"}, {"contestStartDate", "6"}, {"designName", "X"},
                                         {"percentile", "1"}, {"position", "3"}, {"design", "not json"}}));
    const ContestCarouselItems items = makeCarouselItemsForMyEntries(rows, "MY TOP ENTRIES");
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(itemsJSON({items[0]}), json::parse(R"([
        {"contest": "5", "design": "Dune", "type": "FullScreenCarousel", "user": "Me", "data": {
            "TopTitle1": {"Text": "MY TOP ENTRIES"}, "Favorite": {"Favorited": true},
            "BottomSubTitle1": {"Text": "Desert Camo"}, "BottomTitle1": {"Text": "\"Dune\""},
            "BottomTitle2": {"Text": "Percentile: 87.5"}, "CopyButton": {}, "Placement": {"Place": 2}}}])"));
    EXPECT_FALSE(items[1]->data.contains("Placement"));
    EXPECT_FALSE(items[2]->data.contains("Placement"));
    EXPECT_EQ(items[3]->data["Placement"]["Place"], 1);
    // A design that is not JSON gives an empty design; a missing topic shows its key.
    EXPECT_EQ(items[4]->item->itemName, "");
    EXPECT_EQ(items[4]->data["BottomSubTitle1"]["Text"], "Gone");
    EXPECT_EQ(items[4]->data["Favorite"]["Favorited"], false);
}

TEST_F(ContestItemsTest, ServerFavouritesAndEntriesBecomeItems)
{
    put("KaloContestTopics", {{"key", "Camo"}, {"title", "Desert Camo"}});
    put("KaloUpvotes", {{"key", "a1++1765152000"}, {"entryKey", "a1++1765152000"}, {"vote", "1"}});
    const json favorites = json::array({
        json{{"design", design("Dune")}, {"entryKey", "a1++1765152000"}},
        json{{"design", design("Mine", "")}, {"entryKey", "Me++9"}},
        json{{"design", "{"}, {"entryKey", "a1++2"}},
        json{{"design", json::parse(design("Object"))}, {"entryKey", "a1++3"}},
        json{{"design", design("NoKey")}, {"entryKey", "a1"}},
        json{{"design", design("NumberKey")}, {"entryKey", 12}},
        json("text"),
    });
    ContestCarouselItems items;
    std::string log = zptest::capturedStdout([&] { items = makeCarouselItemsForFavoritesJSON(favorites, "THEIR FAVORITES"); });
    EXPECT_EQ(countOf(log, "Invalid Favorites found\n"), 2) << log;
    EXPECT_EQ(itemsJSON(items), json::parse(R"([
        {"contest": "1765152000", "design": "Dune", "type": "FullScreenCarousel", "user": "a1", "data": {
            "TopTitle1": {"Text": "THEIR FAVORITES"}, "Favorite": {"Favorited": false}, "CopyButton": {},
            "Vote": {"Vote": 1}, "BottomSubTitle1": {"Text": "\"Dune\""},
            "ClickableBottomTitle2": {"Text": "Designed By: Ann"}}},
        {"contest": "9", "design": "Mine", "type": "FullScreenCarousel", "user": "Me", "data": {
            "TopTitle1": {"Text": "THEIR FAVORITES"}, "Favorite": {"Favorited": false}, "CopyButton": {},
            "BottomSubTitle1": {"Text": "\"Mine\""}}}])"));

    const json entries = json::array({
        json{{"design", "{"}, {"userID", "a1"}, {"contestStartDate", 1.0}},
        json{{"design", design("Dune")}, {"userID", "a1"}, {"contestStartDate", 1765152000.75}, {"upvotes", 12},
             {"designName", "Dune"}, {"topicKey", "Camo"}, {"position", 3}, {"percentile", 87.5}},
        json{{"design", design("Mine")}, {"userID", "Me"}, {"contestStartDate", 9}, {"upvotes", 4}, {"designName", "Mine"},
             {"topicKey", "Gone"}, {"position", 5}},
        json{{"design", design("Odd")}, {"userID", 17}, {"contestStartDate", 9}},
    });
    log = zptest::capturedStdout([&] { items = makeCarouselItemsForEntriesJSON(entries, "", false, true); });
    EXPECT_NE(log.find("makeCarouselItemsForEntriesJSON: element 4 skipped"), std::string::npos) << log;
    EXPECT_EQ(itemsJSON(items), json::parse(R"([
        {"contest": "1765152000", "design": "Dune", "type": "FullScreenCarousel", "user": "a1", "data": {
            "TopTitle1": {"Text": ""}, "Favorite": {"Favorited": false}, "CopyButton": {},
            "Vote": {"Vote": 1, "Score": 12}, "BottomSubTitle1": {"Text": "\"Dune\""},
            "ClickableBottomTitle2": {"Text": "Designed By: Ann"}, "BottomTitle1": {"Text": "#2"}}},
        {"contest": "9", "design": "Mine", "type": "FullScreenCarousel", "user": "Me", "data": {
            "TopTitle1": {"Text": ""}, "Favorite": {"Favorited": false}, "CopyButton": {},
            "BottomSubTitle1": {"Text": "\"Mine\""}, "ClickableBottomTitle2": {"Text": "Designed By: Ann"},
            "BottomTitle1": {"Text": "#3"}}}])"));

    zptest::capturedStdout([&] { items = makeCarouselItemsForEntriesJSON(entries, "THEIR TOP", true, true); });
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->data, json::parse(R"({
        "TopTitle1": {"Text": "THEIR TOP"}, "Favorite": {"Favorited": false}, "CopyButton": {},
        "Vote": {"Vote": 1, "Score": 12}, "BottomSubTitle1": {"Text": "Desert Camo"}, "Placement": {"Place": 3},
        "BottomTitle1": {"Text": "\"Dune\""}, "BottomTitle2": {"Text": "Percentile: 87.500000"}})"));
    EXPECT_EQ(items[1]->data, json::parse(R"({
        "TopTitle1": {"Text": "THEIR TOP"}, "Favorite": {"Favorited": false}, "CopyButton": {},
        "BottomSubTitle1": {"Text": "Gone"}, "BottomTitle1": {"Text": "\"Mine\""}})"));

    for (const json& notList : {json::object(), json("[]"), json()}) {
        log = zptest::capturedStdout([&] {
            EXPECT_TRUE(makeCarouselItemsForEntriesJSON(notList, "", false, false).empty());
            EXPECT_TRUE(makeCarouselItemsForFavoritesJSON(notList, "").empty());
        });
        EXPECT_EQ(log, "Attempted to make carousel items with JSON that is not array\n"
                       "Attempted to make carousel items with JSON that is not array\n");
    }
}

// Numbers written into texts and SQL keep their decimal point in a decimal-comma locale.
TEST_F(ContestItemsTest, ADecimalCommaLocaleChangesNoNumberText)
{
    put("KaloActiveContests", {{"key", "Later-1"}, {"state", "entering"}, {"startDate", "4100000000"}, {"judgeEndDate", "1"}});
    const json entries = json::array({json{{"design", design("Dune")}, {"userID", "a1"}, {"contestStartDate", 1765152000.5},
                                           {"designName", "Dune"}, {"percentile", 87.5}}});
    setenv("LOCPATH", zptest::testLocaleDir().c_str(), 1);
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    const ContestCarouselItems items = makeCarouselItemsForEntriesJSON(entries, "", true, false);
    const std::vector<KaloContest> entering = getEnteringContestKeys();
    std::setlocale(LC_NUMERIC, previous.c_str());
    unsetenv("LOCPATH");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->contestStartDate, "1765152000");
    EXPECT_EQ(items[0]->data["BottomTitle2"]["Text"], "Percentile: 87.500000");
    ASSERT_EQ(entering.size(), 1u);
    EXPECT_EQ(entering[0].contestKey, "Later-1");
}

// The home screen passes winners on as JSON it does not read: the showcase's items are those
// of the winners themselves, and its vote buttons' 1 and 0 are up and down.
TEST_F(ContestItemsTest, TheHomeShowcaseLinksCarryWinnersEntriesAndMarks)
{
    put("KaloContestTopics", {{"key", "Camo"}, {"title", "Desert Camo"}});
    putJudged("A-1", 30, "[" + winner("a1", "Dune") + ", " + winner("a2", "Mirage") + "]", "Camo", "1765152000.5");
    ContestsSetup::install();
    HomeLinksSetup::install();
    const HomeLinks& home = HomeScreenV2::links();
    const json winners = home.contestWinners(15, false);
    EXPECT_EQ(itemsJSON(home.carouselItemsForWinners(winners)), itemsJSON(makeCarouselItemsForWinners(getContestWinners(15, false))));
    ASSERT_EQ(home.carouselItemsForWinners(winners).size(), 2u);
    EXPECT_EQ(home.carouselItemsForWinners(winners)[1]->data["Placement"]["Place"], 2);

    const json entries = json::array({json{{"design", design("Dune")}, {"userID", "a1"}, {"contestStartDate", 5}, {"designName", "Dune"}}});
    EXPECT_EQ(itemsJSON(home.carouselItemsForEntries(entries, "", 0, true)),
              itemsJSON(makeCarouselItemsForEntriesJSON(entries, "", false, true)));

    const std::shared_ptr<CarouselItem> item = home.carouselItemsForEntries(entries, "", 0, false)[0];
    home.toggleEntryVote(item, 0);
    EXPECT_EQ(item->data["Vote"]["Vote"], -1);
    home.toggleEntryVote(item, 1);
    EXPECT_EQ(item->data["Vote"]["Vote"], 1);
    zptest::capturedStdout([&] { home.toggleFavoriteEntry(item); });
    EXPECT_TRUE(row("KaloFavorites", "a1++5").exists);
}

}  // namespace contest_items_test
