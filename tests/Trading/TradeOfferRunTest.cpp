// The whole program, headless, against the local game server with its demo trader: from the
// home screen a script opens the cards, finds the Red Dot card by its key, taps its trade
// button, picks DemoTrader in the partner picker, keeps the Red Dot as the wanted card, gives the
// gilded AK-47 (found the same way), confirms and answers "NO" to the message question. Every
// touch point comes from the shipped layouts.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "LayoutPoints.h"
#include "LoopbackGameServer.h"
#include "PlayerStore.h"
#include "RunRecords.h"
#include "TestFiles.h"

namespace trade_offer_run_test {

using nlohmann::json;
using zptest::LayoutPoint;
using zptest::PngImage;
using zptest::ProgramRun;

constexpr int kWidth = 1334;
constexpr int kHeight = 750;

std::string tap(const LayoutPoint& point, int finger, int waitFrames = 1)
{
    EXPECT_TRUE(point.found);
    return zptest::tapLines(point, finger, kWidth, kHeight, waitFrames);
}

std::string node(const std::string& package, const std::string& name, int finger, int waitFrames = 1)
{
    const LayoutPoint point = zptest::layoutNodePoint("KaloMenu+" + package, name);
    EXPECT_TRUE(point.found) << package << " " << name;
    return tap(point, finger, waitFrames);
}

// The search form of a card grid: its field, the text, then "SEARCH" (the second of two
// buttons on the collection's form, the first on the selection's). An await matches any earlier
// line of the journal, so only the first form is awaited; the second is given the time its
// transition takes.
std::string search(const std::string& text, int finger, bool firstForm)
{
    const std::string searchButton = firstForm ? "Button2of2" : "Button1of2";
    const std::string wait = firstForm ? "+0 await screen.shown screen ZPInputScreen\n" : "";
    return wait + node("ZPInputScreen", "Field1of1", finger, firstForm ? 40 : 90) + "+10 text \"" + text + "\"\n" +
           node("ZPInputScreen", searchButton, finger + 1, 10);
}

std::string script()
{
    std::string s = "@1 await screen.shown screen HomeScreenV2\n";
    s += node("V11_HomeScreen", "CardsButton", 1, 300);
    s += "+0 await screen.shown screen CardCollectionScreen\n";
    s += node("V11_CardCollectionScreen", "SearchButton", 2, 120);
    s += search("DemoRedDot", 3, true);
    s += tap(zptest::layoutCellPoint("KaloMenu+V11_CardCollectionScreen", "CollectionViewer", "CollectionSmall", 0, 0,
                                     true),
             5, 120);
    s += "+0 await screen.shown screen CollectableCardScreen\n";
    // The demo content shows the market: the card screen takes its market layout, whose trade
    // button reads "MARKET".
    s += node("V8_CollectableCardScreen", "TradeButton", 6, 120);
    s += "+0 await screen.shown screen TradeSelectPartnerScreen\n";
    s += "+90 screenshot partner.png\n";
    s += tap(zptest::layoutCellPoint("KaloMenu+TradeSelectPartnerScreen", "CollectionViewer", "Partner", 0, 0, false), 7);
    // The partner's cards, the Red Dot already wanted.
    s += "+0 await screen.shown screen SelectCardsScreen\n";
    s += "+90 screenshot theirs.png\n";
    s += node("SelectCardsScreen", "NextButton", 8);
    // The player's cards: the screen shows itself again for them.
    s += node("SelectCardsScreen", "SearchButton", 9, 90);
    s += search("AK-47 Gilded", 10, false);
    s += tap(zptest::layoutCellPoint("KaloMenu+SelectCardsScreen", "CollectionViewer", "CollectionSmall", 0, 0, true), 12,
             120);
    s += "+60 screenshot mine.png\n";
    s += node("SelectCardsScreen", "NextButton", 13);
    s += "+0 await screen.shown screen ConfirmTradeScreen\n";
    s += "+90 screenshot confirm.png\n";
    s += node("ConfirmTradeScreen", "ConfirmButton", 14);
    // "NO", the first of the message question's two buttons.
    s += "+0 await screen.shown screen ZPEasyPopupScreen\n";
    s += tap(zptest::layoutBoxPoint("KaloMenu+ZPEasyPopupScreen", "ButtonContainer", 0.28333, 0.5, "Window"), 15, 60);
    s += "+0 await screen.hidden screen ConfirmTradeScreen\n";
    s += "+60 screenshot sent.png\n";
    s += "+10 quit\n";
    return s;
}

// Pixels of the rating stars' gold (255, 200, 40) in a region.
int goldPixels(const PngImage& image, int x0, int y0, int x1, int y1)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = image.pixel(x, y);
            count += p[0] > 225 && p[1] > 170 && p[1] < 230 && p[2] < 90;
        }
    return count;
}

// The surface rectangle around a layout point, half-sizes in layout units.
struct Box {
    int x0, y0, x1, y1;
};
Box around(const LayoutPoint& point, double halfWidth, double halfHeight)
{
    const double scale = kHeight / 1500.0;
    const double cx = kWidth / 2.0 + point.x * scale;
    const double cy = kHeight / 2.0 - point.y * scale;
    return {static_cast<int>(cx - halfWidth * scale), static_cast<int>(cy - halfHeight * scale),
            static_cast<int>(cx + halfWidth * scale), static_cast<int>(cy + halfHeight * scale)};
}

}  // namespace trade_offer_run_test

