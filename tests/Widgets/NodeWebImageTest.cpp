// Web images against a real loopback HTTPS server, the real download manager, storage folder
// and dynamic texture drawer, with the timers on a virtual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Foundation/Core/FileUtils.h"
#include "Networking/ZPDownloadManager.h"
#include "SceneFrame.h"
#include "SceneGraph/NodeTouch.h"
#include "TestFiles.h"
#include "WebImageTestKit.h"

using namespace zptest::webimage;

namespace node_web_image_test {

// Opaque colours as red, green, blue and alpha bytes. No test here reads pixels back; the path in
// texturePath tells which file an image shows.
const std::array<uint8_t, 4> kWebImageRed{255, 0, 0, 255};
const std::array<uint8_t, 4> kWebImageBlue{0, 0, 255, 255};

// Frames of 1/60 s for every image until done holds.
bool webImageFramesUntil(const std::vector<std::shared_ptr<NodeWebImage>>& images, const std::function<bool()>& done)
{
    // The limit of 8000 ms turns a wait that would not end into a false result, which the callers
    // assert on.
    return zptest::pumpMainThreadUntil(
        [&] {
            // Asked before any image moves, so a state that is already reached is not stepped
            // past. Asking again after the frames lets the wait end in the same round.
            if (done())
                return true;
            for (const std::shared_ptr<NodeWebImage>& image : images)
                image->advanceByTime(1.0f / 60.0f);
            return done();
        },
        std::chrono::milliseconds(8000));
}

// Whether the download manager has settled a request of its own for these files: it joins the
// same group as the images' request, so its callbacks run right after theirs.
struct WebImageDownloadWatch {
    explicit WebImageDownloadWatch(const std::string& url)
    {
        // Success and failure set the same flag, because a test only needs to know that the
        // request is over. Both callbacks copy the shared pointer rather than the address of the
        // watch, so they may run after the watch is gone.
        ZPDownloadManager::sharedManager()->downloadFilesAtURL(
            {url}, 0, [ended = ended](const json&) { *ended = true; },
            [ended = ended](const json&, const std::string&) { *ended = true; });
    }
    // Although it stands below the constructor, this member is initialised before the
    // constructor's body runs, so the callbacks copy a valid pointer.
    std::shared_ptr<bool> ended = std::make_shared<bool>(false);
};

} // namespace node_web_image_test

using namespace node_web_image_test;

TEST_F(WebImageTest, AddressesComeFromTheSourceKeyWithTheResolutionTagAndPostfixesBeforeIt)
{
    // Rows hold their columns as text, versions and shader names alike. This row names two shaders
    // so that the test can tell which one is taken.
    putCard("Ace", {{"versionAvailable", "3"}, {"shader", "Basic"}, {"previewShader", "Standard"}});
    putCard("Plain", {{"versionAvailable", "7"}});
    // The server's rows hold versions as "%f" text; its file names carry the whole number.
    putCard("Served", {{"versionAvailable", "2.000000"}});
    // The source key decides the base: item previews lie under the CDN path, factory previews and
    // plain file names under the web image path, and a URL is used as it stands.
    const std::string cdn = ZPZephrinObjectConfig::getCDNPath();
    const std::string web = ZPZephrinObjectConfig::getWebImageResourcePath();

    struct Case {
        std::string data;
        std::string imageURL;
        std::string fileName;
    };
    // Type, key, kind and version form the name: KaloCard, Ace and version 3 give
    // "KaloCard+Ace+PreviewV3.png". The PPM of 8 equals the screen density of 8, and 8 / 8 = 1
    // gives the tag 1X. Without a PPM the division gives about 75.8, and the next power of two is
    // 128.
    const std::vector<Case> cases = {
        {R"({"ItemPreview": "KaloCard+Ace", "PPM": 8})", cdn + "KaloCard+Ace+PreviewV3.png",
         "KaloCard+Ace+PreviewV3@ZP1X.png"},
        {R"({"FactoryPreview": "KaloCard+Plain", "PPM": 8})", web + "KaloCard+Plain+FactoryPreviewV7.png",
         "KaloCard+Plain+FactoryPreviewV7@ZP1X.png"},
        {R"({"ItemPreview": "KaloCard+Served", "PPM": 8})", cdn + "KaloCard+Served+PreviewV2.png",
         "KaloCard+Served+PreviewV2@ZP1X.png"},
        {R"({"FactoryPreview": "KaloCard+Served", "PPM": 8})", web + "KaloCard+Served+FactoryPreviewV2.png",
         "KaloCard+Served+FactoryPreviewV2@ZP1X.png"},
        {R"({"FileName": "folder/Sign.png", "PPM": 8})", web + "folder/Sign.png", "Sign@ZP1X.png"},
        {R"({"URL": ")" + server.url("/a/b/Logo.png") + R"(", "PPM": 8})", server.url("/a/b/Logo.png"),
         "Logo@ZP1X.png"},
        // No cap on the tag: 8 / (0.096 x 1.1) asks for 128.
        {R"({"URL": ")" + server.url("/Big.png") + R"("})", server.url("/Big.png"), "Big@ZP128X.png"},
        // Not a type and a key, or no row: no address.
        {R"({"ItemPreview": "KaloCard", "PPM": 8})", "", ""},
        {R"({"ItemPreview": "KaloCard+Missing", "PPM": 8})", "", ""},
        {R"({"FactoryPreview": "KaloCard+Ace+Extra", "PPM": 8})", "", ""},
    };
    for (const Case& c : cases) {
        Calls calls;
        std::shared_ptr<NodeWebImage> image = makeImage(c.data, calls);
        ASSERT_TRUE(image) << c.data;
        EXPECT_EQ(image->getImageURL(), c.imageURL) << c.data;
        EXPECT_EQ(image->getImageFileName(), c.fileName) << c.data;
    }

    // "previewShader" wins over "shader"; the standard shader's second file goes before the tag.
    Calls calls;
    std::shared_ptr<NodeWebImage> ace = makeImage(R"({"ItemPreview": "KaloCard+Ace", "PPM": 8})", calls);
    EXPECT_EQ(ace->getShaderName(), "Standard");
    // The download list holds tagged addresses, one for each file the shader needs. Basic needs
    // the picture alone, while Standard also asks for the one ending in "-Normal".
    EXPECT_EQ(ace->getDownloadURLs(), (std::vector<std::string>{cdn + "KaloCard+Ace+PreviewV3@ZP1X.png",
                                                                cdn + "KaloCard+Ace+PreviewV3-Normal@ZP1X.png"}));

    // A table gives every row every column: empty shader columns name no shader, so the default stays
    // and the picture is still fetched.
    putCard("Blank", {{"versionAvailable", "1"}, {"shader", ""}, {"previewShader", ""}});
    // A layout without any source key is allowed; the image gets its address only from the swap
    // that follows.
    std::shared_ptr<NodeWebImage> blank = makeImage(R"({"PPM": 8})", calls);
    blank->swapToImage("KaloCard", "Blank");
    EXPECT_EQ(blank->getShaderName(), "Basic");
    EXPECT_EQ(blank->getDownloadURLs(), (std::vector<std::string>{cdn + "KaloCard+Blank+PreviewV1@ZP1X.png"}));
}

