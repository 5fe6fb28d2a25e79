/*
 * Drives the contest entry carousel screen from load to unload, using entries supplied through a
 * fill callback. Touches on the focused entry change its data and the local store first, and a
 * sync then carries the marks to the loopback server, whose answer settles or removes the rows.
 * Further tests cover placement at rest, copying a design to the loadouts, the choice of
 * complication renderer, and a layout with the wrong carousel type. The carousel exists only while
 * the screen is loaded, so tests show entries and settle before reading it.
 */
#include "ContestScreensKit.h"

#include <algorithm>

#include "Collection/LoadoutsScreen.h"
#include "Contests/GenericContestEntryCarouselScreen.h"
#include "Contests/NodeContestEntryCarousel.h"
#include "App/ZPProductNodeFactory.h"
#include "RecordingComplicationRenderer.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "ShownTexts.h"
#include "Widgets/NodeTextLabel.h"

namespace contest_carousel_screen_test {

using namespace contest_screens_kit;

class ContestCarouselScreenTest : public ContestScreensScene {
protected:
    // Null until showEntries or a test assigns it. The screen object is used across several shows,
    // but its carousel is dropped on hiding, so screen->carousel has to be read again after each
    // show.
    GenericContestEntryCarouselScreen* screen = nullptr;

    // Shows the screen with these entries and lets it settle.
    void showEntries(std::vector<std::shared_ptr<CarouselItem>> entries)
    {
        // The entries are captured by value because the screen keeps the callback until it is
        // hidden, and may run it after this function's argument is gone.
        GenericContestEntryCarouselScreen::showWithItems([entries](std::shared_ptr<NodeContestEntryCarousel> carousel) {
            for (const auto& item : entries)
                carousel->addCarouselItem(item);
        });
        screen = GenericContestEntryCarouselScreen::screen();
        settle();
    }
    // Gives the names in carousel order. Places without an item are skipped, so the result can be
    // shorter than getEntries().
    std::vector<std::string> entryNames() const
    {
        std::vector<std::string> names;
        for (const auto& item : screen->carousel->getEntries())
            if (item && item->item)
                names.push_back(item->item->itemName);
        return names;
    }
    // Reads the favourite's row as "needsSynced/needsDeleted": "1/0" is an addition waiting to be
    // sent, "0/0" a settled favourite, "1/1" a removal waiting to be sent, and "gone" means the
    // row no longer exists.
    static std::string favouriteState()
    {
        const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloFavorites", kAuthor + "++" + kContest);
        return row.exists ? row["needsSynced"] + "/" + row["needsDeleted"] : "gone";
    }
};

TEST_F(ContestCarouselScreenTest, TheLayoutsCarouselIsAContestCarouselEmptiedAndFilledAtEachLoad)
{
    showEntries({entry("Sand Viper"), entry("Mirage")});
    ASSERT_TRUE(screen->isScreenActive());
    EXPECT_FLOAT_EQ(screen->screenLayer, 28.1f);
    EXPECT_FALSE(screen->passesTouchesThrough);
    EXPECT_TRUE(screen->coversScreensBelow);
    ASSERT_TRUE(screen->carousel);
    EXPECT_EQ(screen->carousel->getType(), "NodeContestEntryCarousel");
    EXPECT_TRUE(screen->carousel->amIOfType("NodeContestEntryCarousel"));
    EXPECT_TRUE(screen->carousel->amIOfType("NodeCarousel"));
    // The factory and the layout use the type name without the "Node" prefix that getType returns.
    EXPECT_TRUE(ZPProductNodeFactory::isProductType("ContestEntryCarousel"));
    EXPECT_EQ(entryNames(), (std::vector<std::string>{"Sand Viper", "Mirage"}));

    // "saveItemTapped" and "backButtonTapped" act but report unhandled; the marks are handled.
    EXPECT_FALSE(activity(screen, "backButtonTapped"));
    settle();
    EXPECT_FALSE(screen->isScreenActive());
    EXPECT_FALSE(screen->carousel) << "unloaded when hidden";
    // The callback is dropped along with the carousel, so a later show that brings no callback
    // cannot bring these entries back.
    EXPECT_FALSE(screen->fillCarousel);

    // A second show fills only its own entries.
    showEntries({entry("Owl Eye")});
    EXPECT_EQ(entryNames(), (std::vector<std::string>{"Owl Eye"}));
    screen->hide();
    settle();
    // A load without a fill leaves the carousel empty.
    screen->showWithTransition(ZPTransitionType::LayDown);
    settle();
    ASSERT_TRUE(screen->carousel);
    EXPECT_TRUE(entryNames().empty());
    // The three marks report themselves handled even with no entry in focus. The store counts at
    // the end show that such a touch writes no row.
    for (const char* name : {"UpvoteTouched", "DownvoteTouched", "FavoriteTouched"})
        EXPECT_TRUE(activity(screen, name)) << name;
    EXPECT_FALSE(activity(screen, "saveItemTapped"));
    EXPECT_FALSE(activity(screen, "reportButtonTapped"));
    EXPECT_EQ(store()->itemCountForType("KaloFavorites") + store()->itemCountForType("KaloUpvotes"), 0);
}

// The path the home showcase's heart takes: the favourite is marked at once, sent by the next
// periodic sync, settled by the server's answer, and the server lists it.
TEST_F(ContestCarouselScreenTest, AtRestTheEntryInFocusStandsInFrontWithFiveEntriesOrFewer)
{
    // An entry that two places carry shows at the later one, and at rest the farthest place is
    // faded out: with as many places as entries the entry in focus vanished whenever the
    // carousel stopped. A short carousel pads itself to four entries.
    const char* const names[] = {"A", "B", "C", "D", "E", "F"};
    // The counts lie on both sides of the padding and of the five-entry boundary: one entry gets
    // padded, four and five are the tight cases, and six has entries to spare.
    for (int count : {1, 4, 5, 6}) {
        SCOPED_TRACE(std::to_string(count) + " entries");
        std::vector<std::shared_ptr<CarouselItem>> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back(entry(names[i]));
        showEntries(entries);
        const std::shared_ptr<NodeContestEntryCarousel> carousel = screen->carousel;
        ASSERT_TRUE(carousel);
        // Read from the carousel and not from count, because padding makes them differ. One entry
        // padded to four puts index 1 in focus at offset 1 (1 % 4), where 1 % 1 would wrongly give
        // index 0.
        const int held = static_cast<int>(carousel->getEntries().size());
        for (float rest : {0.0f, 1.0f}) {
            carousel->setSpinOffset(rest);
            const std::vector<CarouselItemTracker> places = carousel->getActiveItems();
            const int focus = static_cast<int>(rest) % held;
            // Searching from the back finds the last place that carries the entry, which is the
            // one that shows when two places share it. A forward search could settle on the hidden
            // duplicate.
            const auto shown = std::find_if(places.rbegin(), places.rend(),
                                            [&](const CarouselItemTracker& place) { return place.itemIndex == focus; });
            ASSERT_NE(shown, places.rend());
            // In front means two things here: almost fully opaque, and at the depth of the
            // carousel's start point.
            EXPECT_GT(shown->colour.w, 0.99f) << "at offset " << rest;
            EXPECT_NEAR(shown->position.z, carousel->getStartPoint().z, 0.01f) << "at offset " << rest;
        }
        screen->hide();
        settle();
    }
}

TEST_F(ContestCarouselScreenTest, AFavouriteTouchedOnTheFocusedEntryReachesTheServerWithTheNextSync)
{
    showEntries({entry("Sand Viper")});
    // The same item is held through the whole test, since each touch writes its mark into the
    // focused entry's data as well as into the store.
    const std::shared_ptr<CarouselItem> focus = screen->carousel->getCarouselFocusItem();
    ASSERT_TRUE(focus);
    EXPECT_TRUE(activity(screen, "FavoriteTouched"));
    EXPECT_EQ(favouriteState(), "1/0");
    EXPECT_EQ(focus->data["Favorite"]["Favorited"], true);
    ASSERT_TRUE(ZPFadingTextPopup::node);
    EXPECT_EQ(ZPFadingTextPopup::node->getText(), "Added To Favorites");

    ASSERT_TRUE(sync());
    EXPECT_EQ(favouriteState(), "0/0");
    const std::vector<json> sent = server.commandsSent("SetFavorites");
    ASSERT_EQ(sent.size(), 1u);
    // The request carries the two halves of the row's key as separate fields, with the contest as
    // a number. JSON numbers compare by value, so a whole number would match 1765152000.0 too.
    EXPECT_EQ(sent[0]["favorites"], json::parse(R"([{"action": "ADD", "contest": 1765152000.0, "user": ")" + kAuthor + R"("}])"));
    // This asks the server itself, so it proves the favourite arrived there and not only that the
    // local row was marked as synced.
    const json listed = answerOf("GetFavorites", json::object());
    ASSERT_EQ(listed["favorites"].size(), 1u) << listed;
    EXPECT_EQ(listed["favorites"][0]["entryKey"], kAuthor + "++" + kContest);

    // An up vote the same way: the server's score for the entry moves by one.
    EXPECT_TRUE(activity(screen, "UpvoteTouched"));
    EXPECT_EQ(focus->data["Vote"]["Vote"], 1);
    ASSERT_TRUE(sync());
    // The expected 31 is the entry's earlier score of 30 plus this one vote.
    EXPECT_EQ(answerOf("GetFavorites", json::object())["favorites"][0]["upvotes"], 31);

    // Un-favouriting sends the removal; the server's answer deletes the row.
    EXPECT_TRUE(activity(screen, "FavoriteTouched"));
    // A second touch keeps the row and flags it for deletion, because the next sync still needs it
    // to tell the server what to remove. Deleting it at once would leave nothing to send.
    EXPECT_EQ(favouriteState(), "1/1");
    ASSERT_TRUE(sync());
    EXPECT_EQ(favouriteState(), "gone");
    EXPECT_TRUE(answerOf("GetFavorites", json::object())["favorites"].empty());
}

// A design without stickers goes to the loadouts as the very same object. One with stickers raises
// a question first, and on acceptance a copy without them is handed over.
TEST_F(ContestCarouselScreenTest, CopyingADesignOpensTheLoadoutsAndStickersAreAskedAboutFirst)
{
    const std::string stickers = R"({"Z": {}, "S": {"0": [{"K": "star", "X": 1, "Y": 1, "R": 0}]}})";
    showEntries({entry("Plain")});
    const std::shared_ptr<CarouselItem> plain = screen->carousel->getCarouselFocusItem();
    ASSERT_TRUE(plain);
    EXPECT_FALSE(activity(screen, "saveItemTapped"));
    settle();
    LoadoutsScreen* loadouts = LoadoutsScreen::screen();
    EXPECT_TRUE(loadouts->isScreenActive());
    EXPECT_EQ(loadouts->itemToSave, plain->item) << "the entry's own item";
    EXPECT_EQ(loadouts->cardKey, "DemoPistol");
    // Both screens are taken down so that the second half starts with the loadouts inactive;
    // otherwise the check after declining would find them still open.
    loadouts->hide();
    screen->hide();
    settle();

    showEntries({entry("Starry", kAuthor, stickers)});
    const std::shared_ptr<CarouselItem> starry = screen->carousel->getCarouselFocusItem();
    ASSERT_TRUE(starry);
    // A flattened snapshot, compared again at the end to show that stripping the copy did not
    // touch the entry's own design.
    const json before = starry->item->flatten(true);
    struct Case {
        int button;
        bool opens;
    };
    // Declining comes first because it leaves the carousel showing, so the same entry can be asked
    // about again. Button 0 declines and button 1 accepts.
    for (const Case& c : {Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE(c.button);
        // The loadouts still hold the plain item from the first half, so without this reset the
        // declined case would find an item it never passed on.
        loadouts->itemToSave = nullptr;
        EXPECT_FALSE(activity(screen, "saveItemTapped"));
        settle();
        EXPECT_EQ(zptest::easyPopupTitle(), "STICKER ON DESIGN");
        ASSERT_TRUE(zptest::pressEasyPopupButton(c.button, [this] { frame(); }));
        settle();
        EXPECT_EQ(loadouts->isScreenActive(), c.opens);
        if (!c.opens) {
            EXPECT_FALSE(loadouts->itemToSave);
            continue;
        }
        ASSERT_TRUE(loadouts->itemToSave);
        // A different pointer shows that a copy was made. The name is kept and only the stickers
        // are gone.
        EXPECT_NE(loadouts->itemToSave, starry->item);
        EXPECT_TRUE(loadouts->itemToSave->getStickerKeys().empty());
        EXPECT_EQ(loadouts->itemToSave->itemName, "Starry");
        EXPECT_EQ(starry->item->flatten(true), before) << "the entry keeps its stickers";
    }
}

TEST_F(ContestCarouselScreenTest, OnlyTheContestRendererIsDriven)
{
    auto calls = std::make_shared<std::vector<zptest::RecordingComplicationRenderer::Call>>();
    zptest::RecordingComplicationRenderer* made = nullptr;
    // The factory must be in place before the entries are shown, as the carousel gets its renderer
    // while loading. The carousel owns the renderer, so made is a plain view that is valid only as
    // long as that carousel lives, while the call list is shared and can outlast it.
    NodeContestEntryCarousel::rendererFactory() = [calls, &made]() -> std::unique_ptr<ComplicationRenderer> {
        auto renderer = std::make_unique<zptest::RecordingComplicationRenderer>(
            std::vector<std::string>{"Favorite", "BottomTitle1"}, calls);
        made = renderer.get();
        return renderer;
    };
    showEntries({entry("Sand Viper"), entry("Mirage")});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->initialisations, 1);
    EXPECT_EQ(&screen->carousel->getContestRenderer(), made);
    frames(3);
    ASSERT_FALSE(calls->empty());
    const std::shared_ptr<CarouselItem> focus = screen->carousel->getCarouselFocusItem();
    EXPECT_EQ(calls->back().entry, focus);
    // The renderer receives the carousel's offset shifted by the layout's ComplicationFadeOut
    // value, not the bare offset.
    EXPECT_FLOAT_EQ(calls->back().offset,
                    screen->carousel->getCarouselOffset() +
                        screen->carousel->getJSONValueForKey("ComplicationFadeOut").get<float>());
    // The carousel's own text blocks are never written: every label under it stays empty.
    int labels = 0;
    // Counting the labels keeps this check from passing on nothing: with no label among the
    // children the loop would compare nothing at all.
    for (const auto& child : screen->carousel->getChildren())
        if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(child)) {
            ++labels;
            EXPECT_EQ(label->getText(), "");
        }
    EXPECT_GT(labels, 0);
    // The factory is static and refers to the local variable made, so it has to be cleared before
    // this test returns, or a carousel built later would write through a dangling reference.
    NodeContestEntryCarousel::rendererFactory() = nullptr;
}

