// The attachment lists, the first mount of a pick and the selection screen, against the real
// store holding the game server's attachment content (the rail scope, the suppressor the new
// player owns, the charm whose card nobody owns) and the bundled demo pistol built into a real
// node controller with its mounts, as the attachment editor holds it.

#include "../Collection/GunCardScreenKit.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../Cards/CardCatalogueKit.h"
#include "Cards/KaloCollectableCardManager.h"
#include "Common/KaloRarityHelpers.h"
#include "Collection/KaloCardManager.h"
#include "Customisation/AttachmentSelectionScreen.h"
#include "Customisation/SelectedAttachmentDetails.h"
#include "Items/NodeMount.h"
#include "Items/ZPItem.h"
#include "Items/ZPModification.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "ShownTexts.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"

namespace attachment_selection_test {

using nlohmann::json;

// type -> entries as "key:L" (locked) / "key:U", "+I" when installed.
using AttachmentListing = std::map<std::string, std::vector<std::string>>;

// Flattens a picker list into text that compares in one EXPECT_EQ. A factory part has no catalogue
// key, so it shows as "~" plus its node name: the removed magazine reads "~MagAttach:U", an
// installed suppressor "Suppressor:U+I".
AttachmentListing attachmentListing(const json& list)
{
    AttachmentListing out;
    for (const auto& [type, entries] : list.items()) {
        // Taking the reference creates the row before any entry is read, so a type with an empty
        // array still appears as {"Scope", {}} and stays distinct from a type that is missing
        // altogether.
        std::vector<std::string>& row = out[type];
        for (const json& entry : entries) {
            // A missing flag counts as false here and below: an entry without "External" is read
            // as a factory part, one without "Locked" as unlocked.
            std::string text = entry.value("External", false) ? entry.value("Key", std::string())
                                                              : "~" + entry.value("AttachNodeName", std::string());
            text += entry.value("Locked", false) ? ":L" : ":U";
            if (entry.value("Installed", false))
                text += "+I";
            row.push_back(text);
        }
    }
    return out;
}

// Fixture for the list tests, which call the picker's list-building methods directly and need no
// screen shown. The order is buildPistol, then aimPicker, then getAttachmentTypes and
// setupAttachmentData. Extra store rows must be in place before the lists are built.
class AttachmentSelectionTest : public gun_card_screen_kit::GunCardScreenScene {
protected:
    void SetUp() override
    {
        GunCardScreenScene::SetUp();
        // A fatal failure inside the base SetUp only returns from that function, so it has to be
        // checked here before the store is touched.
        if (HasFatalFailure())
            return;
        // The content rows go into the store before the two managers start up, so that both start
        // on a filled store. A row the store refuses ends the set-up with its table's name.
        for (const char* file : {"attachments.json", "cards.json"}) {
            const json content = card_catalogue_kit::contentFile(file);
            for (const auto& [table, rows] : content["tables"].items())
                for (const json& row : rows)
                    ASSERT_TRUE(store()->setRowValue(row, table)) << table;
        }
        ASSERT_TRUE(KaloCardManager::sharedManager()->startup());
        ASSERT_TRUE(KaloCollectableCardManager::sharedManager()->startup());
        picker = AttachmentSelectionScreen::screen();
    }
    void TearDown() override
    {
        // The fixture's own reference to the controller is dropped while the base scene is still
        // up, not after the scene has been taken down.
        editor.reset();
        GunCardScreenScene::TearDown();
    }

