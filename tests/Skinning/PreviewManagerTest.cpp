// The preview manager rendering on the main thread (as it does when no preview context can
// be made): types and sizes, request bookkeeping, picking, deliveries and their failures,
// stored files and their names.

#include "PreviewTestKit.h"

#include <filesystem>
#include <optional>

#include "Foundation/ZPThreading.h"
#include "ObjectStore/ZPFileManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPProductManager.h"
#include "Rendering/ZPDynamicTextureDrawer.h"

using namespace previewtest;

namespace preview_manager_test {

// What one request's callbacks saw.
struct Outcome {
    // Both counters are exact, so a test catches a callback that ran twice as well as one that
    // never ran.
    int successes = 0;
    int failures = 0;
    std::string message;
    // Starts true and is only ever cleared, so it also reads true when no success came. It means
    // something only together with a success count.
    bool onMainThread = true;
    // The returned callback holds a pointer to this object. An Outcome must stay where it is,
    // alive, until its request has been delivered, failed or been cancelled.
    ZPPreviewService::Success success()
    {
        return [this](const json&) {
            ++successes;
            onMainThread = onMainThread && ZPThreading::isMainThread();
        };
    }
    // Keeps only the last message, which is enough while each test expects a single failure per
    // Outcome. It leaves onMainThread alone.
    ZPPreviewService::Failure failure()
    {
        return [this](const json&, const std::string& text) {
            ++failures;
            message = text;
        };
    }
};

// Fixture with a fresh manager of its own for each test instead of the shared one. Nothing happens
// between ticks, so a test decides exactly when a render starts and when its callbacks run.
class PreviewManagerTest : public PreviewTest {
protected:
    // The base fixture and the virtual clock are set up before the manager, and TearDown drops the
    // manager first, so it never outlives what the base fixture provides.
    void SetUp() override
    {
        PreviewTest::SetUp();
        useVirtualClock();
        manager.emplace(false);
    }
    void TearDown() override
    {
        manager.reset();
        PreviewTest::TearDown();
    }

    // Shorthand for a request at 8 pixels per millimetre. Type comes before tag here but after it
    // in the manager's call; both are strings, so a mix-up would still compile. Returns the
    // request ID, or an empty string when the picture was ready and served at once.
    std::string request(const std::shared_ptr<ZPItem>& item, const std::string& type, Outcome& outcome,
                        ZPPreviewDelivery delivery = ZPPreviewDeliveryFile, const std::string& tag = "Shop",
                        bool high = false)
    {
        return manager->generatePreviewIfNeededForItem(item, tag, type, delivery, 8.0f, high, outcome.success(),
                                                       outcome.failure());
    }
    // Ticks until the manager is idle again (each render and delivery takes two ticks).
    void tickUntilIdle()
    {
        // The bound turns a manager that never gets idle into a failed expectation instead of a
        // hang. The state is read after each tick, because before the first one a queued request
        // still leaves the manager idle.
        for (int i = 0; i < 10; ++i) {
            manager->previewTick(0.1f);
            if (manager->getGenerationState() == ZPPreviewManager::Idle)
                return;
        }
    }

    // Optional so that SetUp can build it once the clock is in place and TearDown can destroy it
    // before the base fixture goes.
    std::optional<ZPPreviewManager> manager;
};

}  // namespace preview_manager_test

using namespace preview_manager_test;

TEST_F(PreviewManagerTest, TypesGiveTheirShaderSizeAndDensity)
{
    EXPECT_EQ(manager->getShaderForType("StoreCard"), "Preview");
    // An unknown type does not throw: it gives an empty shader name and, below, a size of 1 x 1,
    // which is never zero.
    EXPECT_EQ(manager->getShaderForType("Unknown"), "");
    EXPECT_EQ(manager->getPreviewSizeForType("StoreCard").width, 100.0f);
    EXPECT_EQ(manager->getPreviewSizeForType("Unknown").width, 1.0f);
    // The screen is 64 high: 64 / 8.
    EXPECT_EQ(manager->getPPMForType("Density", itemOf(kBareGun)), 8.0f);
    // The bare gun's 8 mm (with a 5 % margin) in a 100 x 60 picture.
    EXPECT_NEAR(manager->getPPMForType("StoreCard", itemOf(kBareGun)), 60.0f / 8.8f, 0.05f);
}

