// The range gun picker over its bundled layout, opened from the lobby against the loopback game
// server: the two sections and their order, the selected gun's panel and bars, the name search,
// taps on the lists, the hand-over of the best card to the lobby and the reopening, and the sizes
// its and the lobby's pictures stand at.
#include "RangeLobbyKit.h"

#include <algorithm>

#include "Range/KaloRangeManager.h"
#include "Range/TargetRangeSelectGunScreen.h"
#include "SceneGraph/NodeActivityData.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPInputScreen.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeProgressIndicator.h"
#include "Widgets/NodeTextEdit.h"
#include "Widgets/NodeWebImage.h"
#include "Widgets/ZPScrollMotion.h"
#include "MainThreadPump.h"
#include "Rendering/ZPDynamicTextureDrawer.h"

namespace range_gun_picker_test {

using namespace range_lobby_kit;

json gunRow(const std::string& key, const std::string& name, const std::string& rof, const std::string& rounds)
{
    return {{"key", key}, {"name", name}, {"dateModified", 1}, {"isActive", "1"}, {"productTarget", "128"},
            {"versionAvailable", "1"}, {"pixelsPerMillimeter", 1}, {"widthInMM", 120}, {"heightInMM", 40},
            {"gunType", "Pistol"}, {"firingModes", "[\"1\"]"}, {"rounds", rounds}, {"ROF", rof},
            {"weight", "1.0"}, {"length", "200"}};
}

json cardRow(const std::string& key, const std::string& gun, int rarity, const char* active = "1")
{
    return {{"key", key}, {"name", key}, {"dateModified", 1}, {"isActive", active}, {"productTarget", "128"},
            {"itemType", "KaloGun"}, {"itemKey", gun}, {"rarity", std::to_string(rarity)}, {"setKey", "DemoSet"},
            {"variantKey", "Standard"}, {"groupKey", "Dawn Patrol"}, {"points", "10"}, {"versionAvailable", "1"}};
}

// Collected: Zulu (level 2), Bravo (5), alpha (2), Oscar (0), Echo (3) and Hotel, whose card
// claims a rarity past the six levels. Uncollected: Yankee (its only card has no copy left) and
// Able (its only card is inactive).
LobbyContent pickerContent()
{
    LobbyContent content;
    content.tables["KaloGun"] = json::array({gunRow("PickZulu", "Zulu", "600", "15"), gunRow("PickBravo", "Bravo", "700", "17"),
                                             gunRow("PickAlpha", "alpha", "500", "12"), gunRow("PickOscar", "Oscar", "400", "8"),
                                             gunRow("PickEcho", "Echo", "900", "30"), gunRow("PickYankee", "Yankee", "300", "6"),
                                             gunRow("PickAble", "Able", "350", "7"), gunRow("PickHotel", "Hotel", "800", "20")});
    content.tables["KaloCollectableCards"] =
        json::array({cardRow("PickZuluCard", "PickZulu", 2), cardRow("PickBravoCard", "PickBravo", 5),
                     cardRow("PickBravoLow", "PickBravo", 1), cardRow("PickAlphaCard", "PickAlpha", 2),
                     cardRow("PickOscarCard", "PickOscar", 0), cardRow("PickEchoCard", "PickEcho", 3),
                     cardRow("PickYankeeCard", "PickYankee", 3), cardRow("PickAbleCard", "PickAble", 4, "0"),
                     cardRow("PickHotelCard", "PickHotel", 9)});
    for (const char* card : {"PickZuluCard", "PickBravoCard", "PickBravoLow", "PickAlphaCard", "PickOscarCard", "PickEchoCard",
                             "PickAbleCard", "PickHotelCard"})
        content.startingCards.push_back({{"card", card}, {"count", 1}});
    content.startingCards.push_back({{"card", "PickYankeeCard"}, {"count", 0}});
    return content;
}

class TargetRangeSelectGunScreenTest : public RangePickerFixture {
protected:
    LobbyContent content() const override { return pickerContent(); }

    TargetRangeSelectGunScreen* openPicker(bool eventMode = false)
    {
        openLobby(eventMode);
        EXPECT_TRUE(lobby->handleNodeActivity("changeGunPressed", nullptr, NodeActivityData()));
        TargetRangeSelectGunScreen* picker = TargetRangeSelectGunScreen::screen();
        EXPECT_TRUE(framesUntil([&] { return shown("TargetRangeSelectGunScreen") && picker->isScreenLoaded(); }));
        settle();
        return picker;
    }

