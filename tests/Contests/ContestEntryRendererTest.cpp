// The contest entry overlay over a real contest carousel of the bundled layout: which blocks an
// entry's data shows, how they fade and slide with the carousel's offset, the medal, heart and
// arrow sprites, the score label, and the copy button a non-subscriber loses for good.

#include "ContestScreensKit.h"

#include "Actions/ZPInterpolate.h"
#include "Product/ZPProductUserManager.h"
#include "Contests/ContestEntryComplicationRenderer.h"
#include "Contests/GenericContestEntryCarouselScreen.h"
#include "Contests/NodeContestEntryCarousel.h"
#include "SceneGraph/NodeTouch.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextLabel.h"

namespace contest_entry_renderer_test {

using namespace contest_screens_kit;

// Opens the contest carousel screen and hangs a renderer of the fixture's own on its carousel, so
// a test can drive the overlay without scrolling. Entry data goes in through update(), which
// passes it to the renderer with an offset; the results are read back from the carousel's
// children, found by name with node(). SetUp must finish first, because the renderer has no parent
// before initializeWithParent. The last test works differently: it installs the renderer factory
// and checks the overlay the carousel makes for itself.
class ContestEntryRendererTest : public ContestScreensScene {
protected:
    void SetUp() override
    {
        ContestScreensScene::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // code below would go on with a half-built scene.
        if (HasFatalFailure())
            return;
        // The callback adds no entries: the fixture needs only the carousel as a parent, and the
        // tests hand their items straight to the renderer.
        GenericContestEntryCarouselScreen::showWithItems([](std::shared_ptr<NodeContestEntryCarousel>) {});
        settle();
        carousel = GenericContestEntryCarouselScreen::screen()->carousel;
        ASSERT_TRUE(carousel);
        renderer.initializeWithParent(carousel);
    }
    void TearDown() override
    {
        // The user manager is shared by the whole process, so a subscription switched on by one
        // test would otherwise still be on in the next.
        ZPProductUserManager::sharedManager()->isSubscribed = false;
        ContestScreensScene::TearDown();
    }

    // The overlay's node of that name directly under the carousel (the medal shares its name
    // with the text blocks' labels, so labels are skipped unless asked for).
    std::shared_ptr<NodeBase> node(const std::string& name, bool label = false) const
    {
        // The first match wins, and null means that no such child exists, which is how the copy
        // button's removal is detected. "Text_Votes" is exempt from the label filter because the
        // score node is itself a label.
        for (const auto& found : carousel->getChildren())
            if (found && found->getName() == name &&
                (label || !std::dynamic_pointer_cast<NodeTextLabel>(found) || name == "Text_Votes"))
                return found;
        return nullptr;
    }
    static std::shared_ptr<NodeTouch> touchOf(const std::shared_ptr<NodeBase>& parent)
    {
        // Only direct children are searched. Callers that dereference the result rely on the node
        // having a touch child, which the first test checks for the heart and both arrows.
        for (const auto& found : parent->getChildren())
            if (auto touch = std::dynamic_pointer_cast<NodeTouch>(found))
                return touch;
        return nullptr;
    }
    static std::shared_ptr<CarouselItem> entryWith(json data)
    {
        // The item is built with a null first argument and is not added to the carousel; the
        // renderer sees it only through update().
        auto item = std::make_shared<CarouselItem>(nullptr, "FullScreenCarousel", std::move(data));
        return item;
    }
    void update(const std::shared_ptr<CarouselItem>& entry, float offset)
    {
        // The last two arguments stay at zero, so the offset is the only position input these
        // tests vary.
        renderer.updateComplicationsForItem(entry, offset, 0.0f, 0.0f);
    }
    static json everyBlock()
    {
        // One member for each of the eight blocks. An empty object is enough to show a block that
        // needs no values, but "Vote" carries a score because its label stays hidden without one.
        return json{{"Placement", {{"Place", 2}}},
                    {"CopyButton", json::object()},
                    {"ReportButton", json::object()},
                    {"Icon", {{"Icon", "gun"}}},
                    {"TopLeftGraphic", {{"Sprite", "newBadge"}}},
                    {"Favorite", {{"Favorited", true}}},
                    {"Vote", {{"Vote", 1}, {"Score", 12}}},
                    {"StoreButton", json::object()}};
    }

