#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Foundation/Core/Vec3.h"
#include "Screens/ZPScreen.h"

class NodeBase;
class NodeSlider;
class NodeTextLabel;
class TouchInformation;

// The screen on which the player mixes an exact colour for the zone selected in the skin
// editor: red, green and blue sliders, a brightness slider that keeps the hue, and a colour
// wheel to pick from. It slides in over the skin editor, which sets colorCallback and is told
// every change live and once more (done = true) when the player taps back. Registered as
// "CustomColorScreen" on first use and kept for the life of the process; its nodes are looked
// up on every load and dropped on every unload.
class CustomColorScreen : public ZPScreen {
public:
    CustomColorScreen();

    static CustomColorScreen* screen();

    // Hue (x), saturation (y) and perceived brightness (z), each 0..1, of a colour whose
    // components are 0..1; brightness is sqrt(0.299 R^2 + 0.587 G^2 + 0.114 B^2). A grey gives
    // hue and saturation 0; ties go red, then green, then blue.
    static zcore::Vec3 rgbToHSP(const zcore::Vec3& rgb);
    // The colour of hue, saturation and perceived brightness, each component capped to 0..1.
    static zcore::Vec3 hspToRGB(const zcore::Vec3& hsp);

    // The colour (each component 0..255) shown on the sliders and labels; with shadeWheel the
    // wheel is darkened to match. The callback is not called.
    void setCurrentColor(const zcore::Vec3& color, bool shadeWheel);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;

    // Receives each colour reported (components 0..255) and "done", true only for the report
    // made by the back button. Set and emptied by the opener; kept across showings.
    std::function<void(const zcore::Vec3& color, bool done)> colorCallback;
    std::shared_ptr<NodeSlider> greenSlider;
    std::shared_ptr<NodeSlider> blueSlider;
    std::shared_ptr<NodeSlider> redSlider;
    std::shared_ptr<NodeSlider> brightnessSlider;
    std::shared_ptr<NodeTextLabel> greenValue;
    std::shared_ptr<NodeTextLabel> blueValue;
    std::shared_ptr<NodeTextLabel> redValue;
    std::shared_ptr<NodeTextLabel> brightnessValue;
    std::shared_ptr<NodeBase> colorWheel;
    // The colour last set by a red, green or blue slider, a wheel pick or the opener (0..1):
    // the brightness slider works from it, so going down to black and back keeps the hue.
    zcore::Vec3 baseColor{0.5f, 0.5f, 0.5f};

    // The label text of a 0..1 value: the integer part of value x 255.
    static std::string valueLabelText(float value);

private:
    void colorSliderMoved(const std::shared_ptr<NodeSlider>& slider, const std::shared_ptr<NodeTextLabel>& label);
    void brightnessSliderMoved();
    void wheelTouched(const std::shared_ptr<NodeBase>& node, const TouchInformation* touch);
    void backButtonTapped();
    // The 0..255 colour the wheel shows under the touch, read back from a fresh render.
    zcore::Vec3 readPixelColor(float x, float y);
    zcore::Vec3 sliderColor() const;
    void setSliders(const zcore::Vec3& color);
    void updateBrightnessFromSliders();
    void shadeWheel(const zcore::Vec3& color);
    void reportColor(const zcore::Vec3& color, bool done);
};
