// The event screen over the demo event's bundled layout on the headless surface, against the
// loopback game server serving the shipped content (the demo event, its store and offers, 500
// event currency): no event, the balance, the countdown and the closing day, the game buttons
// and their taps, the store's items, order and sections, and the currency purchase through the
// development store.
#include "../Cards/CardScreensKit.h"

#include "Product/ZPProductUserManager.h"
#include "ButtonIconPlace.h"
#include "Foundation/HostRunLoop.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Platform/Host/HostStore.h"
#include "Platform/ZPPlatform.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Season/EventScreen.h"
#include "Season/KaloEventManager.h"
#include "ShownTexts.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextLabel.h"

namespace event_screen_test {

using card_screens_kit::Columns;
using json = nlohmann::json;

constexpr const char* kGames = R"({"Range": {"WaitMinutes": 60}, "Trivia": {"WaitMinutes": 30}})";

class EventScreenTest : public card_screens_kit::CardScreensScene {
protected:
    void SetUp() override
    {
        CardScreensScene::SetUp();
        if (HasFatalFailure())
            return;
        // The development store's prices, as the app asks for them once it is ready.
        zhost::installForTest({.store = std::make_shared<zhost::HostStore>(zptest::sourceDir() + "/Resources/DevStore.json")});
        ZPPlatform::OSNotifyAppReady();
        for (int i = 0; i < 8; ++i)
            zhost::HostRunLoop::main().runOnce();
        frames(4);
        // The rows and the record the start-up sync brings from the shipped event content.
        for (const char* file : {"cards.json", "rewards.json"}) {
            const json catalogue = json::parse(zptest::readFile(zptest::gameServerContentDir() + "/" + file));
            for (const auto& [table, rows] : catalogue["tables"].items())
                for (const json& row : rows)
                    ASSERT_TRUE(store()->setRowValue(row, table)) << table;
        }
        const json content = json::parse(zptest::readFile(zptest::gameServerContentDir() + "/events.json"));
        for (const auto& [table, rows] : content["tables"].items())
            for (json row : rows) {
                for (auto& value : row)
                    if (value.is_string() && value.get<std::string>().rfind("$nowMs", 0) == 0)
                        value = std::to_string(static_cast<long long>(nowMs()) + std::stoll(value.get<std::string>().substr(6)));
                ASSERT_TRUE(store()->setRowValue(row, table)) << table;
            }
        json record = {{"eventCurrency", content["startingCurrencies"]["EventCurrency"]}};
        ZPProductUserManager::sharedManager()->ingestNewUserData(record);
    }
    void TearDown() override
    {
        EventScreen::links() = EventScreenLinks();
        CardScreensScene::TearDown();
    }
    static double nowMs() { return ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0; }
    // The demo event's row again with another end and games.
    static void putDemoEvent(double endMs, const std::string& games = kGames)
    {
        // Merged into the stored row, as the server's rows are, so the package columns stay.
        const json row = {{"key", "DemoEvent"},
                          {"startDate", std::to_string(static_cast<long long>(nowMs() - 86400000.0))},
                          {"endDate", std::to_string(static_cast<long long>(endMs))},
                          {"games", games}};
        ASSERT_TRUE(store()->setRowValue(row, "KaloEvent"));
    }
    static EventScreen* event() { return EventScreen::screen(); }
    static std::string label(const std::string& name)
    {
        auto found = std::dynamic_pointer_cast<NodeTextLabel>(event()->nodeNamed(name, false, nullptr));
        return found ? found->getText() : "<none>";
    }
    static std::string buttonText(const std::shared_ptr<NodeButton>& button) { return button ? button->getText() : "<none>"; }
    void open()
    {
        EventScreen::showCurrentScreen();
        settle();
        // The package check reports back from the installer's thread.
        for (int i = 0; i < 200 && !shown("EventScreen"); ++i)
            frames(2);
        settle();
        ASSERT_TRUE(shown("EventScreen"));
    }
    std::vector<std::string> sections() const
    {
        std::vector<std::string> out;
        for (const EventScreen::StoreSection& section : event()->storeSections)
            out.push_back(section.typeName + " " + std::to_string(section.itemCount));
        return out;
    }
    std::vector<std::string> itemKeys() const
    {
        std::vector<std::string> out;
        for (const EventItem& item : event()->storeItems)
            out.push_back(item.type == EventItemType::Currency ? item.itemKey : item.primaryKey);
        return out;
    }
};

TEST_F(EventScreenTest, WithoutARunningEventThePlayerIsToldAndNothingOpens)
{
    ASSERT_TRUE(store()->deleteRow("KaloEvent", "DemoEvent"));
    EventScreen::showCurrentScreen();
    settle();
    EXPECT_FALSE(shown("EventScreen"));
    EXPECT_EQ(zptest::easyPopupTitle(), "NO EVENTS AVAILABLE");
}

TEST_F(EventScreenTest, TheDemoEventShowsItsBalanceTimeAndStoreInSections)
{
    open();
    EXPECT_EQ(label("CurrencyValue"), "500");
    EXPECT_EQ(label("TimeRemaining").rfind("TIME REMAINING: ", 0), 0u) << label("TimeRemaining");
    EXPECT_EQ(label("TitleLabel"), "WINTER GAMES");
    // The broken reward and the other event's banner are left out; the offers follow the items.
    EXPECT_EQ(sections(), (std::vector<std::string>{"Banner 2", "Charm 1", "CrateOneUp 1", "Card 2", "PlayerTitle 1",
                                                    "Currency 2"}));
    EXPECT_EQ(itemKeys(), (std::vector<std::string>{"WinterFrostBanner", "WinterAuroraBanner", "WinterDiceCharm",
                                                    "WinterGoldCrate", "WinterM4Card", "WinterThompsonCard",
                                                    "WinterYetiTitle", "WinterSnowflakes2", "WinterSnowflakes10"}));
    EXPECT_EQ(event()->storeItems[7].name, "200 Snowflakes");
    EXPECT_EQ(event()->storeItems[7].priceText.empty(), false);

    // A change of the record shows at once, without the once-a-second refresh.
    json record = {{"eventCurrency", 420}};
    ZPProductUserManager::sharedManager()->ingestNewUserData(record);
    EXPECT_EQ(label("CurrencyValue"), "420");
}

// Every kind of cell shows its price on its buy button (each button needs a label to take it),
// a price in the event's currency with the currency icon beside it.
TEST_F(EventScreenTest, EveryStoreCellShowsItsPriceOnItsBuyButton)
{
    open();
    std::map<std::string, std::vector<std::string>> shown;
    auto collect = [&] {
        frames(10);
        event()->nodeController->getRootNode()->runBlockOnTree([&](NodeBase& node) {
            const std::string& name = node.getName();
            if (name.size() > 9 && name.compare(name.size() - 9, 9, "BuyButton") == 0)
                if (auto* button = dynamic_cast<NodeButton*>(&node)) {
                    shown[name].push_back(button->getTextNode() ? button->getTextNode()->getText() : "<no label>");
                    const std::shared_ptr<NodeBase>& icon = button->getIconNode();
                    if (name == "CurrencyBuyButton" || !button->getTextNode()) {
                        EXPECT_FALSE(icon) << name << ": a price in money";
                        return;
                    }
                    ASSERT_TRUE(icon) << name << " shows no currency icon";
                    EXPECT_EQ(icon->getSprite(), "FullMap") << name;
                    EXPECT_EQ(zptest::iconBesideTextFault(*button, *icon), "") << name;
                }
        });
    };
    collect();
    // The list builds the cells in view; the currency cells at its end are built the same way.
    for (const char* name : {"BannerBuyButton", "CharmBuyButton", "CrateOneUpBuyButton", "CardBuyButton",
                             "PlayerTitleBuyButton"}) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(shown[name].empty()) << "no cell of that kind was built";
        for (const std::string& text : shown[name]) {
            EXPECT_NE(text, "<no label>");
            EXPECT_NE(text, "---") << "the placeholder was never replaced by the price";
            EXPECT_FALSE(text.empty());
        }
    }
}