// Stands apart from the fixture because it needs its own preview types and another screen size
// than the 64 high one used elsewhere.
TEST(PreviewTypeSizeTest, SizeRulesOnAPhoneScreen)
{
    const zptest::ObjectStoreFixture bundle = zptest::ObjectStoreFixture::withConfigText(
        zptest::readFile(zptest::fixturesDir() + "/item-packages/" + ZPZephrinObjectConfig::kConfigFileName));
    // Written before the manager below is made, so these types are the ones it works with. Each
    // entry leaves out or adds one key to show which rule wins.
    zptest::writeFile(bundle.bundleDir() + "/ZephrinPreviewConfig.yaml", R"(PreviewTypes:
  Exact: {ExactWidth: 120, ExactHeight: 80, AspectRatio: 2, MaxWidth: 0.5, MaxHeight: 0.5}
  Bounded: {AspectRatio: 2, MaxWidth: 0.5, MaxHeight: 0.5}
  WidthOnly: {ExactWidth: 40, MaxWidth: 0.5, MaxHeight: 0.25}
  Fractions: {MaxWidth: 0.2, MaxHeight: 0.1}
  Sizeless: {Shader: Preview}
  Dense: {PPMHeightFactor: 2, ExactWidth: 10, ExactHeight: 10}
)");
    // The fractions in the types are taken of this screen: half of it is 375 x 667.
    ZPOpenGLManager::sharedManager()->UpdateHardwareScreenScale(1.0f, 750.0f, 1334.0f);
    ZPPreviewManager manager(false);
    struct Case {
        const char* type;
        float w, h;
    };
    // An exact size needs both sides and then beats the aspect ratio and the fractions. With an
    // aspect ratio the largest fitting box is taken: 375 wide gives 375 / 2 = 187.5 high, within
    // 667. Without one, each fraction applies to its own side, as in 0.2 x 750 = 150 and 0.1 x
    // 1334 = 133.4. A type with no size keys gets the same 1 x 1 as a missing one.
    const Case cases[] = {
        {"Exact", 120, 80},
        {"Bounded", 375, 187.5f},  // 667 x 2 is wider than 375
        {"WidthOnly", 375, 333.5f},  // no ExactHeight: the fractions rule
        {"Fractions", 150, 133.4f},
        {"Sizeless", 1, 1},
        {"Missing", 1, 1},
    };
    for (const Case& c : cases) {
        const zcore::Size size = manager.getPreviewSizeForType(c.type);
        EXPECT_FLOAT_EQ(size.width, c.w) << c.type;
        EXPECT_FLOAT_EQ(size.height, c.h) << c.type;
    }
    // The height factor decides even though the type also has an exact size: 1334 / 2 = 667.
    EXPECT_FLOAT_EQ(manager.getPPMForType("Dense", std::make_shared<ZPItem>("KaloGun", "TestGun")), 667.0f);
}

