/*
 * Keeps three colour sliders, a brightness slider, their labels and a tinted wheel in step, and
 * reports changes through colorCallback. Input enters through handleNodeActivity, which passes it
 * to a handler that updates the sliders first and then reports the result. The shared state is
 * baseColor: colour sliders, wheel picks, the opener and the back tap set it, while the brightness
 * slider only reads it. Sliders and baseColor work in 0..1; setCurrentColor and reportColor
 * convert from and to the 0..255 scale used outside.
 */
#include "Customisation/CustomColorScreen.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Core/Vec4.h"
#include "Foundation/ZPMath.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPTouchController.h"
#include "Widgets/NodeSlider.h"
#include "Widgets/NodeTextLabel.h"

namespace custom_color_screen_detail {

constexpr const char* kScreenName = "CustomColorScreen";
constexpr const char* kLayout = "KaloMenu+CustomColorScreen";

// Limits each component on its own and only from above: (1.2, 0.5, 0) becomes (1, 0.5, 0), so a
// capped colour can shift in hue.
zcore::Vec3 capped(const zcore::Vec3& color)
{
    return zcore::Vec3(std::min(color.x, 1.0f), std::min(color.y, 1.0f), std::min(color.z, 1.0f));
}

}  // namespace custom_color_screen_detail

CustomColorScreen::CustomColorScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(custom_color_screen_detail::kLayout);
    screenLayer = 22.0f;
    passesTouchesThrough = true;
    unloadOnStop = true;
}

CustomColorScreen* CustomColorScreen::screen()
{
    return sharedScreen<CustomColorScreen>(custom_color_screen_detail::kScreenName);
}

zcore::Vec3 CustomColorScreen::rgbToHSP(const zcore::Vec3& rgb)
{
    zcore::Vec3 hsp;
    ZPMath::RGBtoHSP(rgb.x, rgb.y, rgb.z, &hsp.x, &hsp.y, &hsp.z);
    return hsp;
}

zcore::Vec3 CustomColorScreen::hspToRGB(const zcore::Vec3& hsp)
{
    zcore::Vec3 rgb;
    ZPMath::HSPtoRGB(hsp.x, hsp.y, hsp.z, &rgb.x, &rgb.y, &rgb.z);
    return rgb;
}

std::string CustomColorScreen::valueLabelText(float value)
{
    // The cast truncates: 0.5 gives 127.5 and reads 127, and 0.999 reads 254.
    return std::to_string(static_cast<int>(value * 255.0f));
}

void CustomColorScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    const std::string who = "CustomColorScreen didLoadAll";
    greenSlider = typedNodeNamed<NodeSlider>("GreenSlider", who, true);
    blueSlider = typedNodeNamed<NodeSlider>("BlueSlider", who, true);
    redSlider = typedNodeNamed<NodeSlider>("RedSlider", who, true);
    brightnessSlider = typedNodeNamed<NodeSlider>("BrightnessSlider", who, true);
    greenValue = typedNodeNamed<NodeTextLabel>("GreenValue", who, true);
    blueValue = typedNodeNamed<NodeTextLabel>("BlueValue", who, true);
    redValue = typedNodeNamed<NodeTextLabel>("RedValue", who, true);
    brightnessValue = typedNodeNamed<NodeTextLabel>("BrightnessValue", who, true);
    colorWheel = nodeNamed("ColorWheel", true, nullptr);
}

void CustomColorScreen::unloadAll()
{
    // After these resets the helpers find null nodes and skip them; baseColor and colorCallback
    // survive the unload.
    greenSlider.reset();
    blueSlider.reset();
    redSlider.reset();
    brightnessSlider.reset();
    greenValue.reset();
    blueValue.reset();
    redValue.reset();
    brightnessValue.reset();
    colorWheel.reset();
    ZPScreen::unloadAll();
}

