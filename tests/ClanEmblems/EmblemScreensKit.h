#pragma once

// The emblem screens over their bundled layout on the clan screens' headless surface, with the
// loopback game server's content in the store: its emblem components, their pictures and the
// emblem back drawn at build time (loose in the bundle beside the packages).

#include "../Clans/ClanScreensKit.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Product/KaloServerCommand.h"
#include "ClanEmblems/EmblemUpgradeBuyScreen.h"
#include "ClanEmblems/NodeEmblem.h"
#include "KalovexRun.h"
#include "Networking/ZPServerCommand.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "TestPaths.h"
#include "Widgets/NodeWebImage.h"

namespace zptest::emblems {

class EmblemScreensFixture : public zptest::clans::ClanScreensFixture {
protected:
    void addPackages(const std::string& packages) override
    {
        namespace fs = std::filesystem;
        const fs::path bundle = fs::path(packages).parent_path();
        for (const auto& file : fs::directory_iterator(zptest::builtBundleDir())) {
            const std::string name = file.path().filename().string();
            if (name.rfind("EmblemBack@", 0) == 0 || name.rfind("KaloEmblemLayer+", 0) == 0)
                fs::copy(file.path(), bundle, fs::copy_options::overwrite_existing);
        }
    }

    // The clan's ownership list from the server, as the clan store fetches it before it opens
    // this screen; the request also brings the content's rows into the store.
    nlohmann::json fetchOwnership()
    {
        nlohmann::json list;
        KaloServerCommand::getClanOwnershipTable([&](const nlohmann::json& reply) { list = reply; },
                                                 [&](const nlohmann::json&, const std::string& error) {
                                                     list = {{"error", error}};
                                                 });
        EXPECT_TRUE(waitForServer());
        return list;
    }