    // The demo pistol in an editor's controller, as the attachment editor builds it.
    void buildPistol(const std::string& itemJson = R"({"T": "KaloGun", "K": "DemoPistol"})")
    {
        // Each call makes a new controller and a new gun, so aimPicker has to run again
        // afterwards; until then the picker still points at the previous pair.
        editor = ZPNodeController::createNodeController();
        // The controller gets its camera, sized to the test surface, before the gun is generated
        // into it.
        auto camera = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 300), 0.0f, 0.0f, false, false);
        camera->setViewportSize(zcore::Size(float(kWidth), float(kHeight)));
        editor->setTransform(camera);
        gun = std::make_shared<ZPItem>(json::parse(itemJson), nullptr);
        gun->generateInNodeController(editor, nullptr, false, "");
        // Guards the tests against passing for the wrong reason: a pistol that was built without
        // mounts would give empty lists that look like a filtering result.
        ASSERT_FALSE(editor->getAllMountTypes().empty()) << "the demo pistol has no mounts";
    }
    // Fills in by hand the state that the list building reads. An empty allowed list means no
    // restriction, as the "new player" case shows. Only the key and resource ID follow gunKey; the
    // gun item stays the one built, which lets a test ask for a key with no card while a real
    // pistol is mounted.
    void aimPicker(const std::string& gunKey = "DemoPistol", const std::vector<ZPRow>& allowed = {})
    {
        picker->editorNodeController = editor;
        picker->gunItem = gun;
        picker->gunKey = gunKey;
        picker->gunBaseResourceID = "KaloGun+" + gunKey;
        picker->allowedAttachmentRows = allowed;
    }
    // Makes a card exist and be owned: one row describes the card and the item it stands for, a
    // second row under the same key records one owned copy. The manager is started again so that
    // it works from the new rows.
    static void ownCard(const std::string& card, const std::string& item, const std::string& type,
                        const std::string& rarity)
    {
        put("KaloCollectableCards", {{"key", card}, {"name", card}, {"isActive", "1"}, {"productTarget", "128"},
                                     {"itemType", type}, {"itemKey", item}, {"rarity", rarity},
                                     {"setKey", "TestSet"}, {"variantKey", "TestVariant"}, {"groupKey", "TestGroup"},
                                     {"isAward", "0"}});
        put("KaloOwnedCollectableCards", {{"key", card}, {"card", card}, {"count", "1"}, {"locked", "0"}});
        ASSERT_TRUE(KaloCollectableCardManager::sharedManager()->startup());
    }
    // Adds one active attachment to the catalogue. Width and rarity are passed as text, which lets
    // a test store "100" to check the comparison, or a rarity that is no number at all. The
    // default card "0" is for attachments not tied to a card of their own; the charms pass "1".
    static void putAttachment(const std::string& key, const std::string& type, const std::string& mountType,
                              const std::string& width, const std::string& rarity, const std::string& card = "0")
    {
        put("KaloAttachment", {{"key", key}, {"name", key}, {"isActive", "1"}, {"productTarget", "128"},
                               {"dateModified", "3"}, {"attachmentType", type}, {"mountType", mountType},
                               {"baseWidth", width}, {"rarity", rarity}, {"unlocksWithCard", card}});
    }

    // The shared screen object, not owned by the fixture. The static showForItem opens this same
    // screen, so tests can read its state through this pointer.
    AttachmentSelectionScreen* picker = nullptr;
    std::shared_ptr<ZPNodeController> editor;
    std::shared_ptr<ZPItem> gun;
};

