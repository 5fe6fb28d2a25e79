// Entering a contest over the bundled layouts, against the loopback game server: the start page
// (topic, the tiers' crates, the subscriber's grey crates, the info and start buttons), the gun
// choice (the two sections, their order, the medal stars, the search) and the submission chain
// from the tapped gun to the sent entry, with every refusal on the way.

#include "ContestHubKit.h"

#include "Product/ZPProductCommandQueue.h"
#include "Collection/KaloCardManager.h"
#include "Collection/LoadoutsScreen.h"
#include "Contests/ContestSelectGunScreen.h"
#include "Contests/ContestStartScreen.h"
#include "Contests/ContestsLinks.h"
#include "Contests/ContestsListScreen.h"
#include "Contests/KaloContest.h"
#include "Crates/CrateDetailsScreen.h"
#include "Customisation/CustomisationSetup.h"
#include "Customisation/CustomizeGunScreen.h"
#include "Items/ZPItem.h"
#include "Screens/ZPDoNotAskAgainPopupScreen.h"
#include "Screens/ZPInputScreen.h"
#include "SignedRows.h"
#include "TestFiles.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextEdit.h"
#include "Widgets/NodeWebImage.h"

namespace contest_entry_screens_test {

using namespace contest_hub_kit;

// The common ground of the test classes below: it swaps in a configuration with reward crates and
// offers helpers that open the two entry screens and plant rows. The open helpers return the
// screen whether or not it came up, so a test that depends on this checks isScreenActive() itself.
class ContestEntryScene : public ContestHubScene {
protected:
    // Three reward crates: the T75 tier (award index 3) has none.
    std::string configuration() override
    {
        // The kit's document is patched as text rather than rebuilt. The pattern has to match the
        // kit's output character for character: if it is not found, at is npos and replace()
        // throws std::out_of_range, so the mismatch cannot pass unnoticed.
        std::string document = configurationWith("", "");
        const std::string plain = R"("Percentile": {"RewardPercent": []})";
        const std::size_t at = document.find(plain);
        // A crate's place in this list is its tier's award index: T1 is 0 (GoldCrate), T25 is 1
        // (SilverCrate), T50 is 2 (BronzeCrate). T75 is 3, one past the end.
        document.replace(at, plain.size(),
                         R"("Percentile": {"RewardPercent": [1, 5, 10], "RewardCrate": ["GoldCrate", "SilverCrate", "BronzeCrate"]})");
        return document;
    }
    void TearDown() override
    {
        // The flag sits on the shared user manager and would outlive the test, so a subscriber set
        // by one test is cleared here before the base class tears the scene down.
        ZPProductUserManager::sharedManager()->isSubscribed = false;
        ContestHubScene::TearDown();
    }
    // The crate previews made under a tier's node.
    static std::vector<std::shared_ptr<NodeBase>> previewsUnder(ZPScreen* screen, const std::string& name)
    {
        std::vector<std::shared_ptr<NodeBase>> previews;
        // A name that no node carries gives an empty list, the same answer as a node without
        // previews.
        if (const std::shared_ptr<NodeBase> mount = screen->nodeNamed(name, false, nullptr))
            for (const auto& found : mount->getChildren())
                if (found && found->getName().rfind("CratePreview", 0) == 0)
                    previews.push_back(found);
        return previews;
    }
    ContestStartScreen* openStart(const std::string& key)
    {
        // settle() lets the showing finish and the two further frames run before any node is read.
        // The result is the shared screen object, so a later call may hand back the pointer a test
        // already holds.
        ContestStartScreen::showScreenForContestKey(key);
        settle();
        frames(2);
        return ContestStartScreen::screen();
    }
    ContestSelectGunScreen* openGuns(const std::string& key)
    {
        // The start page is opened while the arguments are evaluated, so it is up before the gun
        // choice is requested with it as the second argument.
        ContestSelectGunScreen::showScreenForContestKey(key, openStart(key));
        settle();
        frames(2);
        return ContestSelectGunScreen::screen();
    }
    static std::vector<std::string> namesOf(const ContestSelectGunScreen::GunList& guns)
    {
        std::vector<std::string> names;
        // The lists hold pointers to rows. Only the names are copied out, which lets a test
        // compare order and content with plain strings.
        for (const ZPRow* gun : guns)
            names.push_back((*gun)["name"]);
        return names;
    }
    // The game's periodic row sync, run to its end: the server's signed catalogue rows.
    static bool syncRows()
    {
        // The result tells whether the queue came to rest. Callers assert it, since the guns they
        // look up next come from the synced rows.
        ZPProductCommandQueue::sharedManager()->periodicSync();
        return zptest::waitUntilQueueIdle();
    }
    static void putGun(const std::string& key, const std::string& name) { put("KaloGun", {{"key", key}, {"name", name}}); }
    static void own(const std::string& gun)
    {
        // An ownership row's key joins the item type and the item key with a plus sign, for
        // example "KaloGun+tg1", and the two parts are stored again in their own columns.
        put("KaloOwnedItems", {{"key", "KaloGun+" + gun}, {"itemType", "KaloGun"}, {"itemKey", gun}});
    }
    // Five guns of the test's own, three owned, under a topic that allows only them.
    void putTestGuns()
    {
        // The topic's condition admits only keys that begin with "tg", so the expected lists hold
        // exactly the guns planted below, whatever other guns the database contains.
        putContest("Picks", "7", "entering", 86400.0, 1, "key LIKE 'tg%'");
        const std::pair<const char*, const char*> guns[] = {
            {"tg1", "beta"}, {"tg2", "Alpha"}, {"tg3", "alpha"}, {"tg4", "Zulu"}, {"tg5", "Mid"}};
        // "Alpha" and "alpha" differ only in case, and "beta" starts with a small letter beside
        // the owned "Zulu". An ordering that ignored case would put "beta" before "Zulu", so these
        // names tell the two orders apart.
        for (const auto& [key, name] : guns)
            putGun(key, name);
        // tg3 ("alpha") and tg5 ("Mid") get no ownership row and so fall into the uncollected
        // section.
        for (const char* owned : {"tg1", "tg2", "tg4"})
            own(owned);
    }
};

// Adds nothing to the fixture; it gives the start page's tests a suite name of their own.
class ContestStartScreenTest : public ContestEntryScene {};

TEST_F(ContestStartScreenTest, TheTopicAndEachTiersCrateShowAndOnlyASubscriberSeesTheGreyCrates)
{
    putContest("Harvest", "11", "entering", 86400.0, 1);
    // The non-subscriber goes first, so the second pass also shows that a page opened before
    // without grey crates gains them once the flag has changed.
    for (const bool subscriber : {false, true}) {
        SCOPED_TRACE(subscriber);
        // Set before the page opens, because the check is on what a fresh showing builds from the
        // flag.
        ZPProductUserManager::sharedManager()->isSubscribed = subscriber;
        ContestStartScreen* start = openStart("Harvest-11");
        ASSERT_TRUE(start->isScreenActive());
        EXPECT_EQ(text(start, "TitleText"), "Harvest title");
        EXPECT_EQ(text(start, "SubtitleText"), "Harvest description");
        ASSERT_TRUE(start->mainContainer);
        EXPECT_TRUE(child(start->mainContainer, "Panel")) << "the content action ran";
        // T75 is award index 3, beyond the three crates: nothing in either of its nodes.
        EXPECT_TRUE(previewsUnder(start, "T75Case").empty());
        EXPECT_TRUE(previewsUnder(start, "T75CaseRear").empty());
        // Read against the configured list from its end: T50 takes index 2, T25 index 1 and T1
        // index 0.
        const std::pair<const char*, const char*> tiers[] = {{"T50", "BronzeCrate"}, {"T25", "SilverCrate"}, {"T1", "GoldCrate"}};
        for (const auto& [tier, crate] : tiers) {
            SCOPED_TRACE(tier);
            const auto front = previewsUnder(start, std::string(tier) + "Case");
            // Fatal on purpose: front[0] is read on the next line and must not be touched when the
            // list is empty.
            ASSERT_EQ(front.size(), 1u);
            EXPECT_EQ(front[0]->getName(), std::string("CratePreview") + crate);
            const auto rear = previewsUnder(start, std::string(tier) + "CaseRear");
            // The rear node is where the two passes differ: one preview for a subscriber, none
            // otherwise. The fatal check also guards rear[0] below.
            ASSERT_EQ(rear.size(), subscriber ? 1u : 0u);
            if (subscriber) {
                // The grey crate is the same crate as the one in front; only its colour sets it
                // apart.
                EXPECT_EQ(rear[0]->getName(), front[0]->getName());
                const zcore::Vec4 grey = rear[0]->getColor();
                EXPECT_FLOAT_EQ(grey.x, 0.8f);
                EXPECT_FLOAT_EQ(grey.y, 0.8f);
                EXPECT_FLOAT_EQ(grey.z, 0.8f);
                EXPECT_FLOAT_EQ(grey.w, 1.0f);
            }
        }
        // Going back closes the page, so the next pass starts from a new showing and not from one
        // still on screen.
        EXPECT_TRUE(activity(start, "backButtonTapped"));
        settle();
        EXPECT_FALSE(start->isScreenActive());
    }
}

// Shows three keys in turn on the start page. The third has no contest row, so any text left over
// from the second showing would be visible.
TEST_F(ContestStartScreenTest, EachShowingReadsItsContestAfreshAndAMissingOneLeavesTheTextsEmpty)
{
    putContest("Harvest", "11", "entering", 86400.0, 1);
    putContest("Frost", "12", "entering", 86400.0, 1);
    ContestStartScreen* start = openStart("Harvest-11");
    EXPECT_EQ(text(start, "TitleText"), "Harvest title");
    activity(start, "backButtonTapped");
    settle();
    start = openStart("Frost-12");
    EXPECT_EQ(text(start, "TitleText"), "Frost title");
    EXPECT_EQ(text(start, "SubtitleText"), "Frost description");
    activity(start, "backButtonTapped");
    settle();

    // No row was put for this key. Empty texts prove that "Frost title" was cleared and not merely
    // left unreplaced; the crates still appear because they come from the configuration, not from
    // the contest's row.
    start = openStart("Gone-13");
    EXPECT_EQ(text(start, "TitleText"), "");
    EXPECT_EQ(text(start, "SubtitleText"), "");
    // The crates still show.
    EXPECT_EQ(previewsUnder(start, "T1Case").size(), 1u);
}

TEST_F(ContestStartScreenTest, InfoOpensTheTiersCrateDetailsAndStartLeadsToTheGunChoice)
{
    putContest("Harvest", "11", "entering", 86400.0, 1);
    ContestStartScreen* start = openStart("Harvest-11");
    // T25 is award index 1, which is the second configured crate, "SilverCrate".
    EXPECT_TRUE(activity(start, "T25InfoTapped"));
    settle();
    ASSERT_TRUE(CrateDetailsScreen::screen()->isScreenActive());
    EXPECT_EQ(CrateDetailsScreen::screen()->crateKey, "SilverCrate");
    // The details are closed before the next tap, so that finding them inactive afterwards means
    // the T75 tap opened nothing.
    CrateDetailsScreen::screen()->hide();
    settle();
    // No crate for the tier: handled, nothing opens.
    EXPECT_TRUE(activity(start, "T75InfoTapped"));
    settle();
    EXPECT_FALSE(CrateDetailsScreen::screen()->isScreenActive());
    // The return value says whether the page knows the activity, not whether anything came of it:
    // T75InfoTapped gives true with no crate to show, an unknown name gives false.
    EXPECT_FALSE(activity(start, "somethingElseTapped"));

    // The player has a name already, so start goes straight on, in place of this page.
    EXPECT_TRUE(activity(start, "startButtonTapped"));
    settle();
    ContestSelectGunScreen* guns = ContestSelectGunScreen::screen();
    EXPECT_TRUE(guns->isScreenActive());
    EXPECT_EQ(guns->contestKey, "Harvest-11");
    // The start page gives way to the gun choice, and the back button below brings it back with
    // its texts filled in again.
    EXPECT_FALSE(start->isScreenActive());
    EXPECT_TRUE(activity(guns, "backButtonTapped"));
    settle();
    EXPECT_TRUE(start->isScreenActive());
    EXPECT_FALSE(guns->isScreenActive());
    EXPECT_EQ(text(start, "TitleText"), "Harvest title");
}

// The gun choice's tests under their own suite name, on the same fixture.
class ContestSelectGunScreenTest : public ContestEntryScene {};

// Checks the gun choice on three levels: the lists it computes, the labels the viewer really
// draws, and the callbacks the viewer uses, called directly with a cell built by hand.
TEST_F(ContestSelectGunScreenTest, AllowedGunsSplitByOwnershipInByteOrderWithTheCardsMedals)
{
    putTestGuns();
    // Medal rows use the gun's own key. "beta" gets 2, "Zulu" gets 9, which is more than there are
    // stars, and "Alpha" gets no row at all.
    put("KaloOwnedCards", {{"key", "tg1"}, {"medal", "2"}});
    put("KaloOwnedCards", {{"key", "tg4"}, {"medal", "9"}});
    ContestSelectGunScreen* guns = openGuns("Picks-7");
    EXPECT_EQ(text(guns, "TitleText"), "Picks title");
    EXPECT_EQ(text(guns, "SubtitleText"), "Choose Your Weapon");
    // Capitals first.
    EXPECT_EQ(namesOf(guns->shownCollectedGuns), (std::vector<std::string>{"Alpha", "Zulu", "beta"}));
    EXPECT_EQ(namesOf(guns->shownUncollectedGuns), (std::vector<std::string>{"Mid", "alpha"}));
    ASSERT_TRUE(guns->collectionViewer);
    // The viewer's own cells carry the names: every gun's title is on screen.
    std::vector<std::string> titles;
    // Walks the viewer's whole subtree. It is a std::function and not an auto lambda because it
    // has to call itself by name.
    std::function<void(const std::shared_ptr<NodeBase>&)> collect = [&](const std::shared_ptr<NodeBase>& at) {
        for (const auto& child : at->getChildren()) {
            // Labels without text are passed over, so a cell that has not been filled adds no
            // title.
            if (const auto label = std::dynamic_pointer_cast<NodeTextLabel>(child))
                if (child->getName() == "GunTitle" && !label->getText().empty())
                    titles.push_back(label->getText());
            collect(child);
        }
    };
    collect(guns->collectionViewer);
    // The order in which the nodes are met is of no interest here. Sorting makes the comparison
    // one of content alone, again with capitals first.
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Alpha", "Mid", "Zulu", "alpha", "beta"}));

    std::vector<NodeCollectionSection> sections;
    NodeNameLists cells, titleTypes;
    // Fills its three output arguments. Calling it directly shows the counts and the cell's node
    // names as the viewer would receive them.
    guns->getCollectionDetails(sections, cells, titleTypes, guns->collectionViewer.get());
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].title, "COLLECTED GUNS");
    EXPECT_EQ(sections[0].itemCount, 3);
    EXPECT_EQ(sections[1].title, "UNCOLLECTED GUNS");
    EXPECT_EQ(sections[1].itemCount, 2);
    // The order of these names matters as much as their presence, because populateCellWithItem
    // finds a cell's nodes by position.
    EXPECT_EQ(cells["Guns"], (std::vector<std::string>{"GunWebImage", "GunTitle", "Star1", "Star2", "Star3", "Star4",
                                                        "CardBack", "CardFrame"}));

    // A cell as the viewer hands it: the cell's own node, then its eight named nodes.
    const auto cellNode = ZPNodeFactory::createAndLoad<NodeBase>("Cell", guns->collectionViewer, json::object());
    // The cell's own node takes position 0, which shifts the names by one: the image is at 1, the
    // title at 2, the stars at 3 to 6, CardBack at 7 and CardFrame at 8.
    NodeVector cell = {cellNode};
    // The image and the title are made with their real node classes, as a web image and a text
    // label; the stars and card parts are plain nodes.
    for (const std::string& name : cells["Guns"])
        if (name == "GunWebImage")
            cell.push_back(ZPNodeFactory::createAndLoad<NodeWebImage>(name, cellNode, json::object()));
        else if (name == "GunTitle")
            cell.push_back(ZPNodeFactory::createAndLoad<NodeTextLabel>(name, cellNode, json::object()));
        else
            cell.push_back(ZPNodeFactory::createAndLoad<NodeBase>(name, cellNode, json::object()));
    struct Case {
        int section;
        int index;
        const char* name;
        std::vector<std::string> stars;  // empty: the stars are not drawn
        float imageAlpha;
    };
    const std::string gold = "goldStar", inlay = "goldStarInlay";
    // A medal count n gives n gold stars filled up to four with inlays, and never more than four:
    // 2 gives two of each, 9 gives four gold, no card row gives four inlays. An uncollected gun
    // draws no stars and a half transparent image.
    const Case cases[] = {
        {0, 0, "Alpha", {inlay, inlay, inlay, inlay}, 1.0f},  // no card row
        {0, 1, "Zulu", {gold, gold, gold, gold}, 1.0f},       // nine medals: four stars
        {0, 2, "beta", {gold, gold, inlay, inlay}, 1.0f},
        {1, 1, "alpha", {}, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same cell is filled again for each case, as happens when a viewer recycles cells.
        // The uncollected gun comes last, so it has to switch off the stars that "beta" switched
        // on.
        guns->populateCellWithItem(0, c.section, c.index, "Guns", cell, guns->collectionViewer.get());
        std::vector<std::string> stars;
        // Positions 3 to 6 are the four stars. A star that is not rendered is left out, which
        // gives the empty list expected for an uncollected gun.
        for (std::size_t n = 3; n < 7; ++n)
            if (cell[n]->getRenderEnabled())
                stars.push_back(cell[n]->getSprite());
        EXPECT_EQ(stars, c.stars);
        EXPECT_EQ(std::dynamic_pointer_cast<NodeTextLabel>(cell[2])->getText(), c.name);
        EXPECT_FLOAT_EQ(cell[1]->getColor().w, c.imageAlpha);
        // CardBack is fully visible for a collected gun and fully transparent for an uncollected
        // one; the frame on the next line stays visible in this check but turns darker, from 0.6
        // to 0.2 in its first channel.
        EXPECT_FLOAT_EQ(cell[7]->getColor().w, c.section == 0 ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(cell[8]->getColor().x, c.section == 0 ? 0.6f : 0.2f);
    }
    // An index past the list leaves the cell as it was.
    guns->populateCellWithItem(0, 1, 2, "Guns", cell, guns->collectionViewer.get());
    // The uncollected section has two guns, at 0 and 1, so index 2 is the first one past its end.
    // The title is still the one from the last case.
    EXPECT_EQ(std::dynamic_pointer_cast<NodeTextLabel>(cell[2])->getText(), "alpha");
    // So does a cell without its named nodes.
    NodeVector bare = {cellNode};
    // Section 0, index 0 is "Alpha", so if this call had written to the title, the capital letter
    // would give it away.
    guns->populateCellWithItem(0, 0, 0, "Guns", bare, guns->collectionViewer.get());
    EXPECT_EQ(std::dynamic_pointer_cast<NodeTextLabel>(cell[2])->getText(), "alpha");
}

TEST_F(ContestSelectGunScreenTest, SearchFiltersBothSectionsAndASearchWithoutHitsChangesNothing)
{
    putTestGuns();
    ContestSelectGunScreen* guns = openGuns("Picks-7");
    // Packs the two icons into one string, search icon first: "10" means the search icon shows and
    // the X does not, "01" the reverse.
    const auto icons = [guns] {
        return std::to_string(guns->nodeNamed("SearchIcon", false, nullptr)->getRenderEnabled()) +
               std::to_string(guns->nodeNamed("XIcon", false, nullptr)->getRenderEnabled());
    };
    EXPECT_EQ(icons(), "10");

    EXPECT_TRUE(activity(guns, "searchButtonTapped"));
    settle();
    ASSERT_TRUE(shown("ZPInputScreen"));
    EXPECT_EQ(ZPInputScreen::screen()->title, "FIND GUN");
    EXPECT_EQ(ZPInputScreen::screen()->buttonTexts, (std::vector<std::string>{"CANCEL", "SEARCH"}));
    auto field = std::dynamic_pointer_cast<NodeTextEdit>(ZPInputScreen::screen()->nodeNamed("Field1of1", false, nullptr));
    ASSERT_TRUE(field);
    // Typed in capitals, yet it finds both "Alpha" and "alpha": the search ignores case although
    // the ordering does not.
    field->setText("ALPH");
    // The activity names count the buttons from 1, so "button2" is the second text, "SEARCH".
    ZPInputScreen::screen()->handleNodeActivity("button2", nullptr, NodeActivityData());
    settle();
    EXPECT_TRUE(guns->isSearching);
    // The filtered lists change with the search itself. The shown lists follow when the viewer
    // reloads, which is why the test lets a second pass before reading them.
    EXPECT_EQ(namesOf(guns->filteredCollectedGuns), std::vector<std::string>{"Alpha"});
    EXPECT_EQ(namesOf(guns->filteredUncollectedGuns), std::vector<std::string>{"alpha"});
    EXPECT_EQ(icons(), "01");
    run(1.0);
    EXPECT_EQ(namesOf(guns->shownCollectedGuns), std::vector<std::string>{"Alpha"}) << "the viewer reloaded";

    // Only uncollected hits: the collected section is empty.
    guns->searchForGun("mi");
    // "Mid" was not among the hits for "ALPH", so finding it shows that each search starts from
    // all the allowed guns and does not narrow the previous result.
    EXPECT_TRUE(guns->filteredCollectedGuns.empty());
    EXPECT_EQ(namesOf(guns->filteredUncollectedGuns), std::vector<std::string>{"Mid"});

    // No hit: the lists, the filter and the icons stay; the player is told.
    guns->searchForGun("xyz");
    settle();
    // The state checked after this popup is that of the search for "mi", the last one that had
    // hits.
    EXPECT_EQ(zptest::easyPopupTitle(), "NO GUNS FOUND");
    EXPECT_EQ(popupMessage(), "No guns with the name you searched were found for use with this contest.");
    EXPECT_TRUE(guns->isSearching);
    EXPECT_EQ(namesOf(guns->filteredUncollectedGuns), std::vector<std::string>{"Mid"});
    EXPECT_EQ(icons(), "01");
    // The popup is dismissed before the button is tapped again, so that the rest of the test meets
    // no open popup.
    ASSERT_TRUE(zptest::pressEasyPopupButton(0, [this] { frame(); }));
    settle();

    // Pressed again, the button clears the filter without asking.
    EXPECT_TRUE(activity(guns, "searchButtonTapped"));
    settle();
    EXPECT_FALSE(shown("ZPInputScreen"));
    EXPECT_FALSE(guns->isSearching);
    // Clearing brings back both full lists in their first order, not the result of an earlier
    // search.
    EXPECT_EQ(namesOf(guns->filteredCollectedGuns), (std::vector<std::string>{"Alpha", "Zulu", "beta"}));
    EXPECT_EQ(namesOf(guns->filteredUncollectedGuns), (std::vector<std::string>{"Mid", "alpha"}));
    EXPECT_EQ(icons(), "10");
}

// Before the customisation links itself in, a collected gun's tap keeps the gun screen and says why.
TEST_F(ContestSelectGunScreenTest, WithoutTheCustomisationLinkTheTapKeepsTheGunScreen)
{
    // Cleared explicitly, so the test does not depend on whether an earlier one in the same
    // process has installed the link.
    contestsLinks().startCustomize = nullptr;
    ASSERT_TRUE(syncRows());
    putContest("Harvest", "4200000000", "entering", 2 * 86400.0, 1);
    ContestSelectGunScreen* guns = openGuns("Harvest-4200000000");
    // Item 0 of the collected section is tapped next, so there must be one. Without it the tap
    // would be ignored for a different reason and the test would prove nothing about the link.
    ASSERT_FALSE(guns->shownCollectedGuns.empty());
    // The lambda runs while standard output is captured, so the settle() belongs inside it: a
    // message printed during the following frames is caught too.
    const std::string printed = zptest::capturedStdout([&] {
        guns->itemWasTapped(0, 0, 0, guns->collectionViewer.get());
        settle();
    });
    EXPECT_NE(printed.find("ContestSelectGunScreen: no link is installed for the customisation screen; nothing happens."),
              std::string::npos)
        << printed;
    EXPECT_TRUE(guns->isScreenActive());
    EXPECT_FALSE(CustomizeGunScreen::screen()->isScreenActive());
}

TEST_F(ContestSelectGunScreenTest, OnlyACollectedGunStartsTheEntryInTheCustomisationScreen)
{
    CustomisationSetup::install();
    ASSERT_TRUE(syncRows());
    putContest("Harvest", "4200000000", "entering", 2 * 86400.0, 1);
    ContestSelectGunScreen* guns = openGuns("Harvest-4200000000");
    ASSERT_FALSE(guns->shownUncollectedGuns.empty());
    // Two taps that must both be ignored: section 1 holds the uncollected guns, and index 99 lies
    // past the collected ones. They share one settle(), since neither may open anything.
    guns->itemWasTapped(0, 1, 0, guns->collectionViewer.get());
    guns->itemWasTapped(0, 0, 99, guns->collectionViewer.get());
    settle();
    EXPECT_TRUE(guns->isScreenActive());
    EXPECT_FALSE(CustomizeGunScreen::screen()->isScreenActive());

    // The list is ordered by name, so the gun's position depends on the catalogue and is looked up
    // by key. The fatal check afterwards stops the test if the gun is not collected.
    std::size_t at = 0;
    while (at < guns->shownCollectedGuns.size() && guns->shownCollectedGuns[at]->primaryKey() != "M1911")
        ++at;
    ASSERT_LT(at, guns->shownCollectedGuns.size());
    guns->itemWasTapped(0, 0, static_cast<int>(at), guns->collectionViewer.get());
    settle();
    CustomizeGunScreen* hub = CustomizeGunScreen::screen();
    EXPECT_TRUE(hub->isScreenActive());
    EXPECT_FALSE(guns->isScreenActive());
    EXPECT_EQ(hub->acceptButtonText, "SUBMIT");
    // The hub carries the contest along, so the later submission knows where the design is going
    // without asking the gun screen again.
    ASSERT_TRUE(hub->contest);
    EXPECT_EQ(hub->contest->contestKey, "Harvest-4200000000");
    ASSERT_TRUE(hub->currentItem);
    EXPECT_EQ(hub->currentItem->itemKey, "M1911");
    // The entry starts from the gun's factory loadout and not from a design the player has saved.
    EXPECT_TRUE(hub->currentItem->isFactoryLoadout());

    // Cancelling asks first; "No" keeps the hub, "Yes" leaves for the contests list.
    hub->cancelCallback(hub->currentItem);
    settle();
    EXPECT_EQ(zptest::easyPopupTitle(), "EXIT CONTEST?");
    // Button 0 is "No" and button 1, pressed further down, is "Yes".
    ASSERT_TRUE(zptest::pressEasyPopupButton(0, [this] { frame(); }));
    settle();
    EXPECT_TRUE(hub->isScreenActive());
    // The first refusal leaves nothing behind: a second cancel asks the same question again.
    hub->cancelCallback(hub->currentItem);
    settle();
    ASSERT_TRUE(zptest::pressEasyPopupButton(1, [this] { frame(); }));
    settle();
    EXPECT_FALSE(hub->isScreenActive());
    // Leaving ends the whole entry: the player lands on the contests list, not back at the gun
    // choice from which the hub was opened.
    EXPECT_TRUE(ContestsListScreen::screen()->isScreenActive());
}

// The chain after "SUBMIT", on the server's own entering contests.
class ContestSubmissionTest : public ContestEntryScene {
protected:
    void SetUp() override
    {
        ContestEntryScene::SetUp();
        // A fatal assertion only returns from the function it stands in, so a failure in the base
        // SetUp() has to be checked here before going on.
        if (HasFatalFailure())
            return;
        // The design is made in the customisation screen, as the launch links it.
        CustomisationSetup::install();
        ASSERT_TRUE(syncRows());
        putContest("Harvest", "4200000000", "entering", 2 * 86400.0, 1);
        putContest("Jungle", "4100086400", "entering", 3 * 86400.0, 2);
        // Three stickers that differ in rarity: 2 is rare, 3 epic and 4 legendary. The epic one
        // between the two others shows that the question is tied to particular rarities and not to
        // a threshold.
        put("KaloSticker", {{"key", "RareStar"}, {"name", "Rare star"}, {"rarity", "2"}});
        put("KaloSticker", {{"key", "EpicStar"}, {"name", "Epic star"}, {"rarity", "3"}});
        put("KaloSticker", {{"key", "GoldStar"}, {"name", "Gold star"}, {"rarity", "4"}});
        ASSERT_TRUE(zptest::signStoredRow("KaloGun", "M1911"));
    }
    static std::shared_ptr<ZPItem> design(const std::string& sticker)
    {
        // Builds an M1911 that differs from the stock gun in just one way: by an attachment when
        // no sticker is named, otherwise by that sticker. Either is enough to get past the stock
        // gun refusal.
        json item = {{"T", "KaloGun"}, {"K", "M1911"}, {"M", json::array()}};
        if (sticker.empty())
            item["M"].push_back(json{{"N", "Attach"}, {"MN", "BarrelTip"}, {"MT", 1}, {"P", 0.5}});
        else
            item["S"] = json{{"Z", json::object()}, {"S", {{"0", {{{"K", sticker}, {"X", 1}, {"Y", 1}, {"R", 0}}}}}}};
        return std::make_shared<ZPItem>(item, nullptr);
    }
    // Answers the name prompt as the player would.
    void name(const std::string& typed, int button = 1)
    {
        // A fatal failure here ends only this helper; the calling test carries on with its next
        // line.
        ASSERT_TRUE(shown("ZPInputScreen"));
        ZPInputScreen* form = ZPInputScreen::screen();
        EXPECT_EQ(form->title, "Name this Contest Entry");
        EXPECT_EQ(form->buttonTexts, (std::vector<std::string>{"CANCEL", "SUBMIT ENTRY"}));
        auto field = std::dynamic_pointer_cast<NodeTextEdit>(form->nodeNamed("Field1of1", false, nullptr));
        ASSERT_TRUE(field);
        field->setText(typed);
        // The button argument counts from 0 while the activity names count from 1: the default 1
        // becomes "button2", "SUBMIT ENTRY", and 0 becomes "button1", "CANCEL".
        form->handleNodeActivity("button" + std::to_string(button + 1), nullptr, NodeActivityData());
        settle();
    }
    // The M1911 tapped in the contest's gun choice, then the design accepted in the hub.
    void submit(const std::shared_ptr<ZPItem>& item, const std::string& contest)
    {
        CustomizeGunScreen* hub = CustomizeGunScreen::screen();
        {
            // The tests call this helper several times in a row, and an earlier call may have left
            // the hub open. Hiding it first gives each call the same starting point.
            hub->hide();
            settle();
            ContestSelectGunScreen* guns = ContestSelectGunScreen::screen();
            // The key is set by hand and the screen shown directly, which skips the start page;
            // the gun choice reads its contest from this field when it is shown.
            guns->contestKey = contest;
            guns->show();
            settle();
            const auto& collected = guns->shownCollectedGuns;
            const auto at = std::find_if(collected.begin(), collected.end(),
                                         [](const ZPRow* gun) { return gun->primaryKey() == "M1911"; });
            ASSERT_NE(at, collected.end());
            guns->itemWasTapped(0, 0, static_cast<int>(at - collected.begin()), guns->collectionViewer.get());
            settle();
            // The tap also asks the server for the gun's card row, so the queue has to come to
            // rest before the design is accepted.
            ASSERT_TRUE(waitUntilIdle());
            ASSERT_TRUE(hub->isScreenActive());
        }
        // The test's own item is handed to the hub's callback in place of what the hub has on
        // display, so no editing has to be played through.
        hub->acceptCallback(item);
        settle();
    }
    // The "X" stands in for the topic name. An entry is found by the part of the contest key after
    // the dash, so "4200000000" is enough to find the one made for "Harvest-4200000000". Without
    // an entry, the row's exists is false.
    static ZPRow entryFor(const std::string& startDate) { return getEntryRowForContest(KaloContest("X-" + startDate)); }
};

TEST_F(ContestSubmissionTest, AStockGunAndARefusedNameSendNothing)
{
    // An item made from type and key alone carries no changes, which makes it the stock gun. It is
    // refused before the name prompt opens.
    submit(std::make_shared<ZPItem>("KaloGun", "M1911"), "Harvest-4200000000");
    EXPECT_EQ(fadingText(), "You cannot submit a stock gun to a contest!");
    EXPECT_FALSE(shown("ZPInputScreen"));

    struct Case {
        const char* typed;
        const char* error;
    };
    // "ab" is one character short of the minimum of three; "Night_Shade" is long enough and fails
    // on the underscore alone.
    const Case cases[] = {{"ab", "Names must be at least 3 characters long. "},
                          {"Night_Shade", "Names can only contain numbers, letters and spaces. "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A refused name closes the prompt without reopening it, so each case has to go through
        // the whole submission again.
        submit(design(""), "Harvest-4200000000");
        name(c.typed);
        EXPECT_FALSE(shown("ZPInputScreen")) << "the prompt closed";
        EXPECT_EQ(zptest::easyPopupTitle(), "ERROR");
        EXPECT_EQ(popupMessage(), c.error);
        ASSERT_TRUE(zptest::pressEasyPopupButton(0, [this] { frame(); }));
        settle();
    }
    // "CANCEL" in the prompt: nothing either.
    submit(design(""), "Harvest-4200000000");
    name("Night Shade", 0);
    EXPECT_FALSE(shown("ZPInputScreen"));
    EXPECT_EQ(zptest::easyPopupTitle(), "");
    // Waiting for the queue gives a command that was sent by mistake time to be recorded before
    // the list is checked for being empty.
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_TRUE(sent("SetDesign").empty());
}

TEST_F(ContestSubmissionTest, OnlyANewRareOrLegendaryStickerAsksBeforeTheName)
{
    struct Case {
        const char* sticker;
        const char* key;  // "" for no question
        const char* title;
    };
    const Case cases[] = {{"", "", ""},
                          {"EpicStar", "", ""},
                          {"RareStar", "SaveRare", "Use Your Rare Sticker"},
                          {"GoldStar", "SaveLegendary", "Use Your Legendary Sticker?"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sticker);
        submit(design(c.sticker), "Harvest-4200000000");
        // Compared as a std::string, because c.key is a character pointer and comparing it
        // directly would compare addresses.
        const bool asked = std::string(c.key) != "";
        ASSERT_EQ(shown("ZPDoNotAskAgainPopupScreen"), asked);
        if (asked) {
            ZPDoNotAskAgainPopupScreen* ask = ZPDoNotAskAgainPopupScreen::screen();
            EXPECT_EQ(ask->askKey, c.key);
            EXPECT_EQ(ask->title, c.title);
            // "Cancel": no prompt.
            ask->handleNodeActivity("cancelButtonTapped", nullptr, NodeActivityData());
            settle();
            EXPECT_FALSE(shown("ZPInputScreen"));
            // Cancelling is not remembered as an answer: submitting the same design again brings
            // the same question, and this time it is continued to the name prompt.
            submit(design(c.sticker), "Harvest-4200000000");
            ZPDoNotAskAgainPopupScreen::screen()->handleNodeActivity("continueButtonTapped", nullptr, NodeActivityData());
            settle();
        }
        // Each case ends by cancelling the name prompt, so no entry is made and the same contest
        // can serve for the next case.
        name("Night Shade", 0);
    }
    // Told not to ask again, the legendary sticker goes straight to the name.
    ZPDoNotAskAgainPopupScreen::setShouldNotAskAgain("SaveLegendary");
    // The remembered choice is stored per question key. It is set for "SaveLegendary", the key
    // that the gold sticker asked with above.
    submit(design("GoldStar"), "Harvest-4200000000");
    EXPECT_FALSE(shown("ZPDoNotAskAgainPopupScreen"));
    EXPECT_TRUE(shown("ZPInputScreen"));
    name("Night Shade", 0);
    EXPECT_TRUE(sent("SetDesign").empty());
}

TEST_F(ContestSubmissionTest, NotNowSendsWithoutASlotAndTheServerRecordsTheEntrantAndTheName)
{
    // The list is shown and hidden once so that it is loaded. Without this, the later check that
    // it has been unloaded would hold even if nothing had unloaded it.
    ContestsListScreen::screen()->show();
    settle();
    ContestsListScreen::screen()->hide();
    settle();
    submit(design("RareStar"), "Harvest-4200000000");
    ASSERT_TRUE(shown("ZPDoNotAskAgainPopupScreen"));
    ZPDoNotAskAgainPopupScreen::screen()->handleNodeActivity("continueButtonTapped", nullptr, NodeActivityData());
    settle();
    name("Night Shade");
    EXPECT_EQ(zptest::easyPopupTitle(), "SAVE YOUR DESIGN?");
    // The warning about the sticker is added because this design carries one; the second
    // submission below has none and gets the bare question.
    EXPECT_EQ(popupMessage(), "Would you like to also save this design to your " + row("KaloGun", "M1911")["name"] +
                                  " Loadouts? You have used a sticker and will not be able to re-save it later");
    EXPECT_FALSE(ContestsListScreen::screen()->isScreenLoaded()) << "fully unloaded before the send";
    ASSERT_TRUE(zptest::pressEasyPopupButton(0, [this] { frame(); }));
    // Read before the queue is waited for: the spinner covers the time between the send and the
    // server's answer and has to be gone afterwards.
    EXPECT_EQ(spinnerCount(), 1);
    ASSERT_TRUE(waitUntilIdle());
    settle();
    EXPECT_EQ(spinnerCount(), 0);

    const std::vector<json> sentDesigns = sent("SetDesign");
    ASSERT_EQ(sentDesigns.size(), 1u);
    EXPECT_EQ(sentDesigns[0]["contest"], "Harvest-4200000000");
    // The key is absent altogether, not set to null or zero, when the player does not save the
    // design.
    EXPECT_FALSE(sentDesigns[0].contains("loadoutSlot"));
    EXPECT_EQ(sentDesigns[0]["design"]["N"], "Night Shade");
    // design() sets neither the user ID nor the name, so both must have been filled in on the way
    // from the accepted item to the command.
    EXPECT_EQ(sentDesigns[0]["design"]["I"], ZPProductUserManager::sharedManager()->getUserID());
    EXPECT_EQ(sentDesigns[0]["design"]["U"], ZPProductUserManager::sharedManager()->name);
    const ZPRow entry = entryFor("4200000000");
    ASSERT_TRUE(entry.exists);
    EXPECT_EQ(entry["designName"], "Night Shade");
    // The entry keeps the design as JSON text in one column, so it is parsed before its fields can
    // be compared.
    const json stored = json::parse(entry["design"]);
    EXPECT_EQ(stored["I"], ZPProductUserManager::sharedManager()->getUserID());
    EXPECT_FALSE(CustomizeGunScreen::screen()->isScreenActive());

    // A second entry is refused: the failure text, no spinner left behind.
    submit(design(""), "Harvest-4200000000");
    // The refusal comes from the server, not from the screens: the second design passes the name
    // prompt and the save question just like the first.
    name("Second Try");
    EXPECT_EQ(popupMessage(), "Would you like to also save this design to your " + row("KaloGun", "M1911")["name"] +
                                  " Loadouts?");
    ASSERT_TRUE(zptest::pressEasyPopupButton(0, [this] { frame(); }));
    ASSERT_TRUE(waitUntilIdle());
    settle();
    EXPECT_EQ(spinnerCount(), 0);
    EXPECT_EQ(zptest::easyPopupTitle(), "PROBLEMS SUBMITTING DESIGN");
    EXPECT_NE(popupMessage().find("already entered"), std::string::npos) << popupMessage();
}

TEST_F(ContestSubmissionTest, YesSavesIntoALoadoutFirstAndSendsItsSlot)
{
    // A bare screen that notes what it hears, each notification as its name, a space and its data
    // as compact JSON.
    struct Listener : ZPScreen {
        void gotScreenNotification(const std::string& notification, json& data) override
        {
            heard.push_back(notification + " " + data.dump());
        }
        std::vector<std::string> heard;
    };
    auto listener = std::make_shared<Listener>();
    // Subscribed before the submission starts, so that a notification sent at any point of the
    // chain is heard.
    listener->subscribeGroup({"PreviewChanged"}, {});
    submit(design(""), "Jungle-4100086400");
    name("Canopy");
    // The cards as the start-up reads them, with the M1911's row the tap asked for.
    ASSERT_TRUE(row("KaloOwnedCards", "M1911").exists);
    // Run after the tap, because the card row asserted above has to exist when the manager reads
    // the cards; the loadouts screen opened next works on that card.
    ASSERT_TRUE(KaloCardManager::sharedManager()->startup());
    ASSERT_TRUE(zptest::pressEasyPopupButton(1, [this] { frame(); }));
    settle();
    LoadoutsScreen* loadouts = LoadoutsScreen::screen();
    ASSERT_TRUE(loadouts->isScreenActive());
    EXPECT_EQ(loadouts->mode, LoadoutsScreen::Save);
    EXPECT_EQ(loadouts->cardKey, "M1911");
    // Answering "Yes" only opens the loadouts in save mode. The entry waits until a slot has been
    // chosen.
    EXPECT_TRUE(sent("SetDesign").empty()) << "nothing before the save";
    // The index goes to the server unchanged: loadout 2 here is loadoutSlot 2 in the command
    // below.
    loadouts->saveToLoadoutWithIndex(2);
    settle();
    ASSERT_TRUE(waitUntilIdle());
    settle();
    const std::vector<json> sentDesigns = sent("SetDesign");
    ASSERT_EQ(sentDesigns.size(), 1u);
    EXPECT_EQ(sentDesigns[0]["loadoutSlot"], 2);
    EXPECT_EQ(sentDesigns[0]["contest"], "Jungle-4100086400");
    EXPECT_EQ(spinnerCount(), 0);
    EXPECT_EQ(entryFor("4100086400")["designName"], "Canopy");
    // dump() without arguments writes no spaces, so the expected text has none inside the braces.
    // Other notifications may come before or after it; only its presence is checked.
    EXPECT_NE(std::find(listener->heard.begin(), listener->heard.end(), "PreviewChanged {\"gun\":\"M1911\"}"),
              listener->heard.end());
    // The listener lives only as long as this test, so its subscription is ended before it goes
    // out of scope.
    listener->unsubscribeToAll();
}

}  // namespace contest_entry_screens_test