TEST_F(PreviewManagerTest, FileNamesAndShadows)
{
    auto mp5 = std::make_shared<ZPItem>("KaloGun", "MP5");
    const std::string name = ZPPreviewManager::getFileNameForForType("StoreCard", mp5, "Shop");
    EXPECT_EQ(name, "KaloGun+MP5+StoreCardTAGShop.png");
    // The postfix goes in front of the extension, so each channel of one picture gets its own file
    // and all remain PNG names.
    EXPECT_EQ(ZPOpenGLManager::addTexturePostfix("-Color", name), "KaloGun+MP5+StoreCardTAGShop-Color.png");
    // The buffer key is built from the same three parts but is not the file name: TYPE replaces
    // the second plus sign and there is no extension.
    EXPECT_EQ(ZPPreviewManager::getFrameBufferKey(*mp5, "StoreCard", "Shop"), "KaloGun+MP5TYPEStoreCardTAGShop");
    // Keys and tags come from server data: nothing that could leave the storage folder.
    for (const char* tag : {"../x", "a/b", ".."})
        EXPECT_EQ(ZPPreviewManager::getFileNameForForType("StoreCard", mp5, tag), "") << tag;
    // The item key is checked like the tag; an empty name is the refusal.
    EXPECT_EQ(ZPPreviewManager::getFileNameForForType("StoreCard", std::make_shared<ZPItem>("KaloGun", "../MP5"), ""), "");
    // The length is given because a plain literal would end at the zero byte and only "Store"
    // would be tested: 5 + 1 + 4 = 10 characters.
    EXPECT_EQ(ZPPreviewManager::getFileNameForForType(std::string("Store\0Card", 10), mp5, ""), "");

    // The shadow depends on the second argument too: at the same height of 512, halving it from 3
    // to 1.5 takes the result from 17 to 15.
    EXPECT_EQ(ZPPreviewManager::getNormalShadowForHeight(512, 3.0f), 17);
    EXPECT_EQ(ZPPreviewManager::getNormalShadowForHeight(512, 1.5f), 15);
}

// Follows one picture from queue to stored file. A queue record stands for a picture and can have
// several callers, each with an ID of its own.
TEST_F(PreviewManagerTest, RequestsForOnePictureShareOneRenderAndEachCallerCancelsOnlyItself)
{
    auto gun = itemOf(kBareGun);
    Outcome first, second, third;
    const std::string id1 = request(gun, "StoreCard", first);
    // The literal IDs in this test hold only when no earlier test in the same process has drawn
    // one.
    EXPECT_EQ(id1, "1");  // the first ID of the process
    EXPECT_FALSE(manager->isPreviewReadyForItem(gun, "Shop", "StoreCard", ZPPreviewDeliveryFile));
    // A separately built item and another delivery still join the waiting record, so requests are
    // matched by item, type and tag, not by pointer or delivery.
    const std::string id2 = request(itemOf(kBareGun), "StoreCard", second, ZPPreviewDeliveryMemory);
    const std::string id3 = request(gun, "StoreCard", third);
    EXPECT_EQ(id2, "2");
    EXPECT_EQ(id3, "3");
    // The count is of records, not callers: three requests, one picture.
    EXPECT_EQ(manager->previewCountInQueue(), 1);

    // The first caller leaves: the record stays for the others.
    EXPECT_TRUE(manager->cancelRequestForID(id1));
    EXPECT_EQ(manager->previewCountInQueue(), 1);
    // A caller that joined later can keep the shared record fresh, even after the one that created
    // it has left.
    EXPECT_TRUE(manager->updateRequestTimeForID(id2));

    tickUntilIdle();
    EXPECT_EQ(first.successes, 0);
    EXPECT_EQ(second.successes, 1);  // delivered as the pending request asked: files
    EXPECT_EQ(third.successes, 1);
    EXPECT_TRUE(second.onMainThread && third.onMainThread);
    EXPECT_EQ(manager->previewCountInQueue(), 0);
    // Once delivered, the ID is no longer known, and cancelling it reports false instead of
    // failing.
    EXPECT_FALSE(manager->cancelRequestForID(id2));

    // Now stored: a file request is served at once, before the call returns.
    ASSERT_TRUE(manager->areFilesReadyForPreviewType("StoreCard", gun, "Shop"));
    Outcome again;
    // The empty ID tells the caller there is nothing to cancel or refresh; the callback has
    // already run by then.
    EXPECT_EQ(request(gun, "StoreCard", again), "");
    EXPECT_EQ(again.successes, 1);
    EXPECT_TRUE(manager->isPreviewReadyForItem(gun, "Shop", "StoreCard", ZPPreviewDeliveryFile));
    // A server upload is never ready: always queued. A served request drew no ID.
    Outcome server;
    EXPECT_EQ(request(gun, "StoreCard", server, ZPPreviewDeliveryServer), "4");
    // Queued again: not ready, although files of the earlier render exist.
    EXPECT_FALSE(manager->isPreviewReadyForItem(gun, "Shop", "StoreCard", ZPPreviewDeliveryServer));
    Outcome fileAgain;
    // Another tag makes another picture, so this gets its own record beside the server one, and
    // the stored "Shop" files do not serve it.
    request(gun, "StoreCard", fileAgain, ZPPreviewDeliveryFile, "Other");
    EXPECT_FALSE(manager->isPreviewReadyForItem(gun, "Other", "StoreCard", ZPPreviewDeliveryFile));

    // Cancelling the only caller of a queued record drops it.
    EXPECT_TRUE(manager->cancelRequestForID("4"));
    // Two records were waiting, "4" and the one tagged "Other"; only the latter is left.
    EXPECT_EQ(manager->previewCountInQueue(), 1);
}

