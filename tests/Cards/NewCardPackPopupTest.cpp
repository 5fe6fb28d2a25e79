// The new card pack popup: which announcement a call makes on the virtual clock (new set first,
// final chance under five days, each once; nothing at all without an active store item or with
// a damaged setting), what it keeps and saves before showing, what the popup shows, its buttons,
// and its place in the start-up popup chooser.

#include "CardScreensKit.h"

#include <cmath>

#include "Home/HomeLinksSetup.h"
#include "Product/KaloPopupManager.h"
#include "Cards/CardScreensSetup.h"
#include "Cards/NewCardPackPopup.h"
#include "Home/HomeScreenV2.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "StandInStoreScreen.h"
#include "TestFiles.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

namespace new_card_pack_popup_test {

using card_screens_kit::json;

constexpr double kDayMs = 86400000.0;

// Each test fills active with store items and calls showPopupIfNeeded(), directly or through the
// start-up chooser. It then runs settle() before asking shown(), and reads back the popup's nodes
// and the two kept settings. The popup, its links and the settings manager are shared objects, so
// an earlier call in a test decides what a later one announces.
class NewCardPackPopupTest : public card_screens_kit::CardScreensScene {
protected:
    void SetUp() override
    {
        CardScreensScene::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so control comes back
        // here. Without this check the link would be installed over a scene that failed to start.
        if (HasFatalFailure())
            return;
        // The lambda reads active at the time of each call, so a test changes the store by
        // assigning the member and need not install the link again. It holds the fixture's
        // pointer, which is why TearDown has to replace it.
        NewCardPackPopup::links().firstActiveStoreItems = [this]() { return active; };
    }
    void TearDown() override
    {
        // Assigning a default NewCardPackLinks drops every slot at once, including lambdas that
        // hold this fixture or a test's local variables by reference. Otherwise they would outlive
        // what they point to.
        NewCardPackPopup::links() = NewCardPackLinks();
        CardScreensScene::TearDown();
    }
    void addPackages(const std::string&) override
    {
        zptest::resourcepackage::copyFromBuiltBundle(bundleDir, "ZephrinPreviewConfig.yaml");
    }

    // Server time in milliseconds, days from now.
    static double inDays(double days)
    {
        // The days are added in seconds and the sum is then turned into milliseconds: 2 days add
        // 172800 seconds, or 172800000 ms. The clock is read anew on each call, so an item's dates
        // are fixed when it is made.
        return (ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() + days * 86400.0) * 1000.0;
    }
    static CardStoreItem item(const std::string& set, double endDays)
    {
        CardStoreItem made;
        made.setKey = set;
        made.name = set + " Pack";
        // A start one day back makes the item already running when the popup looks at it.
        made.startDate = inDays(-1.0);
        made.endDate = inDays(endDays);
        return made;
    }
    static std::string kept(const char* key)
    {
        const json value = ZPEnvironmentManager::sharedManager()->getDataForKey(key);
        // A string comes back bare and anything else as its JSON text, so the number 7 reads "7"
        // and the boolean true reads "true". The string "7" would read the same as the number.
        return value.is_string() ? value.get<std::string>() : value.dump();
    }
    static std::string text(ZPScreen* screen, const std::string& name)
    {
        auto label = std::dynamic_pointer_cast<NodeTextLabel>(screen->nodeNamed(name, false, nullptr));
        return label ? label->getText() : "<none>";
    }
    static std::string picture(ZPScreen* screen, const std::string& name)
    {
        auto image = std::dynamic_pointer_cast<NodeWebImage>(screen->nodeNamed(name, false, nullptr));
        return image ? image->getImageURL() : "<none>";
    }
    void hidePopup()
    {
        // Rows that announce nothing leave no popup to hide. After a real hide, settle() lets it
        // finish, so the next shown() doesn't see the old popup.
        if (NewCardPackPopup::screen()->isScreenActive()) {
            NewCardPackPopup::screen()->hide();
            settle();
        }
    }

