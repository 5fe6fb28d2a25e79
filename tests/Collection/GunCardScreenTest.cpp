// The gun card screen over its bundled layouts with the real screen manager and transitions:
// which layout a gun loads, what it builds, its activities and the slots of later work, the
// unload on "PreviewChanged", firing the bundled demo pistol through the real installer and
// card manager, and the wiki link's allow-list.

#include "GunCardScreenKit.h"

#include <vector>

#include "Product/ZPProductUserManager.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Collection/GunCardScreen.h"
#include "Collection/KaloCardManager.h"
#include "Collection/KaloOwnedCardRarity.h"
#include "Common/KaloLinks.h"
#include "Guns/GunFiringScreen.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/Host/HostShell.h"
#include "Platform/ZPEnvironmentManager.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/NodeBase.h"
#include "Screens/ZPOverlayScreen.h"
#include "TestFiles.h"
#include "Widgets/NodeScrollContainer.h"
#include "Widgets/NodeTextLabel.h"

namespace gun_card_screen_test {

using nlohmann::json;

// Tests tap by calling the activity handler directly and read the screen's tree afterwards. Each
// show or hide has to settle first, because the checks are about the state after the transition,
// not during it.
class GunCardScreenTest : public gun_card_screen_kit::GunCardScreenScene {
protected:
    void TearDown() override
    {
        // The slots are static and outlive a test, while the tests fill them with lambdas that
        // capture locals by reference. Those locals are gone once the test body returns, so the
        // slots are emptied before the base class takes the screens down.
        GunCardScreen::links() = GunCardLinks();
        GunCardScreenScene::TearDown();
    }

