// Items and their packages: the view density, dependencies, loading into a controller through
// the installer, the unified skin of an item tree, cleaning zones and the example items.

#include "ItemNodeTestKit.h"

#include "MainThreadPump.h"
#include "ObjectStore/ZPPackageDependency.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "Skinning/ItemSkinValue.h"
#include "TextCount.h"

using namespace itemnodetest;

namespace item_loading_test {

// The key is written into the columns last, so it replaces a "key" the caller may have passed. A
// failed ASSERT in here ends this helper, not the calling test, which carries on with the row
// absent.
void putGunRow(const std::string& key, std::unordered_map<std::string, std::string> columns)
{
    columns["key"] = key;
    ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(ZPRow("KaloGun", std::move(columns))));
}

std::set<std::string> dependencyIDs(const std::vector<ZPPackageDependency>& list)
{
    std::set<std::string> ids;
    for (const auto& dependency : list)
        ids.insert(dependency.baseResourceInfo ? dependency.baseResourceInfo->getBaseResourceID() : "<none>");
    return ids;
}

std::set<std::string> zoneNames(const ItemSkinValue& skin)
{
    std::set<std::string> names;
    for (const auto& [name, zone] : skin.zones)
        names.insert(name);
    return names;
}

// In path order the gun is item 1, RedDot at /TopRail/0 is item 2 and Laser at /TopRail/1 is item
// 3. The numbers in the unified skin tests below, such as "2-body" for RedDot, rest on this
// layout.
const char* const kSkinnedGun = R"({"T": "KaloGun", "K": "TestGun", "S": {"Z": {"body": [200, 0, 0]}},
    "A": {"TopRail": [{"K": "RedDot", "M": [{"N": "Attach", "MN": "TopRail", "MT": 1, "P": 0.75}],
                       "S": {"Z": {"body": [0, 200, 0]}, "S": {"0": [{"K": "star", "X": 0.5, "Y": 0.5}]}}},
                      {"K": "Laser", "M": [{"N": "Attach", "MN": "TopRail", "MT": 1, "P": 0.25}],
                       "S": {"Z": {"body": [0, 0, 200]}}}]}})";

// The content server is a closed port on this machine: every download fails, later.
class ItemNodeOfflineTest : public ItemNodeTest {
protected:
    // The fixture packages are still bundled and installed as usual; what changes is where a
    // package absent from the bundle would be fetched from.
    void SetUp() override
    {
        std::string config =
            zptest::readFile(zptest::fixturesDir() + "/item-packages/" + ZPZephrinObjectConfig::kConfigFileName);
        const std::string cdn = "https://cdn.test.example/packages/";
        // If the fixture config no longer held this address, find would give npos and replace
        // would throw, so the test stops here instead of running against another server.
        config.replace(config.find(cdn), cdn.size(), "https://127.0.0.1:1/packages/");
        setUpWith({}, config);
    }
};

}  // namespace item_loading_test

using namespace item_loading_test;

// The density is the smaller of viewport width over row width and viewport height over row height,
// with the row's size enlarged by a tenth. A size that cannot be used gives 0 and a printed
// report.
TEST_F(ItemNodeTest, DensityFillsTheViewportWithAMargin)
{
    putGunRow("Wide", {{"widthInMM", "200"}, {"heightInMM", "100"}});
    putGunRow("NoHeight", {{"widthInMM", "200"}});
    putGunRow("Text", {{"widthInMM", "wide"}, {"heightInMM", "100"}});
    putGunRow("Flat", {{"widthInMM", "200"}, {"heightInMM", "0"}});
    struct Case {
        const char* key;
        float width, height;
        float ppm;
        const char* report;
    };
    // With the 200 x 100 row, 1000 x 500 gives 1000/220 and 500/110, which are equal; at 500 x 500
    // the width decides with 500/220. Fractions of the viewport are dropped: 500.9 counts as 500,
    // and a height of 0.5 counts as 0 and gives density 0.
    const Case cases[] = {
        {"Wide", 1000.0f, 500.0f, 500.0f / 110.0f, nullptr},
        {"Wide", 500.0f, 500.0f, 500.0f / 220.0f, nullptr},
        {"Wide", 1000.7f, 500.9f, 500.0f / 110.0f, nullptr},
        {"Wide", 1000.0f, 0.5f, 0.0f, nullptr},
        {"NoHeight", 1000.0f, 500.0f, 0.0f, "Passed inbad ZPItem without widtha nd height in MM to get Viewport size"},
        {"Text", 1000.0f, 500.0f, 0.0f, "ZPItem: the size in millimetres of KaloGun+Text is not a number."},
        {"Flat", 1000.0f, 500.0f, 0.0f, "ZPItem: the size in millimetres of KaloGun+Flat is not above 0."},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a result of 0 has to come from the call.
        float ppm = -1.0f;
        const std::string log = zptest::capturedStdout(
            [&] { ppm = std::make_shared<ZPItem>("KaloGun", c.key)->getPPMWithViewportSize(zcore::Size(c.width, c.height)); });
        EXPECT_NEAR(ppm, c.ppm, 1e-4) << c.key << " " << c.width;
        if (c.report) {
            EXPECT_NE(log.find(c.report), std::string::npos) << c.key << ": " << log;
        }
    }
}