// Builds the pistol afresh for each case and compares the standard and charm lists in full, so an
// extra entry or type fails as surely as a missing one.
TEST_F(AttachmentSelectionTest, ListsFollowOwnershipCardsContestsAndTheGunsOwnParts)
{
    // One situation and the two lists it must give. An empty "allowed" leaves the catalogue
    // unrestricted; otherwise only the named attachments may appear.
    struct Case {
        const char* name;
        const char* item;
        bool ownCharmCard;
        std::vector<std::string> allowed;
        AttachmentListing standard;
        AttachmentListing charms;
    };
    // In the contest case the types still come from the gun's mounts while the entries are
    // filtered, hence the empty "Scope" and "Charm". In the last case the missing magazine adds a
    // "Standard" type, and the suppressor already on the muzzle stays listed, marked as installed.
    // Types are in alphabetical order because the listing is a map.
    const std::vector<Case> cases = {
        {"new player", R"({"T": "KaloGun", "K": "DemoPistol"})", false, {},
         {{"Scope", {"RedDot:L"}}, {"Suppressor", {"Suppressor:U"}}},
         {{"Charm", {"LuckyCharm:L"}}}},
        {"charm card owned", R"({"T": "KaloGun", "K": "DemoPistol"})", true, {},
         {{"Scope", {"RedDot:L"}}, {"Suppressor", {"Suppressor:U"}}},
         {{"Charm", {"LuckyCharm:U"}}}},
        {"a contest allows the suppressor only: the scope's type stays, empty",
         R"({"T": "KaloGun", "K": "DemoPistol"})", false, {"Suppressor"},
         {{"Scope", {}}, {"Suppressor", {"Suppressor:U"}}},
         {{"Charm", {}}}},
        {"magazine taken off, suppressor on the muzzle",
         R"({"T": "KaloGun", "K": "DemoPistol", "M": [{"N": "MagAttach", "MN": "MagWell", "MT": 3}],
             "A": {"MuzzleMount": [{"K": "Suppressor", "T": "KaloAttachment",
                   "M": [{"N": "Attach", "MN": "MuzzleMount", "MT": 1, "P": 0.5}]}]}})",
         false, {},
         {{"Scope", {"RedDot:L"}}, {"Standard", {"~MagAttach:U"}}, {"Suppressor", {"Suppressor:U+I"}}},
         {{"Charm", {"LuckyCharm:L"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ownCharmCard)
            ownCard("TestCharmCard", "LuckyCharm", "KaloAttachment", "2");
        buildPistol(c.item);
        std::vector<ZPRow> allowed;
        for (const std::string& key : c.allowed)
            allowed.push_back(row("KaloAttachment", key));
        aimPicker("DemoPistol", allowed);
        // The charm flag is given twice, once to choose the types and once to build their entries,
        // and both must agree for a list to be consistent.
        const json standard = picker->setupAttachmentData(picker->getAttachmentTypes(false), false);
        const json charms = picker->setupAttachmentData(picker->getAttachmentTypes(true), true);
        EXPECT_EQ(attachmentListing(standard), c.standard);
        EXPECT_EQ(attachmentListing(charms), c.charms);
        // Only the last case has a factory part. Its text is the display name "Magazine", not the
        // node name "MagAttach", and it carries the mount it came from so that it can be put back
        // there.
        if (standard.contains("Standard")) {
            const json& part = standard["Standard"][0];
            EXPECT_EQ(part["AttachMountName"], "MagWell");
            EXPECT_EQ(part["Text"], "Magazine");
            EXPECT_EQ(part["Rarity"], 0);
        }
        // The cases share one store, so the ownership is undone before the next case, which
        // expects "LuckyCharm:L" again. Deleting the owned row is enough; the card's own row may
        // stay. The manager is restarted to notice the change.
        if (c.ownCharmCard) {
            store()->deleteRow("KaloOwnedCollectableCards", "TestCharmCard");
            ASSERT_TRUE(KaloCollectableCardManager::sharedManager()->startup());
        }
    }
}

// Covers the filtering and sorting rules with rows chosen so that a text comparison, a wrong sort
// or an unbound value would each change a list.
TEST_F(AttachmentSelectionTest, WidthsCompareAsNumbersTypesAreBoundCharmsPutUnlockedFirstAndBadRaritiesReadZero)
{
    // The pistol's widest rail is 60: "9" fits and "100" does not, though as text "9" > "60".
    putAttachment("ShortRail", "Scope", "Rail_", "9", "1");
    // Compared as text, "100" comes before "60" and would wrongly fit, just as "9" would wrongly
    // fail. Both rows are needed to catch a comparison that goes by characters.
    putAttachment("LongRail", "Scope", "Rail_", "100", "0");
    // A rarity that is not a number must not drop the row: it is listed with rarity 0 and a
    // message is logged.
    putAttachment("OddRarity", "Scope", "Rail_", "2", "rare");
    putAttachment("CommonCharm", "Charm", "Charm_", "1", "0", "1");
    putAttachment("MythicCharm", "Charm", "Charm_", "1", "5", "1");
    // A type with a quote is a value like any other, never part of the statement.
    putAttachment("QuotedType", "Bob's Rail') OR ('1'='1", "Rail_", "2", "0");
    // Of the two added charms that unlock with a card, only this one gets its card, so the charm
    // list holds both an unlocked and a locked entry.
    ownCard("TestMythicCharmCard", "MythicCharm", "KaloAttachment", "5");
    buildPistol();
    aimPicker();
    std::string output;
    json standard, charms;
    // The lists are assigned to variables outside the lambda, so one run supplies both the entries
    // and the log text checked below.
    output = zptest::resourcepackage::outputOf([&] {
        standard = picker->setupAttachmentData(picker->getAttachmentTypes(false), false);
        charms = picker->setupAttachmentData(picker->getAttachmentTypes(true), true);
    });
    // All three are locked, so rarity decides, lowest first: OddRarity reads as 0, ShortRail is 1
    // and RedDot is 3. LongRail is absent because 100 is wider than the 60 of the rail.
    EXPECT_EQ(attachmentListing(standard)["Scope"], (std::vector<std::string>{"OddRarity:L", "ShortRail:L", "RedDot:L"}));
    // MythicCharm has rarity 5 and would come after CommonCharm's 0 by rarity alone; it leads
    // because its card is owned.
    EXPECT_EQ(attachmentListing(charms)["Charm"], (std::vector<std::string>{"MythicCharm:U", "CommonCharm:L", "LuckyCharm:L"}));
    EXPECT_EQ(standard["Scope"][0]["Rarity"], 0);
    // The odd type name comes back unchanged as a key and holds just its own attachment. Had the
    // quote ended the value, the rest of the name would have altered which rows match.
    EXPECT_EQ(attachmentListing(standard)["Bob's Rail') OR ('1'='1"], (std::vector<std::string>{"QuotedType:L"}));
    EXPECT_NE(output.find("the rarity \"rare\" of attachment OddRarity is not a whole number"), std::string::npos)
        << output;
}

// Tells two empty results apart: without mounts the requested types remain with empty arrays,
// while without a card for the gun the whole result is an empty object and a message is logged.
TEST_F(AttachmentSelectionTest, AGunWithoutMountsOrWithoutACardGetsEmptyListsWithoutAFailingQuery)
{
    // No mounts: an empty tree in the editor's controller.
    editor = ZPNodeController::createNodeController();
    // The item is created but never generated into the controller, so there are no mounts to find
    // although the gun is the demo pistol.
    gun = std::make_shared<ZPItem>("KaloGun", "DemoPistol");
    aimPicker();
    std::string output = zptest::resourcepackage::outputOf([&] {
        EXPECT_TRUE(picker->getAttachmentTypes(false).empty());
        // The types are passed in by hand because the gun offers none; this reaches the entry
        // lookup with no mounts to match against.
        EXPECT_EQ(picker->setupAttachmentData({"Scope", "Suppressor"}, false),
                  json({{"Scope", json::array()}, {"Suppressor", json::array()}}));
    });
    // Leaving off the first letter matches both "Error" and "error" in the log.
    EXPECT_EQ(output.find("rror"), std::string::npos) << output;

    buildPistol();
    aimPicker("NoSuchGun");
    output = zptest::resourcepackage::outputOf([&] {
        // The pistol here has its mounts, so types are found; only the unknown key "NoSuchGun"
        // makes the result empty.
        EXPECT_EQ(picker->setupAttachmentData(picker->getAttachmentTypes(false), false), json::object());
    });
    EXPECT_NE(output.find("AttachmentSelectionScreen setupAttachmentData: No valid KaloCard with key NoSuchGun found. "
                          "Unable to set up attachment data."),
              std::string::npos)
        << output;
}

// Checks which mount, orientation and rail position a pick starts with. A position of 0.5 is the
// middle of the rail.
TEST_F(AttachmentSelectionTest, APickGoesToAFreeMountOfItsKindInTheMiddleOfARail)
{
    buildPistol(R"({"T": "KaloGun", "K": "DemoPistol",
                    "A": {"MuzzleMount": [{"K": "Suppressor", "T": "KaloAttachment",
                          "M": [{"N": "Attach", "MN": "MuzzleMount", "MT": 1, "P": 0.5}]}]}})");
    struct Case {
        const char* id;
        const char* mount;  // "" for none
        const char* orientation;
        float position;
    };
    // The muzzle is taken by the suppressor already: the only candidate is still chosen.
    const std::vector<Case> cases = {
        {"KaloAttachment+RedDot", "TopRail", "Up", 0.5f},
        {"KaloAttachment+Suppressor", "MuzzleMount", "Left", 0.5f},
        {"KaloAttachment+LuckyCharm", "CharmMount", "Up", 0.5f},
        {"KaloAttachment+NoSuchThing", "", "", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // A new object for each case, so a mount found for one pick cannot carry over into the
        // next, least of all into the one that must find none.
        SelectedAttachmentDetails details(editor, true, "Attach", c.id, "KaloGun+DemoPistol", "");
        const std::string output = zptest::resourcepackage::outputOf([&] { details.selectInitialMount(); });
        // The mount stays null when nothing fits, and is compared as an empty name. Orientation
        // and position then keep "" and 0.
        EXPECT_EQ(details.mount ? details.mount->getName() : std::string(), c.mount);
        EXPECT_EQ(details.mountOrientation, c.orientation);
        EXPECT_EQ(details.railPosition, c.position);
        if (!details.mount) {
            EXPECT_NE(output.find(std::string("SelectedAttachmentDetails selectInitialMount: No valid mounts detected for ") +
                                  c.id + "+Attach."),
                      std::string::npos)
                << output;
        }
    }
}

// A gun whose removed factory stock names neither its display orientation nor its display name:
// the fixture gun of the item tests, bundled beside the demo pistol.
class AttachmentFallbackTest : public AttachmentSelectionTest {
protected:
    // Adds the fixture gun on top of the packages of the base scene. The overwrite option matters
    // because copy_file otherwise throws when the target already exists.
    void addPackages(const std::string& packages) override
    {
        AttachmentSelectionTest::addPackages(packages);
        namespace fs = std::filesystem;
        const fs::path fixture = fs::path(zptest::fixturesDir()) / "item-packages" / "Packages";
        for (const char* part : {"Data.yaml", "Package.yaml"})
            fs::copy_file(fixture / (std::string("KaloGun+TestGun+") + part),
                          fs::path(packages) / (std::string("KaloGun+TestGun+") + part),
                          fs::copy_options::overwrite_existing);
        const fs::path sprites = fs::path(zptest::fixturesDir()) / "sprites";
        // The shared sprite sheet is copied under the gun's own resource name, so that
        // "KaloGun+TestGun" has a sprite map like any other package.
        fs::copy_file(sprites / "sheet.json", fs::path(packages) / "KaloGun+TestGun+SpriteMap.json",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(sprites / "sheet@ZP1X.png", fs::path(packages) / "KaloGun+TestGun+SpriteMap@ZP1X.png",
                      fs::copy_options::overwrite_existing);
    }
};

// Both fallbacks are met by one removed stock. The list must still offer the part, and each
// missing property must be named in the log.
TEST_F(AttachmentFallbackTest, ARemovedPartWithoutDisplayDataTakesItsFirstOrientationAndNodeName)
{
    buildPistol(R"({"T": "KaloGun", "K": "TestGun", "M": [{"N": "Stock", "MN": "StockMount", "MT": 3}]})");
    aimPicker("TestGun");
    json standard;
    const std::string output = zptest::resourcepackage::outputOf(
        [&] { standard = picker->setupAttachmentData(picker->getAttachmentTypes(false), false); });
    ASSERT_TRUE(standard.contains("Standard")) << standard.dump();
    ASSERT_EQ(standard["Standard"].size(), 1u);
    // The fallback text is the name of the node that draws the part, "StockPicture", and not
    // "Stock", the name of the attachment node holding it.
    EXPECT_EQ(standard["Standard"][0]["Text"], "StockPicture");
    EXPECT_EQ(standard["Standard"][0]["AttachMountName"], "StockMount");
    for (const char* line :
         {"AttachmentSelectionScreen setupAttachmentData: No \"DisplayOrientation\" property set for attachment node "
          "KaloGun+TestGun+Stock.",
          "AttachmentSelectionScreen setupAttachmentData: No \"DisplayName\" property set for attachment node "
          "KaloGun+TestGun+Stock."})
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
}

// Fixture for the tests that run the screen itself: open shows it for a fresh pistol, taps are
// delivered as the handler calls that the widgets would make, and whatever the screen hands back
// is collected in received.
class AttachmentSelectionScreenTest : public AttachmentSelectionTest {
protected:
    // Builds the pistol first because showForItem is given its controller and item. May be called
    // more than once in a test; received is not cleared in between.
    void open(const json& screenData = json::object())
    {
        buildPistol();
        AttachmentSelectionScreen::showForItem(editor, "DemoPistol", gun, screenData, {},
                                               [this](std::shared_ptr<SelectedAttachmentDetails> details) {
                                                   // A null pointer is recorded too. The size of
                                                   // received therefore tells whether the screen
                                                   // answered, and the entry tells whether something
                                                   // was picked.
                                                   received.push_back(details);
                                               });
        settle();
        ASSERT_TRUE(shown("AttachmentSelectionScreen"));
        ASSERT_TRUE(picker->collectionViewer);
    }
    // Sums up each section as title, cell type and item count, for example
    // "Scope/AttachmentCell4/1", in the order in which the picker holds them.
    std::vector<std::string> sectionTitles() const
    {
        std::vector<std::string> titles;
        for (const auto& section : picker->sections)
            titles.push_back(section.title + "/" + section.cellType + "/" + std::to_string(section.itemCount));
        return titles;
    }
    // Sends the button's message directly, so the result does not depend on where the layout puts
    // the button. The frames that follow must outlast the switch, or the sections read next would
    // still be the old ones.
    void tapCharmButton()
    {
        picker->handleNodeActivity("charmButtonTapped", nullptr, NodeActivityData());
        // The viewer swaps its content halfway through its 0.75 s switch.
        frames(60);
    }
    // The named node may be the label itself or a container around one, so both are tried. With
    // neither, the empty text makes the comparison in the test fail.
    std::string charmButtonText() const
    {
        auto button = picker->nodeNamed("CharmButton", false, nullptr);
        if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(button))
            return label->getText();
        if (button)
            if (auto inner = std::dynamic_pointer_cast<NodeTextLabel>(
                    button->getFirstDescendantMatching("NodeTextLabel", "", "", "", "", "")))
                return inner->getText();
        return std::string();
    }

    // Results in the order the screen delivered them, null for a screen left without a pick.
    std::vector<std::shared_ptr<SelectedAttachmentDetails>> received;
};

// The button text and the flag are checked on each switch, as is the return to the standard list
// when the screen is opened again.
TEST_F(AttachmentSelectionScreenTest, OpensOnTheStandardListAndTheCharmButtonSwitchesBothWays)
{
    open();
    EXPECT_EQ(picker->screenLayer, 25.0f);
    EXPECT_EQ(sectionTitles(), (std::vector<std::string>{"Scope/AttachmentCell4/1", "Suppressor/AttachmentCell3/1"}));
    tapCharmButton();
    EXPECT_TRUE(picker->showingCharms);
    EXPECT_EQ(charmButtonText(), "HIDE CHARMS");
    EXPECT_EQ(sectionTitles(), (std::vector<std::string>{"Charm/AttachmentCell6/1"}));
    tapCharmButton();
    EXPECT_FALSE(picker->showingCharms);
    EXPECT_EQ(charmButtonText(), "VIEW CHARMS");

    // Leaving on the charm list still reopens on the standard one.
    tapCharmButton();
    // The screen is left while the charms are showing, so the later check proves that opening
    // resets the flag. Going back still calls the callback, with null, so the caller learns that
    // nothing was chosen.
    picker->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData());
    settle();
    EXPECT_FALSE(shown("AttachmentSelectionScreen"));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], nullptr);
    open();
    EXPECT_FALSE(picker->showingCharms);
    EXPECT_EQ(sectionTitles().size(), 2u);
}