    std::shared_ptr<NodeContestEntryCarousel> carousel;
    // The test framework builds a new fixture for each test, so a copy button lost in one test
    // does not affect the renderer of another.
    ContestEntryComplicationRenderer renderer;
};

TEST_F(ContestEntryRendererTest, TheEightBlocksJoinTheTextBlocksWithTheirNodesUnderTheCarousel)
{
    std::vector<std::string> names;
    for (const auto& [name, block] : renderer.getBlocks())
        names.push_back(name);
    // Sorted so that the comparison does not depend on the order in which the blocks are stored.
    // The match is exact: eight blocks of this overlay plus seven text blocks, and one more or one
    // fewer fails.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"BottomSubTitle1", "BottomTitle1", "BottomTitle2",
                                               "ClickableBottomTitle2", "CopyButton", "Favorite", "Icon",
                                               "Placement", "ReportButton", "StoreButton", "TopLeftGraphic",
                                               "TopTitle1", "TopTitle2", "TopTitleMid", "Vote"}));
    // Ten nodes for eight blocks, since "Vote" alone owns two arrows and a label. Block and node
    // names differ in places: "Placement" draws "Complication_ItemName" and "StoreButton" draws
    // "store".
    for (const char* name : {"Complication_ItemName", "CopyButton", "ReportItemButton", "Complication_Icon",
                             "Complication_NewBadge", "Favorite", "UpArrow", "DownArrow", "Text_Votes", "store"})
        EXPECT_TRUE(node(name)) << name;
    const auto copy = std::dynamic_pointer_cast<NodeButton>(node("CopyButton"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getGenerateActivity(), json("saveItemTapped"));
    const auto store = std::dynamic_pointer_cast<NodeButton>(node("store"));
    ASSERT_TRUE(store);
    EXPECT_EQ(store->getText(), "SEE IN STORE");
    EXPECT_EQ(store->getGenerateActivity(), json("storeTappedInCarousel"));
    for (const char* arrow : {"Favorite", "UpArrow", "DownArrow"})
        EXPECT_TRUE(touchOf(node(arrow))) << arrow;
    // The down arrow is the up arrow's sprite turned over.
    EXPECT_FLOAT_EQ(node("DownArrow")->getTransformation().rotation.z, 180.0f);
}

TEST_F(ContestEntryRendererTest, BlocksFadeWithTheOffsetAndSlideOrLiftAwayFromTheCentre)
{
    struct Case {
        float offset;
        float alpha;
    };
    // The expected values fit a straight fall between 0.15 and 0.35 on either side: at 0.25 the
    // alpha is (0.35 - 0.25) / 0.2 = 0.5. Nearer the centre it stays at 1, farther out at 0.
    const Case cases[] = {{0.0f, 1.0f},  {0.15f, 1.0f}, {-0.15f, 1.0f}, {0.25f, 0.5f},
                          {0.35f, 0.0f}, {-0.35f, 0.0f}, {0.6f, 0.0f}};
    const std::shared_ptr<CarouselItem> entry = entryWith(everyBlock());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        update(entry, c.offset);
        for (const char* name : {"Complication_ItemName", "Complication_Icon", "Complication_NewBadge", "Favorite",
                                 "UpArrow", "DownArrow", "Text_Votes", "CopyButton", "ReportItemButton", "store"}) {
            SCOPED_TRACE(name);
            // A block faded to alpha 0 is still enabled for rendering; fading and hiding are
            // separate states, and only the hide offset or a missing member leads to the second.
            EXPECT_TRUE(node(name)->getRenderEnabled());
            EXPECT_NEAR(node(name)->getColor().w, c.alpha, 1e-5);
        }
        // The medal slides from a tenth, the heart and arrows from 0.4, the report button lifts
        // from 0.17; the score stays where it is.
        const auto slid = [&](float low) {
            // The expected shift is the offset normalised from the block's own starting point,
            // eased, then given the offset's sign. Offset 0 takes the negative branch, which makes
            // no difference to a shift of zero.
            const float m = ZPInterpolate::GetInterpolatedValue(
                                ComplicationRenderer::GetNormalizedOffsetWithInput(c.offset, low, 0.0f), IN_SFUp) *
                            (c.offset > 0 ? 1.0f : -1.0f);
            // A full shift of m = 1 gives (-250, -125, 225) and m = -1 gives (250, 125, -225), so
            // blocks leave in opposite directions on the two sides of the centre.
            return zcore::Vec3(-250.0f * m, -125.0f * m, 225.0f * m);
        };
        const auto near = [](const zcore::Vec3& a, const zcore::Vec3& b) {
            return std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f && std::abs(a.z - b.z) < 1e-3f;
        };
        EXPECT_TRUE(near(node("Complication_ItemName")->getTransformation().offset, slid(0.1f)));
        EXPECT_TRUE(near(node("UpArrow")->getTransformation().offset, slid(0.4f)));
        EXPECT_TRUE(near(node("store")->getTransformation().offset, slid(0.2f)));
        const zcore::Vec3 lifted = slid(0.17f);
        // The report button moves along z alone: 225 * m / 2.25 is 100 * m, so its full lift is
        // 100 units.
        EXPECT_TRUE(near(node("ReportItemButton")->getTransformation().offset, zcore::Vec3(0, 0, lifted.z / 2.25f)));
        EXPECT_TRUE(near(node("Text_Votes")->getTransformation().offset, zcore::Vec3(0, 0, 0)));
    }
    // At the centre nothing is moved at all.
    update(entry, 0.0f);
    // Compared exactly, not with the tolerance above. The last case left the heart displaced at
    // 0.6, so this also shows that an update sets the position afresh and does not add to the
    // previous one.
    EXPECT_TRUE(node("Favorite")->getTransformation().offset == zcore::Vec3(0, 0, 0));
    EXPECT_FLOAT_EQ(node("Favorite")->getColor().x, 0.69f);
    EXPECT_FLOAT_EQ(node("Complication_ItemName")->getColor().x, 1.0f);
}