bool CustomColorScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                           const NodeActivityData& data)
{
    // The slider activities use the stored slider pointers and ignore the node passed in; only the
    // wheel needs the node, for its rectangle.
    if (activity == "RedSlider")
        colorSliderMoved(redSlider, redValue);
    else if (activity == "GreenSlider")
        colorSliderMoved(greenSlider, greenValue);
    else if (activity == "BlueSlider")
        colorSliderMoved(blueSlider, blueValue);
    else if (activity == "BrightnessSlider")
        brightnessSliderMoved();
    else if (activity == "ColorTouch")
        wheelTouched(node, data.getTouch());
    else if (activity == "BackButtonTapped")
        backButtonTapped();
    else if (activity != "DeadTouch")
        return false;
    // DeadTouch also arrives here: it counts as handled but changes nothing.
    return true;
}

namespace custom_color_screen_detail {

float sliderValue(const std::shared_ptr<NodeSlider>& slider)
{
    // A missing slider counts as 0, so its component turns black in sliderColor.
    return slider ? slider->getCurrentStatus() : 0.0f;
}

void setSlider(const std::shared_ptr<NodeSlider>& slider, const std::shared_ptr<NodeTextLabel>& label, float value)
{
    if (slider)
        slider->setCurrentStatus(value);
    // The text is read back from the slider, so the label shows what the slider holds even if that
    // differs from the value asked for.
    if (label)
        label->setText(CustomColorScreen::valueLabelText(slider ? slider->getCurrentStatus() : value));
}

}  // namespace custom_color_screen_detail

zcore::Vec3 CustomColorScreen::sliderColor() const
{
    using custom_color_screen_detail::sliderValue;
    return zcore::Vec3(sliderValue(redSlider), sliderValue(greenSlider), sliderValue(blueSlider));
}

void CustomColorScreen::setSliders(const zcore::Vec3& color)
{
    using custom_color_screen_detail::setSlider;
    setSlider(redSlider, redValue, color.x);
    setSlider(blueSlider, blueValue, color.z);
    setSlider(greenSlider, greenValue, color.y);
}

// Moves the brightness slider to match the colour sliders without reporting or touching baseColor.
// Pure green, for example, has a perceived brightness of sqrt(0.587), about 0.766, and the label
// reads 195.
void CustomColorScreen::updateBrightnessFromSliders()
{
    custom_color_screen_detail::setSlider(brightnessSlider, brightnessValue, rgbToHSP(sliderColor()).z);
}

void CustomColorScreen::shadeWheel(const zcore::Vec3& color)
{
    if (!colorWheel)
        return;
    // The tint is a grey of the largest component, not the perceived brightness, so (0.2, 0.6,
    // 0.4) tints with 0.6 and pure blue leaves the wheel fully lit.
    const float v = std::max({color.x, color.y, color.z});
    colorWheel->setColor(zcore::Vec4(v, v, v, 1.0f));
}

void CustomColorScreen::reportColor(const zcore::Vec3& color, bool done)
{
    if (colorCallback)
        colorCallback(color * 255.0f, done);
}

// Needs loaded nodes to be visible: before that only baseColor is stored, and didLoadAll does not
// copy it to the sliders.
void CustomColorScreen::setCurrentColor(const zcore::Vec3& color, bool shade)
{
    baseColor = color / 255.0f;
    setSliders(baseColor);
    custom_color_screen_detail::setSlider(brightnessSlider, brightnessValue, rgbToHSP(baseColor).z);
    if (shade)
        shadeWheel(baseColor);
}

void CustomColorScreen::colorSliderMoved(const std::shared_ptr<NodeSlider>& slider,
                                         const std::shared_ptr<NodeTextLabel>& label)
{
    if (label)
        label->setText(valueLabelText(custom_color_screen_detail::sliderValue(slider)));
    // All three sliders are read, not just the moved one, so a colour dimmed by the brightness
    // slider becomes the new baseColor here.
    baseColor = sliderColor();
    updateBrightnessFromSliders();
    reportColor(baseColor, false);
    shadeWheel(baseColor);
}

void CustomColorScreen::brightnessSliderMoved()
{
    const float brightness = custom_color_screen_detail::sliderValue(brightnessSlider);
    if (brightnessValue)
        brightnessValue->setText(valueLabelText(brightness));
    // Hue and saturation come from baseColor, so dimming to black and back keeps them.
    const zcore::Vec3 hsp = rgbToHSP(baseColor);
    // With pure red as baseColor (brightness about 0.547), a slider at 0.273 gives red about 0.5.
    // At 1 red would need about 1.83 and is capped to 1; the brightness slider is not moved back
    // to match.
    setSliders(custom_color_screen_detail::capped(hspToRGB(zcore::Vec3(hsp.x, hsp.y, brightness))));
    // Reports what the sliders show after capping. baseColor stays as it was, because later
    // brightness moves start from it.
    const zcore::Vec3 shown = sliderColor();
    reportColor(shown, false);
    shadeWheel(shown);
}