// Follows a refused tap and an accepted one on the same open screen.
TEST_F(AttachmentSelectionScreenTest, ALockedScopeAsksForAnEpicCardAndTheOwnedSuppressorIsHandedOnWithItsMount)
{
    // A Rare card (2) for the pistol is below the scope's Epic (3). Owning some card for the gun
    // is thus shown not to be enough.
    ownCard("TestPistolRare", "DemoPistol", "KaloGun", "2");
    open();
    // The scope's cell: its name, its factory picture and the card marker in the Epic colour.
    std::shared_ptr<NodeBase> scopeCell;
    // Every cell has a label of the same name, so the scope's cell is found by the text shown, and
    // the label's parent is taken as the cell. The parent is held weakly and must be locked before
    // use.
    for (const auto& node : picker->nodeController->getRootNode()->getAllDescendantsMatching("NodeTextLabel", "", "", "AttachLabel", "", ""))
        if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(node); label && label->getText() == "Red Dot Sight")
            scopeCell = label->getParent().lock();
    ASSERT_TRUE(scopeCell) << "no cell shows the scope";
    auto cardNode = scopeCell->getFirstDescendantMatching("", "", "", "CardNode", "", "");
    ASSERT_TRUE(cardNode);
    EXPECT_TRUE(cardNode->getRenderEnabled());
    EXPECT_EQ(cardNode->getColor(), getRarityColor(3));
    EXPECT_TRUE(scopeCell->getFirstDescendantMatching("", "", "", "RedDot_Preview", "", ""));
    // Scope section 0 (rarity 3, Epic, not owned; the pistol's best card is Rare).
    picker->itemWasTapped(0, 0, 0, picker->collectionViewer.get());
    settle();
    EXPECT_EQ(zptest::easyPopupTitle(), "EPIC CARD REQUIRED");
    // A refused tap neither calls back nor closes the screen, so the single result counted further
    // down can only come from the suppressor.
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(shown("AttachmentSelectionScreen"));

    // The suppressor is the only entry of section 1, which follows the scope's section 0.
    picker->itemWasTapped(1, 1, 0, picker->collectionViewer.get());
    settle();
    ASSERT_EQ(received.size(), 1u);
    ASSERT_TRUE(received[0]);
    EXPECT_TRUE(received[0]->isExternal);
    EXPECT_EQ(received[0]->baseResourceID, "KaloAttachment+Suppressor");
    EXPECT_EQ(received[0]->gunBaseResourceID, "KaloGun+DemoPistol");
    // The mount is already chosen when the pick is handed on; the receiver does not have to look
    // for one.
    ASSERT_TRUE(received[0]->mount);
    EXPECT_EQ(received[0]->mount->getName(), "MuzzleMount");
    EXPECT_FALSE(shown("AttachmentSelectionScreen"));
}