TEST_F(EventScreenTest, TheClosingDayMovesTheGamesAwayAndCountsDownTheStore)
{
    struct Case {
        const char* name;
        double hoursLeft;
        const char* prefix;
        const char* title;
        float offsetX;
        double countdownTo;  // hours before the end the label counts to
    };
    for (const Case& c : {Case{"23 hours", 23.0, "STORE AND CURRENCY END IN: ", "THIS EVENT HAS ENDED", 10000.0f, 0.0},
                          Case{"25 hours", 25.0, "TIME REMAINING: ", "WINTER GAMES", 0.0f, 24.0}}) {
        SCOPED_TRACE(c.name);
        putDemoEvent(nowMs() + c.hoursLeft * 3600000.0);
        open();
        event()->updateTimeRemaining();
        const double target = KaloEventManager::sharedManager()->getCurrentEventEndDate() / 1000.0 - c.countdownTo * 3600.0;
        EXPECT_EQ(label("TimeRemaining"),
                  c.prefix + ZPSynchedTimeManager::getDeltaDaysAndTimeStringForServerTime(target));
        EXPECT_EQ(label("TitleLabel"), c.title);
        EXPECT_EQ(event()->nodeNamed("GoEarnButton", false, nullptr)->getTransformation().offset.x, c.offsetX);
        ZPScreen::hideAll();
        settle();
    }
}