TEST_F(WebImageTest, AddressesAreHttpsOnlyAndDownloadsAreKeptUnderADigestOfTheWholeURL)
{
    // An empty result in the second field means that the address is refused.
    struct Case {
        const char* address;
        const char* secure;
    };
    const std::vector<Case> cases = {
        {"https://cdn.example/p/a.png", "https://cdn.example/p/a.png"},
        {"cdn.example/p/a.png", "https://cdn.example/p/a.png"},
        // "https://" further in does not make an address secure.
        {"cdn.example/p?next=https://x/a.png", "https://cdn.example/p?next=https://x/a.png"},
        {"http://cdn.example/p/a.png", ""},
        {"ftp://cdn.example/p/a.png", ""},
        {"file:///etc/passwd", ""},
        {"HTTPS://cdn.example/a.png", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NodeWebImage::secureAddress(c.address), c.secure) << c.address;

    // Two URLs that end alike keep their own files, both inside the web-image folder.
    const std::string first = NodeWebImage::downloadPathForURL("https://a.example/x/Card@ZP1X.png");
    const std::string second = NodeWebImage::downloadPathForURL("https://b.example/y/Card@ZP1X.png");
    EXPECT_NE(first, second);
    const std::string folder = ZPFileManager::getStoragePathForFile("WebImages");
    for (const std::string& path : {first, second}) {
        // The file has to lie directly in the folder, so no part of the URL's own path may turn
        // into a subfolder. The extension is kept from the URL.
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(folder)) << path;
        EXPECT_EQ(fs::path(path).extension(), ".png") << path;
    }

    // A layout address of another scheme is refused with a report; nothing is asked for.
    Calls calls;
    std::string log;
    std::shared_ptr<NodeWebImage> image;
    // The refusal happens while the image is being made, so the capture has to start first. No
    // frame is needed for the failed callback either.
    testing::internal::CaptureStdout();
    image = makeImage(R"({"URL": "http://127.0.0.1:1/Plain.png", "PPM": 8})", calls);
    log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(calls.failed, 1);
    // The message names the tagged address, the one that would have been requested.
    EXPECT_EQ(calls.message, "Refused a web image address that is not https: http://127.0.0.1:1/Plain@ZP1X.png");
    EXPECT_NE(log.find(calls.message), std::string::npos);
    EXPECT_TRUE(image->getDownloadURLs().empty());
    // Nothing is being waited for, so no spinner may appear.
    EXPECT_EQ(image->spinnerState, NodeDynamic::SpinnerNone);
}

TEST_F(WebImageTest, ABundlePictureShowsAtOnceWithoutDownloadSpinnerOrFlip)
{
    writePNG(bundle + "/Bundled@ZP1X.png", kWebImageRed);
    Calls calls;
    std::shared_ptr<NodeWebImage> image =
        makeImage(R"({"URL": ")" + server.url("/pics/Bundled.png") + R"(", "PPM": 8, "FlipFromPreviousImage": true})",
                  calls);
    EXPECT_EQ(calls.loaded, 1) << "the loaded callback fires before createWebImageWithName returns";
    EXPECT_EQ(image->texturePath, ZPFileManager::getBundlePath() + "/Bundled@ZP1X.png");
    // The layout asks for a flip, but a bundle picture is put up directly and the flip state stays
    // idle.
    EXPECT_EQ(image->getFlipState(), NodeWebImage::FlipIdle);
    EXPECT_EQ(image->spinnerState, NodeDynamic::SpinnerNone);
    EXPECT_TRUE(image->getDownloadURLs().empty());
    EXPECT_TRUE(image->getTouchSized());
    EXPECT_EQ(server.requestCount(), 0u);

    // A reload of a bundle picture takes the bundle copy, which exists.
    image->hadReload();
    // The reload names its file as the pending picture, and that path has to lead to the bundle,
    // not to the storage folder, where nothing was saved for this address.
    EXPECT_EQ(image->getPendingImagePath(), ZPFileManager::getBundlePath() + "/Bundled@ZP1X.png");
    EXPECT_TRUE(fs::exists(image->getPendingImagePath()));
}

// A page laid out again (the clan page after the clan store) finds its picture in place at
// once, before any frame has renewed the matrix made with the laid-out scale.
TEST_F(WebImageTest, APictureAlreadyInPlaceSizesItsTouchAreaByThePictureNotByTheLaidOutScale)
{
    // Scale 100 over a 100-pixel picture on the density of 8: the eight-times picture.
    storeDownloaded(server.url("/pics/Badge@ZP8X.png"), kWebImageRed);
    // The tag follows from the numbers: a height of 100 units x 8 / 100 pixels = 8, so the stored
    // file has to be named with 8X to be found.
    const std::string data = R"({"URL": ")" + server.url("/pics/Badge.png") +
                             R"(", "ImageSize": {"Width": 100, "Height": 100},
        "Transformation": {"Scale": {"X": 100, "Y": 100, "Z": 1}, "Position": {"X": 40, "Y": -20, "Z": 0}}})";
    Calls first;
    std::shared_ptr<NodeWebImage> shown = makeImage(data, first, "First");
    ASSERT_TRUE(shown);
    // The first image is run until its texture is loaded, so that the second one finds the
    // picture's size already known.
    ASSERT_TRUE(framesUntil(*shown, [&] { return shown->getTextureReady(); }));
    // This only takes the node off the host. The local pointer still owns the image while the
    // second one starts.
    host->detachChild(*shown);

    Calls again;
    std::shared_ptr<NodeWebImage> image = makeImage(data, again, "Again");
    ASSERT_TRUE(image);
    // The load has already done its sizing here, although the node has no touch child yet.
    ASSERT_TRUE(image->getTouchSized());
    const zcore::Size picture = image->getSpriteSize();
    ASSERT_GT(picture.width, 1.0f) << "the picture's size is known at once";
    // The touch area is disabled and 1 x 1, so whatever size it has later can only come from the
    // image.
    std::shared_ptr<NodeTouch> touch = ZPNodeFactory::create<NodeTouch>(
        json{{"TouchEnabled", false}, {"Width", 1}, {"Height", 1}}, "Hit", nullptr, "", "", image);
    ASSERT_NE(touch, nullptr);
    // Sized as the load sized the children it had, still before any frame.
    image->setTouchSize();
    // The laid-out scale of 100 has gone into the picture's size and the node's scale is back at
    // 1. The matrix still holds the old scale, which must not enter the touch area's width.
    EXPECT_EQ(image->getTransformation().scale, zcore::Vec3(1.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(touch->getWidth(), picture.width);
    EXPECT_FLOAT_EQ(touch->getHeight(), picture.height);
}

TEST_F(WebImageTest, AStoredPictureFlipsInAfterItsTextureLoadsInTwoHalvesOfFlipDuration)
{
    const std::string url = server.url("/pics/Flip@ZP1X.png");
    // The picture is placed where a finished download would have left it, so the image starts from
    // storage and sends no request.
    storeDownloaded(url, kWebImageBlue);
    Calls calls;
    std::shared_ptr<NodeWebImage> image =
        makeImage(R"({"URL": ")" + server.url("/pics/Flip.png") + R"(", "PPM": 8, "FlipFromPreviousImage": true})",
                  calls);
    EXPECT_EQ(calls.loaded, 1) << "fires at the start of the flip";
    // A stored picture has its file but not yet its texture. Turning has to wait for the texture,
    // or the new side would come round with nothing to show.
    EXPECT_EQ(image->getFlipState(), NodeWebImage::FlipLoading);
    EXPECT_TRUE(image->texturePath.empty()) << "the old picture (none) stays until the flip";
    EXPECT_EQ(image->getPendingImagePath(), NodeWebImage::downloadPathForURL(url));
    EXPECT_EQ(server.requestCount(), 0u);

    // The flip runs through loading, turning away, turning back and idle. The texture changes
    // between the two turns, when the picture stands edge-on.
    ASSERT_TRUE(framesUntil(*image, [&] { return image->getFlipState() == NodeWebImage::FlipTurningAway; }));
    // 0.1 s is less than the 0.17 s of one half, so the picture is still turning away and has not
    // been replaced.
    frame(*image, 0.1f);
    EXPECT_EQ(image->getFlipState(), NodeWebImage::FlipTurningAway);
    EXPECT_TRUE(image->texturePath.empty());
    frame(*image, 0.1f);  // 0.2 s > 0.17 s: turned towards edge-on, then replaced
    EXPECT_GT(image->getTransformation().rotation.x, 10.0f);
    EXPECT_EQ(image->getFlipState(), NodeWebImage::FlipTurningBack);
    EXPECT_EQ(image->texturePath, NodeWebImage::downloadPathForURL(url));
    frame(*image, 0.1f);
    EXPECT_LT(image->getTransformation().rotation.x, 0.0f) << "turns back from the other side";
    // Another 0.2 s in the second half again exceeds 0.17 s, so the flip is over. The loaded
    // callback, already fired at the start, must not fire a second time.
    frame(*image, 0.1f);
    EXPECT_EQ(image->getFlipState(), NodeWebImage::FlipIdle);
    EXPECT_EQ(calls.loaded, 1);
}

TEST_F(WebImageTest, ADownloadShowsTheSpinnerUntilOneSecondAfterItEnds)
{
    // servePNG hands back the tagged address, which is what the image has to ask for when its
    // layout names the plain one.
    const std::string url = servePNG("/pics/Plain@ZP1X.png", kWebImageRed);
    Calls calls;
    std::shared_ptr<NodeWebImage> image =
        makeImage(R"({"URL": ")" + server.url("/pics/Plain.png") + R"(", "PPM": 8})", calls);
    EXPECT_EQ(image->getDownloadURLs(), std::vector<std::string>{url});
    EXPECT_EQ(image->spinnerState, NodeDynamic::SpinnerTurning);
    EXPECT_EQ(calls.loaded, 0);

    // The list of addresses empties when the download settles, whether it succeeded or failed, so
    // it serves as the sign that the wait is over.
    ASSERT_TRUE(framesUntil(*image, [&] { return image->getDownloadURLs().empty(); }));
    EXPECT_EQ(calls.loaded, 1);
    EXPECT_EQ(calls.failed, 0);
    EXPECT_EQ(image->spinnerState, NodeDynamic::SpinnerFading);
    // No key asks for the fade; it is on unless a layout switches it off.
    EXPECT_TRUE(image->useFade);
    // The file lies under the digest of its tagged address, the same path a later start looks at.
    EXPECT_EQ(image->texturePath, NodeWebImage::downloadPathForURL(url));
    EXPECT_TRUE(fs::exists(image->texturePath));
    EXPECT_FALSE(fs::exists(ZPFileManager::getStoragePathForFile("Plain@ZP1X.png")))
        << "nothing lands under the URL's own file name";

    // The spinner goes by time after the download: at 0.5 s it is still fading, and at 0.5 + 0.6 =
    // 1.1 s the second has passed.
    frame(*image, 0.5f);
    EXPECT_EQ(image->spinnerState, NodeDynamic::SpinnerFading);
    frame(*image, 0.6f);
    EXPECT_EQ(image->spinnerState, NodeDynamic::SpinnerNone);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(WebImageTest, SpinnerAndFadeFollowTheirKeys)
{
    servePNG("/pics/Quiet@ZP1X.png", kWebImageRed);
    Calls calls;
    // Both keys default to on, so each one is switched off here. The spinner state is checked
    // during the download and after it, since the end of a download would otherwise start the
    // fading.
    std::shared_ptr<NodeWebImage> image = makeImage(
        R"({"URL": ")" + server.url("/pics/Quiet.png") + R"(", "PPM": 8, "UseSpinner": false, "UseFade": false})",
        calls);
    EXPECT_EQ(image->spinnerState, NodeDynamic::SpinnerNone);
    ASSERT_TRUE(framesUntil(*image, [&] { return calls.loaded == 1; }));
    EXPECT_EQ(image->spinnerState, NodeDynamic::SpinnerNone);
    EXPECT_FALSE(image->useFade);
}

TEST_F(WebImageTest, ADownloadBehindAPlaceholderReportsAndSizesTheTouchAreaWhenTheFlipPutsItUp)
{
    writePNG(bundle + "/CardBack@ZP1X.png", kWebImageBlue);
    const std::string url = servePNG("/pics/Card@ZP1X.png", kWebImageRed);
    Calls calls;
    std::shared_ptr<NodeWebImage> image = makeImage(R"({"URL": ")" + server.url("/pics/Card.png") +
                                                        R"(", "PPM": 8, "PlaceHolderBaseResource": "CardBack.png"})",
                                                    calls);
    // Starts disabled and 1 x 1, so the checks can tell the moment at which the image enables and
    // sizes it.
    std::shared_ptr<NodeTouch> touch = ZPNodeFactory::create<NodeTouch>(
        json{{"TouchEnabled", false}, {"Width", 1}, {"Height", 1}}, "Hit", nullptr, "", "", image);
    EXPECT_TRUE(image->getShowingPlaceholder());
    EXPECT_EQ(image->texturePath, ZPFileManager::getBundlePath() + "/CardBack@ZP1X.png");
    // A visible placeholder takes the place of the spinner: the image has something to show while
    // it waits.
    EXPECT_EQ(image->spinnerState, NodeDynamic::SpinnerNone);
    // This state waits for the file itself, unlike the loading state of a stored picture, which
    // waits only for the texture.
    EXPECT_EQ(image->getFlipState(), NodeWebImage::FlipWaiting);

    ASSERT_TRUE(framesUntil(*image, [&] { return image->getFlipState() == NodeWebImage::FlipTurningAway; }));
    // The file and its texture are both there by now, but the report is held back. A caller told
    // too early would still see the placeholder and a touch area of the wrong size.
    EXPECT_EQ(calls.loaded, 0) << "the placeholder still shows";
    EXPECT_FALSE(touch->getTouchEnabled());
    EXPECT_FLOAT_EQ(touch->getWidth(), 1.0f);

    // A single step of 0.2 s passes the 0.17 s of the first half. That puts up the picture, fires
    // the callback and sizes the touch area in the same frame.
    frame(*image, 0.2f);
    EXPECT_EQ(image->getFlipState(), NodeWebImage::FlipTurningBack);
    EXPECT_FALSE(image->getShowingPlaceholder());
    EXPECT_EQ(image->texturePath, NodeWebImage::downloadPathForURL(url));
    EXPECT_EQ(calls.loaded, 1);
    EXPECT_TRUE(touch->getTouchEnabled());
    // The width comes from the image's drawn rectangle, so touches match what is seen.
    EXPECT_FLOAT_EQ(touch->getWidth(), image->getRenderBoundingRect().size.width);
}

