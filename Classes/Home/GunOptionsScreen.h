#pragma once

#include <memory>
#include <string>

#include "Screens/ZPScreen.h"

class NodeCheckbox;
class NodeSlider;

// The firing screen's options panel: each box and slider writes one setting that the gun nodes
// and the firing screen read. Closing saves the settings, applies the torch and slow motion at
// once and rebuilds the gun when a change only takes effect on a new load. Registered as
// "GunOptionsScreen"; modal, unloads when hidden.
class GunOptionsScreen : public ZPScreen {
public:
    GunOptionsScreen();
    ~GunOptionsScreen() override = default;

    static GunOptionsScreen* screen();
    // Fills the firing screen's options link.
    static void install();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;

    void restoreDefaults();
    void backButtonTapped();

    bool unlimitedAmmoChanged = false;
    bool fullAutoChanged = false;
    bool recoilChanged = false;
    bool hideUIChanged = false;
    // The gun being fired; written by the firing screen, not read here.
    std::string gunKey;

    std::shared_ptr<NodeCheckbox> hideUICheck;
    std::shared_ptr<NodeCheckbox> phoneFlashCheck;
    std::shared_ptr<NodeCheckbox> gunHelpCheck;
    std::shared_ptr<NodeCheckbox> vibrateCheck;
    std::shared_ptr<NodeCheckbox> unlimitedAmmoCheck;
    std::shared_ptr<NodeCheckbox> fullAutoCheck;
    std::shared_ptr<NodeCheckbox> shakeShootCheck;
    std::shared_ptr<NodeCheckbox> pointReloadCheck;
    std::shared_ptr<NodeSlider> horizontalRecoilSlider;
    std::shared_ptr<NodeSlider> rotationalRecoilSlider;
    std::shared_ptr<NodeSlider> accelerometerSensitivitySlider;
    std::shared_ptr<NodeSlider> slowMotionSlider;

private:
    // Detaches the named label of a removed control, when the layout has one.
    void detachNodeNamed(const std::string& name);
};