void CustomColorScreen::wheelTouched(const std::shared_ptr<NodeBase>& node, const TouchInformation* touch)
{
    // Without touch data there is no position to pick from, so only the brightness slider is
    // brought in line.
    if (!touch || !node) {
        updateBrightnessFromSliders();
        return;
    }
    std::shared_ptr<ZPNodeController> controller = node->getController().lock();
    if (!controller)
        return;
    float x = touch->location.x;
    float y = touch->location.y;
    // Only the copies x and y are converted, for the hit test against the node's rectangle; the
    // pixel read below needs the untransformed touch location.
    if (std::shared_ptr<ZPOpenGLTransformation> transform = controller->getTransform())
        transform->transformTouchPoints(x, y);
    const zcore::Rect rect = node->getRenderBoundingRect();
    const float a = rect.size.width * 0.5f;
    const float b = rect.size.height * 0.5f;
    // Both halves are divisors below, so an empty rectangle has to leave here.
    if (a <= 0.0f || b <= 0.0f)
        return;
    // Offsets from the centre are scaled so that the ellipse's edge lies at 1. In a 200 by 100
    // rectangle at the origin, (150, 50) gives 0.5 and 0 and is inside; (190, 95) gives 0.9 and
    // 0.9, whose squares sum to 1.62, and is ignored.
    const float dx = (x - (rect.origin.x + a)) / a;
    const float dy = (y - (rect.origin.y + b)) / b;
    // The wheel is the ellipse inside the touch area's rectangle; its corners pick nothing.
    if (dx * dx + dy * dy > 1.0f)
        return;
    // No shading here: the pixel comes from the already tinted wheel, so tinting it again from
    // each pick could darken it step by step during a drag.
    setCurrentColor(readPixelColor(touch->location.x, touch->location.y), false);
    reportColor(baseColor, false);
    updateBrightnessFromSliders();
}

zcore::Vec3 CustomColorScreen::readPixelColor(float x, float y)
{
    // Stays in scope until the function returns, so it spans both the render and the read.
    const ZPOpenGLManager::ScreenPixelsWanted readsBack(ZPOpenGLManager::sharedManager());
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    gl->bindFrameBuffer("Front");
    gl->setFullScreenViewport();
    gl->setClearColor(zcore::Vec4(0.0f, 0.0f, 0.0f, 0.0f));
    gl->clearColorBuffer();
    // Draws only this screen's own nodes onto the cleared buffer, so a spot they leave uncovered
    // reads as black.
    if (nodeController) {
        if (std::shared_ptr<ZPOpenGLTransformation> transform = nodeController->getTransform())
            transform->applyOpenGLTransformation();
        nodeController->render();
    }
    const float height = gl->getScreenSize().height;
    ZPPixelBlock block;
    // Touch y counts down from the top while OpenGL rows count up from the bottom: with a height
    // of 768, y = 100 reads row 668.
    gl->readPixels("Front", static_cast<int>(x), static_cast<int>(height) - static_cast<int>(y), 1, 1, block);
    gl->setClearColor(clearColor);
    const unsigned char* pixel = block.pixel(0, 0);
    // A failed read yields black, which wheelTouched then applies like any other pick.
    if (!pixel)
        return zcore::Vec3(0.0f, 0.0f, 0.0f);
    return zcore::Vec3(pixel[0], pixel[1], pixel[2]);
}

void CustomColorScreen::backButtonTapped()
{
    // Without a callback the tap does nothing, and the screen stays open.
    if (!colorCallback)
        return;
    // Taken from the sliders because a brightness change never reaches baseColor; reporting
    // baseColor directly would lose the dimming.
    baseColor = sliderColor();
    reportColor(baseColor, true);
    hideWithTransition(ZPTransitionType::PickUp);
}