// Runs on one timeline: stale is requested at 0 s, edge at 1 s, the first pick is at 3 s, the
// second at 4 s, and the high-priority request is added at 4 s and compared at 5 s.
TEST_F(PreviewManagerTest, OnlyFreshRequestsArePickedHighPriorityFirst)
{
    auto gun = itemOf(kBareGun);
    Outcome a, b, c;
    const std::string stale = request(gun, "StoreCard", a, ZPPreviewDeliveryFile, "Stale");
    clock->advance(1.0);
    const std::string edge = request(gun, "StoreCard", b, ZPPreviewDeliveryFile, "Edge");
    clock->advance(2.0);
    // stale was refreshed 3 s ago, edge 2 s ago.
    EXPECT_EQ(manager->getNextPreviewToGenerate()->requestID, edge);
    clock->advance(1.0);
    // Now edge is 3 s old as well, so nothing qualifies although the queue is not empty.
    EXPECT_EQ(manager->getNextPreviewToGenerate(), nullptr);
    EXPECT_EQ(manager->previewCountInQueue(), 2);  // not picked, still counted

    const std::string high = request(gun, "StoreCard", c, ZPPreviewDeliveryFile, "High", true);
    clock->advance(1.0);
    EXPECT_TRUE(manager->updateRequestTimeForID(stale));  // newer, but normal priority
    // Priority is compared before age: high was last refreshed 1 s ago and stale just now, yet
    // high wins.
    EXPECT_EQ(manager->getNextPreviewToGenerate()->requestID, high);

    // While paused the tick neither starts nor delivers; without a render thread the pause
    // is granted at once.
    EXPECT_TRUE(manager->requestGenerationPause());
    manager->previewTick(0.1f);
    EXPECT_EQ(manager->getGenerationState(), ZPPreviewManager::Idle);
    manager->restartGeneration();
    // One tick picks and renders but runs no callback; the state stays at Succeeded until a later
    // tick delivers.
    manager->previewTick(0.1f);  // picks and renders the high-priority one
    EXPECT_EQ(manager->getGenerationState(), ZPPreviewManager::Succeeded);
    // Pausing between render and delivery must hold the finished picture back without losing it,
    // so the success comes only after the restart.
    EXPECT_TRUE(manager->requestGenerationPause());
    manager->previewTick(0.1f);
    EXPECT_EQ(c.successes, 0);
    manager->restartGeneration();
    manager->previewTick(0.1f);
    EXPECT_EQ(c.successes, 1);
}