TEST_F(WebImageTest, AFailedDownloadIsLoggedReportedOnceAndNotRetried)
{
    writePNG(bundle + "/Old@ZP1X.png", kWebImageBlue);
    Calls calls;
    std::shared_ptr<NodeWebImage> image =
        makeImage(R"({"URL": ")" + server.url("/pics/Gone.png") + R"(", "PPM": 8})", calls);
    // The failure is printed while frames run, so only that stretch is captured. The assertion on
    // the result comes after the capture has been closed.
    testing::internal::CaptureStdout();
    const bool ended = framesUntil(*image, [&] { return image->getDownloadURLs().empty(); });
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ended);
    EXPECT_EQ(calls.failed, 1);
    // The callback gets a general message without an address. The log line names the address,
    // without its resolution tag.
    EXPECT_EQ(calls.message, "Failed to download file");
    EXPECT_NE(log.find("Failed to download files needed for WebImage: " + server.url("/pics/Gone.png")),
              std::string::npos);
    EXPECT_EQ(image->spinnerState, NodeDynamic::SpinnerFading);
    // 30 frames of 0.1 s give a retry 3 s to show itself. Both the failure count and the number of
    // requests have to stay at one.
    for (int i = 0; i < 30; ++i)
        frame(*image, 0.1f);
    EXPECT_EQ(calls.failed, 1);
    EXPECT_EQ(server.requestCount("/pics/Gone@ZP1X.png"), 1u);

    // A swap clears the callbacks: its failure calls nothing, and a spinner shown again is opaque.
    image->swapToImage(std::string("Missing.png"));
    EXPECT_FALSE(image->hasLoadedCallback());
    EXPECT_FALSE(image->hasFailedCallback());
    EXPECT_EQ(image->spinnerState, NodeDynamic::SpinnerTurning);
    // The first spinner has faded out by now, so its alpha has to be set back or the new spinner
    // would turn unseen.
    EXPECT_FLOAT_EQ(image->spinnerAlpha, 1.0f);
    testing::internal::CaptureStdout();
    const bool swappedEnded = framesUntil(*image, [&] { return image->getDownloadURLs().empty(); });
    // The second failure is logged again. The text is dropped here, since only the callback counts
    // matter.
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(swappedEnded);
    // The counts from before the swap are unchanged, although a second download has failed in
    // between.
    EXPECT_EQ(calls.failed, 1);
    EXPECT_EQ(calls.loaded, 0);
}