TEST_F(EventScreenTest, GameButtonsShowTheirWaitAndTapsFollowIt)
{
    json played = {{"lastEventRangeDate", nowMs() - 3600000.0 + 90000.0}};
    ZPProductUserManager::sharedManager()->ingestNewUserData(played);
    putDemoEvent(nowMs() + 48 * 3600000.0, R"({"Range": {"WaitMinutes": 60}, "Trivia": {"WaitMinutes": 30}})");
    bool triviaStarted = false;
    EventScreen::links().startTrivia = [&triviaStarted] { triviaStarted = true; };
    open();
    frames(70);  // the once-a-second refresh
    const std::string rangeText = buttonText(event()->rangeButton);
    EXPECT_TRUE(rangeText == "01:29" || rangeText == "01:30" || rangeText == "01:28") << rangeText;
    EXPECT_EQ(buttonText(event()->triviaButton), "PLAY TRIVIA");

    EXPECT_TRUE(card_screens_kit::CardScreensScene::activity(event(), "rangeTapped"));
    EXPECT_EQ(ZPFadingTextPopup::node ? ZPFadingTextPopup::node->getText().rfind("You must wait for ", 0) : 1u, 0u);
    EXPECT_TRUE(card_screens_kit::CardScreensScene::activity(event(), "triviaTapped"));
    EXPECT_TRUE(triviaStarted);
    EXPECT_FALSE(card_screens_kit::CardScreensScene::activity(event(), "storeTapped"));

    // Settings that cannot be read: both buttons read ERROR and a tap says so.
    putDemoEvent(nowMs() + 48 * 3600000.0, "{broken");
    frames(70);
    EXPECT_EQ(buttonText(event()->rangeButton), "ERROR");
    EXPECT_EQ(buttonText(event()->triviaButton), "ERROR");
    EXPECT_TRUE(card_screens_kit::CardScreensScene::activity(event(), "triviaTapped"));
    ASSERT_FALSE(services.messageBox->shown.empty());
    EXPECT_EQ(services.messageBox->shown.back().title, "ERROR");
    EXPECT_EQ(services.messageBox->shown.back().message, "There is an error with this event game.");
}

TEST_F(EventScreenTest, TheStoreLeavesOutOwnedBannersOtherEventsAndLateOrUnpricedOffers)
{
    put("KaloOwnedItems", {{"key", "KaloProfileBanner+FrostBanner"}, {"itemType", "KaloProfileBanner"},
                           {"itemKey", "FrostBanner"}});
    put("KaloSpecialOffer", {{"key", "WinterEmpty"}, {"trigger", "event"}, {"iAP", "salebundle3"}, {"eventCurrency", "0"}});
    put("KaloSpecialOffer", {{"key", "WinterUnpriced"}, {"trigger", "event"}, {"iAP", "salebundle777"},
                             {"eventCurrency", "50"}});
    open();
    EXPECT_EQ(itemKeys(), (std::vector<std::string>{"WinterAuroraBanner", "WinterDiceCharm", "WinterGoldCrate",
                                                    "WinterM4Card", "WinterThompsonCard", "WinterYetiTitle",
                                                    "WinterSnowflakes2", "WinterSnowflakes10"}));
    const std::string printed = zptest::capturedStdout([] { event()->populateStore(); });
    EXPECT_NE(printed.find("event special offer available without event currency. Skipping"), std::string::npos);

    // Within the last hour the offers are gone; with 90 minutes left they stay.
    for (const auto& [minutes, offers] : {std::pair<double, bool>{60.0, false}, std::pair<double, bool>{90.0, true}}) {
        putDemoEvent(nowMs() + minutes * 60000.0);
        event()->populateStore();
        EXPECT_EQ(event()->storeSections.back().typeName == "Currency", offers) << minutes;
    }
}

