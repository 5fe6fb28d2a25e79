#pragma once

// The emblem screens over their bundled layout on the clan screens' headless surface, with the
// loopback game server's content in the store: its emblem components, their pictures and the
// emblem back drawn at build time (loose in the bundle beside the packages).

#include "../Clans/ClanScreensKit.h"

#include <filesystem>
#include <string>

#include "AppShell/KaloServerCommand.h"
#include "ClanEmblems/EmblemUpgradeBuyScreen.h"
#include "ClanEmblems/NodeEmblem.h"
#include "TestPaths.h"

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