TEST_F(WebImageTest, TheResolutionTagFollowsTheImageSizeUpToSixteenAndSizesStandInUntilTheTextureLoads)
{
    // Before the cluster has loaded: (width / height, 1).
    std::shared_ptr<NodeBase> unloaded = ZPNodeFactory::sharedManager()->createNode(
        "WebImage", json::parse(R"({"URL": ")" + server.url("/a.png") + R"(", "ImageSize": {"Width": 200, "Height": 100}})"),
        "Unloaded", nullptr, "", "", host);
    ASSERT_TRUE(unloaded);
    // 200 / 100 = 2 for the width and 1 for the height. The shape is right even before the load
    // has read the scale.
    EXPECT_TRUE(unloaded->getSpriteSize().equals(zcore::Size(2.0f, 1.0f)));

    struct Case {
        float scaleY;
        int multiplier;
    };
    // Display height x 8 (screen density) against the picture's 100 pixels, powers of two, at most 16.
    for (const Case& c : std::vector<Case>{{2.0f, 1}, {20.0f, 2}, {100.0f, 8}, {400.0f, 16}, {4000.0f, 16}}) {
        // The height in screen pixels is divided by the picture's 100 and rounded up to a power of
        // two. Scale 20 gives 20 x 8 / 100 = 1.6 and so 2, scale 2 gives 0.16 and so 1, and scale
        // 400 gives 32, which is cut to 16.
        Calls calls;
        const std::string data = R"({"URL": ")" + server.url("/a.png") + R"(", "ImageSize": {"Width": 200, "Height": 100},
                                     "Transformation": {"Scale": {"X": 3, "Y": )" +
                                 std::to_string(c.scaleY) + "}}}";
        std::shared_ptr<NodeWebImage> image = makeImage(data, calls);
        ASSERT_TRUE(image);
        // The limit of 16 is seen here with a known image size. An address without one reached 128
        // in the test of the addresses.
        EXPECT_EQ(image->getResolutionMultiplier(), c.multiplier) << c.scaleY;
        // Pixels per unit follow from the height: 100 pixels over 20 units are 5.
        EXPECT_FLOAT_EQ(image->getImagePPM(), 100.0f / c.scaleY);
        // The X scale is multiplied by the aspect ratio: 3 x 200 / 100 = 6 units wide, whatever
        // the Y scale is.
        EXPECT_TRUE(image->getDisplaySize().equals(zcore::Size(3.0f * 2.0f, c.scaleY))) << c.scaleY;
        EXPECT_TRUE(image->getSpriteSize().equals(image->getDisplaySize())) << "texture not loaded";
        // The scale has moved into the display size, so it is set back to 1. Left in place it
        // would be applied twice.
        EXPECT_EQ(image->getTransformation().scale, zcore::Vec3(1.0f, 1.0f, 1.0f));
    }
}

// A picture without a size of its own until it arrives: a scale that measures it ("RPS", "PSW")
// gives nothing and reports nothing while it waits, and is read again once the picture is up,
// from the scale it started from.
TEST_F(WebImageTest, AScaleThatMeasuresThePictureIsReadAgainWhenThePictureArrives)
{
    // The host is the parent the scales are measured against. Its 200 x 100 units are the Pw and
    // Ph of the formulas below.
    host->setNodeValue(json::parse(R"({"Width": 200, "Height": 100})"), "Dimensions");
    ASSERT_TRUE(host->getSpriteSize().equals(zcore::Size(200.0f, 100.0f)));
    struct Case {
        const char* scale;
        // The scale once the picture (w x h units) is up.
        std::function<zcore::Vec3(float w, float h)> expected;
    };
    // RPS: min(a x sx x Pw / Sw, b x sy x Ph / Sh); PSW: sx x p x Pw / Sw; each component in
    // turn, from the scale the node had before the first reading (1, 1, 1).
    const std::vector<Case> cases = {
        {R"(["100BY50%RPS", "100BY50%RPS", 1])",
         [](float w, float h) {
             const float x = std::min(200.0f / w, 50.0f / h);
             // The second component sees the result of the first. With w = h = 2, x is min(100,
             // 25) = 25 and y is min(25 x 100, 25) = 25.
             return zcore::Vec3(x, std::min(x * 200.0f / w, 50.0f / h), 1.0f);
         }},
        {R"({"X": "50%PSW", "Y": 2})", [](float w, float) { return zcore::Vec3(100.0f / w, 2.0f, 1.0f); }},
    };
    int picture = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        // A picture of its own each time: one the drawer holds already has its size at once.
        const std::string name = "Measured" + std::to_string(picture++);
        writePNG(bundle + "/" + name + "@ZP1X.png", kWebImageRed, 16);
        Calls calls;
        std::shared_ptr<NodeWebImage> image;
        // The capture covers the whole start, because a scale worked out against a missing size
        // would be reported there as not finite.
        const std::string log = zptest::capturedStdout([&] {
            image = makeImage(R"({"URL": ")" + server.url("/pics/" + name + ".png") + R"(", "PPM": 8, "Transformation": {"Scale": )" +
                                  c.scale + "}}",
                              calls);
        });
        ASSERT_TRUE(image);
        EXPECT_EQ(log.find("has no finite value"), std::string::npos) << log;
        // The file is in the bundle and found at once, but its size is known only when the texture
        // is up.
        EXPECT_TRUE(image->isSpriteSizePending());
        // Zero keeps the picture out of sight until there is a real size to divide by.
        EXPECT_EQ(image->getTransformation().scale.x, 0.0f) << "nothing to measure yet";

        // Each round both advances and draws, since the texture and the new reading of the scale
        // depend on drawn frames too. The cap of 600 rounds ends the loop if the picture stays
        // away, and the assertion below then fails.
        for (int i = 0; i < 600 && image->isSpriteSizePending(); ++i) {
            frame(*image, 1.0f / 60.0f);
            zptest::drawSceneFrame(*ZPOpenGLManager::sharedManager(), *controller->getTransform(), *controller);
        }
        ASSERT_FALSE(image->isSpriteSizePending());
        // Read again at the next draw once the picture is there.
        zptest::drawSceneFrame(*ZPOpenGLManager::sharedManager(), *controller->getTransform(), *controller);
        const zcore::Size size = image->getSpriteSize();
        ASSERT_GT(size.width, 0.0f);
        // The expected scale is worked out from the size the texture really has, so the test does
        // not rest on a fixed picture size.
        const zcore::Vec3 expected = c.expected(size.width, size.height);
        EXPECT_NEAR(image->getTransformation().scale.x, expected.x, 1e-4);
        EXPECT_NEAR(image->getTransformation().scale.y, expected.y, 1e-4);
        // The image leaves the host so that the next case is drawn and measured on its own.
        host->detachChild(*image);
    }
}