TEST_F(EventScreenTest, CurrencyOffersSortByTheirBundleNumberAndBrokenOnesLast)
{
    open();
    EventItem broken;
    broken.type = EventItemType::Currency;
    broken.itemKey = "NoSuchOffer";
    EventItem two = event()->storeItems[7];
    EventItem ten = event()->storeItems[8];
    ASSERT_EQ(two.itemKey, "WinterSnowflakes2");
    // A total order: the unreadable offer after both, and never before itself.
    EXPECT_TRUE(compareEventItems(two, ten));
    EXPECT_FALSE(compareEventItems(ten, two));
    EXPECT_TRUE(compareEventItems(ten, broken));
    EXPECT_FALSE(compareEventItems(broken, two));
    EXPECT_FALSE(compareEventItems(broken, broken));
    EventItem charm = event()->storeItems[2];
    EventItem banner = event()->storeItems[0];
    ASSERT_EQ(charm.type, EventItemType::Charm);
    charm.cost = 10;
    banner.cost = 500;
    EXPECT_TRUE(compareEventItems(banner, charm));
}

TEST_F(EventScreenTest, BuyingCurrencyChoosesTheOfferThenBuysItsProductAndCloses)
{
    struct Case {
        const char* name;
        double hoursLeft;
        const char* message;  // "" for none
    };
    for (const Case& c : {Case{"30 hours", 30.0, ""},
                          Case{"5 hours 59 minutes", 5.0 + 59.0 / 60.0,
                               "You have 5 hours to use your event currency. Be sure to use it before its gone forever."}}) {
        SCOPED_TRACE(c.name);
        services.messageBox->shown.clear();
        putDemoEvent(nowMs() + c.hoursLeft * 3600000.0);
        open();
        const std::size_t before = sent("SetSpecialOffer").size();
        event()->itemWasTapped(8, 5, 1, nullptr);
        ASSERT_TRUE(waitUntilIdle());
        // The development store answers the payment a few frames later.
        for (int i = 0; i < 200 && shown("EventScreen"); ++i) {
            zhost::HostRunLoop::main().runOnce();
            frames(1);
        }
        settle();
        const std::vector<json> offers = sent("SetSpecialOffer");
        ASSERT_EQ(offers.size(), before + 1);
        EXPECT_EQ(offers.back()["offer"], "WinterSnowflakes10");
        EXPECT_EQ(offers.back()["cards"], json::array());
        EXPECT_FALSE(shown("EventScreen"));
        EXPECT_EQ(spinnerCount(), 0);
        // Only the purchase's own texts (the catalogue's load may tell of its missing store).
        std::vector<std::string> purchaseTexts;
        for (const auto& box : services.messageBox->shown)
            if (box.title == "Purchase Complete" || box.title == "ERROR")
                purchaseTexts.push_back(box.title.value_or("") + ": " + box.message.value_or(""));
        if (std::string(c.message).empty())
            EXPECT_TRUE(purchaseTexts.empty()) << purchaseTexts.front();
        else
            EXPECT_EQ(purchaseTexts, std::vector<std::string>{std::string("Purchase Complete: ") + c.message});
    }
    // An offer whose row has gone: the alert and nothing else.
    open();
    ASSERT_TRUE(store()->deleteRow("KaloSpecialOffer", "WinterSnowflakes2"));
    const std::string printed = zptest::capturedStdout([] { event()->itemWasTapped(7, 5, 0, nullptr); });
    EXPECT_NE(printed.find("Bad item Key"), std::string::npos);
    EXPECT_EQ(spinnerCount(), 0);
}

}  // namespace event_screen_test