TEST_F(PreviewManagerTest, FailuresAreReportedAsFailures)
{
    auto gun = itemOf(kBareGun);
    struct Case {
        const char* what;
        std::shared_ptr<ZPItem> item;
        const char* type;
        ZPPreviewDelivery delivery;
        const char* message;
    };
    // "Ghost" has no version to fetch; the store has no row at all for "Unlisted", whose
    // size the render then cannot read.
    ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(
        ZPRow("KaloGun", {{"key", "Ghost"}, {"isActive", "1"}, {"widthInMM", "8"}, {"heightInMM", "8"}})));
    const Case cases[] = {
        {"unknown type", gun, "NoSuchType", ZPPreviewDeliveryFile, "Invalid preview type NoSuchType"},
        {"illegal delivery", gun, "StoreCard", static_cast<ZPPreviewDelivery>(7), "Asked for illeagal preview delivery type?"},
        {"missing package", itemOf(R"({"T": "KaloGun", "K": "Ghost"})"), "StoreCard", ZPPreviewDeliveryFile,
         "Failed to load dependency for preview"},
        {"render exception", itemOf(R"({"T": "KaloGun", "K": "Unlisted"})"), "StoreCard", ZPPreviewDeliveryFile,
         "An exception occured during preview render"},
        {"server type without resolution", gun, "ServerPreview", ZPPreviewDeliveryServer,
         "Tried to make server preview and preview type does not have resolution"},
    };
    // The parent of any storage path is the storage folder itself, which exists. With a valid
    // location set, the last case can fail only for its missing resolution, not for the folder.
    ZPEnvironmentManager::sharedManager()->setData(std::filesystem::path(ZPFileManager::getStoragePathForFile("x")).parent_path().string(),
                                                   "Server_Preview_Store_Location",
                                                   ZPEnvironmentManagerDataLevel::Temporary);
    for (const Case& c : cases) {
        Outcome outcome;
        // The case's name serves as the tag, which keeps the pictures of the cases apart.
        manager->generatePreviewIfNeededForItem(c.item, c.what, c.type, c.delivery, 8.0f, false, outcome.success(),
                                                outcome.failure());
        tickUntilIdle();
        EXPECT_EQ(outcome.successes, 0) << c.what;
        // Exactly one report per request: a failure must not be repeated by the ticks that follow.
        EXPECT_EQ(outcome.failures, 1) << c.what;
        EXPECT_EQ(outcome.message, c.message) << c.what;
    }
    // A failed request is dropped, not retried.
    EXPECT_EQ(manager->previewCountInQueue(), 0);
}