// Until the contest overlay is installed the engine's text blocks stand in: the focused entry's
// title is written and its contest blocks warn of nothing, frame after frame.
TEST_F(ContestCarouselScreenTest, WithoutTheContestOverlayTheTextBlocksStandIn)
{
    std::shared_ptr<CarouselItem> item = entry("Sand Viper");
    // These blocks are added before the entry is shown so that they are present from the first
    // frame. The log is captured over the load and five more frames, which would also catch a
    // warning repeated on each frame.
    item->data["Vote"] = json{{"Vote", 1}, {"Score", 3}};
    item->data["CopyButton"] = json::object();
    item->data["Placement"] = json{{"Place", 2}};
    std::string log = zptest::capturedStdout([&] {
        showEntries({item});
        frames(5);
    });
    EXPECT_EQ(log.find("Requested complication that is not implemented"), std::string::npos) << log;
    // One label with the entry's title is enough, since the other labels may hold different text
    // or none.
    bool titled = false;
    for (const auto& child : screen->carousel->getChildren())
        if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(child))
            titled = titled || label->getText() == "Sand Viper";
    EXPECT_TRUE(titled);
}

// A layout whose "Carousel" is a plain carousel: the screen takes it as missing and the entry
// activities find no entry.
class PlainCarouselLayoutTest : public ContestCarouselScreenTest {
protected:
    void addPackages(const std::string& packages) override
    {
        const std::string path = packages + "/KaloMenu+GenericContestEntryCarouselScreen+Data.yaml";
        std::string layout = zptest::readFile(path);
        const std::size_t at = layout.find("Type: ContestEntryCarousel");
        // The text must be found before it is replaced: std::string::replace throws when given
        // npos as its position. Only the first occurrence is changed.
        ASSERT_NE(at, std::string::npos);
        layout.replace(at, std::string("Type: ContestEntryCarousel").size(), "Type: Carousel");
        zptest::writeFile(path, layout);
    }
};

TEST_F(PlainCarouselLayoutTest, APlainCarouselCountsAsMissing)
{
    bool filled = false;
    std::string log = zptest::capturedStdout([&] {
        // The callback only raises a flag, so the test can tell that it never ran. The screen
        // still opens, with a null carousel and a logged warning.
        GenericContestEntryCarouselScreen::showWithItems([&filled](std::shared_ptr<NodeContestEntryCarousel>) { filled = true; });
        screen = GenericContestEntryCarouselScreen::screen();
        settle();
    });
    EXPECT_TRUE(screen->isScreenActive());
    EXPECT_FALSE(screen->carousel);
    EXPECT_FALSE(filled);
    EXPECT_NE(log.find("GenericContestEntryCarouselScreen: node Carousel of screen GenericContestEntryCarouselScreen is not of "
                       "the expected type; treated as missing"),
              std::string::npos)
        << log;
    // With no carousel the touch still counts as handled, just as with an empty one, and no
    // favourite is stored.
    EXPECT_TRUE(activity(screen, "FavoriteTouched"));
    EXPECT_FALSE(activity(screen, "saveItemTapped"));
    EXPECT_EQ(store()->itemCountForType("KaloFavorites"), 0);
}

}  // namespace contest_carousel_screen_test