    void closePicker(TargetRangeSelectGunScreen* picker)
    {
        picker->handleNodeActivity("backButtonTapped", nullptr, NodeActivityData());
        settle();
        ASSERT_FALSE(shown("TargetRangeSelectGunScreen"));
    }

    static std::vector<std::string> names(const std::vector<const ZPRow*>& rows, bool testGunsOnly = false)
    {
        std::vector<std::string> out;
        for (const ZPRow* row : rows)
            if (!testGunsOnly || (*row)["key"].rfind("Pick", 0) == 0)
                out.push_back((*row)["name"]);
        return out;
    }

    static int level(const std::string& gun)
    {
        return KaloCollectableCardManager::sharedManager()->getOwnedRarityForGun(gun);
    }


    static bool renders(ZPScreen& screen, const char* name)
    {
        const auto found = screen.nodeNamed(name, false, nullptr);
        return found && found->getRenderEnabled();
    }
};

}  // namespace range_gun_picker_test

using namespace range_gun_picker_test;

// The lobby's button opens the picker over it: the range guns split by whether the player holds
// a copy of a card of them (no copy left, or only an inactive card, is uncollected), the collected
// ones by level then byte order of the names, the others by name, both sections declared with
// their titles, and the first collected gun selected.
TEST_F(TargetRangeSelectGunScreenTest, TheListsSplitAndOrderTheRangeGuns)
{
    TargetRangeSelectGunScreen* picker = openPicker();
    EXPECT_TRUE(shown("TargetRangePrepScreen")) << "the lobby stays under the picker";

    EXPECT_EQ(names(picker->collectedGuns, true), (std::vector<std::string>{"Hotel", "Bravo", "Echo", "Zulu", "alpha", "Oscar"}));
    const std::vector<std::string> uncollected = names(picker->uncollectedGuns, true);
    EXPECT_EQ(uncollected, (std::vector<std::string>{"Able", "Yankee"}));
    // The whole lists keep the orders, the catalogue's guns included.
    EXPECT_TRUE(std::is_sorted(picker->collectedGuns.begin(), picker->collectedGuns.end(), [](const ZPRow* a, const ZPRow* b) {
        const int la = level((*a)["key"]), lb = level((*b)["key"]);
        return la != lb ? la > lb : (*a)["name"] < (*b)["name"];
    }));
    const std::vector<std::string> allUncollected = names(picker->uncollectedGuns);
    EXPECT_TRUE(std::is_sorted(allUncollected.begin(), allUncollected.end()));
    const auto& owned = KaloCollectableCardManager::sharedManager()->ownedGuns;
    for (const ZPRow* row : picker->collectedGuns)
        EXPECT_TRUE(owned.count((*row)["key"])) << (*row)["key"];
    for (const ZPRow* row : picker->uncollectedGuns)
        EXPECT_FALSE(owned.count((*row)["key"])) << (*row)["key"];
    EXPECT_EQ(picker->rangeGunKeys.count("RangeLauncher"), 0u) << "launchers stay off the range";
    EXPECT_EQ(picker->collectedGuns.size() + picker->uncollectedGuns.size(), picker->rangeGuns.size());

    ASSERT_NE(picker->collectionViewer, nullptr);
    ASSERT_EQ(picker->collectionViewer->sections.size(), 2u);
    EXPECT_EQ(picker->collectionViewer->sections[0].title, "COLLECTED GUNS");
    EXPECT_EQ(picker->collectionViewer->sections[1].title, "UNCOLLECTED GUNS");
    EXPECT_EQ(picker->collectionViewer->sections[0].itemCount, static_cast<int>(picker->collectedGuns.size()));
    EXPECT_EQ(picker->collectionViewer->sections[1].itemCount, static_cast<int>(picker->uncollectedGuns.size()));
    ASSERT_FALSE(picker->collectedGuns.empty());
    EXPECT_EQ(picker->selectedGunKey, (*picker->collectedGuns.front())["key"]);
}