TEST_F(WebImageTest, APreviewArrayCyclesAfterTimePlusOffsetThenEveryTimeAndPausesForDownloads)
{
    const std::string cdn = ZPZephrinObjectConfig::getCDNPath();
    for (const char* key : {"A", "B", "C"}) {
        putCard(key, {{"versionAvailable", "1"}});
        // All three pictures are stored beforehand, so no download holds up the timer in the first
        // part.
        storeDownloaded(cdn + "KaloCard+" + key + "+PreviewV1@ZP1X.png", kWebImageRed);
    }
    Calls calls;
    std::shared_ptr<NodeWebImage> image = makeImage(
        R"({"ItemPreviewArray": ["KaloCard+A", "KaloCard+B", "KaloCard+C"], "PPM": 8, "TransitionTime": 5,
            "TransitionTimeOffset": 2})",
        calls);
    auto shown = [&] { return image->getItemKey(); };
    // A quarter of a second is exact in binary, so the steps add up without rounding: 28 of them
    // are exactly 7 s.
    auto advance = [&](float seconds) {
        for (float t = 0.0f; t < seconds; t += 0.25f)
            frame(*image, 0.25f);
    };
    EXPECT_EQ(shown(), "A");
    // The first change is due at 5 + 2 = 7 s. Reaching 7 s exactly is not enough; the next step
    // goes past it.
    advance(7.0f);
    EXPECT_EQ(shown(), "A");
    advance(0.25f);
    EXPECT_EQ(shown(), "B") << "just over 7 s";
    advance(5.0f);
    EXPECT_EQ(shown(), "B");
    advance(0.25f);
    EXPECT_EQ(shown(), "C") << "just over 5 s later";
    // The third change wraps from the last entry to the first.
    advance(5.25f);
    EXPECT_EQ(shown(), "A");
    EXPECT_EQ(server.requestCount(), 0u);

    // A list whose second picture never arrives: the timer stands while its download runs.
    putCard("Slow", {{"versionAvailable", "1"}});
    server.setNeverAnswer("/cdn/KaloCard+Slow+PreviewV1@ZP1X.png");
    image->swapToImages({"KaloCard+A", "KaloCard+Slow", "KaloCard+C"});
    // The new list changes after just over 5 s, not 7, so the offset counts only for the first
    // change after the image's start.
    advance(5.25f);
    EXPECT_EQ(shown(), "Slow");
    EXPECT_FALSE(image->getDownloadURLs().empty());
    // 20 s would be enough for several changes. The entry stays, because moving on would abandon a
    // picture that is still on its way.
    advance(20.0f);
    EXPECT_EQ(shown(), "Slow");

    // One entry never cycles.
    Calls single;
    std::shared_ptr<NodeWebImage> lone = makeImage(R"({"ItemPreviewArray": ["KaloCard+A"], "PPM": 8})", single);
    // 40 frames of 0.5 s give a list of one entry 20 s in which it could restart itself.
    for (int i = 0; i < 40; ++i)
        frame(*lone, 0.5f);
    EXPECT_EQ(lone->getItemKey(), "A");
    EXPECT_EQ(lone->getCurrentImageIndex(), 0);
}

TEST_F(WebImageTest, SwapsReportUnusableIdsAndRowsAndStartNoLoad)
{
    putCard("Ace", {{"versionAvailable", "2"}, {"blend", "1"}});
    // The version is readable and only the "blend" text is not, so the swap still goes on to the
    // new picture while the blend value is refused.
    putCard("Odd", {{"versionAvailable", "2"}, {"blend", "lots"}});
    writePNG(bundle + "/Bundled@ZP1X.png", kWebImageRed);
    Calls calls;
    std::shared_ptr<NodeWebImage> image =
        makeImage(R"({"URL": ")" + server.url("/Bundled.png") + R"(", "PPM": 8})", calls);
    const std::string before = image->getImageURL();

    // An id needs a type and a key joined by a plus sign. Without one the swap ends before
    // anything about the image has changed.
    image->swapToImages({"NoPlus"});
    EXPECT_EQ(image->getImageURL(), before);
    // This id is well formed but has no row, and without a row there is no version to build an
    // address from.
    image->swapToImages({"KaloCard+Missing"});
    EXPECT_EQ(image->getImageURL(), before);
    image->swapToImage("KaloCard", "Missing");
    EXPECT_EQ(image->getImageURL(), before);
    EXPECT_EQ(image->getItemKey(), "Missing") << "the names are set before the row is read";
    // The address stayed the same and no download was started, so the picture on show is left
    // alone.
    EXPECT_TRUE(image->getDownloadURLs().empty());

    image->swapToImage("KaloCard", "Ace");
    EXPECT_EQ(image->getBlendMode(), 1);
    EXPECT_EQ(image->getImageURL(), ZPZephrinObjectConfig::getCDNPath() + "KaloCard+Ace+PreviewV2.png");
    // An unreadable "blend" is reported and the blend mode stays.
    testing::internal::CaptureStdout();
    image->swapToImage("KaloCard", "Odd");
    const std::string log = testing::internal::GetCapturedStdout();
    // The 1 comes from the previous item, as the unreadable text replaces nothing.
    EXPECT_EQ(image->getBlendMode(), 1);
    EXPECT_NE(log.find("unusable \"blend\""), std::string::npos) << log;
}

