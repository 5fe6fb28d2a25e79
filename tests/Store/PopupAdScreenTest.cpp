// Popup ads over their own packages: the camera height from the row, each ad its own layout,
// the three kinds of target, the link opener's refusal of other schemes, purchases only of
// products the store knows, and the debug test-case runner's way in.
#include "Home/HomeLinksSetup.h"
#include "StorePopupsKit.h"

#include "Home/KaloTestCaseManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Store/PopupAdScreen.h"
#include "Store/StorePopupsSetup.h"

namespace popup_ad_screen_test {

using store_popups_kit::json;

// Shows popup ads, triggers their activities by name and reads the outcome from the journal, the
// spinner count, the messages and the printed text. An ad here is made of two parts: the layout
// package that addPackages writes and the object store row that SetUp puts. showAd() hands back
// the same screen object for each ad, so a pointer from the first ad also sees the second. Opening
// and closing take hold during settle(), which is why visibility is checked after it.
class PopupAdScreenTest : public store_popups_kit::StorePopupsScene {
protected:
    // A second ad of the test's own, 900 units high, with a single label.
    void addPackages(const std::string& folder) override
    {
        zptest::writeFile(folder + "/KaloPopupAd+SpringSale+Package.yaml",
                          "Version: 1\nPixelsPerMillimeter: 1\nRow:\n  name: Spring sale\n  isActive: yes\n"
                          "  productTarget: 255\n");
        zptest::writeFile(folder + "/KaloPopupAd+SpringSale+Data.yaml",
                          "StartupCluster: Main\nClusters:\n  Main:\n    Nodes:\n"
                          "      - {Name: SpringLabel, Type: TextLabel, Text: \"SPRING\", FontSize: 40}\n");
    }
    void SetUp() override
    {
        StorePopupsScene::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the row would be put into a half-built scene.
        if (HasFatalFailure())
            return;
        // The height is given here and not in the package's own row. 900 differs from the other
        // ad's 1200, so a test can tell which row set the camera.
        put("KaloPopupAd", {{"key", "SpringSale"}, {"name", "Spring sale"}, {"screenHeight", "900"}});
    }
    PopupAdScreen* showAd(const std::string& key)
    {
        // The screen is returned even when the ad was refused, so callers must ask shown() and not
        // test the pointer.
        PopupAdScreen::showPopupAd(key);
        settle();
        frames(2);
        return PopupAdScreen::screen();
    }
};

TEST_F(PopupAdScreenTest, EachAdLoadsItsOwnPackageAndDesignHeight)
{
    PopupAdScreen* popup = showAd("GoldPassLaunch");
    ASSERT_TRUE(shown("PopupAdScreen"));
    EXPECT_FLOAT_EQ(popup->cameraTransform->getHeight(), 1200.0f);
    EXPECT_NE(popup->nodeNamed("CloseButton", false, nullptr), nullptr);
    EXPECT_FALSE(popup->passesTouchesThrough);
    EXPECT_TRUE(activity(popup, "back"));
    settle();
    EXPECT_FALSE(shown("PopupAdScreen"));

    // The result is not needed: popup, fetched for the first ad, is the same screen and now
    // carries the second layout.
    showAd("SpringSale");
    ASSERT_TRUE(shown("PopupAdScreen"));
    EXPECT_FLOAT_EQ(popup->cameraTransform->getHeight(), 900.0f);
    EXPECT_NE(popup->nodeNamed("SpringLabel", false, nullptr), nullptr);
    EXPECT_EQ(popup->nodeNamed("CloseButton", false, nullptr), nullptr) << "the first ad's layout is gone";
}

TEST_F(PopupAdScreenTest, AnAdWithoutARowIsReportedAndNeverShown)
{
    // The report goes to standard output, so the whole call has to run inside the capture.
    const std::string printed = zptest::capturedStdout([&] { showAd("NoSuchAd"); });
    EXPECT_FALSE(shown("PopupAdScreen"));
    EXPECT_NE(printed.find("Attempted to load missing Popup Ad NoSuchAd"), std::string::npos) << printed;
}

TEST_F(PopupAdScreenTest, OnlyTheExactBackActivityCloses)
{
    PopupAdScreen* popup = showAd("GoldPassLaunch");
    // Each name is a near miss: another case, another button's name, a trailing space, and a
    // lower-case "url-" in place of "URL-". An unhandled activity returns false and leaves the
    // popup open, so one popup serves the whole loop.
    for (const char* other : {"Back", "backButtonTapped", "back ", "url-https://kalovex.test/"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(activity(popup, other));
        settle();
        EXPECT_TRUE(shown("PopupAdScreen"));
    }
    EXPECT_TRUE(journal("openURL").empty());
    EXPECT_TRUE(journal("store.payment").empty());
}

TEST_F(PopupAdScreenTest, ALinkTargetOpensExactlyThatLinkThroughTheHostsOpener)
{
    struct Case {
        const char* activity;
        const char* route;
        const char* url;  // as journalled; "" when the link is refused (and not journalled)
    };
    // A refused link is still a handled activity: it returns true, closes the popup and leaves a
    // journal entry, but with the route "refused" and no url.
    const std::vector<Case> cases = {
        {"URL-https://kalovex.test/goldpass", "external", "https://kalovex.test/goldpass"},
        {"URL-mailto:team@kalovex.test", "external", "mailto:team@kalovex.test"},
        {"URL-file:///etc/passwd", "refused", ""},
        {"URL-javascript:alert(1)", "refused", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.activity);
        PopupAdScreen* popup = showAd("GoldPassLaunch");
        // The journal keeps the entries of earlier cases, so each case must add exactly one. The
        // ad is shown again each time because a target closes it.
        const std::size_t before = journal("openURL").size();
        EXPECT_TRUE(activity(popup, c.activity));
        settle();
        EXPECT_FALSE(shown("PopupAdScreen"));
        const std::vector<json> opened = journal("openURL");
        ASSERT_EQ(opened.size(), before + 1);
        EXPECT_EQ(opened.back()["route"], c.route);
        // An entry without a url reads as "", which is what the refused cases expect.
        EXPECT_EQ(opened.back().value("url", ""), c.url);
    }
}

TEST_F(PopupAdScreenTest, APurchaseTargetBuysOnlyAProductTheStoreKnows)
{
    PopupAdScreen* popup = showAd("GoldPassLaunch");
    EXPECT_TRUE(activity(popup, "iAP-goldpass"));
    // Checked before settle(), while the purchase is still under way; untilSpinnerGone() then
    // waits for its end.
    EXPECT_GE(spinnerCount(), 1);
    settle();
    EXPECT_FALSE(shown("PopupAdScreen"));
    untilSpinnerGone();
    EXPECT_EQ(spinnerCount(), 0);
    std::vector<json> payments = journal("store.payment");
    ASSERT_EQ(payments.size(), 1u);
    // Only part of the product id is matched, since the journalled id may hold more than the name
    // used in the activity.
    EXPECT_NE(payments[0]["product"].get<std::string>().find("goldpass"), std::string::npos);

    // An unknown product also closes the popup, but it stops at a printed line: no spinner stays,
    // and the payment count remains at the one from the purchase above.
    std::string printed = zptest::capturedStdout([&] { activity(showAd("GoldPassLaunch"), "iAP-rubies14000"); });
    settle();
    EXPECT_FALSE(shown("PopupAdScreen"));
    EXPECT_EQ(spinnerCount(), 0);
    EXPECT_EQ(journal("store.payment").size(), 1u) << "nothing bought";
    EXPECT_NE(printed.find("unknown product rubies14000"), std::string::npos) << printed;
}

// Copies the usual store file and changes a single result, so a purchase of rubies80 ends as
// cancelled while the other products behave as before.
class PopupAdDeclinedTest : public PopupAdScreenTest {
protected:
    json storeFile() override
    {
        json file = PopupAdScreenTest::storeFile();
        file["results"]["rubies80"] = "cancelled";
        return file;
    }
};

TEST_F(PopupAdDeclinedTest, AFailedPurchaseSaysSoAsEveryOtherOneDoes)
{
    // This product is known, so the purchase starts and then fails, which gives the player a
    // message; an unknown product merely prints a line.
    activity(showAd("GoldPassLaunch"), "iAP-rubies80");
    untilSpinnerGone();
    pump(10);
    EXPECT_EQ(spinnerCount(), 0);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].rfind("Error: ", 0), 0u) << messages()[0];
}

TEST_F(PopupAdScreenTest, TheTestCaseRunnerPreviewsAnAdByKey)
{
    StorePopupsSetup::install();
    HomeLinksSetup::install();
    // The link is checked before it is called, so one that was not installed fails at this line.
    ASSERT_TRUE(KaloTestCaseManager::links().showPopupAd);
    KaloTestCaseManager::links().showPopupAd("SpringSale");
    settle();
    EXPECT_TRUE(shown("PopupAdScreen"));
    EXPECT_EQ(PopupAdScreen::screen()->popupAdKey, "SpringSale");
}

}  // namespace popup_ad_screen_test