// The option lifts the card requirement from standard entries only. The charm is tried first, so
// the empty received list proves the refusal before the scope is accepted.
TEST_F(AttachmentSelectionScreenTest, UnlockAllOpensStandardEntriesButALockedCharmStillRefuses)
{
    open({{"UnlockAllAttachments", true}});
    tapCharmButton();
    picker->itemWasTapped(0, 0, 0, picker->collectionViewer.get());
    settle();
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(shown("AttachmentSelectionScreen"));
    tapCharmButton();
    // The Epic scope goes through without any card.
    picker->itemWasTapped(0, 0, 0, picker->collectionViewer.get());
    settle();
    ASSERT_EQ(received.size(), 1u);
    ASSERT_TRUE(received[0]);
    EXPECT_EQ(received[0]->baseResourceID, "KaloAttachment+RedDot");
    ASSERT_TRUE(received[0]->mount);
    EXPECT_EQ(received[0]->mount->getName(), "TopRail");
    EXPECT_EQ(received[0]->railPosition, 0.5f);
}

// Shows the screen itself instead of calling open, which would build a complete pistol with
// nothing to put back.
TEST_F(AttachmentSelectionScreenTest, ARemovedFactoryPartClosesAtOnceAsAnInternalPick)
{
    buildPistol(R"({"T": "KaloGun", "K": "DemoPistol", "M": [{"N": "MagAttach", "MN": "MagWell", "MT": 3}]})");
    AttachmentSelectionScreen::showForItem(editor, "DemoPistol", gun, json::object(), {},
                                           [this](std::shared_ptr<SelectedAttachmentDetails> details) {
                                               received.push_back(details);
                                           });
    settle();
    ASSERT_EQ(sectionTitles(), (std::vector<std::string>{"Scope/AttachmentCell4/1", "Standard/AttachmentCell4/1",
                                                         "Suppressor/AttachmentCell3/1"}));
    // The entry is addressed by its type and its place within that type. No frames are run before
    // the checks, so the callback has to fire within this call.
    picker->tapAttachment({{"AttachmentType", "Standard"}, {"AttachmentNumber", 0}});
    ASSERT_EQ(received.size(), 1u);
    ASSERT_TRUE(received[0]);
    EXPECT_FALSE(received[0]->isExternal);
    EXPECT_EQ(received[0]->attachNodeName, "MagAttach");
    EXPECT_EQ(received[0]->attachMountName, "MagWell");
    EXPECT_EQ(received[0]->baseResourceID, "KaloGun+DemoPistol");
    // Unlike a catalogue pick, a factory part gets no mount, position or orientation here. It is
    // identified by the names of its node and its original mount, "MagAttach" and "MagWell".
    EXPECT_EQ(received[0]->mount, nullptr);
    EXPECT_EQ(received[0]->railPosition, 0.0f);
    EXPECT_TRUE(received[0]->mountOrientation.empty());
}

}  // namespace attachment_selection_test