    GunCardScreen* open(const std::string& key)
    {
        GunCardScreen* card = GunCardScreen::showScreenForGunKey(key, true);
        settle();
        // EXPECT and not ASSERT: gtest's fatal checks need a function returning void, and this one
        // must return the card.
        EXPECT_TRUE(shown("GunCardScreen")) << key;
        return card;
    }
    void close(GunCardScreen* card)
    {
        // Hiding does not destroy the screen object: callers go on to read the same pointer to
        // check that its content was unloaded.
        card->hide();
        settle();
    }
    static bool activity(GunCardScreen* card, const std::string& name)
    {
        // Passes no node and empty data, so only the dispatch by name is tested, not touch
        // handling. The result is the handler's own answer to whether it knew and took the
        // activity.
        return card->handleNodeActivity(name, nullptr, NodeActivityData());
    }
    // How many nodes of the name the screen's tree holds.
    static std::size_t count(GunCardScreen* card, const std::string& name) { return card->allNodesNamed(name).size(); }
    static void putAnnounced(const std::string& key)
    {
        // The row goes into the unreleased table alone; a KaloGun row with the same key would make
        // it a catalogue gun. The caliber is there so that the details column has a
        // "Caliber_Value" to count.
        put("KaloUnreleasedGun", {{"key", key},
                                  {"name", key},
                                  {"isActive", "1"},
                                  {"productTarget", "128"},
                                  {"dateModified", "1"},
                                  {"hasPreview", "0"},
                                  {"linkToGun", ""},
                                  {"caliber", "6.8x51mm"}});
    }
};

TEST_F(GunCardScreenTest, TheLayoutFollowsTheCatalogueRowAndStickerSupport)
{
    putSignedGun("Rifle", {{"caliber", "7.62x39mm"}});
    putAnnounced("Announced");
    struct Case {
        std::string key;
        int stickers;
        std::string layout;
        bool stickerButton;
        bool card;
        bool details;
    };
    // Sticker support changes the layout of a catalogue gun only: "Rifle" gets the plain layout
    // with 1 and the stickerless one with 0, while "Announced" gets the same unreleased layout
    // both times.
    const std::vector<Case> cases = {
        {"Rifle", 1, "KaloMenu+V9_GunCardScreen", true, true, true},
        {"Rifle", 0, "KaloMenu+V9_GunCardScreen_Stickerless", false, true, true},
        {"Announced", 1, "KaloMenu+V3_GunCardScreen_Unreleased", false, true, true},
        {"Announced", 0, "KaloMenu+V3_GunCardScreen_Unreleased", false, true, true},
        // A key in neither table: the unreleased layout with no card and no details.
        {"Nowhere", 1, "KaloMenu+V3_GunCardScreen_Unreleased", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " stickers " + std::to_string(c.stickers));
        // Forced before the card opens, because the layout has already been chosen and loaded when
        // open() returns.
        ZPPlatform::setCanCreateStickersForTesting(c.stickers);
        GunCardScreen* card = open(c.key);
        ASSERT_TRUE(card->isScreenLoaded());
        EXPECT_EQ(card->baseResourceInfo->getBaseResourceID(), c.layout);
        EXPECT_EQ(count(card, "StickerButton"), c.stickerButton ? 1u : 0u);
        EXPECT_EQ(count(card, "CardBack"), c.card ? 1u : 0u);
        // A built card takes the place of the diamond.
        EXPECT_EQ(count(card, "DiamondBox"), c.card ? 0u : 1u);
        EXPECT_EQ(count(card, "Caliber_Value"), c.details ? 1u : 0u);
        EXPECT_EQ(count(card, "wiki"), c.details ? 1u : 0u);
        // This holds for "Nowhere" too, which has neither card nor details: an unknown key still
        // gets a scroll box, whereas an empty key gets none (see WithoutAKeyTheLayoutLoadsEmpty).
        EXPECT_EQ(card->scrollBox != nullptr, true);
        close(card);
        // The next case depends on this: it may reuse the key with another sticker setting, and
        // must load its own layout rather than find the last one still in place.
        EXPECT_FALSE(card->isScreenLoaded()) << "unloaded when stopped";
        EXPECT_EQ(card->scrollBox, nullptr);
    }
}

TEST_F(GunCardScreenTest, ActivitiesReachTheirSlotsAndOnlyTheStickerTapReportsNotHandled)
{
    putSignedGun("Rifle");
    GunCardScreen* card = open("Rifle");
    struct Case {
        std::string activity;
        bool handled;
        std::string missing;  // the log line's subject while the slot is empty
    };
    const std::vector<Case> cases = {
        // Without a gun card the design flows have no design to work on and log no seam.
        {"stickerButtonTapped", false, ""},
        {"paintButtonTapped", true, ""},
        {"seeCardsButtonTapped", true, "the cards to collect"},
        {"noSuchButtonTapped", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.activity);
        bool handled = false;
        // The tap runs inside the capture so that its log line lands in the string; the handler's
        // answer comes out through the captured reference.
        const std::string log = zptest::capturedStdout([&] { handled = activity(card, c.activity); });
        EXPECT_EQ(handled, c.handled);
        if (!c.missing.empty())
            EXPECT_NE(log.find("GunCardScreen: no link is installed for " + c.missing + "; nothing happens."),
                      std::string::npos)
                << log;
        else
            EXPECT_EQ(log.find("no link is installed"), std::string::npos) << log;
    }

    // Filled, the slot gets the gun.
    std::vector<std::string> calls;
    // links() gives a reference to the shared slots, so filling one takes effect on the card that
    // is already open.
    GunCardLinks& links = GunCardScreen::links();
    links.showCardsToCollect = [&](const std::string& key) { calls.push_back("cards " + key); };
    EXPECT_TRUE(activity(card, "seeCardsButtonTapped"));
    EXPECT_EQ(calls, (std::vector<std::string>{"cards Rifle"}));

    // "INFO" flicks the scroll box on.
    auto box = std::dynamic_pointer_cast<NodeScrollContainer>(card->scrollBox);
    ASSERT_TRUE(box);
    EXPECT_TRUE(activity(card, "infoButtonTapped"));
    // Read straight after the tap with no frame in between, since a drawn frame could already move
    // the box and change its velocity.
    EXPECT_EQ(box->velocity, zcore::Vec2(0.0f, 40.0f));

    // "CLOSE" picks the card up and away.
    EXPECT_TRUE(activity(card, "closeButtonTapped"));
    // The tap only starts the closing transition; the screen counts as gone once that has run.
    settle();
    EXPECT_FALSE(shown("GunCardScreen"));
}

TEST_F(GunCardScreenTest, TheRangeOpensTheLobbyOrTheNoRewardsScreenByTheUsesLeft)
{
    putSignedGun("Rifle");
    GunCardScreen* card = open("Rifle");
    std::vector<std::string> calls;
    GunCardLinks& links = GunCardScreen::links();
    // Keeps the success callback so that the test decides when the download ends. This separates
    // what the tap does at once from what waits for the ranges.
    std::function<void()> downloaded;
    links.setRangeActiveCard = [&](const std::string& key) { calls.push_back("active card " + key); };
    links.setRangeEventMode = [&](bool on) { calls.push_back(on ? "event mode" : "no event mode"); };
    links.downloadAllRanges = [&](std::function<void()> onSuccess, std::function<void()>) {
        calls.push_back("download");
        downloaded = std::move(onSuccess);
    };
    // Comparing with the card checks that the screen passes itself as the one to be replaced.
    links.replaceWithRangeLobby = [&](ZPScreen* from) { calls.push_back(from == card ? "lobby for card" : "lobby"); };
    links.replaceWithRangeNoRewards = [&](ZPScreen* from) {
        calls.push_back(from == card ? "no rewards for card" : "no rewards");
    };

    // Without an owned collectable card the range's active card stays as it was.
    ZPProductUserManager::sharedManager()->rangeUses = 0;
    EXPECT_TRUE(activity(card, "rangeButtonTapped"));
    // The exact list shows the order and what is absent: event mode is switched off, the download
    // starts, no active card is set, and the lobby waits for the callback.
    EXPECT_EQ(calls, (std::vector<std::string>{"no event mode", "download"}));
    // Calling an empty std::function throws, so the test stops here if no callback was handed
    // over.
    ASSERT_TRUE(downloaded);
    downloaded();
    EXPECT_EQ(calls.back(), "lobby for card");

    calls.clear();
    ZPProductUserManager::sharedManager()->rangeUses = 3;
    EXPECT_TRUE(activity(card, "rangeButtonTapped"));
    // With 3 in rangeUses the tap goes straight to the no rewards screen: after the clear, the
    // list holds neither an event mode call nor a download.
    EXPECT_EQ(calls, (std::vector<std::string>{"no rewards for card"}));
}

// The range lobby gets the rarest card the player still holds: a rarer card traded or merged
// away (its owned row left at count 0) would be refused by every match search.
TEST_F(GunCardScreenTest, TheRangeTakesTheRarestCardStillHeldNotOneWithAnEmptyRow)
{
    putSignedGun("Rifle");
    const auto card = [](const std::string& key, const std::string& rarity) {
        put("KaloCollectableCards", {{"key", key}, {"name", key}, {"itemType", "KaloGun"}, {"itemKey", "Rifle"},
                                     {"rarity", rarity}, {"isActive", "1"}, {"productTarget", "128"},
                                     {"dateModified", "1"}});
    };
    const auto owned = [](const std::string& key, const std::string& count) {
        put("KaloOwnedCollectableCards", {{"key", key}, {"card", key}, {"count", count}});
    };
    // Rarity 5 has an owned row with count 0, rarity 3 has no owned row, and rarity 0 has count 2.
    // Only the last is still held, so "RifleCommon" is expected although it ranks lowest.
    card("RifleMythical", "5");
    card("RifleEpic", "3");
    card("RifleCommon", "0");
    owned("RifleMythical", "0");
    owned("RifleCommon", "2");
    // The collectable card manager answers for the player's cards, as at launch.
    KaloCollectableCardManager::sharedManager();
    GunCardScreen* screen = open("Rifle");
    std::vector<std::string> activeCards;
    GunCardLinks& links = GunCardScreen::links();
    links.setRangeActiveCard = [&](const std::string& key) { activeCards.push_back(key); };
    links.setRangeEventMode = [](bool) {};
    // Never calls back, so the flow stops at the download; the active card is the only thing this
    // test records.
    links.downloadAllRanges = [](std::function<void()>, std::function<void()>) {};
    links.replaceWithRangeLobby = [](ZPScreen*) {};
    links.replaceWithRangeNoRewards = [](ZPScreen*) {};
    EXPECT_TRUE(activity(screen, "rangeButtonTapped"));
    EXPECT_EQ(activeCards, std::vector<std::string>{"RifleCommon"});
    // Both hooks are static and would otherwise still answer in later tests.
    KaloOwnedCardRarity::registerHook(nullptr);
    KaloCollectableCardsForGun::registerHook(nullptr);
}

TEST_F(GunCardScreenTest, PreviewChangedUnloadsTheCardAndTheNextFrameBuildsItAgain)
{
    putSignedGun("Rifle");
    GunCardScreen* card = open("Rifle");
    // Holding the old box keeps it alive, so the rebuilt one cannot land at the same address and
    // the comparison below stays meaningful.
    const std::shared_ptr<NodeBase> before = card->scrollBox;
    ASSERT_TRUE(before);
    json none;
    ZPScreen::sendScreenNotification("PreviewChanged", none);
    // Checked before any frame is drawn: the unload happens within the notification itself, and
    // only the rebuild waits for the next frame.
    EXPECT_FALSE(card->isScreenLoaded());
    EXPECT_EQ(card->scrollBox, nullptr);
    frame();
    ASSERT_TRUE(card->isScreenLoaded());
    ASSERT_TRUE(card->scrollBox);
    EXPECT_NE(card->scrollBox, before);
    EXPECT_EQ(count(card, "CardBack"), 1u);
    EXPECT_EQ(count(card, "wiki"), 1u);
}

TEST_F(GunCardScreenTest, WithoutAKeyTheLayoutLoadsEmpty)
{
    GunCardScreen* card = GunCardScreen::screen();
    // Clears whatever key the screen still holds, as it is shown here without going through
    // showScreenForGunKey.
    card->gunKey.clear();
    card->showWithTransition(ZPTransitionType::LayDown);
    settle();
    ASSERT_TRUE(card->isScreenLoaded());
    EXPECT_EQ(card->scrollBox, nullptr);
    EXPECT_EQ(count(card, "time_remaining"), 0u);
    EXPECT_EQ(count(card, "DiamondBox"), 1u);
}

TEST_F(GunCardScreenTest, FireOpensTheFiringScreenWithTheDemoPistolOrSaysWhyNot)
{
    // A returning player: the flash notice was answered before.
    ZPEnvironmentManager::sharedManager()->setData(true, "HasShownDeviceFlashWarning",
                                                   ZPEnvironmentManagerDataLevel::Temporary);
    // The start-up scan has already stored the pistol's row, so it only needs a signature;
    // putSignedGun would write a row of its own under that key.
    signGun("DemoPistol");
    putOwnedCard("DemoPistol");
    putSignedGun("Ghost");
    putOwnedCard("Ghost");
    put("KaloGun", {{"key", "Unsigned"}, {"name", "Unsigned"}, {"isActive", "1"}, {"productTarget", "128"}});
    // Runs after the owned card rows are written, so that the manager can find them when it
    // starts.
    ASSERT_TRUE(KaloCardManager::sharedManager()->startup());

    // A catalogue row that fails the signature test: the card hides itself.
    GunCardScreen* card = open("Unsigned");
    // Handled means that the tap was recognised, not that the gun fired: the refused guns return
    // true as well.
    EXPECT_TRUE(activity(card, "fireButtonTapped"));
    settle();
    EXPECT_FALSE(shown("GunCardScreen"));
    EXPECT_FALSE(shown("GunFiringScreen"));

    // A gun whose package cannot be had: the message, and the card stays.
    card = open("Ghost");
    EXPECT_TRUE(activity(card, "fireButtonTapped"));
    settle();
    // Fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(services.messageBox->shown.empty());
    EXPECT_EQ(services.messageBox->shown.back().title, "Download Failed");
    EXPECT_EQ(services.messageBox->shown.back().message,
              "Please check your internet connection. Error: Missing_Dependency");
    EXPECT_TRUE(shown("GunCardScreen"));
    EXPECT_FALSE(shown("GunFiringScreen"));
    close(card);

    // The demo pistol: installed, so the firing screen comes up over the card, which unloads.
    card = open("DemoPistol");
    EXPECT_TRUE(activity(card, "fireButtonTapped"));
    settle();
    ASSERT_TRUE(shown("GunFiringScreen"));
    EXPECT_EQ(GunFiringScreen::screen()->gunKey, "DemoPistol");
    EXPECT_NE(GunFiringScreen::screen()->gunController, nullptr) << "the pistol was built";
    EXPECT_TRUE(shown("GunCardScreen"));
    EXPECT_FALSE(card->isScreenLoaded()) << "a covering screen unloads the card";
}

TEST_F(GunCardScreenTest, TheWikiOpensOnlyWebAndMailLinksOfReleasedGuns)
{
    struct Case {
        std::string wiki;
        bool opened;
    };
    const std::vector<Case> cases = {
        {"https://en.wikipedia.org/wiki/AK-47", true},
        {"mailto:guns@example.com", true},
        {"", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"kalovex://store/open", false},
        {"not a link", false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wiki);
        // Gives each case its own row, "Wiki0" to "Wiki6", so no link is left over from the case
        // before.
        const std::string key = "Wiki" + std::to_string(index++);
        putSignedGun(key, {{"wiki", c.wiki}});
        GunCardScreen* card = open(key);
        // Drops earlier entries so that the count below belongs to this tap alone.
        services.journal->entries.clear();
        std::string log = zptest::capturedStdout([&] { EXPECT_TRUE(activity(card, "wikiButtonTapped")); });
        // Expected in every case: the season pass task is reported whether or not the link may be
        // opened.
        EXPECT_NE(log.find("GunCardScreen: no link is installed for the season pass task \"Wiki\""), std::string::npos)
            << log;
        const std::vector<json> opened = services.journal->events("openURL");
        if (c.opened) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0]["route"], "external");
        } else {
            EXPECT_TRUE(opened.empty()) << opened.front().dump();
        }
        close(card);
    }

    // An announced gun has no catalogue row, so no link.
    putAnnounced("Announced");
    GunCardScreen* card = open("Announced");
    services.journal->entries.clear();
    EXPECT_TRUE(activity(card, "wikiButtonTapped"));
    EXPECT_TRUE(services.journal->events("openURL").empty());
}

TEST_F(GunCardScreenTest, AWikiLinkThatNothingCanOpenTellsThePlayer)
{
    // A desktop without a browser: xdg-open cannot be started.
    zhost::HostShell::Config config;
    config.interactive = true;
    config.mailOutbox = false;
    // Reports that the launch failed without starting any process.
    config.launcher = [](const std::vector<std::string>&) { return false; };
    zhost::installForTest({.urlOpener = std::make_shared<zhost::HostShell>(config)});

    // An ordinary web link passes the allow-list, so the failure can only come from the launcher.
    putSignedGun("WikiNoBrowser", {{"wiki", "https://en.wikipedia.org/wiki/AK-47"}});
    GunCardScreen* card = open("WikiNoBrowser");
    // The popup node is static; clearing it first proves that a node found afterwards was made by
    // this tap.
    ZPFadingTextPopup::node = nullptr;
    EXPECT_TRUE(activity(card, "wikiButtonTapped"));
    ASSERT_NE(ZPFadingTextPopup::node, nullptr) << "the tap did nothing the player can see";
    EXPECT_EQ(ZPFadingTextPopup::node->getText(), KaloLinks::kLinkNotOpened);
}

}  // namespace gun_card_screen_test