TEST_F(WebImageTest, ASwapReadsTheItemsRowAsItIsNow)
{
    putCard("Ace", {{"versionAvailable", "2"}, {"blend", "1"}});
    writePNG(bundle + "/Bundled@ZP1X.png", kWebImageRed);
    Calls calls;
    std::shared_ptr<NodeWebImage> image =
        makeImage(R"({"URL": ")" + server.url("/pics/Bundled.png") + R"(", "PPM": 8})", calls);
    image->swapToImage("KaloCard", "Ace");
    EXPECT_EQ(image->getImageURL(), ZPZephrinObjectConfig::getCDNPath() + "KaloCard+Ace+PreviewV2.png");
    EXPECT_EQ(image->getBlendMode(), 1);

    // A new version of the item: the next swap shows its picture.
    putCard("Ace", {{"versionAvailable", "3"}, {"blend", "0"}});
    // Type and key are the same as in the last swap, but this must not count as no change: the row
    // is read again and its new version gives a new address.
    image->swapToImage("KaloCard", "Ace");
    EXPECT_EQ(image->getImageURL(), ZPZephrinObjectConfig::getCDNPath() + "KaloCard+Ace+PreviewV3.png");
    EXPECT_EQ(image->getBlendMode(), 0);
    // Both kinds of preview take their version from the same column, so this one is at 3 as well.
    image->swapToFactoryPreview("KaloCard", "Ace");
    EXPECT_EQ(image->getImageURL(), ZPZephrinObjectConfig::getWebImageResourcePath() + "KaloCard+Ace+FactoryPreviewV3.png");

    // The row gone: reported, and the picture stays.
    ASSERT_TRUE(ZPZephrinObjectManager::sharedManager()->deleteRow("KaloCard", "Ace"));
    testing::internal::CaptureStdout();
    image->swapToImage("KaloCard", "Ace");
    testing::internal::GetCapturedStdout();
    // The address is still that of the factory preview, the last swap that found a row.
    EXPECT_EQ(image->getImageURL(), ZPZephrinObjectConfig::getWebImageResourcePath() + "KaloCard+Ace+FactoryPreviewV3.png");
}

TEST_F(WebImageTest, AStartLooksAgainForAStoredPictureItDidNotFindAndForgetsWhatAPurgeClears)
{
    // The tagged address decides where the file is stored and what is requested, while the layout
    // names the plain one.
    const std::string tagged = server.url("/pics/Later@ZP1X.png");
    const std::string data = R"({"URL": ")" + server.url("/pics/Later.png") + R"(", "PPM": 8})";
    Calls first;
    // This start looks in the bundle and in storage and finds nothing, so it goes on to ask the
    // server, which has no such file.
    std::shared_ptr<NodeWebImage> missing = makeImage(data, first);
    testing::internal::CaptureStdout();
    const bool ended = framesUntil(*missing, [&] { return missing->getDownloadURLs().empty(); });
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ended);
    EXPECT_EQ(first.failed, 1) << "nothing is served there yet";

    // The file arrives (another screen's download): the next start shows it without a request.
    storeDownloaded(tagged, kWebImageBlue);
    Calls second;
    std::shared_ptr<NodeWebImage> stored = makeImage(data, second);
    // The earlier miss in storage was not remembered. If it were, this start would send another
    // request for a file that is already there.
    EXPECT_EQ(second.loaded, 1);
    EXPECT_TRUE(stored->getDownloadURLs().empty());
    EXPECT_EQ(stored->texturePath, NodeWebImage::downloadPathForURL(tagged));
    EXPECT_EQ(server.requestCount("/pics/Later@ZP1X.png"), 1u);

    // The bundle's answers are kept until the file lookups are purged.
    writePNG(bundle + "/Later@ZP1X.png", kWebImageRed);
    Calls third;
    // The bundle now holds the file as well, but its earlier answer of "not there" is still kept,
    // so the stored copy shows.
    EXPECT_EQ(makeImage(data, third)->texturePath, NodeWebImage::downloadPathForURL(tagged));
    zcore::FileUtils::getInstance()->purgeCachedEntries();
    Calls fourth;
    // After the purge the bundle is asked afresh. It comes before the storage folder, so its copy
    // wins although the stored one still exists.
    EXPECT_EQ(makeImage(data, fourth)->texturePath, ZPFileManager::getBundlePath() + "/Later@ZP1X.png");
    EXPECT_EQ(fourth.loaded, 1);
    EXPECT_EQ(server.requestCount("/pics/Later@ZP1X.png"), 1u);
}

TEST_F(WebImageTest, AStoredPictureDeletedAfterAStartIsDownloadedAgainAndShown)
{
    const std::string url = servePNG("/pics/Deleted@ZP1X.png", kWebImageRed);
    // The same picture is both stored and served: the first start must need no request, and the
    // later one has to be able to fetch it again.
    storeDownloaded(url, kWebImageBlue);
    const std::string data = R"({"URL": ")" + server.url("/pics/Deleted.png") + R"(", "PPM": 8})";
    Calls seen;
    // This start finds the stored file, and that answer is kept. The deletion below makes the kept
    // answer wrong.
    makeImage(data, seen);
    ASSERT_EQ(seen.loaded, 1);
    ASSERT_TRUE(fs::remove(NodeWebImage::downloadPathForURL(url)));

    // Taken as stored at its start, then found gone when its texture loads: fetched again.
    Calls calls;
    std::shared_ptr<NodeWebImage> image = makeImage(data, calls);
    // The report comes at once, on the strength of the kept answer and before the texture load
    // discovers that the file is gone.
    EXPECT_EQ(calls.loaded, 1);
    ASSERT_TRUE(framesUntil(*image, [&] { return image->getTextureReady(); }));
    EXPECT_EQ(server.requestCount("/pics/Deleted@ZP1X.png"), 1u);
    // The download that repairs the loss ends like any other, but the caller has already been told
    // and must not be told twice.
    EXPECT_EQ(calls.loaded, 1) << "reported once";
    EXPECT_EQ(calls.failed, 0);
    EXPECT_TRUE(fs::exists(image->texturePath));
    EXPECT_EQ(image->texturePath, NodeWebImage::downloadPathForURL(url));
    EXPECT_GT(image->getSpriteSize().width, 0.0f) << "sized by the loaded texture";
}