TEST_F(ContestEntryRendererTest, TheHideOffsetAndAMissingMemberHideTheirBlocks)
{
    // Exactly -1 is the hide offset. It switches rendering off, unlike 0.6 above, which only
    // brings the alpha down to 0.
    update(entryWith(everyBlock()), -1.0f);
    for (const char* name : {"Complication_ItemName", "Complication_Icon", "Complication_NewBadge", "Favorite",
                             "UpArrow", "DownArrow", "Text_Votes", "CopyButton", "ReportItemButton", "store"})
        EXPECT_FALSE(node(name)->getRenderEnabled()) << name;
    // Touch must go off with the picture, or an invisible heart or arrow would still take taps.
    for (const char* name : {"Favorite", "UpArrow", "DownArrow"})
        EXPECT_FALSE(touchOf(node(name))->getTouchEnabled()) << name;
    EXPECT_FLOAT_EQ(node("store")->getLayerField(), -100000.0f);

    // Only the heart named: every other block hides, but the copy button keeps its last state.
    update(entryWith(everyBlock()), 0.0f);
    // Showing the entry again has to undo the hidden layer of -100000. This update also leaves the
    // copy button visible, which is the state the last check of this test expects it to keep.
    EXPECT_FLOAT_EQ(node("store")->getLayerField(), 100.0f);
    update(entryWith(json{{"Favorite", json::object()}}), 0.0f);
    EXPECT_TRUE(node("Favorite")->getRenderEnabled());
    EXPECT_TRUE(touchOf(node("Favorite"))->getTouchEnabled());
    for (const char* name : {"Complication_ItemName", "Complication_Icon", "Complication_NewBadge", "UpArrow",
                             "Text_Votes", "ReportItemButton", "store"})
        EXPECT_FALSE(node(name)->getRenderEnabled()) << name;
    EXPECT_TRUE(node("CopyButton")->getRenderEnabled());
}