    // The server's tables in the store, as the game's start-up sync brings them.
    void syncTables()
    {
        bool synced = false;
        ZPServerCommand::syncAllTableTimesWithSuccess([&](const nlohmann::json&) { synced = true; },
                                                      [&](const nlohmann::json&, const std::string&) { synced = true; });
        ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return synced; }, std::chrono::milliseconds(20000)));
        ASSERT_TRUE(waitForServer());
    }

    // The emblems with layers that lie whole on the surface.
    std::vector<std::shared_ptr<NodeEmblem>> shownEmblems(ZPScreen& screen)
    {
        std::vector<std::shared_ptr<NodeEmblem>> found;
        if (!screen.nodeController || !screen.nodeController->getRootNode() || !screen.cameraTransform)
            return found;
        screen.nodeController->getRootNode()->runBlockOnTree([&](NodeBase& node) {
            auto* emblem = dynamic_cast<NodeEmblem*>(&node);
            if (!emblem || emblem->getLayerNodes().empty())
                return;
            const zcore::Mat4& world = emblem->getTransformation().worldMatrix;
            const zcore::Size size = emblem->getSpriteSize();
            const float halfWidth = size.width * std::hypot(world.m[0], world.m[1]) / 2.0f;
            const float halfHeight = size.height * std::hypot(world.m[4], world.m[5]) / 2.0f;
            for (const float dx : {-halfWidth, halfWidth})
                for (const float dy : {-halfHeight, halfHeight}) {
                    float x = world.m[12] + dx;
                    float y = world.m[13] + dy;
                    screen.cameraTransform->inverseTransformTouchPoints(x, y);
                    if (x < 0 || y < 0 || x > kWidth || y > kHeight)
                        return;
                }
            found.push_back(std::static_pointer_cast<NodeEmblem>(node.shared_from_this()));
        });
        return found;
    }

    // Frames, with the pictures handed over between them, until every shown emblem has ended
    // its turn (at most 300), then a second for a bundled picture to fade in.
    void settleEmblems(ZPScreen& screen)
    {
        for (int i = 0; i < 300; ++i) {
            const auto emblems = shownEmblems(screen);
            if (std::all_of(emblems.begin(), emblems.end(),
                            [](const auto& emblem) { return emblem->getFlipState() == NodeEmblem::FlipIdle; }))
                break;
            pumpedFrame();
        }
        frames(60);
    }

    // One frame, then what the loader threads finished is handed to the main thread, as the
    // app's loop does between frames.
    void pumpedFrame()
    {
        frame();
        zptest::pumpMainThreadFor(std::chrono::milliseconds(3));
    }

    // RGBA of the whole surface.
    std::vector<unsigned char> pixels() const
    {
        std::vector<unsigned char> rgba(static_cast<std::size_t>(kWidth) * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    // Where each shown layer of the emblem must be, the surface shows that layer's picture: for
    // every layer a spot of its 1X picture that is opaque and that no layer drawn above it
    // covers, mapped onto the emblem's place on the screen, must have the picture's colour
    // there. Returns what it checked, one line per layer ("<key> at (x, y)"); a layer too thin
    // on the screen to have a pixel of its own is left out ("<key> too thin to look at").
    std::string expectLayersDrawn(ZPScreen& screen, const NodeEmblem& emblem)
    {
        struct Layer {
            std::string key;
            float field = 0.0f;
            zptest::PngImage picture;
        };
        std::vector<Layer> layers;
        for (const auto& [key, node] : emblem.getLayerNodes()) {
            EXPECT_TRUE(node->getRenderEnabled()) << key << " is shown";
            const std::string file = bundleDir + "/KaloEmblemLayer+" + key + "+PreviewV1@ZP1X.png";
            layers.push_back({key, node->getLayerField(), zptest::readPng(file)});
            EXPECT_TRUE(layers.back().picture.ok()) << file;
            if (!layers.back().picture.ok())
                return "no picture of " + key;
        }
        EXPECT_FALSE(layers.empty()) << "an emblem with layers";
        // The emblem's place: its centre and its size in the world, as the layout gives them.
        const zcore::Mat4& world = emblem.getTransformation().worldMatrix;
        const zcore::Size size = emblem.getSpriteSize();
        const float width = size.width * std::hypot(world.m[0], world.m[1]);
        const float height = size.height * std::hypot(world.m[4], world.m[5]);
        const std::shared_ptr<ZPOpenGLTransformation> camera = screen.cameraTransform;
        EXPECT_NE(camera, nullptr);
        if (!camera)
            return "no camera";
        const std::vector<unsigned char> shown = pixels();
        std::string report;
        for (const Layer& layer : layers) {
            const zptest::PngImage& picture = layer.picture;
            auto opaque = [](const zptest::PngImage& image, int x, int y) {
                return x >= 0 && y >= 0 && x < image.width && y < image.height && image.pixel(x, y)[3] == 255;
            };
            auto uncovered = [&](int x, int y) {
                if (!opaque(picture, x, y))
                    return false;
                for (const Layer& above : layers)
                    if (above.field > layer.field && above.picture.pixel(x, y)[3] != 0)
                        return false;
                return true;
            };
            // The spot deepest inside the part that is this layer's alone (the nearest to the
            // centre of those), so that the screen pixel read there has nothing else in it.
            constexpr int kReach = 8;
            int bestX = -1, bestY = -1, bestDepth = 0;
            double bestDistance = 1e9;
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x) {
                    if (!uncovered(x, y))
                        continue;
                    int depth = kReach;
                    for (int dy = -kReach; dy <= kReach; ++dy)
                        for (int dx = -kReach; dx <= kReach; ++dx)
                            if (dx * dx + dy * dy < depth * depth && !uncovered(x + dx, y + dy))
                                depth = static_cast<int>(std::ceil(std::sqrt(double(dx * dx + dy * dy))));
                    const double distance = std::hypot(x + 0.5 - picture.width / 2.0, y + 0.5 - picture.height / 2.0);
                    if (depth > bestDepth || (depth == bestDepth && distance < bestDistance)) {
                        bestDepth = depth;
                        bestDistance = distance;
                        bestX = x;
                        bestY = y;
                    }
                }
            // The pixel read is up to 0.71 screen pixels from the spot; a texel more for filtering.
            const float screenPerPicture = width * camera->getCurrentPPM() / static_cast<float>(picture.width);
            if (static_cast<float>(bestDepth) < 0.75f / std::max(screenPerPicture, 0.01f) + 1.0f)
                bestX = -1;
            // A rim or sparks this small on the screen have no pixel of their own.
            if (bestX < 0) {
                report += layer.key + " too thin to look at\n";
                continue;
            }
            float x = world.m[12] + (static_cast<float>(bestX) + 0.5f - picture.width / 2.0f) / picture.width * width;
            float y = world.m[13] - (static_cast<float>(bestY) + 0.5f - picture.height / 2.0f) / picture.height * height;
            camera->inverseTransformTouchPoints(x, y);
            const int px = static_cast<int>(x);
            const int py = kHeight - 1 - static_cast<int>(y);
            EXPECT_TRUE(px >= 0 && py >= 0 && px < kWidth && py < kHeight) << layer.key << " off the surface";
            if (px < 0 || py < 0 || px >= kWidth || py >= kHeight)
                continue;
            const unsigned char* want = picture.pixel(bestX, bestY);
            const unsigned char* got = &shown[(static_cast<std::size_t>(py) * kWidth + px) * 4];
            int off = 0;
            for (int c = 0; c < 3; ++c)
                off = std::max(off, std::abs(int(want[c]) - int(got[c])));
            EXPECT_LE(off, 12) << layer.key << " at screen pixel (" << px << ", " << static_cast<int>(y)
                               << "): drawn " << int(got[0]) << "," << int(got[1]) << "," << int(got[2])
                               << ", its picture " << int(want[0]) << "," << int(want[1]) << "," << int(want[2]);
            report += layer.key + " at (" + std::to_string(px) + ", " + std::to_string(static_cast<int>(y)) + ")\n";
        }
        return report;
    }

    // The emblem back's slate plate (the file's 60, 72, 104, drawn faded in over the screen's
    // dark background): blue 25 to 50 above red, red 30 to 70; the layout's tabs (51, 63, 89)
    // left out.
    int backPixels(const std::vector<unsigned char>& rgba) const
    {
        int count = 0;
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
            const int r = rgba[i], g = rgba[i + 1], b = rgba[i + 2];
            const bool tab = std::abs(r - 51) <= 2 && std::abs(g - 63) <= 2 && std::abs(b - 89) <= 2;
            count += !tab && r >= 30 && r <= 70 && g > r && b - r >= 25 && b - r <= 50;
        }
        return count;
    }
};

}  // namespace zptest::emblems