TEST_F(ItemNodeTest, AGunWithoutASizeLeavesTheViewAlone)
{
    // Fitting a 0 x 0 rectangle would give the camera an infinite density.
    const float before = camera->getCurrentPPM();
    // No row is put for this key, so there is no size to fit the camera to.
    const std::string log = generate(std::make_shared<ZPItem>("KaloGun", "Missing"));
    EXPECT_FLOAT_EQ(camera->getCurrentPPM(), before);
    EXPECT_NE(log.find("KaloGun+Missing has no size in millimetres; the view is left as it was."), std::string::npos)
        << log;
}

// The list is gathered from the gun and the attachments below it. Moving the gun's internal stock
// adds no entry, because the stock is part of the gun's own package.
TEST_F(ItemNodeTest, DependenciesOfTheWholeTree)
{
    auto gun = itemOf(kFixtureGun);
    EXPECT_EQ(dependencyIDs(gun->getDependenciesAtPPM(8.0f)),
              (std::set<std::string>{"KaloGun+TestGun", "KaloAttachment+RedDot", "KaloAttachment+Laser"}));
    // An unknown root is reported and left out, but the walk goes on to its attachments, so Laser
    // is still listed.
    auto unknown = itemOf(R"({"T": "KaloGun", "K": "Nope", "A": {"TopRail": [{"K": "Laser"}]}})");
    std::vector<ZPPackageDependency> list;
    const std::string log = zptest::capturedStdout([&] { list = unknown->getDependenciesAtPPM(8.0f); });
    EXPECT_NE(log.find("ZPItem: ERROR - Failed to find resource KaloGun+Nope"), std::string::npos) << log;
    EXPECT_EQ(dependencyIDs(list), (std::set<std::string>{"KaloAttachment+Laser"}));
}

// Nothing pumps the main thread here, so the counts checked straight after the call show that
// success was reported before it returned.
TEST_F(ItemNodeTest, LoadingWithEverythingPresentGeneratesBeforeReturning)
{
    auto gun = itemOf(kFixtureGun);
    int successes = 0;
    int failures = 0;
    bool treeWhenCalled = false;
    gun->loadIntoNodeController(
        controller,
        [&](const json&) {
            ++successes;
            // Looked up inside the callback, because a caller may use the nodes as soon as it
            // hears of success; a check after the call would not show that order.
            treeWhenCalled = firstNamed<NodeBase>(*controller, "RedDotBody") != nullptr;
        },
        [&](const json&, const std::string&) { ++failures; });
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(treeWhenCalled);
    EXPECT_TRUE(gun->applySkin);
    // The view was fitted to the 8 mm gun with its margin.
    EXPECT_NEAR(camera->getCurrentPPM(), 64.0f / 8.8f, 1e-3);

    // Without a controller neither callback runs, so the sum stays at the 1 from the load above.
    gun->loadIntoNodeController(nullptr, [&](const json&) { ++successes; }, [&](const json&, const std::string&) { ++failures; });
    EXPECT_EQ(successes + failures, 1);
}

// The install keeps running after the call returns, and by its end the item that started it may be
// gone. The first half keeps the item and expects one failure; the second drops it and expects no
// callback.
TEST_F(ItemNodeOfflineTest, ALoadThatOutlivesItsItemDoesNothing)
{
    // A package the store knows but nobody can serve: the install ends later, in failure.
    ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(
        ZPRow("KaloAttachment", {{"key", "Remote"}, {"versionAvailable", "2"}, {"pixelsPerMillimeter", "8"}})));
    const char* text = R"({"T": "KaloGun", "K": "TestGun", "A": {"TopRail": [{"K": "Remote"}]}})";
    int calls = 0;
    std::string failure;
    auto kept = itemOf(text);
    kept->loadIntoNodeController(controller, [&](const json&) { ++calls; },
                                 [&](const json&, const std::string& message) {
                                     ++calls;
                                     failure = message;
                                 });
    // Still 0 because the failure arrives through the main thread, which has not been pumped yet.
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return calls > 0; }, std::chrono::seconds(20)));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(failure.empty());
    // A failed load generates nothing, not even the gun itself, whose package is installed.
    EXPECT_FALSE(firstNamed<NodeBase>(*controller, "Body"));

    // The screen goes away (and its item with it) before the install ends.
    auto dropped = itemOf(text);
    dropped->loadIntoNodeController(controller, [&](const json&) { ++calls; },
                                    [&](const json&, const std::string&) { ++calls; });
    // This has to come before the pumping below, so that the item is already gone when the install
    // ends.
    dropped.reset();
    ASSERT_TRUE(zptest::pumpMainThreadUntil([] { return ZPPackageDependencyInstaller::activeInstallCount() == 0; },
                                            std::chrono::seconds(20)));
    // The install count may reach 0 while a callback is still queued. This extra time lets such a
    // callback run and be counted; without it the check below could pass too early.
    zptest::pumpMainThreadFor(std::chrono::milliseconds(100));
    EXPECT_EQ(calls, 1);
}