using namespace trade_offer_run_test;

TEST(TradeOfferRunSlowTest, FromACardToANewOfferWithTheDemoTrader)
{
    zptest::InProcessGameServer server(zptest::contentWithoutWelcomeReward("trade-offer-content"));
    const std::string folder = zptest::freshFolder("trade-offer-run-files");
    const std::string scriptPath = folder + "/trade-offer.txt";
    zptest::writeFile(scriptPath, script());
    const ProgramRun run = zptest::runKalovex(
        "trade-offer-run", "--headless --size 1334x750 --frames 6000 --game-server '" + server.descriptorPath() +
                               "' --script '" + scriptPath + "' --out '" + folder + "'");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(zptest::journalEvents(run, "alert").empty()) << run.log;
    std::string shown;
    for (const json& line : zptest::journalEvents(run, "screen.shown"))
        shown += line.value("screen", "") + " ";
    for (const char* shot : {"partner.png", "theirs.png", "mine.png", "confirm.png", "sent.png"})
        EXPECT_FALSE(zptest::screenshotPath(run, shot).empty()) << shot << " (screens shown: " << shown << ")";

    // The offer the server keeps: the player on side 1, waiting for the trader.
    json offers = json::array();
    json traderRedDot;
    server.logic().withStore([&](zpgameserver::PlayerStore& store) {
        offers = store.query("SELECT player_id, partner_id, state, offer_json FROM trades WHERE partner_id = "
                             "'DemoTrader'");
        traderRedDot = store.query(
            "SELECT count FROM home_collectable_cards WHERE player_id = 'DemoTrader' AND card_key = 'DemoRedDotCard'");
    });
    // The demo content's finished trade of the player is there already.
    json made = json::array();
    for (const json& offer : offers)
        if (offer["state"] == "WAITING2")
            made.push_back(offer);
    ASSERT_EQ(made.size(), 1u) << offers.dump() << "\n" << run.log;
    EXPECT_EQ(json::parse(made[0]["offer_json"].get<std::string>()),
              json::parse(R"([["GoldAK47Card"], ["DemoRedDotCard"]])"));
    EXPECT_EQ(traderRedDot, json::parse(R"([{"count": 1}])")) << "an offer moves no card";

    // The player's store: the given and the wanted card as the starting collection left them.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((run.home + "/Library/com.kalovex.game/Assets/db/primary.db").c_str(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    const auto redDot = zptest::storedRow(db, "KaloOwnedCollectableCards", "DemoRedDotCard");
    const auto gilded = zptest::storedRow(db, "KaloOwnedCollectableCards", "GoldAK47Card");
    sqlite3_close(db);
    ASSERT_TRUE(redDot.count("count") && gilded.count("count")) << run.log;
    EXPECT_EQ(redDot.at("count"), "1");
    EXPECT_EQ(gilded.at("count"), "1");
    EXPECT_EQ(gilded.at("locked"), "0");

    // The picker's first row: DemoTrader's fairness of 10 fills its five stars.
    const PngImage partner = zptest::readPng(zptest::screenshotPath(run, "partner.png"));
    ASSERT_TRUE(partner.ok() && partner.width == kWidth) << run.log;
    const LayoutPoint row =
        zptest::layoutCellPoint("KaloMenu+TradeSelectPartnerScreen", "CollectionViewer", "Partner", 0, 0, false);
    for (int k = 1; k <= 5; ++k) {
        const LayoutPoint star = zptest::layoutNodePoint("KaloMenu+TradeSelectPartnerScreen", "FStar" + std::to_string(k),
                                                         "PartnerCell");
        ASSERT_TRUE(star.found);
        const Box box = around({row.x + star.x, row.y + star.y, true}, 20, 20);
        EXPECT_GT(goldPixels(partner, box.x0, box.y0, box.x1, box.y1), 60) << "fair star " << k;
    }
    const LayoutPoint name = zptest::layoutNodePoint("KaloMenu+TradeSelectPartnerScreen", "UsernameLabel", "PartnerCell");
    const Box nameBox = around({row.x + name.x + 150, row.y + name.y, true}, 160, 30);
    EXPECT_GT(partner.pixelsUnlikeFirst(nameBox.x0, nameBox.y0, nameBox.x1, nameBox.y1), 100) << "the trader's name";

    // The confirmation's two headings are drawn.
    const PngImage confirm = zptest::readPng(zptest::screenshotPath(run, "confirm.png"));
    ASSERT_TRUE(confirm.ok()) << run.log;
    for (const char* heading : {"ReceivingText", "GivingText"}) {
        const Box box = around(zptest::layoutNodePoint("KaloMenu+ConfirmTradeScreen", heading), 400, 30);
        EXPECT_GT(confirm.pixelsUnlikeFirst(box.x0, box.y0, box.x1, box.y1), 150) << heading;
    }
}
