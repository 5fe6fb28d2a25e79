#pragma once

// Shared set-up of the editor node tests (arcs, the skin orb, the zoom viewer): the item node
// set-up on a 256 x 192 surface whose camera shows one world unit per pixel, the menu packages
// the build draws (the orb's face and tap sound, the zoom window's crosshair, the defaults)
// in the bundle, the real tutorial manager reading a fixture trigger table, and helpers that
// build zone skins from skin JSON.

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Actions/ZPAction.h"
#include "FakeProductHooks.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "ItemNodeTestKit.h"
#include "Items/NodeArc.h"
#include "Items/NodeOrbControl.h"
#include "ManualActions.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPTouchController.h"
#include "Screens/ZPTutorialManager.h"
#include "Skinning/ZoneSkinValue.h"

namespace editornodetest {

namespace fs = std::filesystem;
using nlohmann::json;

inline constexpr int kEditorWidth = 256;
inline constexpr int kEditorHeight = 192;

// Every trigger the editor nodes reach has a tutorial of its own.
inline constexpr const char* kEditorTriggers = R"({
    "ArcColorSelected": {"PickedColour": {}}, "PatternApplied": {"Applied": {"CountRequired": 1000}},
    "SkinOrbActive": {"OrbUp": {}}, "SkinOrbInActive": {"OrbDown": {}}})";
inline constexpr const char* kTutorialDefaults = R"({"Prerequisites": [], "CountRequired": 1, "LockTime": 0,
    "MaxClicks": 1, "AllowClickThrough": false, "ButtonText": "", "Text": [{"Text": "Hello"}], "TouchPoints": []})";

inline std::shared_ptr<ZoneSkinValue> zoneOf(const char* skinJSON)
{
    return std::make_shared<ZoneSkinValue>(json::parse(skinJSON), nullptr);
}

class EditorNodeTest : public itemnodetest::ItemNodeTest {
protected:
    // The surface, one world unit a pixel; a fixture may ask for another size before SetUp.
    int editorWidth = kEditorWidth;
    int editorHeight = kEditorHeight;

    void SetUp() override
    {
        surfaceWidth = editorWidth;
        surfaceHeight = editorHeight;
        setUpWith({});
        camera->goToRect(zcore::Rect(-editorWidth / 2.0f, -editorHeight / 2.0f, float(editorWidth), float(editorHeight)),
                         0.0f, 0.0f);
        NodeArc::resetArcCounter();
        tutorialConfig.configurations[2] = json::parse(kEditorTriggers);
        tutorialConfig.configurations[3] = json::parse(kTutorialDefaults);
        tutorialConfig.install();
        tutorials = ZPTutorialManager::sharedManager();
        tutorials->reset();
        ASSERT_TRUE(tutorials->startup());
        tutorials->debugResetFinishedTriggerList();
        ZPTutorialManager::setStepPresenter([](std::shared_ptr<ZPTutorialStep>) {});
    }

    void TearDown() override
    {
        ZPTutorialManager::setStepPresenter(nullptr);
        tutorials->reset();
        itemnodetest::ItemNodeTest::TearDown();
    }

    void addToBundle(const std::string& bundleDir) override
    {
        const fs::path built = fs::path(zptest::builtBundleDir()) / "Packages";
        for (const char* prefix : {"KaloMenu+MagicOrbControl+", "KaloMenu+ZoomWindowControl+", "KaloMenu+Default+"})
            for (const auto& entry : fs::directory_iterator(built))
                if (entry.path().filename().string().rfind(prefix, 0) == 0)
                    fs::copy_file(entry.path(), fs::path(bundleDir) / "Packages" / entry.path().filename(),
                                  fs::copy_options::overwrite_existing);
    }

    // Whether the trigger reached the manager and selected its tutorial.
    bool triggerReached(const std::string& trigger) const
    {
        for (const auto& [reached, key] : tutorials->pendingTutorials)
            if (reached == trigger)
                return true;
        return false;
    }

    ZPActionController& actions() { return *controller->getActionController(); }

    void step(float seconds)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += 1.0f / 60.0f)
            controller->advanceByTime(1.0f / 60.0f);
    }

    zptest::FakeConfigManager tutorialConfig;
    ZPTutorialManager* tutorials = nullptr;
};

}  // namespace editornodetest