TEST_F(PreviewManagerTest, ServerPreviewsNameTheirResolution)
{
    auto gun = itemOf(kBareGun);
    const std::string folder = ZPFileManager::getStoragePathForFile("ServerPreviews");
    std::filesystem::create_directories(folder);
    auto* environment = ZPEnvironmentManager::sharedManager();
    // The callbacks point at the local outcome, so the request has to be finished by the ticks
    // before the lambda returns. The tag is empty.
    auto serve = [&](const char* type) {
        Outcome outcome;
        manager->generatePreviewIfNeededForItem(gun, "", type, ZPPreviewDeliveryServer, 8.0f, false,
                                                outcome.success(), outcome.failure());
        tickUntilIdle();
        return outcome;
    };
    // No location: nothing written, and that is no failure.
    EXPECT_EQ(serve("ServerPreview02").successes, 1);
    EXPECT_TRUE(std::filesystem::is_empty(folder));

    // A location that does not exist is reported, not created.
    environment->setData(folder + "/missing", "Server_Preview_Store_Location", ZPEnvironmentManagerDataLevel::Temporary);
    EXPECT_EQ(serve("ServerPreview02").message, "The server preview store location is not a folder");

    environment->setData(folder, "Server_Preview_Store_Location", ZPEnvironmentManagerDataLevel::Temporary);
    const std::string version = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloGun", "TestGun")["versionInstalled"];
    // The same type is served a third time and renders again, as a server delivery is never
    // answered from earlier results.
    EXPECT_EQ(serve("ServerPreview02").successes, 1);
    for (const char* postfix : {"-Color", "-Normal"}) {
        // The name carries the installed version and the resolution exactly as written in the
        // type, leading zero included: ServerPreview02 gives @ZP02X and ServerPreview3 gives
        // @ZP3X.
        const std::string file = folder + "/KaloGun+TestGun+FactoryPreviewV" + version + postfix + "@ZP02X.png";
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    }
    // The normal channel of resolution 3 carries a shadow of 4 below the gun; colour none.
    EXPECT_EQ(serve("ServerPreview3").successes, 1);
    const Picture colour = decode(folder + "/KaloGun+TestGun+FactoryPreviewV" + version + "-Color@ZP3X.png");
    const Picture normal = decode(folder + "/KaloGun+TestGun+FactoryPreviewV" + version + "-Normal@ZP3X.png");
    const auto box = colour.opaqueBox();
    ASSERT_LE(box[0], box[2]);
    const int x = (box[0] + box[2]) / 2;
    // Three rows below the lowest opaque row of the gun lies within the shadow of 4, so only the
    // normal channel may have coverage there.
    EXPECT_EQ(colour.at(x, box[3] + 3)[3], 0);
    EXPECT_GT(normal.at(x, box[3] + 3)[3], 0);

    // These types do name a resolution, but one that is refused, hence a different message from
    // the next case.
    for (const char* type : {"ServerPreview17", "ServerPreview0"})
        EXPECT_EQ(serve(type).message, "Invalid res string on server preview creation") << type;
    // Digits alone do not count as a type with a resolution.
    EXPECT_EQ(serve("123").message, "Tried to make server preview and preview type does not have resolution");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++files;
    // Two channels for each of the two good resolutions; the refused types left nothing behind.
    EXPECT_EQ(files, 4u);
}

TEST_F(PreviewManagerTest, StoredPreviewsAreRegisteredAndDeletedByTheirRules)
{
    auto gun = itemOf(kBareGun);
    for (const char* type : {"LoadoutPreview", "TradePreview", "StoreCard"}) {
        Outcome outcome;
        manager->generatePreviewIfNeededForItem(gun, "Loadout1", type, ZPPreviewDeliveryFile, 8.0f, false,
                                                outcome.success(), outcome.failure());
        tickUntilIdle();
        ASSERT_EQ(outcome.successes, 1) << type << " " << outcome.message;
    }
    // Looks the name up among the registered resources, so an empty path means the file is no
    // longer registered. The check on disk is made separately, with a path taken before the
    // deletion.
    auto pathOf = [&](const char* type, const char* postfix) {
        return ZPFileManager::getPathForResourceID(ZPOpenGLManager::addTexturePostfix(
            postfix, ZPPreviewManager::getFileNameForForType(type, gun, "Loadout1")));
    };
    const std::string loadout = pathOf("LoadoutPreview", "-Color");
    ASSERT_FALSE(loadout.empty());
    EXPECT_EQ(loadout, ZPFileManager::getStoragePathForFile("KaloGun+TestGun+LoadoutPreviewTAGLoadout1-Color.png"));
    EXPECT_TRUE(std::filesystem::exists(loadout));

    // Only user-specific types go; "UserSpecific: false" and absent stay.
    manager->deletePreviewsForItem(gun, "Loadout1");
    EXPECT_TRUE(pathOf("LoadoutPreview", "-Color").empty());
    EXPECT_TRUE(pathOf("LoadoutPreview", "-Normal").empty());
    EXPECT_FALSE(std::filesystem::exists(loadout));
    EXPECT_FALSE(pathOf("TradePreview", "-Color").empty());
    EXPECT_FALSE(pathOf("StoreCard", "-Color").empty());

    // Logout's sweep takes names with PreviewTAGLoadout only.
    Outcome outcome;
    // The loadout picture was just deleted and has to be rendered again, or the sweep would have
    // nothing of that type to remove.
    manager->generatePreviewIfNeededForItem(gun, "Loadout1", "LoadoutPreview", ZPPreviewDeliveryFile, 8.0f, false,
                                            outcome.success(), outcome.failure());
    tickUntilIdle();
    ASSERT_FALSE(pathOf("LoadoutPreview", "-Color").empty());
    // This sweep goes by name, not by the user-specific setting. TradePreviewTAGLoadout1 contains
    // the pattern and goes, though the call above kept it; StoreCardTAGLoadout1 has no "Preview"
    // before the tag and stays.
    manager->deleteAllCachedPreviews();
    EXPECT_TRUE(pathOf("LoadoutPreview", "-Color").empty());
    EXPECT_TRUE(pathOf("TradePreview", "-Normal").empty());
    EXPECT_FALSE(pathOf("StoreCard", "-Color").empty());
}