// Zones of all items are merged under "number-zone", counting from 1 in path order, and split back
// by the same numbers.
TEST_F(ItemNodeTest, UnifiedSkinIsNumberedByPathAndSplitsBack)
{
    auto gun = itemOf(kSkinnedGun);
    auto unified = gun->getUnifiedSkinFromTree();
    ASSERT_TRUE(unified);
    EXPECT_EQ(zoneNames(*unified), (std::set<std::string>{"1-body", "2-body", "3-body"}));
    // Stickers are renumbered too: RedDot holds them under 0, and as the second item it appears
    // under 2.
    ASSERT_EQ(unified->stickers.count(2), 1u);
    // Shared with the items: painting the unified zone paints the item.
    unified->zones["2-body"]->red = 0.25f;
    EXPECT_FLOAT_EQ(gun->itemAtItemPath("/TopRail/0")->skin->zones["body"]->red, 0.25f);

    // Split onto a fresh copy of the tree: each item gets its own zone back.
    auto copy = itemOf(kSkinnedGun);
    ASSERT_TRUE(copy->setUnifiedSkinIntoTree(unified));
    // These compare pointers, not colours: the split hands over the zone objects themselves.
    EXPECT_EQ(copy->itemAtItemPath("/TopRail/0")->skin->zones["body"], unified->zones["2-body"]);
    EXPECT_EQ(copy->itemAtItemPath("/TopRail/1")->skin->zones["body"], unified->zones["3-body"]);
    EXPECT_EQ(copy->skin->zones["body"], unified->zones["1-body"]);
    // The split also turns sticker key 2 back into the item's own key 0.
    EXPECT_EQ(copy->itemAtItemPath("/TopRail/0")->skin->stickers.count(0), 1u);

    // No unified skin: every skin of the tree is emptied.
    ASSERT_TRUE(copy->setUnifiedSkinIntoTree(nullptr));
    EXPECT_TRUE(copy->skin->zones.empty());
    EXPECT_TRUE(copy->itemAtItemPath("/TopRail/0")->skin->stickers.empty());
}

// The three cases fail for different reasons: a second dash in the zone name, a zone numbered for
// a ninth item in a tree of three, and a sticker numbered the same way beside valid zones.
TEST_F(ItemNodeTest, AFailedSplitLeavesEverySkinAsItWas)
{
    struct Case {
        const char* zone;
        int32_t stickerKey;
        const char* report;
    };
    const Case cases[] = {
        {"1-left-grip", 1, "Attempted to assign unified skin into tree with non unified formatted zone specifiers"},
        {"9-body", 1, "There was an index : the skin which was not accounted for : the paths"},
        {"2-body", 9, "There was an index without an object when deunifying the skin"},
    };
    for (const Case& c : cases) {
        auto gun = itemOf(kSkinnedGun);
        // The flattened JSON covers the whole tree, so a change to an attachment's skin shows up
        // as well as one to the gun's.
        const json before = gun->flatten(true);
        auto unified = std::make_shared<ItemSkinValue>();
        // A valid zone goes with each bad entry. If the split wrote zones while still checking
        // them, this one would replace the gun's body and the comparison with the earlier JSON
        // would fail.
        unified->zones["1-body"] = std::make_shared<ZoneSkinValue>();
        unified->zones[c.zone] = std::make_shared<ZoneSkinValue>();
        unified->stickers[c.stickerKey] = {};
        bool result = true;
        const std::string log = zptest::capturedStdout([&] { result = gun->setUnifiedSkinIntoTree(unified); });
        EXPECT_FALSE(result) << c.zone;
        EXPECT_NE(log.find(c.report), std::string::npos) << c.zone << ": " << log;
        EXPECT_EQ(gun->flatten(true), before) << c.zone;
    }
}

