// The avatar, banner and title selection over its bundled layout against the loopback game
// server: the lists it builds from the real store (collected first, rarity groups from
// Mythical down), the tab switch at the middle of the viewers' transition on the virtual clock,
// the preview, and leaving with "SetProfile" (or without it).

#include "ProfileBoardsKit.h"

#include "Profile/AvatarSelectScreen.h"
#include "SceneGraph/NodeBase.h"
#include "Screens/ZPOverlayScreen.h"
#include "Widgets/NodeWebImage.h"

namespace avatar_select_test {

using profile_boards_kit::Columns;
using profile_boards_kit::json;

AvatarSelectScreen* selection() { return AvatarSelectScreen::screen(); }

// The groups as one line: "OWNED: a b | EPIC: c".
std::string describe(const std::vector<ProfileItemGroup>& groups)
{
    // Rarities are printed as numbers, and each key brings its own leading space. A collected
    // group of a and b followed by c at rarity 2 reads "OWNED: a b | 2: c", and an empty collected
    // group reads just "OWNED:".
    std::string text;
    for (const ProfileItemGroup& group : groups) {
        if (!text.empty())
            text += " | ";
        text += group.rarity == ProfileItemGroup::kCollected ? std::string("OWNED") : std::to_string(group.rarity);
        text += ":";
        for (const std::string& key : group.keys)
            text += " " + key;
    }
    return text;
}

// Scene fixture with shortcuts into the screen: show() opens it, activity() and tap() call its
// handlers directly, and the remaining helpers read back what its nodes display.
class AvatarSelect : public profile_boards_kit::ProfileScreensScene {
protected:
    void show()
    {
        AvatarSelectScreen::showScreen();
        // Lets the opening finish before the check, so that tests start from a loaded screen.
        settle();
        ASSERT_TRUE(shown("AvatarSelectScreen"));
    }

    std::shared_ptr<NodeCollectionViewer> viewer(const std::string& name)
    {
        return selection()->typedNodeNamed<NodeCollectionViewer>(name, "test", true);
    }

    std::vector<std::string> sectionTitles(const std::string& name)
    {
        // One text per section, as title/cell type/item count. A viewer that currently has nothing
        // to show still has one untitled section and reads "/Small/0" or "/Title/0".
        std::vector<std::string> titles;
        if (auto list = viewer(name))
            for (const NodeCollectionSection& section : list->sections)
                titles.push_back(section.title + "/" + section.cellType + "/" + std::to_string(section.itemCount));
        return titles;
    }

    float offsetX(const std::string& name)
    {
        // A missing node gives -1, which cannot be mistaken for the two offsets the tests expect:
        // 0 in view and 10000 parked out of view.
        std::shared_ptr<NodeBase> node = selection()->nodeNamed(name, true, nullptr);
        return node ? node->getTransformation().offset.x : -1.0f;
    }

    std::string label(const std::string& name)
    {
        auto node = selection()->typedNodeNamed<NodeTextLabel>(name, "test", true);
        // A visible marker instead of an empty text, because an empty PlayerTitle is a valid
        // result when both titles are "NONE".
        return node ? node->getText() : "(missing)";
    }

    float captionRed(const std::string& name)
    {
        std::shared_ptr<NodeBase> node = selection()->nodeNamed(name, true, nullptr);
        return node ? node->getColor().x : -1.0f;
    }

    void activity(const std::string& name) { selection()->handleNodeActivity(name, nullptr, NodeActivityData()); }

    void tap(const std::string& viewerName, int section, int index)
    {
        // The viewer is passed along because both title lists use the same section and index
        // numbers; it tells the screen which side was tapped.
        selection()->itemWasTapped(0, section, index, viewer(viewerName).get());
    }

