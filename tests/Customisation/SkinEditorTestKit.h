#pragma once

// The skin editor's scene: the gun card scene's bundle (the demo pistol with its zone maps, the
// layouts, the preview types) plus the palette file, the real preview manager building the
// full-screen preview, and touches fed through the multi-touch manager's cache as the platform
// delivers them.

#include "../Collection/GunCardScreenKit.h"

#include <memory>
#include <string>
#include <vector>

#include "MainThreadPump.h"
#include "Customisation/CustomizeGunScreen.h"
#include "Customisation/SkinEditorScreen.h"
#include "Items/ZPItem.h"
#include "Screens/ZPMultiTouchManager.h"
#include "Skinning/ItemSkinValue.h"
#include "Skinning/ZoneSkinValue.h"

namespace skin_editor_kit {

class SkinEditorScene : public gun_card_screen_kit::GunCardScreenScene {
protected:
    void addPackages(const std::string& packages) override
    {
        GunCardScreenScene::addPackages(packages);
        zptest::resourcepackage::copyFromBuiltBundle(bundleDir, "PaintColors.json");
    }

    // Opens the editor on the demo pistol as the hub does and waits for its preview.
    SkinEditorScreen* openOnDemoPistol()
    {
        CustomizeGunScreen::screen()->editStack.reset();
        SkinEditorScreen::showForItem(std::make_shared<ZPItem>("KaloGun", "DemoPistol"), nullptr, nlohmann::json());
        return waitForPreview();
    }

    // The preview is drawn on the manager's thread: frames (and real time) until it is in.
    SkinEditorScreen* waitForPreview()
    {
        SkinEditorScreen* editor = SkinEditorScreen::screen();
        for (int i = 0; i < 600 && !(editor->skinner && !shown("ZPQuickStatusScreen")); ++i) {
            frame();
            zptest::runSchedulerFor(std::chrono::milliseconds(5));
        }
        settle();
        return editor;
    }

    // One finger, as the platform reports it; each event is replayed by the next frame.
    void touch(int type, float x, float y)
    {
        ZPMultiTouchManager::sharedManager()->addTouchEventToCache(type, {{1, zcore::Vec2(x, y)}});
        frame();
    }
    void tap(float x, float y)
    {
        touch(ZPTouchEvent::Began, x, y);
        touch(ZPTouchEvent::Ended, x, y);
    }
    // Moves in steps of at most 2 points, then lifts.
    void drag(float x0, float y0, float x1, float y1)
    {
        touch(ZPTouchEvent::Began, x0, y0);
        const int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)) / 2.0f)));
        for (int i = 1; i <= steps; ++i)
            touch(ZPTouchEvent::Moved, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
        touch(ZPTouchEvent::Ended, x1, y1);
    }

    static int pushes() { return CustomizeGunScreen::screen()->editStack.stackHeight() + 1; }
    static std::shared_ptr<ZoneSkinValue> zone(const std::string& name)
    {
        const auto& skin = SkinEditorScreen::screen()->editedSkin;
        if (!skin)
            return nullptr;
        auto found = skin->zones.find(name);
        return found == skin->zones.end() ? nullptr : found->second;
    }
};

}  // namespace skin_editor_kit
