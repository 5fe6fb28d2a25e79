/*
 * Loads small packages, written to storage by the tests themselves, through a node controller and
 * checks what stays cached and what reaches the tree's services. A load by base ID fills two
 * caches, one keyed by the ID and one by the ID plus resolution multiplier, and passes actions,
 * touch objects and sounds on. A load with a scale fills just the second cache and passes nothing
 * on. The fixture makes a new controller and a new recording preloader for each of its tests, so
 * the recorded sound lists start empty. Those lists are compared whole, which makes a repeated or
 * misordered preload visible.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "ObjectStore/ZPPackageData.h"
#include "PackageCacheTestKit.h"
#include "SceneGraph/ZPTouchController.h"

namespace {

using namespace zptest::packagecache;
using nlohmann::json;
using Strings = std::vector<std::string>;

// Has to match the key "Pistol" given to putPackage, which puts "KaloMenu+" in front of it. Adding
// a multiplier gives the key of the resolution cache, such as "KaloMenu+Pistol1".
const std::string kPistol = "KaloMenu+Pistol";

// ---- loading by base resource ID ----

TEST_F(PackageCacheTest, SecondLoadIsACacheHitThatPreloadsAndStoresNothingAgain)
{
    putPackage("Pistol", "Actions: {Fire: {ActionType: Wait}}\nPreLoadSounds: [Shot.wav]\n");

    auto first = load(kPistol);
    ASSERT_TRUE(first);
    EXPECT_EQ(controller->getCachedPackage(kPistol), first);
    // Camera and package both have 8 pixels per millimetre, so the multiplier is 1 and the key
    // ends in "1".
    EXPECT_EQ(controller->getCachedResolutionPackage(kPistol + "1"), first) << "stored under its resolution string too";
    // The data names just the ActionType; ActionName is filled in from the action's key when the
    // actions are stored.
    EXPECT_EQ(controller->getActionController()->getActionData(kPistol),
              json::parse(R"({"Fire":{"ActionType":"Wait","ActionName":"Fire"}})"));

    // A second store of the package's actions would overwrite this.
    controller->getActionController()->storeActionData(json::parse(R"({"Fire":"Marker"})"), kPistol);
    auto second = load(kPistol);
    EXPECT_EQ(second, first);
    // One entry after two loads: a second preload would have added the same name again.
    EXPECT_EQ(sounds->loaded, Strings{"KaloMenu+Pistol+Shot.wav"});
    EXPECT_EQ(controller->getActionController()->getActionData(kPistol), json::parse(R"({"Fire":"Marker"})"));
}

// A screen hidden and shown again loads its package in a new controller: an unchanged data
// file is not read again, a changed one is, and one that is gone, or a link put in its place
// that leads out of its folder, brings nothing.
TEST_F(PackageCacheTest, ANewControllerReadsAChangedPackageFileAgain)
{
    putPackage("Reread", "Actions: {Open: {ActionType: Wait, Duration: 1}}\n");
    const std::string path = ZPFileManager::getStoragePathForFile("KaloMenu+Reread+Data.yaml");
    // Only a file written well before it was read is trusted by its stamp.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    // Replacing the controller drops its package caches, so the load has to go back to the package
    // data. The new controller needs the camera set again before it can load. Each failure returns
    // its own string, so a failed comparison shows whether the package or just the action was
    // absent.
    const auto openDuration = [&]() -> json {
        controller = ZPNodeController::createNodeController();
        controller->setTransform(camera);
        if (!load("KaloMenu+Reread"))
            return "no package";
        const json actions = controller->getActionController()->getActionData("KaloMenu+Reread");
        return actions.is_object() && actions.contains("Open") ? actions["Open"]["Duration"] : json("no action");
    };

    EXPECT_EQ(openDuration(), json(1));
    // The count is a running total that earlier loads have already raised, so the checks compare
    // against this snapshot and not against fixed numbers.
    const std::size_t reads = ZPPackageData::readFileCount();
    EXPECT_EQ(openDuration(), json(1));
    EXPECT_EQ(ZPPackageData::readFileCount(), reads) << "an unchanged file is read again";

    // The same size, another content.
    zptest::writeFile(path, "Actions: {Open: {ActionType: Wait, Duration: 2}}\n");
    EXPECT_EQ(openDuration(), json(2));
    // Exactly one more read: the changed file is read once, not once per lookup.
    EXPECT_EQ(ZPPackageData::readFileCount(), reads + 1);

    // Lies under the backup path and not in the storage folder, so a link to it leads out. Its
    // Duration of 3 appears nowhere else, so following the link would show as 3.
    const std::string outside = ZPPlatform::getBackupPath() + "/Elsewhere.yaml";
    zptest::writeFile(outside, "Actions: {Open: {ActionType: Wait, Duration: 3}}\n");
    std::filesystem::remove(path);
    // The package's row is still in the store, so the package itself loads and the result is "no
    // action", not "no package".
    EXPECT_EQ(openDuration(), json("no action")) << "a file gone brings no actions";
    std::filesystem::create_symlink(outside, path);
    EXPECT_EQ(openDuration(), json("no action")) << "a link out of the folder is not followed";

    // The link goes first so that the write creates a regular file at this path; writing through
    // the link would change the outside file instead.
    std::filesystem::remove(path);
    zptest::writeFile(path, "Actions: {Open: {ActionType: Wait, Duration: 4}}\n");
    EXPECT_EQ(openDuration(), json(4));
}

TEST_F(PackageCacheTest, MissingPackageGivesEmptyAndCachesNothingInEitherForm)
{
    EXPECT_FALSE(load("KaloMenu+Nowhere"));
    // Unlike the ID above, this one has no "+" and so no group and key to look up.
    EXPECT_FALSE(load("not an id"));
    EXPECT_FALSE(controller->getCachedPackage("KaloMenu+Nowhere"));
    // The scale form used to cache and return a package that does not exist.
    EXPECT_FALSE(controller->loadOrGetResourcePackageInCacheForBaseResourceID("KaloMenu+Nowhere", 1.0f));
    EXPECT_FALSE(controller->loadOrGetResourcePackageInCacheForBaseResourceID("KaloMenu+Nowhere", 2.0f));
    // Neither the two loads by ID nor the two with a scale may leave an entry, not even an empty
    // one.
    EXPECT_EQ(controller->getResolutionPackageCacheSize(), 0u);
    EXPECT_TRUE(sounds->loaded.empty());
}

TEST_F(PackageCacheTest, APackageInstalledAfterItWasFoundMissingIsFound)
{
    EXPECT_FALSE(load("KaloMenu+Later"));
    // Asked twice so that a miss remembered from the first call would already be in use before the
    // package is installed.
    EXPECT_FALSE(load("KaloMenu+Later"));
    putPackage("Later", "PreLoadSounds: [later.wav]\n");
    const auto found = load("KaloMenu+Later");
    ASSERT_TRUE(found);
    EXPECT_EQ(controller->getCachedPackage("KaloMenu+Later"), found);
    EXPECT_EQ(sounds->loaded, Strings{"KaloMenu+Later+later.wav"});
}

TEST_F(PackageCacheTest, DependenciesLoadOnceDepthFirstAndACycleEnds)
{
    // A needs B (which needs A back) and a package that does not exist; C needs B, already cached.
    putPackage("A", "Dependencies: [KaloMenu+B, KaloMenu+Missing]\nPreLoadSounds: [a.wav]\n");
    putPackage("B", "Dependencies: [KaloMenu+A]\nPreLoadSounds: [b.wav]\n");
    putPackage("C", "Dependencies: [KaloMenu+B]\nPreLoadSounds: [c.wav]\n");

    // A starts first and loads B; B asks for A, which is already under way, so the cycle stops
    // there. B then preloads b.wav, the missing package is passed over, and A preloads a.wav last.
    auto a = load("KaloMenu+A");
    ASSERT_TRUE(a);
    auto b = controller->getCachedPackage("KaloMenu+B");
    ASSERT_TRUE(b);
    EXPECT_FALSE(controller->getCachedPackage("KaloMenu+Missing"));
    EXPECT_EQ(controller->getCachedPackage("KaloMenu+A"), a) << "a failing dependency leaves its dependent usable";
    // B (a dependency) finishes its own load before A preloads its sounds.
    EXPECT_EQ(sounds->loaded, (Strings{"KaloMenu+B+b.wav", "KaloMenu+A+a.wav"}));

    ASSERT_TRUE(load("KaloMenu+C"));
    EXPECT_EQ(controller->getCachedPackage("KaloMenu+B"), b);
    // C adds only its own sound, since B comes from the cache and its load is not run again.
    EXPECT_EQ(sounds->loaded, (Strings{"KaloMenu+B+b.wav", "KaloMenu+A+a.wav", "KaloMenu+C+c.wav"}));
}

TEST_F(PackageCacheTest, AnOverlongDependencyChainIsCutOff)
{
    // Package data is outside input: a chain of dependencies must not recurse without end.
    const int length = ZPNodeController::kMaxDependencyDepth + 2;
    // Each link depends on the next, and the last has no dependency. The chain is one link longer
    // than the limit lets through.
    for (int i = 0; i < length; ++i)
        putPackage("Link" + std::to_string(i),
                   i + 1 < length ? "Dependencies: [KaloMenu+Link" + std::to_string(i + 1) + "]\n" : "Clusters: {}\n");

    ASSERT_TRUE(load("KaloMenu+Link0"));
    int cached = 0;
    // Counts the cached links from the front. The bound on length ends the loop even if the whole
    // chain was cached.
    while (cached < length && controller->getCachedPackage("KaloMenu+Link" + std::to_string(cached)))
        ++cached;
    // Link0 is depth 0 and still counts, hence the plus one. With a limit of 3, five links are
    // made: Link0 to Link3 are cached and Link4 is not.
    EXPECT_EQ(cached, ZPNodeController::kMaxDependencyDepth + 1);
}

TEST_F(PackageCacheTest, PreviewTreesLoadNoSoundsButStillTakeActionsAndTouchObjects)
{
    putPackage("Pistol", "Actions: {Fire: {ActionType: Wait}}\nDefaultTouchObjects: [Trigger]\n"
                         "PreLoadSounds: [Shot.wav, KaloMenu+Common+Click.wav]\n");
    // Set before the load, because the sounds are preloaded during it.
    controller->setUsedForPreviews(true);

    ASSERT_TRUE(load(kPistol));
    EXPECT_TRUE(sounds->loaded.empty());
    EXPECT_FALSE(controller->getActionController()->getActionData(kPistol).is_null());
    EXPECT_EQ(controller->getTouchController()->getDefaultTouchObjects(), Strings{"Trigger"});

    // Nothing was preloaded, so nothing is released (the effects may be another tree's).
    controller->removePreLoadedAudio();
    EXPECT_TRUE(sounds->removed.empty());
}

TEST_F(PackageCacheTest, DefaultTouchObjectsWaitForATouchControllerAndAreHandedOver)
{
    putPackage("Pistol", "DefaultTouchObjects: [Trigger, Safety]\n");
    putPackage("Plain", "Clusters: {}\n");
    // With no touch controller to receive them, the names are kept in the node controller until
    // one is set.
    controller->setTouchController(nullptr);

    ASSERT_TRUE(load(kPistol));
    EXPECT_EQ(controller->getDefaultTouchObjectNames(), (Strings{"Trigger", "Safety"}));
    // A package without touch objects leaves the pending ones alone.
    ASSERT_TRUE(load("KaloMenu+Plain"));
    EXPECT_EQ(controller->getDefaultTouchObjectNames(), (Strings{"Trigger", "Safety"}));

    auto touch = std::make_shared<ZPTouchController>();
    touch->setDefaultTouchObjects({"Old"});
    controller->setTouchController(touch);
    // The pending names replace "Old" and are not appended to it.
    EXPECT_EQ(touch->getDefaultTouchObjects(), (Strings{"Trigger", "Safety"}));
}

TEST_F(PackageCacheTest, DefaultTouchObjectsReplaceThoseOfAnInstalledTouchController)
{
    putPackage("Pistol", "DefaultTouchObjects: [Trigger]\n");
    auto touch = controller->getTouchController();
    ASSERT_TRUE(touch);
    touch->setDefaultTouchObjects({"Old", "Older"});

    ASSERT_TRUE(load(kPistol));
    EXPECT_EQ(touch->getDefaultTouchObjects(), Strings{"Trigger"});
    // The names went straight to the touch controller, so none are left pending for a later one.
    EXPECT_TRUE(controller->getDefaultTouchObjectNames().empty());
}

// ---- sounds ----

TEST_F(PackageCacheTest, EverySoundIsReleasedUnderTheNameItWasLoadedBy)
{
    struct Case {
        std::string soundID;
        std::string effectID;
    };
    // Only an ID of exactly three parts counts as a full resource ID and is kept as it is. One,
    // two or four parts get the package's ID in front, so "Sfx+Shot.wav" becomes
    // "KaloMenu+Pistol+Sfx+Shot.wav".
    const std::vector<Case> cases = {
        {"Shot.wav", "KaloMenu+Pistol+Shot.wav"},               // a file of the package
        {"KaloMenu+Common+Click.wav", "KaloMenu+Common+Click.wav"},  // a full resource ID
        {"Sfx+Shot.wav", "KaloMenu+Pistol+Sfx+Shot.wav"},       // neither: loaded and released alike
        {"A+B+C+D.wav", "KaloMenu+Pistol+A+B+C+D.wav"},
    };
    std::string list;
    Strings expected;
    for (const Case& c : cases) {
        // dump puts the ID in double quotes, which YAML reads as a plain string inside the list.
        list += (list.empty() ? "" : ", ") + json(c.soundID).dump();
        expected.push_back(c.effectID);
    }
    putPackage("Pistol", "PreLoadSounds: [" + list + "]\n");

    ASSERT_TRUE(load(kPistol));
    EXPECT_EQ(sounds->loaded, expected);
    controller->removePreLoadedAudio();
    EXPECT_EQ(sounds->removed, expected);
    // Released once: a second call (the destructor after reset) finds nothing left.
    controller->removePreLoadedAudio();
    EXPECT_EQ(sounds->removed, expected);
}

TEST_F(PackageCacheTest, ResetReleasesPreloadedSoundsAndEmptiesBothCaches)
{
    putPackage("Pistol", "PreLoadSounds: [Shot.wav]\n");
    // Holding the old package keeps its address in use, so the comparison after the reset can't be
    // fooled by a new package placed at the same address.
    auto first = load(kPistol);
    ASSERT_TRUE(first);

    controller->reset();
    EXPECT_EQ(sounds->removed, Strings{"KaloMenu+Pistol+Shot.wav"});
    EXPECT_FALSE(controller->getCachedPackage(kPistol));
    EXPECT_EQ(controller->getResolutionPackageCacheSize(), 0u);

    // Loaded afresh after a reset: a new package whose sounds are preloaded again.
    auto again = load(kPistol);
    EXPECT_NE(again, first);
    EXPECT_EQ(sounds->loaded, (Strings{"KaloMenu+Pistol+Shot.wav", "KaloMenu+Pistol+Shot.wav"}));
}

TEST_F(PackageCacheTest, SoundsStayLoadedWhenTheActionControllerIgnoresPlaySound)
{
    putPackage("Pistol", "PreLoadSounds: [Shot.wav]\n");
    ASSERT_TRUE(load(kPistol));
    // Set after the load, so the sound is already preloaded and only its release is affected.
    controller->getActionController()->setActionClassesToIgnore({"ActionPlaySound"});
    controller->removePreLoadedAudio();
    EXPECT_TRUE(sounds->removed.empty());
}

TEST_F(PackageCacheTest, WithoutARegisteredPreloaderSoundsAreSkippedQuietly)
{
    // Takes out the recorder that SetUp registered. The fixture still holds it, so its lists can
    // be read below.
    ZPEffectPreloader::registerPreloader(nullptr);
    putPackage("Pistol", "PreLoadSounds: [Shot.wav]\n");
    ASSERT_TRUE(load(kPistol));
    controller->removePreLoadedAudio();
    EXPECT_TRUE(sounds->loaded.empty());
}

// ---- resolution strings and the scale form ----

TEST(PackageCacheResolutionString, IsTheIDFollowedDirectlyByTheMultiplier)
{
    struct Case {
        std::string id;
        int resolution;
        std::string expected;
    };
    // No separator comes between ID and number, and nothing is checked or clamped: -1 keeps its
    // sign and an empty ID gives just the number.
    const std::vector<Case> cases = {
        {"Gun+Pistol", 2, "Gun+Pistol2"},
        {"Gun+Pistol", 1, "Gun+Pistol1"},
        {"Gun+Pistol", 16, "Gun+Pistol16"},
        {"ZPFont+Standard", -1, "ZPFont+Standard-1"},
        {"", 4, "4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZPNodeController::getResolutionedBaseResourceString(c.id, c.resolution), c.expected) << c.id;
}

TEST_F(PackageCacheTest, RemovingByBaseIDLeavesTheResolutionEntry)
{
    putPackage("Pistol", "PreLoadSounds: [Shot.wav]\n");
    auto first = load(kPistol);
    ASSERT_TRUE(first);

    controller->removeResourcePackageWithBaseResourceID(kPistol);
    EXPECT_FALSE(controller->getCachedPackage(kPistol));
    EXPECT_EQ(controller->getCachedResolutionPackage(kPistol + "1"), first);

    // The same method also takes a resolution string. Both entries have to go before the next load
    // counts as a first one.
    controller->removeResourcePackageWithBaseResourceID(kPistol + "1");
    EXPECT_FALSE(controller->getCachedResolutionPackage(kPistol + "1"));

    // The next load is a first load again.
    auto second = load(kPistol);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(sounds->loaded.size(), 2u);
}

TEST_F(PackageCacheTest, ScaleFormFindsItsOwnPackageAgainWhenTheIdealResolutionIsNotInstalled)
{
    // Only 1x is installed; twice the camera's density would ideally want 2x.
    putPackage("Pistol", "PreLoadSounds: [Shot.wav]\nActions: {Fire: {ActionType: Wait}}\n", "1");

    // Scale 2 on a camera of 8 pixels per millimetre asks for 16, twice the package's 8, so the
    // ideal multiplier is 2. The mask "1" offers only 1x, and that is loaded.
    auto first = controller->loadOrGetResourcePackageInCacheForBaseResourceID(kPistol, 2.0f);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getResolutionLoaded(), 1);
    auto second = controller->loadOrGetResourcePackageInCacheForBaseResourceID(kPistol, 2.0f);
    EXPECT_EQ(second, first) << "every call loaded the package and its sprites again";
    EXPECT_EQ(controller->getCachedResolutionPackage(kPistol + "1"), first);
    // Stored under the multiplier asked for as well as the one loaded; a lookup under 2 would
    // otherwise miss.
    EXPECT_EQ(controller->getCachedResolutionPackage(kPistol + "2"), first);

    // The scale form brings nothing into the tree's services and stays out of the ID cache.
    EXPECT_FALSE(controller->getCachedPackage(kPistol));
    EXPECT_TRUE(sounds->loaded.empty());
    EXPECT_TRUE(controller->getActionController()->getActionData(kPistol).is_null());
}

TEST_F(PackageCacheTest, ScaleFormAtTheTreesOwnDensityFindsThePackageOfTheIDCache)
{
    putPackage("Pistol", "Clusters: {}\n");
    auto byID = load(kPistol);
    ASSERT_TRUE(byID);
    // Scale 1 gives multiplier 1 and so the key "KaloMenu+Pistol1", under which the load by ID
    // already stored its package.
    EXPECT_EQ(controller->loadOrGetResourcePackageInCacheForBaseResourceID(kPistol, 1.0f), byID);

    // A different density is a different package.
    auto doubled = controller->loadOrGetResourcePackageInCacheForBaseResourceID(kPistol, 2.0f);
    // The default mask 31 is 1 + 2 + 4 + 8 + 16, so 2x is installed here and is loaded as such.
    ASSERT_TRUE(doubled);
    EXPECT_NE(doubled, byID);
    EXPECT_EQ(doubled->getResolutionLoaded(), 2);
    EXPECT_EQ(controller->getCachedResolutionPackage(kPistol + "2"), doubled);
}

TEST_F(PackageCacheTest, ScaleFormWithoutACameraGivesEmpty)
{
    putPackage("Pistol", "Clusters: {}\n");
    // The multiplier is worked out from the camera's density, so without a camera there is no key
    // to look up or store under.
    controller->setTransform(nullptr);
    EXPECT_FALSE(controller->loadOrGetResourcePackageInCacheForBaseResourceID(kPistol, 1.0f));
    EXPECT_EQ(controller->getResolutionPackageCacheSize(), 0u);
}

// ---- heavy resources ----

TEST_F(PackageCacheTest, DoubleUnloadAndReloadWithoutUnloadChangeNothing)
{
    putPackage("Pistol", "Clusters: {}\n");
    ASSERT_TRUE(load(kPistol));

    // A reload with no unload before it leaves the flag false.
    controller->reloadHeavyResources();
    EXPECT_FALSE(controller->getHeavyResourcesUnloaded());
    controller->unloadHeavyResources();
    EXPECT_TRUE(controller->getHeavyResourcesUnloaded());
    controller->unloadHeavyResources();
    EXPECT_TRUE(controller->getHeavyResourcesUnloaded());
    controller->reloadHeavyResources();
    EXPECT_FALSE(controller->getHeavyResourcesUnloaded());

    // reset leaves the flag alone.
    controller->unloadHeavyResources();
    controller->reset();
    EXPECT_TRUE(controller->getHeavyResourcesUnloaded());
}

// ---- default cluster and attachments ----

TEST_F(PackageCacheTest, DefaultClusterMovesTheClusterNodesUnderTheRoot)
{
    putPackage("Screen", "StartupCluster: Main\n"
                         "Clusters:\n"
                         "  Main:\n"
                         "    Nodes:\n"
                         "      - {Name: Background, Type: Base}\n"
                         "      - {Name: Overlay, Type: Point}\n");
    // Nothing is loaded beforehand: the call loads the package itself, which the last check
    // confirms through the ID cache.
    controller->addDefaultClusterForBaseResourceID("KaloMenu+Screen");

    auto root = controller->getRootNode();
    ASSERT_TRUE(root);
    // The nodes hang directly under the root, in the order of the data, with no node for the
    // cluster in between.
    EXPECT_EQ(childNames(*root), (Strings{"Background", "Overlay"}));
    for (const auto& child : root->getChildren())
        EXPECT_EQ(child->getController().lock(), controller) << child->getName();
    EXPECT_TRUE(controller->getCachedPackage("KaloMenu+Screen"));
}

TEST_F(PackageCacheTest, NoClusterOrNoPackageAddsNothing)
{
    // "None" as the startup cluster means no cluster, and so does leaving the entry out, even
    // though Main exists in both packages.
    putPackage("NoneScreen", "StartupCluster: None\nClusters: {Main: {Nodes: [{Name: A, Type: Base}]}}\n");
    putPackage("Unnamed", "Clusters: {Main: {Nodes: [{Name: A, Type: Base}]}}\n");
    for (const std::string id : {"KaloMenu+NoneScreen", "KaloMenu+Unnamed", "KaloMenu+Nowhere"}) {
        controller->addDefaultClusterForBaseResourceID(id, false);
        EXPECT_TRUE(controller->getRootNode()->getChildren().empty()) << id;
    }
}

TEST_F(PackageCacheTest, OrientedAttachmentsAreInitialisedCopiesOutsideTheTree)
{
    putPackage("Gun", "Nodes:\n"
                      "  Scope: {Type: Attach}\n"
                      "AttachmentClusters:\n"
                      "  Scope:\n"
                      "    Left: {Nodes: [{Name: LensLeft, Type: Base}]}\n"
                      "    Up: {Nodes: [{Name: LensUp, Type: Base}]}\n");

    // The result is keyed by orientation, one attachment node for each entry under the node's
    // name.
    auto attachments = controller->loadOrientedAttachments("KaloMenu+Gun", "Scope");
    ASSERT_EQ(attachments.size(), 2u);
    for (const auto& [orientation, attach] : attachments) {
        ASSERT_TRUE(attach) << orientation;
        EXPECT_TRUE(attach->getParent().expired()) << orientation << " left the tree again";
        // The controller stays set although the parent is gone, which shows the copy was
        // initialised before it left the tree.
        EXPECT_EQ(attach->getController().lock(), controller) << orientation;
        ASSERT_EQ(attach->getChildren().size(), 1u) << orientation;
        // The key "Left" must come with the child "LensLeft": each copy holds its own
        // orientation's cluster and not both.
        EXPECT_EQ(attach->getChildren()[0]->getName(), "Lens" + orientation);
    }
    EXPECT_TRUE(controller->getRootNode()->getChildren().empty());

    // A node name without attachments and an unknown package both give an empty result.
    EXPECT_TRUE(controller->loadOrientedAttachments("KaloMenu+Gun", "Barrel").empty());
    EXPECT_TRUE(controller->loadOrientedAttachments("KaloMenu+Nowhere", "Scope").empty());
}

}  // namespace