TEST_F(PreviewManagerTest, MemoryPreviewsBecomeDrawerImages)
{
    auto gun = itemOf(kBareGun);
    Outcome outcome;
    request(gun, "StoreCard", outcome, ZPPreviewDeliveryMemory);
    tickUntilIdle();
    ASSERT_EQ(outcome.successes, 1) << outcome.message;
    const std::string name = ZPPreviewManager::getFileNameForForType("StoreCard", gun, "Shop");
    // The drawer knows the picture by its plain file name, without a channel postfix.
    EXPECT_TRUE(ZPDynamicTextureDrawer::sharedManager()->isSpriteResourceLoaded(name));
    EXPECT_TRUE(manager->isPreviewReadyForItem(gun, "Shop", "StoreCard", ZPPreviewDeliveryMemory));
    Outcome again;
    // A picture in the drawer is served like a stored file: at once, with an empty ID.
    EXPECT_EQ(request(gun, "StoreCard", again, ZPPreviewDeliveryMemory), "");
    EXPECT_EQ(again.successes, 1);
}

TEST_F(PreviewManagerTest, SharePictureIsWrittenBeforeTheCallReturnsOrFailsWithTheInstallersMessage)
{
    // The short name becomes the file name of the shared picture.
    ZPProductManager::sharedManager()->shortName = "Kalovex";
    std::string path;
    Outcome outcome;
    // No tick follows: the path must be set by the time the call returns.
    manager->generateSocialPreviewForItem(
        itemOf(kBareGun), zcore::Size(100, 60), false, [&](const json& value) { path = value.get<std::string>(); },
        outcome.failure());
    ASSERT_EQ(path, ZPFileManager::getPreviewPathForFile("Kalovex.png")) << outcome.message;
    // Only the picture area of the 128 x 64 buffer, the gun framed in it.
    const Picture picture = decode(path);
    EXPECT_EQ(picture.width, 100);
    EXPECT_EQ(picture.height, 60);
    const auto box = picture.opaqueBox();
    // An empty picture would give a box whose left edge lies beyond its right one.
    EXPECT_LE(box[0], box[2]);
    // The call must leave the caller's frame buffer bound and drop its own.
    EXPECT_EQ(ZPOpenGLManager::sharedManager()->getCurrentFramebufferName(), "Front");
    EXPECT_FALSE(ZPOpenGLManager::sharedManager()->doesFrameBufferExistWithName("SocialShareFB"));

    ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->setRowValue(
        ZPRow("KaloGun", {{"key", "Ghost"}, {"isActive", "1"}, {"widthInMM", "8"}, {"heightInMM", "8"}})));
    // The outcome can be reused because the first call reported its success to the path lambda, so
    // both counters are still at zero.
    manager->generateSocialPreviewForItem(itemOf(R"({"T": "KaloGun", "K": "Ghost"})"), zcore::Size(100, 60), false,
                                          [&](const json&) { ++outcome.successes; }, outcome.failure());
    EXPECT_EQ(outcome.successes, 0);
    EXPECT_EQ(outcome.failures, 1);
    // The queued path reports the same missing package in its own words; here the installer's
    // message is passed on unchanged.
    EXPECT_EQ(outcome.message, "Missing_Dependency");
}