// The panel of a selected gun: name, firing mode, rate of fire and rounds of its level's stats,
// the level's card badge, and for each handling stat six bars with the levels' values, the
// player's level on top, the higher levels behind, the common bar at its layout's layer. A level
// past the six is shown as the last one, with no bar on top.
TEST_F(TargetRangeSelectGunScreenTest, ThePanelShowsTheGunAtThePlayersLevel)
{
    TargetRangeSelectGunScreen* picker = openPicker();
    const float commonLayer = picker->nodeNamed("StabilityBarC", false, nullptr)->getLayerField();
    const struct {
        const char* gun;
        int level;
        std::size_t entry;
        const char* sprite;
    } cases[] = {{"PickOscar", 0, 0, "common_card"},
                 {"PickEcho", 3, 3, "epic_card"},
                 {"PickBravo", 5, 5, "mythical_card"},
                 {"PickHotel", 9, 5, "mythical_card"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gun);
        ASSERT_EQ(level(c.gun), c.level);
        picker->selectGun(c.gun);
        EXPECT_EQ(picker->selectedGunKey, c.gun);
        const std::vector<KaloRangeGunStats> stats = KaloRangeManager::sharedManager()->getStatsForGun(c.gun);
        ASSERT_EQ(stats.size(), 6u);
        const auto wrapper = picker->nodeNamed("GunDetailsWrapper", false, nullptr);
        ASSERT_NE(wrapper, nullptr);
        const auto label = [&](const char* name) {
            const auto found = std::dynamic_pointer_cast<NodeTextLabel>(picker->nodeNamed(name, false, wrapper));
            return found ? found->getText() : std::string("<none>");
        };
        EXPECT_EQ(label("GunTitle"), stats[0].name);
        EXPECT_EQ(label("FireMode"), KaloRangeManager::sharedManager()->getFiringModeName(stats[0].firingMode));
        EXPECT_EQ(label("ROFValue"), std::to_string(stats[c.entry].rateOfFire));
        EXPECT_EQ(label("CapacityValue"), std::to_string(stats[c.entry].rounds));
        EXPECT_EQ(picker->nodeNamed("GunRarity", false, wrapper)->getSprite(), c.sprite);
        const struct {
            const char* bar;
            float KaloRangeGunStats::*value;
        } bars[] = {{"StabilityBar", &KaloRangeGunStats::stability},
                    {"ReloadBar", &KaloRangeGunStats::reload},
                    {"RecoilHorControlBar", &KaloRangeGunStats::recoilHorControl},
                    {"RecoilVertControlBar", &KaloRangeGunStats::recoilVertControl}};
        for (const auto& b : bars)
            for (int i = 0; i < 6; ++i) {
                const std::string name = b.bar + TargetRangeSelectGunScreen::kLevelLetters[static_cast<std::size_t>(i)];
                const auto bar = picker->typedNodeNamed<NodeProgressIndicator>(name, "test");
                ASSERT_NE(bar, nullptr) << name;
                EXPECT_FLOAT_EQ(bar->getProgressPercent(), std::clamp(stats[static_cast<std::size_t>(i)].*b.value, 0.0f, 1.0f))
                    << name;
                const float expected = i == 0 ? commonLayer : i == c.level ? 50.0f : -static_cast<float>(i + 1);
                EXPECT_EQ(bar->getLayerField(), expected) << name;
            }
    }
}