    // The tests put the item that may get a final chance first and the newest one second. An empty
    // optional stands for a store without an active item.
    std::optional<ActiveCardStoreItems> active;
};

// One call per row, in order, on one install: what shows, and what is kept afterwards.
TEST_F(NewCardPackPopupTest, EachCallAnnouncesANewSetOrAFinalChanceOnce)
{
    // The row's newSet and shownSet count only when shown is true. The two kept columns are
    // checked on every row, since a quiet call must leave the settings alone.
    struct Case {
        const char* name;
        const char* ending;  // nullptr: no active item
        double endingDays;
        const char* newest;
        bool shown;
        bool newSet;
        const char* shownSet;
        const char* newKept;
        const char* oldKept;
    };
    // The order of the rows matters, because the kept sets carry over. With "New" kept, 4.9 days
    // is under five, so "Old" is announced and kept, and the same row again is quiet. When "Only"
    // fills both places, the first call announces it as new and leaves "Old" kept; the second
    // gives its final chance.
    const std::vector<Case> cases = {
        {"first run: the newest set", "Old", 10.0, "New", true, true, "New", "New", ""},
        {"announced, nothing ends soon", "Old", 10.0, "New", false, false, "", "New", ""},
        {"exactly five days left", "Old", 5.0, "New", false, false, "", "New", ""},
        {"4.9 days left: the final chance", "Old", 4.9, "New", true, false, "Old", "New", "Old"},
        {"the final chance only once", "Old", 4.9, "New", false, false, "", "New", "Old"},
        {"a single item: new first", "Only", 2.0, "Only", true, true, "Only", "Only", "Old"},
        {"then its final chance", "Only", 2.0, "Only", true, false, "Only", "Only", "Only"},
        {"then nothing", "Only", 2.0, "Only", false, false, "", "Only", "Only"},
        // Mended: without an active item the empty set was kept and announced.
        {"no active store item", nullptr, 0.0, nullptr, false, false, "", "Only", "Only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dates count from the clock's reading at the call.
        if (c.ending)
            active = ActiveCardStoreItems{item(c.ending, c.endingDays), item(c.newest, 30.0)};
        else
            active = std::nullopt;
        EXPECT_EQ(NewCardPackPopup::showPopupIfNeeded(), c.shown);
        settle();
        NewCardPackPopup* popup = NewCardPackPopup::screen();
        EXPECT_EQ(shown("NewCardPackPopup"), c.shown);
        if (c.shown) {
            EXPECT_EQ(popup->isNewSet, c.newSet);
            EXPECT_EQ(popup->storeItem.setKey, c.shownSet);
        }
        // The settings are read while the popup is still up, so keeping the set can't depend on
        // closing it.
        EXPECT_EQ(kept(NewCardPackPopup::kNewSetShownKey), c.newKept);
        EXPECT_EQ(kept(NewCardPackPopup::kOldSetShownKey), c.oldKept);
        hidePopup();
    }

    // Both were saved at once: a later launch reads them from the file.
    ZPEnvironmentManager later;
    EXPECT_EQ(later.getValueForKey<std::string>(NewCardPackPopup::kNewSetShownKey, "none"), "Only");
    EXPECT_EQ(later.getValueForKey<std::string>(NewCardPackPopup::kOldSetShownKey, "none"), "Only");
}

TEST_F(NewCardPackPopupTest, ADamagedSettingOrNoStoreAnnouncesNothing)
{
    // "Old" is within its final chance here, so a false result also shows that a damaged new set
    // setting ends the whole call and doesn't fall through to the final chance.
    active = ActiveCardStoreItems{item("Old", 2.0), item("New", 30.0)};
    ZPEnvironmentManager::sharedManager()->setData(7, NewCardPackPopup::kNewSetShownKey, Persistent);
    // Starting from true makes sure that the false checked below comes from the call.
    bool result = true;
    std::string log = zptest::capturedStdout([&] { result = NewCardPackPopup::showPopupIfNeeded(); });
    EXPECT_FALSE(result);
    EXPECT_NE(log.find("Exception when looking for new set"), std::string::npos) << log;
    // The damaged value stays as it was and isn't replaced by the newest set.
    EXPECT_EQ(kept(NewCardPackPopup::kNewSetShownKey), "7");

    // The final-chance setting damaged: the same, once the new set is announced.
    ZPEnvironmentManager::sharedManager()->setData(std::string("New"), NewCardPackPopup::kNewSetShownKey, Persistent);
    // The key for new sets must hold "New" first, or the call would announce that set and never
    // reach this setting.
    ZPEnvironmentManager::sharedManager()->setData(true, NewCardPackPopup::kOldSetShownKey, Persistent);
    log = zptest::capturedStdout([&] { result = NewCardPackPopup::showPopupIfNeeded(); });
    EXPECT_FALSE(result);
    EXPECT_NE(log.find("Exception when looking for new set"), std::string::npos) << log;
    EXPECT_EQ(kept(NewCardPackPopup::kOldSetShownKey), "true");

    // Without the store's slot: a line and nothing else.
    NewCardPackPopup::links().firstActiveStoreItems = nullptr;
    log = zptest::capturedStdout([&] { result = NewCardPackPopup::showPopupIfNeeded(); });
    EXPECT_FALSE(result);
    EXPECT_NE(log.find("NewCardPackPopup: no link is installed for the card store; no pack is announced."),
              std::string::npos)
        << log;
    settle();
    EXPECT_FALSE(shown("NewCardPackPopup"));
}

TEST_F(NewCardPackPopupTest, ThePopupShowsThePackItsPreviewsAndTheTimeLeft)
{
    for (const char* card : {"PreviewA", "PreviewB", "PreviewC"})
        putCard(card);
    std::vector<std::string> previews = {"PreviewA", "PreviewB", "PreviewC"};
    std::vector<std::string> askedFor;
    // The list is captured by reference, so changing previews later in the test changes the answer
    // without a new link.
    NewCardPackPopup::links().previewCardsForStoreItem = [&](const CardStoreItem& shownItem) {
        askedFor.push_back(shownItem.setKey);
        return previews;
    };
    active = ActiveCardStoreItems{item("Old", 3.5), item("New", 30.0)};
    ASSERT_TRUE(NewCardPackPopup::showPopupIfNeeded());
    settle();
    NewCardPackPopup* popup = NewCardPackPopup::screen();
    EXPECT_EQ(popup->screenLayer, 100.0f);
    EXPECT_EQ(text(popup, "NewCardPackLabel"), "NEW CARD PACK!") << "a new set keeps the layout's headline";
    EXPECT_EQ(text(popup, "PackLabel"), "New Pack");
    EXPECT_EQ(askedFor, std::vector<std::string>{"New"});
    // The first preview stands in the middle.
    EXPECT_NE(picture(popup, "Card2").find("KaloCollectableCards+PreviewA"), std::string::npos);
    EXPECT_NE(picture(popup, "Card1").find("KaloCollectableCards+PreviewB"), std::string::npos);
    EXPECT_NE(picture(popup, "Card3").find("KaloCollectableCards+PreviewC"), std::string::npos);
    hidePopup();

    // The final chance says how long is left; two previews leave the pictures alone.
    previews = {"PreviewA", "PreviewB"};
    ASSERT_TRUE(NewCardPackPopup::showPopupIfNeeded());
    settle();
    EXPECT_FALSE(popup->isNewSet);
    // The days are cut to whole ones: 3.5 days left reads as 3.
    EXPECT_EQ(text(popup, "NewCardPackLabel"), "FINAL CHANCE: 3 DAYS REMAINING");
    EXPECT_EQ(text(popup, "PackLabel"), "Old Pack");
    for (const char* place : {"Card1", "Card2", "Card3"})
        EXPECT_EQ(picture(popup, place), "") << place;
    hidePopup();

    // Under two days the time left is a clock.
    active = ActiveCardStoreItems{item("Later", 1.5 + 20.0 / 86400.0), item("New", 30.0)};
    ASSERT_TRUE(NewCardPackPopup::showPopupIfNeeded());
    settle();
    const std::string headline = text(popup, "NewCardPackLabel");
    EXPECT_EQ(headline.rfind("FINAL CHANCE: 36:00:", 0), 0u) << headline;
    EXPECT_EQ(headline.substr(headline.size() - 10), " REMAINING") << headline;
}

TEST_F(NewCardPackPopupTest, OpenSlidesTheStoreInAtThePackAndBackLiftsThePopup)
{
    HomeLinksSetup::install();
    HomeScreenV2* home = HomeScreenV2::screen();
    // The home screen is put up first so that the test can see the store replace it together with
    // the popup.
    home->show();
    settle();
    ASSERT_TRUE(shown("HomeScreenV2"));
    active = ActiveCardStoreItems{item("Old", 10.0), item("New", 30.0)};
    ASSERT_TRUE(NewCardPackPopup::showPopupIfNeeded());
    settle();
    NewCardPackPopup* popup = NewCardPackPopup::screen();

    // The tap counts as handled even without a store link; it leaves a log line and the popup
    // stays up.
    std::string log = zptest::capturedStdout([&] { EXPECT_TRUE(activity(popup, "openButtonTapped")); });
    EXPECT_NE(log.find("NewCardPackPopup: no link is installed for the store; nothing happens."), std::string::npos)
        << log;
    EXPECT_TRUE(shown("NewCardPackPopup"));

    std::vector<std::string> sets;
    NewCardPackPopup::links().storeScreenAtSet = [&](const std::string& set) -> ZPScreen* {
        sets.push_back(set);
        return zptest::StandInStoreScreen::screen();
    };
    EXPECT_TRUE(activity(popup, "openButtonTapped"));
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::SlideLeftReplace);
    settle();
    EXPECT_EQ(sets, std::vector<std::string>{"New"});
    EXPECT_TRUE(shown("StandInStoreScreen"));
    EXPECT_FALSE(shown("HomeScreenV2"));
    EXPECT_FALSE(shown("NewCardPackPopup"));
    EXPECT_FALSE(popup->isScreenLoaded()) << "unloaded when hidden";

    // "New" is already kept by now, so the popup can come up again only through a final chance.
    // That is why "Old" now ends in two days.
    zptest::StandInStoreScreen::screen()->hide();
    active = ActiveCardStoreItems{item("Old", 2.0), item("New", 30.0)};
    ASSERT_TRUE(NewCardPackPopup::showPopupIfNeeded());
    settle();
    EXPECT_TRUE(activity(popup, "backButtonTapped"));
    EXPECT_EQ(screens->getTransitionType(), ZPTransitionType::PickUp);
    settle();
    EXPECT_FALSE(shown("NewCardPackPopup"));
}

// The launch's install gives the popup its place in the chooser, which learns whether it
// showed; a walk after that announcement shows nothing new.
TEST_F(NewCardPackPopupTest, TheStartUpChooserReachesThePopupOnceInstalled)
{
    // Ten days keep "Old" out of its final chance, so the new set is the only announcement that
    // the walks below can make.
    active = ActiveCardStoreItems{item("Old", 10.0), item("New", 30.0)};
    KaloPopupManager* chooser = KaloPopupManager::sharedManager();
    // The skipped step keeps nothing, which leaves "New" still to be announced once the step is
    // installed.
    std::string log = zptest::capturedStdout([&] { chooser->showPopupIfNeeded(); });
    EXPECT_NE(log.find("KaloPopupManager: no new card set step is registered; skipped"), std::string::npos) << log;
    settle();
    EXPECT_FALSE(shown("NewCardPackPopup"));

    CardScreensSetup::install();
    log = zptest::capturedStdout([&] { chooser->showPopupIfNeeded(); });
    EXPECT_EQ(log.find("no new card set step"), std::string::npos) << log;
    settle();
    EXPECT_TRUE(shown("NewCardPackPopup"));
    EXPECT_EQ(kept(NewCardPackPopup::kNewSetShownKey), "New");
    hidePopup();
    chooser->showPopupIfNeeded();
    settle();
    EXPECT_FALSE(shown("NewCardPackPopup"));
}

}  // namespace new_card_pack_popup_test