    // The demo look: two free avatars and an owned one, rarities 1 and 4 and one 6 left out.
    void demoLooks()
    {
        // Emptied first so that the section and index numbers used in the tests depend on the rows
        // below and on nothing else.
        for (const char* table : {"KaloCollectableAvatars", "KaloProfileBanner", "KaloProfileTitle", "KaloOwnedItems"})
            clearTable(table);
        // With no owned items, isFree decides what is collected: Recruit and Scout form section 0,
        // Warden at rarity 4 section 1 and Falconer at rarity 1 section 2. Tests that tap by
        // position rely on this layout.
        put("KaloCollectableAvatars", {{"key", "Recruit"}, {"name", "Recruit"}, {"isFree", "1"}, {"rarity", "0"}});
        put("KaloCollectableAvatars", {{"key", "Scout"}, {"name", "Scout"}, {"isFree", "1"}, {"rarity", "2"}});
        put("KaloCollectableAvatars", {{"key", "Falconer"}, {"name", "Falconer"}, {"isFree", "0"}, {"rarity", "1"}});
        put("KaloCollectableAvatars", {{"key", "Warden"}, {"name", "Warden"}, {"isFree", "0"}, {"rarity", "4"}});
        put("KaloProfileBanner", {{"key", "FieldGreen"}, {"name", "Field Green"}, {"isFree", "1"}, {"rarity", "0"}});
        put("KaloProfileBanner", {{"key", "Glacier"}, {"name", "Glacier"}, {"isFree", "0"}, {"rarity", "5"}});
        put("KaloProfileTitle",
            {{"key", "Rookie"}, {"name", "Rookie"}, {"isFree", "1"}, {"position", "Left"}, {"rarity", "0"}});
        put("KaloProfileTitle",
            {{"key", "Marksman"}, {"name", "Marksman"}, {"isFree", "1"}, {"position", "Right"}, {"rarity", "0"}});
        // Its position puts Champion in both title lists, uncollected, so each side has an item
        // that must be refused.
        put("KaloProfileTitle",
            {{"key", "Champion"}, {"name", "Champion"}, {"isFree", "0"}, {"position", "Both"}, {"rarity", "5"}});
        // The record starts with items that are collected, so leaving with an unchanged choice is
        // something the server accepts.
        user()->avatar = "Recruit";
        user()->banner = "FieldGreen";
        user()->leftTitle = "Rookie";
        user()->rightTitle = "Marksman";
        user()->name = "Tester";
    }
};

TEST_F(AvatarSelect, ListsPutCollectedItemsFirstThenRarityGroupsFromMythicalDown)
{
    // One stored row of a case. The values are raw text, so that malformed ones can be stored too;
    // a null position leaves the column unset, which differs from the empty text.
    struct Row {
        const char* key;
        const char* isFree;
        const char* rarity;
        const char* position;
        bool owned;
        bool active;
    };
    // One table content with the lists expected from it. A null expectation skips that list, and a
    // null avatars text also moves the case to the title table.
    struct Case {
        const char* name;
        std::vector<Row> rows;
        const char* avatars;  // the list of "KaloCollectableAvatars"
        const char* left;     // of "KaloProfileTitle" with the left clause (titles cases only)
        const char* right;
    };
    // The odd values aim at lenient parsing. An isFree of "10" would pass a check of the first
    // character and " 1" a number conversion; a rarity of "rare" or "" would become 0 and land in
    // the lowest group if read carelessly. The title without a position matters because in SQL a
    // comparison with NULL is not true, so a plain "not Right" condition would drop it.
    const std::vector<Case> cases = {
        {"an empty table still has its collected group", {}, "OWNED:", "OWNED:", "OWNED:"},
        {"only an isFree of exactly 1 collects",
         {{"a", "1", "0", "", false, true},
          {"b", "10", "0", "", false, true},
          {"c", "", "0", "", false, true},
          {"d", " 1", "0", "", false, true}},
         "OWNED: a | 0: b c d", nullptr, nullptr},
        {"an owned row collects, and a free owned item is listed once",
         {{"a", "0", "2", "", true, true}, {"b", "1", "2", "", true, true}, {"c", "0", "2", "", false, true}},
         "OWNED: a b | 2: c", nullptr, nullptr},
        {"a collected item whatever its rarity; an uncollected one outside 0-5 is left out",
         {{"a", "1", "9", "", false, true},
          {"b", "0", "6", "", false, true},
          {"c", "0", "-1", "", false, true},
          {"d", "0", "rare", "", false, true},
          {"e", "0", "", "", false, true}},
         "OWNED: a", nullptr, nullptr},
        {"rarity groups from 5 down to 0, the store's order within each",
         {{"m1", "0", "5", "", false, true},
          {"c1", "0", "0", "", false, true},
          {"l1", "0", "4", "", false, true},
          {"c2", "0", "0", "", false, true},
          {"u1", "0", "1", "", false, true},
          {"m2", "0", "5", "", false, true}},
         "OWNED: | 5: m1 m2 | 4: l1 | 1: u1 | 0: c1 c2", nullptr, nullptr},
        {"a row that is not usable is skipped", {{"a", "1", "0", "", false, false}, {"b", "0", "3", "", false, false}},
         "OWNED:", nullptr, nullptr},
        {"titles by position: Left only left, Right only right, any other text on both",
         {{"L", "1", "0", "Left", false, true},
          {"R", "1", "0", "Right", false, true},
          {"B", "1", "0", "Both", false, true},
          {"N", "0", "3", "", false, true}},
         nullptr, "OWNED: L B | 3: N", "OWNED: R B | 3: N"},
        {"a title row without a position is offered on both sides",
         {{"L", "1", "0", "Left", false, true}, {"U", "1", "0", nullptr, false, true}},
         nullptr, "OWNED: L U", "OWNED: U"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string table = c.avatars ? "KaloCollectableAvatars" : "KaloProfileTitle";
        // Both tables are emptied for each case, since keys such as "a" and "b" return with other
        // values and an old ownership row would still collect them.
        clearTable(table);
        clearTable("KaloOwnedItems");
        for (const Row& row : c.rows) {
            ZPRow stored(table, {{"key", row.key},
                                 {"name", row.key},
                                 {"isFree", row.isFree},
                                 {"rarity", row.rarity},
                                 {"isActive", row.active ? "1" : "0"}});
            // No position: the column stays SQL NULL.
            if (row.position)
                stored["position"] = row.position;
            put(table, stored.data);
            // Ownership is a row of its own that names the table and the key; the item's row is
            // unchanged by it.
            if (row.owned)
                put("KaloOwnedItems", {{"key", table + "+" + row.key}, {"itemType", table}, {"itemKey", row.key}});
        }
        // The same vector serves several calls without being emptied here. The right list must not
        // contain titles of the left one, so buildProfileItemGroups() has to replace the old
        // content.
        std::vector<ProfileItemGroup> groups;
        if (c.avatars) {
            AvatarSelectScreen::buildProfileItemGroups(table, "", groups);
            EXPECT_EQ(describe(groups), c.avatars);
        }
        if (c.left) {
            AvatarSelectScreen::buildProfileItemGroups(table, AvatarSelectScreen::kLeftTitleClause, groups);
            EXPECT_EQ(describe(groups), c.left);
            AvatarSelectScreen::buildProfileItemGroups(table, AvatarSelectScreen::kRightTitleClause, groups);
            EXPECT_EQ(describe(groups), c.right);
        }
    }
}

TEST_F(AvatarSelect, LoadingShowsTheRecordsChoiceAndSectionsWithNoneFirstInBothTitleLists)
{
    demoLooks();
    show();
    EXPECT_EQ(label("UsernameLabel"), "Tester");
    EXPECT_EQ(label("PlayerTitle"), "Rookie Marksman");
    EXPECT_EQ(selection()->chosenAvatar, "Recruit");
    EXPECT_EQ(selection()->chosenBanner, "FieldGreen");
    // "NONE" stands at index 0 of the collected group, which moves the real titles up by one:
    // Rookie is at index 1. The tapping test depends on that.
    EXPECT_EQ(describe(selection()->leftTitleGroups), "OWNED: NONE Rookie | 5: Champion");
    EXPECT_EQ(describe(selection()->rightTitleGroups), "OWNED: NONE Marksman | 5: Champion");
    EXPECT_EQ(offsetX("TitleSelectWrapper"), 10000.0f) << "the titles wait out of view";
    // Rarities 4 and 1 appear under the names LEGENDARY and UNCOMMON, and the rarities without
    // items get no section.
    EXPECT_EQ(sectionTitles("CollectionViewer"),
              (std::vector<std::string>{"OWNED/Small/2", "LEGENDARY/Small/1", "UNCOMMON/Small/1"}));
    // While the avatars are shown, the title viewers hold an empty section even though their
    // groups are already built.
    EXPECT_EQ(sectionTitles("LeftTitleCollectionViewer"), (std::vector<std::string>{"/Title/0"}));
    EXPECT_EQ(sectionTitles("RightTitleCollectionViewer"), (std::vector<std::string>{"/Title/0"}));

    // Section headers: the rarity badge for a rarity, none for "OWNED".
    auto list = viewer("CollectionViewer");
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(list->activeTitles.empty());
    // Borrows the nodes of a header already on screen, so that the populate call can be tried with
    // titles of the test's choosing.
    NodeVector header = list->activeTitles.begin()->second.nodes;
    ASSERT_GE(header.size(), 3u);
    // "OWNED" comes last on purpose: the nodes are reused, so the badge switched on for a rarity
    // has to be switched off again.
    for (const auto& [title, sprite, drawn] : {std::tuple{"LEGENDARY", "legendary_card", true},
                                               std::tuple{"COMMON", "common_card", true},
                                               std::tuple{"OWNED", "", false}}) {
        SCOPED_TRACE(title);
        selection()->populateTitleCellWithItem(0, "Small", title, header, list.get());
        EXPECT_EQ(std::dynamic_pointer_cast<NodeTextLabel>(header[1])->getText(), title);
        EXPECT_EQ(header[2]->getRenderEnabled(), drawn);
        if (drawn) {
            EXPECT_EQ(header[2]->getSprite(), sprite);
        }
    }

    // Cells: collected ones in full colour, the others dimmed.
    ASSERT_FALSE(list->activeCells.empty());
    NodeVector cell = list->activeCells.begin()->second.nodes;
    ASSERT_GE(cell.size(), 2u);
    // Section 0, item 1 is Scout, which is collected; section 1, item 0 further down is Warden,
    // which is not. The fourth colour component is the opacity, 1 against 0.4.
    selection()->populateCellWithItem(0, 0, 1, "Small", cell, list.get());
    EXPECT_EQ(cell[1]->getColor().w, 1.0f);
    selection()->populateCellWithItem(0, 1, 0, "Small", cell, list.get());
    EXPECT_FLOAT_EQ(cell[1]->getColor().w, 0.4f);
}

TEST_F(AvatarSelect, TheTabSwitchesAtTheMiddleOfTheViewersTransition)
{
    demoLooks();
    show();
    auto background = selection()->nodeNamed("Background", true, nullptr);
    ASSERT_NE(background, nullptr);
    // Kept so that the background can be put back before the last tab change is checked.
    const zcore::Vec4 start = background->getColor();

    activity("titleTabTapped");
    // selectedTab changes with the tap, shownTab when the viewers are refilled. Code that fills
    // cells has to go by shownTab, or it would read the new tab's groups into the old tab's
    // sections.
    EXPECT_EQ(selection()->selectedTab, AvatarSelectScreen::kTitleTab);
    EXPECT_EQ(selection()->shownTab, AvatarSelectScreen::kAvatarTab) << "the viewers still show the avatars";
    EXPECT_TRUE(viewer("CollectionViewer")->transitionActive);
    // A frame is 1/60 s, so 18 frames make 0.3 s, short of the middle at 0.375 s.
    for (int i = 0; i < 18; ++i)  // 0.3 s: before the middle of 0.75 s
        frame();
    EXPECT_EQ(selection()->shownTab, AvatarSelectScreen::kAvatarTab);
    EXPECT_EQ(offsetX("TitleSelectWrapper"), 10000.0f);
    // Now 30 frames in total, 0.5 s: past the middle but before the end, so the content has
    // changed while the transition still runs.
    for (int i = 0; i < 12; ++i)  // 0.5 s
        frame();
    EXPECT_EQ(selection()->shownTab, AvatarSelectScreen::kTitleTab);
    EXPECT_EQ(offsetX("CollectionViewer"), 10000.0f);
    EXPECT_EQ(offsetX("TitleSelectWrapper"), 0.0f);
    EXPECT_EQ(sectionTitles("LeftTitleCollectionViewer"),
              (std::vector<std::string>{"OWNED/Title/2", "MYTHICAL/Title/1"}));
    // The avatar viewer is moved away and emptied as well, the mirror image of the title viewers
    // at loading.
    EXPECT_EQ(sectionTitles("CollectionViewer"), (std::vector<std::string>{"/Small/0"}));
    // Brings the total to 60 frames, 1 s, beyond the 0.75 s of the transition and the background
    // action.
    frames(30);
    EXPECT_FALSE(viewer("CollectionViewer")->transitionActive);
    EXPECT_NEAR(background->getColor().x, 0.12f, 0.005f) << "TitleSelectRotateIn ran on the background";
    // The selected tab's caption is the brighter one at 0.69; the other two stay at 0.35.
    EXPECT_FLOAT_EQ(captionRed("TitleTab_Text"), 0.69f);
    EXPECT_FLOAT_EQ(captionRed("AvatarTab_Text"), 0.35f);
    EXPECT_FLOAT_EQ(captionRed("BannerTab_Text"), 0.35f);

    // The selected tab again: no transition, no action.
    activity("titleTabTapped");
    EXPECT_FALSE(viewer("CollectionViewer")->transitionActive);

    // Back to the avatars, then on to the banners: both run "TitleSelectRotateOut".
    activity("avatarTabTapped");
    frames(60);
    EXPECT_EQ(selection()->shownTab, AvatarSelectScreen::kAvatarTab);
    EXPECT_EQ(offsetX("CollectionViewer"), 0.0f);
    EXPECT_EQ(offsetX("TitleSelectWrapper"), 10000.0f);
    // The change back to the avatars has already left the background in the end colour of this
    // action. Without the reset, the check below would pass even if the action did not run again.
    background->setColor(start);
    activity("bannerTabTapped");
    frames(60);
    EXPECT_EQ(selection()->shownTab, AvatarSelectScreen::kBannerTab);
    EXPECT_NEAR(background->getColor().y, 0.1f, 0.005f) << "TitleSelectRotateOut ran between avatars and banners";
    EXPECT_EQ(sectionTitles("CollectionViewer"), (std::vector<std::string>{"OWNED/Banners/1", "MYTHICAL/Banners/1"}));
}

// Guards the refill against a layout without the title container: the lookup has to come before
// shownTab is changed, or the screen would claim a tab it cannot display.
TEST_F(AvatarSelect, AMissingContainerGivesNoSectionsAndKeepsTheShownTab)
{
    demoLooks();
    show();
    std::shared_ptr<NodeBase> wrapper = selection()->nodeNamed("TitleSelectWrapper", true, nullptr);
    ASSERT_NE(wrapper, nullptr);
    // An empty parent takes the wrapper out of the tree, so a search by name no longer finds it;
    // the local pointer keeps the node itself alive.
    wrapper->setParent(std::weak_ptr<NodeBase>());
    // Set directly instead of through a tap, so that no transition runs and the single call below
    // is what is tested.
    selection()->selectedTab = AvatarSelectScreen::kTitleTab;
    std::vector<NodeCollectionSection> sections;
    NodeNameLists cells, titles;
    selection()->getCollectionDetails(sections, cells, titles, viewer("CollectionViewer").get());
    EXPECT_TRUE(sections.empty());
    EXPECT_EQ(selection()->shownTab, AvatarSelectScreen::kAvatarTab);
}

TEST_F(AvatarSelect, TapsChooseCollectedItemsRefuseOthersAndLeavingSendsTheChoice)
{
    demoLooks();
    show();
    // Section 1 is uncollected: refused with the fading text, the choice kept.
    tap("CollectionViewer", 1, 0);
    EXPECT_EQ(fadingText(), "You have not collected this Avatar");
    EXPECT_EQ(selection()->chosenAvatar, "Recruit");
    EXPECT_TRUE(selection()->profileChanged) << "a refused tap still counts";
    // Section 0, item 1 is Scout, the second collected avatar.
    tap("CollectionViewer", 0, 1);
    EXPECT_EQ(selection()->chosenAvatar, "Scout");

    activity("titleTabTapped");
    frames(60);
    // Section 1 of the left list holds Champion alone.
    tap("LeftTitleCollectionViewer", 1, 0);
    EXPECT_EQ(fadingText(), "You have not collected this Title");
    tap("LeftTitleCollectionViewer", 0, 0);  // "NONE"
    EXPECT_EQ(selection()->chosenLeftTitle, "");
    // An empty side must not leave a stray space: the label is "Marksman", not " Marksman".
    EXPECT_EQ(label("PlayerTitle"), "Marksman");
    tap("RightTitleCollectionViewer", 0, 0);
    EXPECT_EQ(label("PlayerTitle"), "");
    // Index 1 is the first real title on either side, as index 0 is "NONE".
    tap("RightTitleCollectionViewer", 0, 1);
    tap("LeftTitleCollectionViewer", 0, 1);
    EXPECT_EQ(label("PlayerTitle"), "Rookie Marksman");
    // Ends on an empty left title, so that the command has to carry "no title" as a deliberate
    // choice.
    tap("LeftTitleCollectionViewer", 0, 0);

    activity("backButtonTapped");
    // The spinner is requested once while the answer is awaited and has to be released once; a
    // count that stays above 0 would keep it on screen.
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 1);
    ASSERT_TRUE(waitForServer());
    settle();
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    EXPECT_FALSE(shown("AvatarSelectScreen"));
    const std::vector<json> sent = commandsNamed("SetProfile");
    ASSERT_EQ(sent.size(), 1u);
    // The fallback "?" separates a field that was not sent from one sent empty, which matters for
    // titleLeft below.
    EXPECT_EQ(sent[0].value("avatar", "?"), "Scout");
    EXPECT_EQ(sent[0].value("banner", "?"), "FieldGreen");
    EXPECT_EQ(sent[0].value("titleLeft", "?"), "");
    EXPECT_EQ(sent[0].value("titleRight", "?"), "Marksman");
    // The server's answer, not the screen, changes the record.
    EXPECT_EQ(user()->avatar, "Scout");
    EXPECT_EQ(user()->leftTitle, "");
    EXPECT_EQ(user()->rightTitle, "Marksman");
    // The combined title follows from the two sides, here the right one alone.
    EXPECT_EQ(user()->title, "Marksman");

    // A new showing starts from the record with nothing pending; leaving sends nothing.
    show();
    EXPECT_FALSE(selection()->profileChanged);
    EXPECT_EQ(selection()->chosenAvatar, "Scout");
    activity("backButtonTapped");
    settle();
    EXPECT_FALSE(shown("AvatarSelectScreen"));
    // The count covers the whole test, so it stays at the one command sent by the first visit.
    EXPECT_EQ(commandsNamed("SetProfile").size(), 1u);
}

// The refused tap marks the profile as changed, so leaving sends the record's own values again.
TEST_F(AvatarSelect, ARefusedTapAloneStillSendsTheUnchangedChoice)
{
    demoLooks();
    show();
    activity("bannerTabTapped");
    frames(60);
    // Section 1, item 0 of the banner tab is Glacier, which is not collected.
    tap("CollectionViewer", 1, 0);
    EXPECT_EQ(fadingText(), "You have not collected this Banner");
    activity("backButtonTapped");
    ASSERT_TRUE(waitForServer());
    settle();
    const std::vector<json> sent = commandsNamed("SetProfile");
    // One command with all four fields, though the player touched just the banners: the screen
    // sends its whole choice, not the differences.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value("avatar", "?"), "Recruit");
    EXPECT_EQ(sent[0].value("banner", "?"), "FieldGreen");
    EXPECT_EQ(sent[0].value("titleLeft", "?"), "Rookie");
    EXPECT_EQ(sent[0].value("titleRight", "?"), "Marksman");
}

TEST_F(AvatarSelect, TheServerRefusesAnItemTheStoreWronglyCallsFreeAndTheScreenStillCloses)
{
    demoLooks();
    // The store says free; the server's own content says Warden is a rarity 4 item not owned.
    put("KaloCollectableAvatars", {{"key", "Warden"}, {"name", "Warden"}, {"isFree", "1"}, {"rarity", "4"}});
    show();
    // Being free in the store, Warden now joins the collected group as its third item, after
    // Recruit and Scout, and the screen accepts the tap.
    tap("CollectionViewer", 0, 2);
    ASSERT_EQ(selection()->chosenAvatar, "Warden");
    activity("backButtonTapped");
    ASSERT_TRUE(waitForServer());
    settle();
    EXPECT_FALSE(shown("AvatarSelectScreen"));
    // The refusal takes the same way out as a success: the spinner is released and the screen
    // closes, with one error box left to tell the player.
    EXPECT_EQ(ZPQuickSpinnerScreen::screen()->requestCount, 0);
    EXPECT_EQ(messageBoxTitles(), (std::vector<std::string>{"Error"}));
    EXPECT_EQ(user()->avatar, "Recruit") << "the choice is dropped";
}

}  // namespace avatar_select_test