// The pictures stand as large as the layouts make them, twice as wide as high as the factory
// pictures are: the picker panel's gun 256 layout units high, and in the lobby behind it the
// gun 224, the reticle 160 and the level 256, square as the level pictures are, clear of the
// title above it (a web image takes its display height as its scale).
TEST_F(TargetRangeSelectGunScreenTest, ThePanelAndLobbyPicturesTakeTheHeightsTheLayoutsGive)
{
    TargetRangeSelectGunScreen* picker = openPicker();
    const auto size = [](ZPScreen* screen, const char* name, const std::shared_ptr<NodeBase>& under) {
        const auto web = std::dynamic_pointer_cast<NodeWebImage>(screen->nodeNamed(name, false, under));
        return web ? web->getSpriteSize() : zcore::Size(0.0f, 0.0f);
    };
    const auto wrapper = picker->nodeNamed("GunDetailsWrapper", false, nullptr);
    ASSERT_NE(wrapper, nullptr);
    const struct {
        ZPScreen* screen;
        const char* image;
        std::shared_ptr<NodeBase> under;
        float width, height;
    } cases[] = {{picker, "GunWebImage", wrapper, 512.0f, 256.0f},
                 {lobby, "PlayerLoadout", nullptr, 448.0f, 224.0f},
                 {lobby, "PlayerReticle", nullptr, 160.0f, 160.0f},
                 {lobby, "LevelOverviewBG", nullptr, 256.0f, 256.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        const zcore::Size drawn = size(c.screen, c.image, c.under);
        EXPECT_FLOAT_EQ(drawn.width, c.width);
        EXPECT_FLOAT_EQ(drawn.height, c.height);
    }
}

// The search: typed in the popup, in any case and any part of the name, it narrows both sections
// from the full lists and shows the clear face; an empty text or no hit changes nothing (no hit
// says so); the search button then clears it at once, without the popup.
TEST_F(TargetRangeSelectGunScreenTest, TheSearchNarrowsBothSectionsAndTheButtonClearsIt)
{
    TargetRangeSelectGunScreen* picker = openPicker();
    const std::size_t allCollected = picker->collectedGuns.size();
    const std::size_t allUncollected = picker->uncollectedGuns.size();
    // The list's flip swaps the sections in its middle.
    const auto relisted = [&] { ASSERT_TRUE(framesUntil([&] { return !picker->collectionViewer->transitionActive; })); };
    const auto type = [&](const std::string& text) {
        EXPECT_TRUE(picker->handleNodeActivity("searchButtonTapped", nullptr, NodeActivityData()));
        settle();
        ZPInputScreen* form = ZPInputScreen::screen();
        EXPECT_TRUE(shown("ZPInputScreen"));
        EXPECT_EQ(form->title, "FIND GUN");
        EXPECT_EQ(form->fieldTitles, std::vector<std::string>{"All or Part of a Gun Name"});
        EXPECT_EQ(form->buttonTexts, (std::vector<std::string>{"CANCEL", "SEARCH"}));
        const auto field = std::dynamic_pointer_cast<NodeTextEdit>(form->nodeNamed("Field1of1", false, nullptr));
        ASSERT_NE(field, nullptr);
        field->setText(text);
        form->handleNodeActivity("button2", nullptr, NodeActivityData());
        settle();
        relisted();
    };

    type("");
    EXPECT_FALSE(picker->searchActive) << "an empty text does nothing";
    EXPECT_EQ(picker->collectionViewer->sections[0].itemCount, static_cast<int>(allCollected));

    type("ABL");
    EXPECT_TRUE(picker->searchActive);
    EXPECT_EQ(names(picker->filteredCollectedGuns), std::vector<std::string>{});
    EXPECT_EQ(names(picker->filteredUncollectedGuns), std::vector<std::string>{"Able"});
    EXPECT_TRUE(renders(*picker, "XIcon"));
    EXPECT_FALSE(renders(*picker, "SearchIcon"));
    ASSERT_EQ(picker->collectionViewer->sections.size(), 2u) << "an empty section is still declared";
    EXPECT_EQ(picker->collectionViewer->sections[0].itemCount, 0);
    EXPECT_EQ(picker->collectionViewer->sections[1].itemCount, 1);

    // Straight from the full lists, not from the result above: the middle of a name.
    picker->searchForGun("ravo");
    settle();
    relisted();
    EXPECT_EQ(names(picker->filteredCollectedGuns), std::vector<std::string>{"Bravo"});
    EXPECT_TRUE(picker->filteredUncollectedGuns.empty());
    EXPECT_EQ(picker->collectionViewer->sections[0].itemCount, 1);

    picker->searchForGun("no such gun");
    settle();
    ASSERT_TRUE(shown("ZPEasyPopupScreen"));
    EXPECT_EQ(text(*ZPEasyPopupScreen::screen(), "TitleLabel"), "NO GUNS FOUND");
    EXPECT_EQ(names(picker->filteredCollectedGuns), std::vector<std::string>{"Bravo"}) << "the earlier search holds";
    EXPECT_TRUE(picker->searchActive);
    ZPEasyPopupScreen::screen()->handleNodeActivity("button1", nullptr, NodeActivityData());
    settle();

    EXPECT_TRUE(picker->handleNodeActivity("searchButtonTapped", nullptr, NodeActivityData()));
    settle();
    relisted();
    EXPECT_FALSE(shown("ZPInputScreen")) << "the tap clears instead of asking";
    EXPECT_FALSE(picker->searchActive);
    EXPECT_EQ(picker->filteredCollectedGuns.size(), allCollected);
    EXPECT_EQ(picker->filteredUncollectedGuns.size(), allUncollected);
    EXPECT_EQ(picker->collectionViewer->sections[0].itemCount, static_cast<int>(allCollected));
    EXPECT_TRUE(renders(*picker, "SearchIcon"));
    EXPECT_FALSE(renders(*picker, "XIcon"));
}

// Taps: a collected gun is selected; an uncollected one only says it cannot be used; past the
// end of a section nothing happens.
TEST_F(TargetRangeSelectGunScreenTest, OnlyACollectedGunCanBeSelectedByATap)
{
    TargetRangeSelectGunScreen* picker = openPicker();
    picker->itemWasTapped(0, 0, 1, picker->collectionViewer.get());
    const std::string second = (*picker->collectedGuns[1])["key"];
    EXPECT_EQ(picker->selectedGunKey, second);
    picker->itemWasTapped(0, 1, 0, picker->collectionViewer.get());
    EXPECT_EQ(fadingText(), "You cannot use a gun you have not collected");
    EXPECT_EQ(picker->selectedGunKey, second);
    picker->itemWasTapped(0, 0, static_cast<int>(picker->collectedGuns.size()), picker->collectionViewer.get());
    picker->itemWasTapped(0, 0, -1, picker->collectionViewer.get());
    EXPECT_EQ(picker->selectedGunKey, second);
}

// "startTapped" hands the selected gun's best owned card to the lobby, which stores and shows it,
// and closes the picker; back hands nothing over. With no collected gun selected the picker
// asks for one and stores nothing (the empty card would fail as illegal at every use); a
// launcher is refused.
TEST_F(TargetRangeSelectGunScreenTest, StartHandsTheBestCardToTheLobby)
{
    TargetRangeSelectGunScreen* picker = openPicker();
    picker->selectGun("PickZulu");
    closePicker(picker);
    EXPECT_FALSE(env()->doesDataExistForKey(TargetRangePrepScreen::kCardKey)) << "back hands nothing over";

    lobby->handleNodeActivity("changeGunPressed", nullptr, NodeActivityData());
    ASSERT_TRUE(framesUntil([&] { return picker->isScreenLoaded(); }));
    settle();
    EXPECT_EQ(picker->selectedGunKey, "PickZulu") << "the remembered gun is selected again";

    const struct {
        const char* selected;
        const char* hint;
    } refused[] = {{"", "Choose a gun first"},
                   {"PickYankee", "Choose a gun first"},
                   {"RangeLauncher", "You cannot currently use launchers on the range"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.selected);
        picker->selectedGunKey = c.selected;
        EXPECT_TRUE(picker->handleNodeActivity("startTapped", nullptr, NodeActivityData()));
        settle();
        EXPECT_EQ(fadingText(), c.hint);
        EXPECT_TRUE(shown("TargetRangeSelectGunScreen"));
        EXPECT_FALSE(env()->doesDataExistForKey(TargetRangePrepScreen::kCardKey));
    }

    picker->selectGun("PickBravo");
    EXPECT_TRUE(picker->handleNodeActivity("startTapped", nullptr, NodeActivityData()));
    settle();
    EXPECT_FALSE(shown("TargetRangeSelectGunScreen"));
    EXPECT_EQ(lobby->activeCardKey, "PickBravoCard") << "the rarity 5 card, not the rarity 1 one";
    EXPECT_EQ(env()->getValueForKey<std::string>(TargetRangePrepScreen::kCardKey, ""), "PickBravoCard");
    EXPECT_EQ(text(*lobby, "GunLabel"), "Bravo");
    EXPECT_EQ(node(*lobby, "PlayerRarity")->getSprite(), "mythical_card");
}

// In event mode the picker lists only the guns of the event's limit: a remembered gun outside it
// gives way to the first collected gun of the event.
TEST_F(TargetRangeSelectGunScreenTest, AnEventsLimitReplacesARememberedGunOutsideIt)
{
    TargetRangeSelectGunScreen* picker = openPicker();
    picker->selectGun("PickEcho");
    closePicker(picker);
    closeLobby();

    picker = openPicker(true);
    std::vector<std::string> keys(picker->rangeGunKeys.begin(), picker->rangeGunKeys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"Glock17", "M1911"}));
    ASSERT_FALSE(picker->collectedGuns.empty());
    EXPECT_EQ(picker->selectedGunKey, (*picker->collectedGuns.front())["key"]);
}