TEST_F(ContestEntryRendererTest, TheEntrysDataPicksTheMedalHeartArrowsAndScore)
{
    struct Case {
        const char* name;
        json data;
        const char* medal;
        const char* heart;
        const char* up;
        const char* down;
        const char* score;  // "" for a hidden label
    };
    // Only 1 and -1 light an arrow, so a vote of 2 leaves both outlined. "Favorited" must be a
    // real boolean true: the text "true" and the number 1 give the outline. Place 3.9 is cut to 3,
    // while 0 and 7 fall back to the first medal. A score of 0 is shown as "0"; only a missing
    // score hides the label.
    const Case cases[] = {
        {"first", {{"Placement", {{"Place", 1}}}, {"Favorite", {{"Favorited", true}}}, {"Vote", {{"Vote", 1}, {"Score", 7}}}},
         "FirstMedal", "heart", "upArrow", "upArrowOutline", "7"},
        {"second, down vote", {{"Placement", {{"Place", 2}}}, {"Favorite", {{"Favorited", false}}}, {"Vote", {{"Vote", -1}, {"Score", -3}}}},
         "SecondMedal", "heartOutline", "upArrowOutline", "upArrow", "-3"},
        {"third, a fraction cut", {{"Placement", {{"Place", 3.9}}}, {"Favorite", {{"Favorited", "true"}}}, {"Vote", {{"Vote", 2}}}},
         "ThirdMedal", "heartOutline", "upArrowOutline", "upArrowOutline", ""},
        {"place 0, heart 1", {{"Placement", {{"Place", 0}}}, {"Favorite", {{"Favorited", 1}}}, {"Vote", json::object()}},
         "FirstMedal", "heartOutline", "upArrowOutline", "upArrowOutline", ""},
        {"place 7, no favourite member", {{"Placement", {{"Place", 7}}}, {"Favorite", json::object()}, {"Vote", {{"Score", 0}}}},
         "FirstMedal", "heartOutline", "upArrowOutline", "upArrowOutline", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same nodes serve each case in turn, so a sprite left over from the previous entry
        // would show up as a mismatch.
        update(entryWith(c.data), 0.0f);
        EXPECT_EQ(node("Complication_ItemName")->getSprite(), c.medal);
        EXPECT_EQ(node("Favorite")->getSprite(), c.heart);
        EXPECT_EQ(node("UpArrow")->getSprite(), c.up);
        EXPECT_EQ(node("DownArrow")->getSprite(), c.down);
        const auto votes = std::dynamic_pointer_cast<NodeTextLabel>(node("Text_Votes"));
        // Wrapped in a string so that the characters are compared and not two pointers.
        EXPECT_EQ(votes->getRenderEnabled(), std::string(c.score) != "");
        if (votes->getRenderEnabled()) {
            EXPECT_EQ(votes->getText(), c.score);
        }
        // An outlined arrow is still a working button: both stay available whatever the current
        // vote, even when the score label is hidden.
        EXPECT_TRUE(node("UpArrow")->getRenderEnabled());
        EXPECT_TRUE(touchOf(node("DownArrow"))->getTouchEnabled());
    }
    // Unlike the medal and heart, these two sprites are not chosen from a fixed set here; the
    // names in the data are used as they stand.
    update(entryWith(json{{"Icon", {{"Icon", "gun"}}}, {"TopLeftGraphic", {{"Sprite", "newBadge"}}}}), 0.0f);
    EXPECT_EQ(node("Complication_Icon")->getSprite(), "gun");
    EXPECT_EQ(node("Complication_NewBadge")->getSprite(), "newBadge");
}

TEST_F(ContestEntryRendererTest, ANonSubscriberLosesTheCopyButtonOfASubscribersOnlyEntryForGood)
{
    const json subscribersOnly = {{"CopyButton", {{"SubscriptionOnly", true}}}};
    const json open = {{"CopyButton", json::object()}};

    // A subscriber comes first, while the button still exists; after the removal further down this
    // case could no longer be tried.
    ZPProductUserManager::sharedManager()->isSubscribed = true;
    update(entryWith(subscribersOnly), 0.0f);
    ASSERT_TRUE(node("CopyButton"));
    EXPECT_TRUE(node("CopyButton")->getRenderEnabled());
    EXPECT_FLOAT_EQ(node("CopyButton")->getLayerField(), 100.0f);

    ZPProductUserManager::sharedManager()->isSubscribed = false;
    // Lacking a subscription is not enough to lose the button: an entry without "SubscriptionOnly"
    // still shows it.
    update(entryWith(open), 0.0f);
    EXPECT_TRUE(node("CopyButton")->getRenderEnabled());
    // Both conditions now hold, and the node leaves the carousel's children instead of being
    // disabled, so the lookup returns null.
    update(entryWith(subscribersOnly), 0.0f);
    EXPECT_FALSE(node("CopyButton")) << "removed from the carousel";
    // Later entries, subscriber or not, do not bring it back.
    ZPProductUserManager::sharedManager()->isSubscribed = true;
    update(entryWith(open), 0.0f);
    EXPECT_FALSE(node("CopyButton"));
}

// The carousel of the bundled layout draws this overlay once the contests area is installed.
TEST_F(ContestEntryRendererTest, TheInstalledFactoryGivesEveryContestCarouselThisOverlay)
{
    ContestEntryComplicationRenderer::install();
    std::shared_ptr<CarouselItem> item = entry("Sand Viper");
    item->data["Placement"] = json{{"Place", 3}};
    // The carousel opened by SetUp was made before the factory was installed, so the screen is
    // closed and opened again to get one made with it.
    GenericContestEntryCarouselScreen::screen()->hide();
    settle();
    GenericContestEntryCarouselScreen::showWithItems(
        [item](std::shared_ptr<NodeContestEntryCarousel> shown) { shown->addCarouselItem(item); });
    settle();
    // No update() is called in this test; the carousel has to run its renderer itself, so it is
    // given frames before the medal is looked for.
    frames(3);
    const auto shown = GenericContestEntryCarouselScreen::screen()->carousel;
    ASSERT_TRUE(shown);
    // The pointer form of the cast yields null for another renderer type, which fails the check
    // without throwing.
    EXPECT_TRUE(dynamic_cast<ContestEntryComplicationRenderer*>(&shown->getContestRenderer()));
    bool medal = false;
    // Name, sprite and visibility must hold for one and the same child. Place 3 in the item's data
    // is what asks for "ThirdMedal".
    for (const auto& child : shown->getChildren())
        medal = medal || (child->getName() == "Complication_ItemName" && child->getSprite() == "ThirdMedal" &&
                          child->getRenderEnabled());
    EXPECT_TRUE(medal);
    // The factory is static and outlives the test, so it is cleared to keep this overlay out of
    // carousels opened by later tests.
    NodeContestEntryCarousel::rendererFactory() = nullptr;
}

}  // namespace contest_entry_renderer_test