// Zones are checked against the package of the item that holds them, down through the attachments.
// Stickers stay, as RedDot's single one shows.
TEST_F(ItemNodeTest, ZonesThePackageDoesNotDefineAreRemoved)
{
    auto gun = itemOf(R"({"T": "KaloGun", "K": "TestGun", "S": {"Z": {"body": [1, 2, 3], "barrel": [4, 5, 6]}},
        "A": {"TopRail": [{"K": "RedDot", "S": {"Z": {"body": [1, 1, 1], "lens": [2, 2, 2]}, "S": {"0": [{"K": "star"}]}}}]}})");
    std::string log = zptest::capturedStdout([&] { gun->removeIllegalSkinData(); });
    EXPECT_EQ(zoneNames(*gun->skin), (std::set<std::string>{"body"}));
    auto redDot = gun->itemAtItemPath("/TopRail/0");
    EXPECT_EQ(zoneNames(*redDot->skin), (std::set<std::string>{"body"}));
    EXPECT_EQ(redDot->skin->stickers.size(), 1u);
    EXPECT_NE(log.find("Removing barrel"), std::string::npos) << log;
    EXPECT_NE(log.find("Removing lens"), std::string::npos) << log;

    // A package without "SkinZones": logged once, its attachments not visited.
    auto bare = itemOf(R"({"T": "KaloGun", "K": "Missing", "S": {"Z": {"body": [1, 2, 3]}},
        "A": {"TopRail": [{"K": "RedDot", "S": {"Z": {"lens": [2, 2, 2]}}}]}})");
    log = zptest::capturedStdout([&] { bare->removeIllegalSkinData(); });
    // The count must be exactly 1, and the %@ is literal text in the message.
    EXPECT_EQ(zptest::countOf(log, "Unable to clean %@ because it lacked skin zones : package:KaloGun+Missing"), 1u) << log;
    // RedDot would lose "lens" if it were visited, as above; that it is still there shows the
    // cleaning stopped at the gun.
    EXPECT_EQ(zoneNames(*bare->itemAtItemPath("/TopRail/0")->skin), (std::set<std::string>{"lens"}));
}

// The example is the fixture gun with the pattern or material put into zone "17".
TEST_F(ItemNodeTest, ExampleItemsShowAPatternOrAMaterialInZone17)
{
    auto pattern = ZPItem::createExamplePatternItem("KaloPattern+Camo");
    ASSERT_TRUE(pattern);
    EXPECT_EQ(pattern->itemKey, "TestGun");
    auto zone = pattern->skin->zones.at("17");
    EXPECT_EQ(zone->patternKey, "Camo");
    ASSERT_EQ(zone->subZones.size(), 2u);
    // Colours run from 0 to 1, so a stored 200 reads as 200/255, about 0.784.
    EXPECT_NEAR(zone->subZones.at("light")->red, 200.0f / 255.0f, 1e-3);
    // The gun's own zone stays next to the added one.
    EXPECT_TRUE(pattern->skin->zones.count("body"));

    ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(
        ZPRow("ZPMaterial", {{"key", "copper"}, {"R", "0.8"}, {"G", "0.4"}, {"B", "0.2"}, {"S", "0.3"}})));
    auto material = ZPItem::createExampleMaterial("copper");
    ASSERT_TRUE(material);
    EXPECT_EQ(material->skin->zones.at("17")->materialKey, "copper");

    struct Case {
        const char* id;
        const char* report;
    };
    // The id is refused at three stages: a well-formed id of another type, a pattern id that is
    // not known, and an id without the "+key" part.
    const Case failures[] = {
        {"KaloMenu+Camo", "ERROR: baseResourceID is not an KaloPattern! KaloMenu+Camo"},
        {"KaloPattern+Nope", "ERROR: Attempted to load non existing pattern : ZPItem! KaloPattern+Nope"},
        {"KaloPattern", "ERROR: baseResourceID is not properly formed! KaloPattern"},
    };
    for (const Case& c : failures) {
        std::shared_ptr<ZPItem> made;
        const std::string log = zptest::capturedStdout([&] { made = ZPItem::createExamplePatternItem(c.id); });
        EXPECT_FALSE(made) << c.id;
        EXPECT_NE(log.find(c.report), std::string::npos) << c.id << ": " << log;
    }

    // The set-up copies this file into the root of the bundle, next to the Packages directory.
    auto file = ZPItem::loadZPItemFromFile("GunSkinnedExample.json");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getBaseResourceID(), "KaloGun+TestGun");
    std::shared_ptr<ZPItem> missing;
    const std::string log = zptest::capturedStdout([&] { missing = ZPItem::loadZPItemFromFile("NoSuchGun.json"); });
    EXPECT_FALSE(missing);
    EXPECT_NE(log.find("ZPItem: Unable to find file: NoSuchGun.json"), std::string::npos) << log;
}