// Drawn on the headless surface: every cell of the list shows its gun's picture (the served
// factory picture: the gun in its shade on a dark backdrop) at the size the cell layout gives
// it, as the panel shows the selected gun's, and not as a speck of its aspect ratio.
TEST_F(TargetRangeSelectGunScreenTest, EveryCellDrawsItsGunsPictureAtTheLayoutsSize)
{
    // The event's two catalogue guns, whose pictures the server has.
    TargetRangeSelectGunScreen* picker = openPicker(true);
    NodeCollectionViewer& list = *picker->collectionViewer;
    const auto image = [](const NodeVector& cell) { return std::dynamic_pointer_cast<NodeWebImage>(cell[1]); };
    const auto panel = std::dynamic_pointer_cast<NodeWebImage>(
        picker->nodeNamed("GunWebImage", false, picker->nodeNamed("GunDetailsWrapper", false, nullptr)));
    ASSERT_NE(panel, nullptr);
    const auto ready = [](const NodeWebImage& shown) {
        return shown.getTextureReady() && shown.spinnerState == NodeDynamic::SpinnerNone;
    };
    ASSERT_TRUE(zptest::pumpMainThreadUntil(
        [&] {
            frame();
            if (list.activeCells.size() != 2 || !ready(*panel))
                return false;
            return std::all_of(list.activeCells.begin(), list.activeCells.end(),
                               [&](const auto& entry) { return ready(*image(entry.second.nodes)); });
        },
        std::chrono::seconds(8)))
        << list.activeCells.size() << " cells";
    frames(static_cast<int>(ZPDynamicTextureDrawer::FadeInTime * 60) + 6);
    const std::vector<uint8_t> pixels = gl->readPixels();

    // A box in pixels, rows from the top as the read-back gives them.
    const auto boxOf = [](const NodeBase& node) {
        const zcore::Rect r = ZPScrollMotion::worldToHardwarePixels(node, node.getRenderBoundingRect());
        return zcore::Rect(r.origin.x, static_cast<float>(kHeight) - r.origin.y - r.size.height, r.size.width,
                           r.size.height);
    };
    const auto near = [&](int x, int y, const std::array<int, 3>& colour) {
        const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
        for (std::size_t c = 0; c < 3; ++c)
            if (std::abs(pixels[i + c] - colour[c]) > 14)
                return false;
        return true;
    };
    struct Shown {
        std::string what;
        std::shared_ptr<NodeWebImage> picture;
        std::shared_ptr<NodeBase> backing;  // what the picture is drawn over, for its width
    };
    std::vector<Shown> shown{{"panel", panel, nullptr}};
    for (const auto& [item, cell] : list.activeCells)
        shown.push_back({"cell " + std::to_string(item), image(cell.nodes), cell.nodes[4]});
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.what);
        const zcore::Size size = s.picture->getSpriteSize();
        ASSERT_GT(size.height, 0.0f);
        EXPECT_NEAR(size.width / size.height, 2.0f, 0.1f) << "the picture keeps its 32 x 16 shape";
        EXPECT_GT(size.height, 100.0f) << "a picture, not a speck";
        const zcore::Rect box = boxOf(*s.picture);
        if (s.backing) {
            const zcore::Rect back = boxOf(*s.backing);
            EXPECT_GT(box.size.width, 0.6f * back.size.width) << "the picture spans most of its card";
            EXPECT_LE(box.size.width, back.size.width);
        }
        ASSERT_GT(box.size.width, 12.0f);
        // Inside the picture: the backdrop, as dimmed as the picture, and the gun, unlike it.
        const float alpha = s.picture->getColor().w;
        const std::array<int, 3> backdrop{static_cast<int>(34 * alpha + 255 * (1 - alpha)),
                                          static_cast<int>(40 * alpha + 255 * (1 - alpha)),
                                          static_cast<int>(52 * alpha + 255 * (1 - alpha))};
        int total = 0, dark = 0, gun = 0;
        for (int y = static_cast<int>(box.origin.y + 0.15f * box.size.height);
             y < static_cast<int>(box.origin.y + 0.85f * box.size.height); ++y)
            for (int x = static_cast<int>(box.origin.x + 0.1f * box.size.width);
                 x < static_cast<int>(box.origin.x + 0.9f * box.size.width); ++x) {
                if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
                    continue;
                ++total;
                if (near(x, y, backdrop))
                    ++dark;
                else if (!near(x, y, {255, 255, 255}))
                    ++gun;
            }
        ASSERT_GT(total, 0) << "the picture lies off the surface";
        EXPECT_GT(static_cast<double>(dark) / total, 0.3) << "the backdrop of the picture";
        EXPECT_GT(static_cast<double>(gun) / total, 0.08) << "the gun on it";
    }
}