TEST_F(WebImageTest, ImagesWithoutAnAddressStartQuietly)
{
    testing::internal::CaptureStdout();
    for (int i = 0; i < 3; ++i) {
        Calls calls;
        std::shared_ptr<NodeWebImage> image = makeImage(R"({"PPM": 8})", calls, "Cell" + std::to_string(i));
        EXPECT_TRUE(image->texturePath.empty());
        EXPECT_TRUE(image->getDownloadURLs().empty());
        // Having no address is neither a success nor a failure, so neither callback may run.
        EXPECT_EQ(calls.loaded + calls.failed, 0);
    }
    // An empty image is an ordinary state, for example for a cell that gets its picture by a later
    // swap. A line for each would fill the log.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(WebImageTest, ImagesAskingForAPictureOnItsWayWaitEachInItsOwnWayAndOneRequestServesThemAll)
{
    // The delay of 300 ms keeps the request open while all four images are made, so the later ones
    // meet a download already running.
    const std::string url = servePNG("/pics/Shared@ZP1X.png", kWebImageRed, {.delayMs = 300});
    const std::string address = server.url("/pics/Shared.png");
    writePNG(bundle + "/SharedBack@ZP1X.png", kWebImageBlue);
    Calls firstCalls, secondCalls, flippingCalls, placeholderCalls;
    std::shared_ptr<NodeWebImage> first = makeImage(R"({"URL": ")" + address + R"(", "PPM": 8})", firstCalls, "First");
    std::shared_ptr<NodeWebImage> second =
        makeImage(R"({"URL": ")" + address + R"(", "PPM": 8, "UseFade": false})", secondCalls, "Second");
    std::shared_ptr<NodeWebImage> flipping = makeImage(
        R"({"URL": ")" + address + R"(", "PPM": 8, "FlipFromPreviousImage": true})", flippingCalls, "Flipping");
    std::shared_ptr<NodeWebImage> behindPlaceholder = makeImage(
        R"({"URL": ")" + address + R"(", "PPM": 8, "PlaceHolderBaseResource": "SharedBack.png"})", placeholderCalls,
        "BehindPlaceholder");
    const std::vector<std::shared_ptr<NodeWebImage>> images{first, second, flipping, behindPlaceholder};
    for (const std::shared_ptr<NodeWebImage>& image : images) {
        SCOPED_TRACE(image->getName());
        // Each image lists the address as its own wait, even though they share a single request.
        EXPECT_EQ(image->getDownloadURLs(), std::vector<std::string>{url});
    }
    EXPECT_EQ(second->spinnerState, NodeDynamic::SpinnerTurning) << "each waits as its own keys say";
    EXPECT_FALSE(second->useFade);
    EXPECT_EQ(flipping->getFlipState(), NodeWebImage::FlipWaiting);
    EXPECT_TRUE(behindPlaceholder->getShowingPlaceholder());

    // All four lists have to be empty before the checks, since each image is told of the arrival
    // by its own callback.
    ASSERT_TRUE(webImageFramesUntil(images, [&] {
        return std::all_of(images.begin(), images.end(), [](const auto& image) { return image->getDownloadURLs().empty(); });
    }));
    // Only the two plain images are checked at this point. The one behind the placeholder reports
    // when its flip shows the picture, so the flipping pair is checked after both flips.
    for (const Calls* calls : {&firstCalls, &secondCalls}) {
        EXPECT_EQ(calls->loaded, 1);
        EXPECT_EQ(calls->failed, 0);
    }
    EXPECT_EQ(first->texturePath, NodeWebImage::downloadPathForURL(url));
    EXPECT_EQ(second->texturePath, NodeWebImage::downloadPathForURL(url));
    EXPECT_EQ(second->spinnerState, NodeDynamic::SpinnerFading);
    // The arrival of the file is not yet the end: the plain images still need their texture and
    // the other two have to finish turning.
    ASSERT_TRUE(webImageFramesUntil(images, [&] {
        return first->getTextureReady() && second->getTextureReady() &&
               flipping->getFlipState() == NodeWebImage::FlipIdle &&
               behindPlaceholder->getFlipState() == NodeWebImage::FlipIdle;
    })) << "every image shows the picture";
    EXPECT_EQ(flipping->texturePath, NodeWebImage::downloadPathForURL(url));
    EXPECT_FALSE(behindPlaceholder->getShowingPlaceholder());
    EXPECT_EQ(flippingCalls.loaded, 1);
    EXPECT_EQ(placeholderCalls.loaded, 1);
    // Four images have been served by one request.
    EXPECT_EQ(server.requestCount("/pics/Shared@ZP1X.png"), 1u);

    // Arrived: a later image finds the stored file and asks for nothing.
    Calls laterCalls;
    std::shared_ptr<NodeWebImage> later = makeImage(R"({"URL": ")" + address + R"(", "PPM": 8})", laterCalls, "Later");
    EXPECT_EQ(laterCalls.loaded, 1);
    EXPECT_TRUE(later->getDownloadURLs().empty());
    EXPECT_EQ(server.requestCount("/pics/Shared@ZP1X.png"), 1u);
}

TEST_F(WebImageTest, AFailedDownloadFailsEveryImageWaitingForItAndThePictureCanBeAskedForAgain)
{
    // Only the first request is answered with 503 and later ones get the picture. The delay lets
    // the second image join before that failure arrives.
    const std::string url = servePNG("/pics/Flaky@ZP1X.png", kWebImageRed,
                                     {.delayMs = 200, .failStatus = 503, .failFirst = 1});
    const std::string data = R"({"URL": ")" + server.url("/pics/Flaky.png") + R"(", "PPM": 8})";
    Calls firstCalls, secondCalls;
    std::shared_ptr<NodeWebImage> first = makeImage(data, firstCalls, "First");
    std::shared_ptr<NodeWebImage> second = makeImage(data, secondCalls, "Second");
    testing::internal::CaptureStdout();
    // The sum covers both images, so the wait ends only when each has had its callback, as the
    // checks below confirm.
    const bool ended = webImageFramesUntil({first, second}, [&] { return firstCalls.failed + secondCalls.failed == 2; });
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ended);
    for (const Calls* calls : {&firstCalls, &secondCalls}) {
        EXPECT_EQ(calls->failed, 1);
        EXPECT_EQ(calls->message, "Failed to download file");
        EXPECT_EQ(calls->loaded, 0);
    }
    const std::string line = "Failed to download files needed for WebImage: " + server.url("/pics/Flaky.png");
    const std::size_t once = log.find(line);
    ASSERT_NE(once, std::string::npos);
    // The search starts again behind the first match, so a single line cannot be counted twice.
    EXPECT_NE(log.find(line, once + line.size()), std::string::npos) << "each image logs its failure";
    EXPECT_EQ(first->spinnerState, NodeDynamic::SpinnerFading);
    EXPECT_EQ(second->spinnerState, NodeDynamic::SpinnerFading);
    EXPECT_EQ(server.requestCount("/pics/Flaky@ZP1X.png"), 1u);

    // Asked for again: a new request, and it arrives.
    Calls againCalls;
    // The failure is not remembered for the address: a new image starts a new request, while the
    // two that failed are left as they are.
    std::shared_ptr<NodeWebImage> again = makeImage(data, againCalls, "Again");
    EXPECT_EQ(again->getDownloadURLs(), std::vector<std::string>{url});
    ASSERT_TRUE(webImageFramesUntil({again}, [&] { return again->getTextureReady(); }));
    EXPECT_EQ(againCalls.loaded, 1);
    EXPECT_EQ(againCalls.failed, 0);
    EXPECT_EQ(again->texturePath, NodeWebImage::downloadPathForURL(url));
    // One failed request and one that arrived. The two images that failed have not asked again.
    EXPECT_EQ(server.requestCount("/pics/Flaky@ZP1X.png"), 2u);
}

