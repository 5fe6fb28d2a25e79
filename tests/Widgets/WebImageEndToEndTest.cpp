// A web image whose picture lies only on a loopback HTTPS server, drawn frame by frame in real
// GLES2: the spinner while it downloads, then the picture's own pixels; a second node shows
// the stored file without a download; a server of an unknown CA leaves the placeholder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "SceneFrame.h"
#include "TestFiles.h"
#include "WebImageTestKit.h"

using namespace zptest::webimage;
using zptest::writeFile;

namespace web_image_end_to_end_test {

const std::array<uint8_t, 4> kEndToEndPicture{40, 200, 90, 255};
const std::array<uint8_t, 4> kEndToEndPlaceholder{200, 40, 160, 255};

class WebImageEndToEnd : public WebImageTest {
protected:
    void SetUp() override
    {
        WebImageTest::SetUp();
        if (HasFatalFailure())
            return;
        // One world unit per pixel, origin at the centre of the 64 x 64 surface.
        camera = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(-32.0f, -32.0f, 64.0f, 64.0f), 0.0f, 0.0f,
                                                          false, false);
        camera->setViewportSize(zcore::Size(64.0f, 64.0f));
        camera->setPPMOverride(1.0f);
        controller->setTransform(camera);
    }

    // A spinner of the size the engine draws it at: 102 units high, a tenth of the view.
    void prepareBundle() override
    {
        const std::string packages = bundle + "/Packages/KaloMenu+ZPQuickSpinnerScreen+";
        fs::remove(packages + "SpriteMap@ZP2X.png");
        writeFile(packages + "Package.yaml", "Version: 1\nPixelsPerMillimeter: 1\nRow:\n  name: Quick spinner\n"
                                             "  isActive: yes\n  productTarget: 255\n");
        writeFile(packages + "SpriteMap.json", R"({"frames": [{"filename": "Spinner.png",
                                                   "frame": {"x": 0, "y": 0, "w": 102, "h": 102}}],
                                                   "meta": {"size": {"w": 102, "h": 102}}})");
        writePNG(packages + "SpriteMap@ZP1X.png", {255, 255, 255, 255}, 102);
    }

    void draw()
    {
        clock->advance(1.0 / 60.0);
        zptest::drawSceneFrame(*ZPOpenGLManager::sharedManager(), *camera, *controller);
        zptest::pumpMainThreadFor(std::chrono::milliseconds(2));
    }

    bool drawUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 600; ++i) {
            if (done())
                return true;
            draw();
        }
        return done();
    }

    static bool near(const std::array<uint8_t, 4>& a, const std::array<uint8_t, 4>& b)
    {
        for (int i = 0; i < 3; ++i)
            if (std::abs(int(a[i]) - int(b[i])) > 3)
                return false;
        return true;
    }

    // Pixels within 8 of the centre that are not black.
    int litNearCentre() const
    {
        int lit = 0;
        for (int y = 24; y < 40; ++y)
            for (int x = 24; x < 40; ++x) {
                const auto p = gl->pixel(x, y);
                if (p[0] > 20 || p[1] > 20 || p[2] > 20)
                    ++lit;
            }
        return lit;
    }

    std::array<uint8_t, 4> centre() const { return gl->pixel(32, 32); }
};

} // namespace web_image_end_to_end_test

using namespace web_image_end_to_end_test;

TEST_F(WebImageEndToEnd, ThePictureDownloadsShowsAndIsKeptWhileAnUntrustedServerLeavesThePlaceholder)
{
    zptest::TestHttpsServer::FileOptions slow;
    slow.delayMs = 700;
    const std::string fileURL = servePNG("/e2e/Pic@ZP1X.png", kEndToEndPicture, slow);
    const std::string data =
        R"({"URL": ")" + server.url("/e2e/Pic.png") + R"(", "PPM": 1, "UseFade": false})";

    // 1. While it downloads, the spinner turns on the node.
    Calls calls;
    std::shared_ptr<NodeWebImage> image = makeImage(data, calls);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->spinnerState, NodeDynamic::SpinnerTurning);
    draw();
    draw();
    EXPECT_GT(litNearCentre(), 16) << "the spinner's pixels";
    EXPECT_TRUE(near(centre(), {255, 255, 255, 255})) << "the white spinner";
    EXPECT_FALSE(near(centre(), kEndToEndPicture));
    EXPECT_EQ(calls.loaded, 0);

    // 2. The picture is drawn with its own colours, and its file is in storage.
    ASSERT_TRUE(drawUntil([&] { return calls.loaded == 1 && image->spinnerState == NodeDynamic::SpinnerNone &&
                                       near(centre(), kEndToEndPicture); }))
        << "centre " << int(centre()[0]) << "," << int(centre()[1]) << "," << int(centre()[2]);
    EXPECT_EQ(calls.failed, 0);
    EXPECT_TRUE(fs::exists(NodeWebImage::downloadPathForURL(fileURL)));
    EXPECT_EQ(server.requestCount("/e2e/Pic@ZP1X.png"), 1u);

    // 3. A second node with the same URL shows it without a download.
    image->setParent(std::weak_ptr<NodeBase>());
    image.reset();
    Calls second;
    std::shared_ptr<NodeWebImage> again = makeImage(data, second, "Again");
    EXPECT_EQ(second.loaded, 1) << "at once: the file is in storage";
    EXPECT_TRUE(again->getDownloadURLs().empty());
    EXPECT_EQ(again->spinnerState, NodeDynamic::SpinnerNone);
    ASSERT_TRUE(drawUntil([&] { return near(centre(), kEndToEndPicture); }));
    EXPECT_EQ(server.requestCount("/e2e/Pic@ZP1X.png"), 1u);
    again->setParent(std::weak_ptr<NodeBase>());

    // 4. A server whose certificate comes from an unknown CA: the placeholder stays and the
    //    failure callback runs once.
    writePNG(bundle + "/CardBack@ZP1X.png", kEndToEndPlaceholder);
    zptest::TestHttpsServer untrusted(zptest::TestHttpsServer::Certificate::OtherCA);
    const std::string file = server.folder() + "/untrusted.png";
    writePNG(file, kEndToEndPicture);
    untrusted.serveFile("/e2e/Other@ZP1X.png", file);
    Calls refused;
    std::shared_ptr<NodeWebImage> guarded = makeImage(
        R"({"URL": ")" + untrusted.url("/e2e/Other.png") +
            R"(", "PPM": 1, "UseFade": false, "PlaceHolderBaseResource": "CardBack.png"})",
        refused, "Guarded");
    testing::internal::CaptureStdout();
    const bool failed = drawUntil([&] { return refused.failed == 1 && near(centre(), kEndToEndPlaceholder); });
    for (int i = 0; i < 30; ++i)
        draw();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(failed) << "centre " << int(centre()[0]) << "," << int(centre()[1]) << "," << int(centre()[2]);
    EXPECT_EQ(refused.failed, 1);
    EXPECT_EQ(refused.loaded, 0);
    EXPECT_TRUE(guarded->getShowingPlaceholder());
    EXPECT_TRUE(near(centre(), kEndToEndPlaceholder));
    EXPECT_FALSE(fs::exists(NodeWebImage::downloadPathForURL(untrusted.url("/e2e/Other@ZP1X.png"))));
}