TEST_F(WebImageTest, AMoreUrgentAskForAPictureOnItsWayRaisesItsPriority)
{
    ZPDownloadManager* manager = ZPDownloadManager::sharedManager();
    const std::string urgent = servePNG("/pics/Urgent@ZP1X.png", kWebImageRed);
    std::vector<std::shared_ptr<NodeWebImage>> images;
    // All five counters exist before the first image is made. The vector does not grow afterwards,
    // so the callbacks can rely on each counter staying in its place.
    std::vector<Calls> calls(5);
    // While downloads are paused the requests only queue up. Otherwise the first one could be
    // fetched before the more urgent request for it is made.
    manager->requestDownloadPause();
    images.push_back(makeImage(R"({"URL": ")" + server.url("/pics/Urgent.png") + R"(", "PPM": 8})", calls[0], "Low"));
    // Three competing files at priority 5. Their delay keeps them busy long enough for the order
    // of the queue to show at the server.
    for (int i = 0; i < 3; ++i) {
        servePNG("/pics/Other" + std::to_string(i) + "@ZP1X.png", kWebImageBlue, {.delayMs = 150});
        // Counter 0 belongs to the first image and 4 to the last, so these three take 1 to 3.
        images.push_back(makeImage(R"({"URL": ")" + server.url("/pics/Other" + std::to_string(i) + ".png") +
                                       R"(", "PPM": 8, "Priority": 5})",
                                   calls[static_cast<std::size_t>(i) + 1], "Other" + std::to_string(i)));
    }
    // The same address as the first image, now at priority 10. It must not add a second download
    // but move the waiting one ahead of the three others.
    images.push_back(makeImage(R"({"URL": ")" + server.url("/pics/Urgent.png") + R"(", "PPM": 8, "Priority": 10})",
                               calls[4], "High"));
    manager->restartDownload();
    const bool ended = webImageFramesUntil(
        images, [&] { return std::all_of(calls.begin(), calls.end(), [](const Calls& c) { return c.loaded == 1; }); });
    ASSERT_TRUE(ended);
    std::vector<std::string> order;
    for (const auto& request : server.requests())
        order.push_back(request.path);
    // Five images but four requests, as two of them share a file. The size has to be certain
    // before the first two entries are searched.
    ASSERT_EQ(order.size(), 4u);
    // Two places are allowed, since downloads that start together can reach the server in either
    // order.
    EXPECT_NE(std::find(order.begin(), order.begin() + 2, "/pics/Urgent@ZP1X.png"), order.begin() + 2)
        << "fetched among the first two, before the files of priority 5";
    EXPECT_EQ(images.front()->texturePath, NodeWebImage::downloadPathForURL(urgent));
}

TEST_F(WebImageTest, ADownloadLeftBehindByANewPictureNeitherReplacesNorReportsIt)
{
    struct Case {
        const char* name;
        // Zero leaves the answer normal; any other value is sent as the status of the failure.
        int failStatus;
    };
    for (const Case& c : {Case{"Arrives", 0}, Case{"Fails", 404}}) {
        SCOPED_TRACE(c.name);
        // Each case has its own file name, so a picture stored by the first case cannot answer the
        // second.
        const std::string slowPath = std::string("/pics/Left") + c.name + "@ZP1X.png";
        // The delay of 250 ms leaves time to swap and to add the watch while this download is
        // still under way.
        const std::string slow = servePNG(slowPath, kWebImageRed, {.delayMs = 250, .failStatus = c.failStatus});
        const std::string here = std::string("Here") + c.name;
        writePNG(bundle + "/" + here + "@ZP1X.png", kWebImageBlue);
        Calls calls;
        std::shared_ptr<NodeWebImage> image = makeImage(
            R"({"URL": ")" + server.url(std::string("/pics/Left") + c.name + ".png") + R"(", "PPM": 8})", calls);
        ASSERT_EQ(image->getDownloadURLs(), std::vector<std::string>{slow});
        ASSERT_EQ(image->spinnerState, NodeDynamic::SpinnerTurning);

        image->swapToImage(here + ".png");
        const std::string bundled = ZPFileManager::getBundlePath() + "/" + here + "@ZP1X.png";
        EXPECT_EQ(image->texturePath, bundled);
        // The swap drops the old address from the list, so the image no longer waits for it
        // although the transfer itself goes on.
        EXPECT_TRUE(image->getDownloadURLs().empty());
        EXPECT_EQ(image->spinnerState, NodeDynamic::SpinnerFading) << "the old download's spinner goes";

        // The watch has to join while the old request is still running. Made later, it would start
        // a request of its own and spoil the count below.
        WebImageDownloadWatch watch(slow);
        testing::internal::CaptureStdout();
        const bool ended = webImageFramesUntil({image}, [&] { return *watch.ended; });
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ended);
        EXPECT_EQ(image->texturePath, bundled);
        EXPECT_EQ(image->getFlipState(), NodeWebImage::FlipIdle);
        // The left download may end badly, but the image no longer wants that picture, so it must
        // not log a failure for it.
        EXPECT_EQ(log.find("Failed to download files needed for WebImage"), std::string::npos) << log;
        // One more second of frames gives a late texture or flip the chance to replace the
        // picture.
        for (int i = 0; i < 10; ++i)
            frame(*image, 0.1f);
        EXPECT_EQ(image->texturePath, bundled);
        EXPECT_EQ(calls.loaded + calls.failed, 0) << "the swap cleared the callbacks";
        // The watch and the image have shared one request.
        EXPECT_EQ(server.requestCount(slowPath), 1u);
    }
}

TEST_F(WebImageTest, ItemColumnsThatAreEmptyOrSqlNullCountAsAbsent)
{
    struct Case {
        const char* key;
        std::unordered_map<std::string, std::string> columns;
        const char* shader;
        int blend;
        // The version as it appears in the address. It is empty when the column names none, which
        // leaves a bare "PreviewV" before the extension.
        const char* version;
    };
    // In order: a column that names nothing keeps what the image had.
    const std::vector<Case> cases = {
        {"Nulls", {{"shader", "NULL"}, {"previewShader", "NULL"}, {"blend", "NULL"}, {"versionAvailable", "NULL"}},
         "Basic", 0, ""},
        {"ShaderOnly", {{"shader", "Holo"}, {"previewShader", "NULL"}, {"blend", "2"}, {"versionAvailable", "4"}},
         "Holo", 2, "4"},
        {"Empty", {{"shader", ""}, {"previewShader", ""}, {"versionAvailable", ""}}, "Holo", 0, ""},
        {"PreviewWins", {{"shader", "Holo"}, {"previewShader", "Standard"}, {"versionAvailable", "NULL"}}, "Standard",
         0, ""},
    };
    Calls calls;
    // One image goes through all the cases, so each starts with the shader and blend mode the one
    // before it left behind.
    std::shared_ptr<NodeWebImage> image = makeImage(R"({"PPM": 8})", calls);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        putCard(c.key, c.columns);
        testing::internal::CaptureStdout();
        // "Empty" shows what carries over: it names no shader, so "Holo" stays from the case
        // before.
        image->swapToImage("KaloCard", c.key);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(image->getShaderName(), c.shader);
        // A missing blend goes back to 0, as from 2 to 0 in "Empty". This differs from an
        // unreadable one, which leaves the blend mode as it was.
        EXPECT_EQ(image->getBlendMode(), c.blend);
        EXPECT_EQ(image->getImageURL(),
                  ZPZephrinObjectConfig::getCDNPath() + "KaloCard+" + c.key + "+PreviewV" + c.version + ".png");
    }
}
