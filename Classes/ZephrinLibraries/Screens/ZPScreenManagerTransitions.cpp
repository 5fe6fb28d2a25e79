// The screen manager's transitions: the frame buffer the moving screens are drawn into, the
// textured quad that moves it, the replaced screens' slide and the full-screen fade.
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

#include "Actions/ZPInterpolate.h"
#include "Foundation/Core/Mat4.h"
#include "Foundation/Core/ScreenChange.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSpriteManager.h"
#include "Screens/ZPScreen.h"
#include "Screens/ZPScreenManager.h"

namespace screen_transition_detail {

// The fade quad: texture u, v, position x, y, z and a colour word left 0 (the fade fixes the
// colour attribute). Its (+-2, +-2) corners cover the viewport under an identity projection.
const float ZPScreenManager_Verticies[24] = {
    0, 0, 2, -2, 0, 0, //
    0, 0, -2, -2, 0, 0, //
    0, 0, 2, 2, 0, 0, //
    0, 0, -2, 2, 0, 0, //
};

// How one moving transition runs: its length in seconds and the curve ZPInterpolate applies to its
// progress. The length must stay above 0, since stepMovingTransition divides by it.
struct TransitionShape {
    float duration;
    const float* easing; // null: linear
};

TransitionShape shapeOf(ZPTransitionType type)
{
    switch (type) {
    case ZPTransitionType::PickUp: return {0.4f, IN_SFUp};
    case ZPTransitionType::QuickSlideOutLeft: return {0.3f, IN_SFUp};
    case ZPTransitionType::QuickSlideOutTop: return {0.45f, IN_SFUp};
    case ZPTransitionType::QuickFadeOut: return {0.45f, nullptr};
    case ZPTransitionType::QuickSlideOutRight: return {0.3f, IN_SFUp};
    case ZPTransitionType::ZoomIn: return {3.7f, IN_FSUp};
    case ZPTransitionType::LayDown: return {0.43f, IN_FSUp};
    case ZPTransitionType::QuickSlideInLeft: return {0.3f, IN_FSUp};
    case ZPTransitionType::QuickSlideInRight: return {0.3f, IN_FSUp};
    case ZPTransitionType::QuickSlideInBottom: return {0.45f, IN_FSUp};
    default: return {0.39f, IN_SSUp}; // the four replace types
    }
}

// Maps 0..1 to 0..255, cutting off the fraction: 0.5 gives 127. Values above 1 are held at 255;
// there is no lower bound, so components must not be negative.
unsigned char colorByte(float component) { return static_cast<unsigned char>(std::min(component, 1.0f) * 255.0f); }

// Lowest first, which is the drawing order into the buffer. It reads the screen's own screenLayer
// because stackLayer is set by rebuildScreenStack, and incoming screens are not on the stack yet.
// The list must be free of nulls.
void sortByLayer(std::vector<ZPScreen*>& list)
{
    std::sort(list.begin(), list.end(), [](const ZPScreen* a, const ZPScreen* b) { return a->screenLayer < b->screenLayer; });
}

// Source alpha is added with factor 1 rather than multiplied by itself. Half-transparent white
// over a cleared buffer therefore leaves colour 0.5 and alpha 0.5, an image premultiplied as
// renderTransitionFB expects.
void transitionStandardBlend() { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }

} // namespace screen_transition_detail

using namespace screen_transition_detail;

void ZPScreenManager::setUpTransitionResources()
{
    // Two triangles over the corner order top right, bottom right, top left, bottom left;
    // quadCorners and the texture table below must keep that order.
    quadIndices = {0, 1, 2, 2, 1, 3};
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    const zcore::Size screenSize = gl->getScreenSize();
    const int frameWidth = ZPMath::lowestPowerOfTwoGreaterThan(static_cast<int>(screenSize.width));
    const int frameHeight = ZPMath::lowestPowerOfTwoGreaterThan(static_cast<int>(screenSize.height));
    frameBufferSize = zcore::Size(static_cast<float>(frameWidth), static_cast<float>(frameHeight));
    gl->retainFrameBuffer(ZPScreenManagerConstants::FrameBufferName, frameWidth, frameHeight, false);
    // Drawn at the end of each transition frame for the next one only.
    gl->setDrawnForNextFrame(ZPScreenManagerConstants::FrameBufferName);
    gl->bindFrameBuffer("Front");

    transitionCamera = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    const float w = transitionCamera->getWidth() / 2.0f;
    const float h = transitionCamera->getHeight() / 2.0f;
    quadCorners = {zcore::Vec4(w, h, 0, 1), zcore::Vec4(w, -h, 0, 1), zcore::Vec4(-w, h, 0, 1), zcore::Vec4(-w, -h, 0, 1)};

    // Only the screen-sized part of the buffer is used: a width of 1170 in a 2048 buffer gives u =
    // 0.571.
    const float u = screenSize.width / static_cast<float>(frameWidth);
    const float v = screenSize.height / static_cast<float>(frameHeight);
    const float texture[4][2] = {{u, v}, {u, 0}, {0, v}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        quadVertices[i].u = texture[i][0];
        quadVertices[i].v = texture[i][1];
        quadVertices[i].rotation = 0.0f;
    }
    writeQuad(quadCorners.data(), zcore::Vec4(1, 1, 1, 1), nullptr);
    gl->retainVertexData(ZPScreenManager_Verticies, ZPScreenManagerConstants::FadeVertexDataName, 4, true);
}

void ZPScreenManager::writeQuadColor(const zcore::Vec4& color)
{
    for (ZPSpriteVertex& vertex : quadVertices) {
        vertex.r = colorByte(color.x);
        vertex.g = colorByte(color.y);
        vertex.b = colorByte(color.z);
        vertex.a = colorByte(color.w);
    }
}

// Starts from the given rest corners each time, so the matrices of successive frames do not add
// up. Without corners just the colour changes; without a matrix the corners are used as they are.
void ZPScreenManager::writeQuad(const zcore::Vec4* corners, const zcore::Vec4& color, const float* matrix)
{
    for (int i = 0; corners && i < 4; ++i) {
        zcore::Vec4 p = corners[i];
        if (matrix) {
            zcore::Mat4 m;
            std::copy(matrix, matrix + 16, m.m);
            m.transformVector(&p);
        }
        const float w = p.w != 0.0f ? p.w : 1.0f;
        quadVertices[i].x = p.x / w;
        quadVertices[i].y = p.y / w;
        quadVertices[i].z = p.z / w;
    }
    writeQuadColor(color);
}

// Fills the buffer when a transition starts, because render() draws the image before it makes the
// next one. The order of the list is the drawing order.
void ZPScreenManager::drawScreensIntoBackBuffer(const std::vector<ZPScreen*>& list)
{
    prepareToDrawBackBuffer();
    for (ZPScreen* screen : list) {
        screen->render();
        ZPSpriteManager::sharedManager()->executeDraw();
    }
    stopUsingBackBuffer();
}

// Ends whatever is running, then starts an in or out type for one screen; other types only end the
// running one. When the screen is already in the wanted state, nothing new starts either.
void ZPScreenManager::transitionScreen(ZPTransitionType type, ZPScreen* screen)
{
    if (!screen)
        return;
    if (transitionType == ZPTransitionType::Fade && fadeBlock) {
        // A fade that has not reached its block yet is cut short and the block runs now. The
        // members are cleared first, so a block that starts a transition finds none running.
        std::function<void()> pending = std::move(fadeBlock);
        fadeBlock = nullptr;
        transitionType = ZPTransitionType::None;
        pending();
    } else if (transitionType != ZPTransitionType::None) {
        finishCurrentTransition();
    }
    if (ZPTransitionTypes::isIn(type)) {
        if (screen->isScreenActive())
            return;
        transitionType = type;
        transitionColor = zcore::Vec4(1, 1, 1, 0);
        writeQuad(quadCorners.data(), transitionColor, nullptr);
        transitionTime = 0.0f;
        transitioningScreens = {screen};
        ZPOpenGLManager::sharedManager()->setStartThreadState();
        // Shown before it is drawn, so the buffer does not take the picture of a screen that has
        // not started.
        screen->show();
        drawScreensIntoBackBuffer({screen});
    } else if (ZPTransitionTypes::isOut(type)) {
        if (!screen->isScreenActive())
            return;
        transitionType = type;
        // Starts opaque in the rest position, where the image matches the screen it stands for;
        // finishCurrentTransition does the actual hide.
        transitionColor = zcore::Vec4(1, 1, 1, 1);
        writeQuad(quadCorners.data(), transitionColor, nullptr);
        transitionTime = 0.0f;
        transitioningScreens = {screen};
        ZPOpenGLManager::sharedManager()->setStartThreadState();
        drawScreensIntoBackBuffer({screen});
    }
}

void ZPScreenManager::transitionScreens(ZPTransitionType type, std::vector<ZPScreen*> in, std::vector<ZPScreen*> out)
{
    std::erase(in, nullptr);
    std::erase(out, nullptr);
    sortByLayer(in);
    sortByLayer(out);
    // Before the checks, as finishing may show or hide the screens they look at. Nothing of the
    // new transition is set until both checks pass, so a refusal leaves none half started.
    if (transitionType != ZPTransitionType::None)
        finishCurrentTransition();
    for (ZPScreen* screen : in) {
        if (screen->isScreenActive()) {
            ZPAlertMessage("Attempted to transition screens in screens which are already active");
            return;
        }
    }
    for (ZPScreen* screen : out) {
        if (!screen->isScreenActive()) {
            ZPAlertMessage("Attempted to transition screens out that are inactive");
            return;
        }
    }
    const bool replace = ZPTransitionTypes::isReplace(type);
    if (replace || ZPTransitionTypes::isIn(type)) {
        transitionColor = zcore::Vec4(1, 1, 1, 0);
        // The colour is enough here: at alpha 0 the quad is invisible, and the first step writes
        // its positions before it is drawn with any alpha.
        writeQuadColor(transitionColor);
        transitionTime = 0.0f;
        transitioningScreens = in;
        if (replace)
            replacedScreens = out;
        transitionType = type;
        ZPOpenGLManager::sharedManager()->setStartThreadState();
        if (replace)
            slideOffset = zcore::Vec2(0, 0);
        for (ZPScreen* screen : in)
            screen->show();
        drawScreensIntoBackBuffer(in);
    } else if (ZPTransitionTypes::isOut(type)) {
        transitionColor = zcore::Vec4(1, 1, 1, 1);
        writeQuad(quadCorners.data(), transitionColor, nullptr);
        transitionTime = 0.0f;
        transitioningScreens = out;
        transitionType = type;
        ZPOpenGLManager::sharedManager()->setStartThreadState();
        drawScreensIntoBackBuffer(out);
    }
}

void ZPScreenManager::fadeWithBlock(std::function<void()>&& block, std::function<void(float)>&& progressBlock)
{
    if (transitionType != ZPTransitionType::None)
        finishCurrentTransition();
    // Finishing a running fade runs that fade's block, and that block may itself call this method.
    // The inner call's block is then found here; it is kept aside and run last, once the new fade
    // is fully set up, so it is not lost.
    std::function<void()> earlier = std::move(fadeBlock);
    fadeBlock = std::move(block);
    fadeProgressBlock = std::move(progressBlock);
    transitionType = ZPTransitionType::Fade;
    fadeBrightening = false;
    transitionTime = 0.0f;
    if (earlier)
        earlier();
}

void ZPScreenManager::handleTransition()
{
    using namespace ZPScreenManagerConstants;
    // Every frame of a transition moves, and its buffer is drawn for the frame after.
    zcore::ScreenChange::mark();
    float dt = transitionTimer.GetElapsedTime();
    // A step back in time (the process's clock replaced) would hold the transition, and the
    // touches it drops, for as long as the old clock had run.
    if (dt > MaxTransitionGap || dt < 0.0f)
        dt = StalledTransitionStep;
    // A type numbered above 15 is refused until the bound is raised, and a new moving type also
    // needs its case in stepMovingTransition, and in shapeOf unless the default of 0.39 s suits
    // it.
    const int value = static_cast<int>(transitionType);
    if (value < 1 || value > 15) {
        ZPAlertMessage("Non existant transition type attempted to be handled");
        return;
    }
    if (transitionType == ZPTransitionType::Fade)
        stepFade(dt);
    else
        stepMovingTransition(dt);
}

void ZPScreenManager::stepMovingTransition(float dt)
{
    const ZPTransitionType type = transitionType;
    const TransitionShape shape = shapeOf(type);
    // Taken before the time is advanced, so the first step has p = 0. With steps of 0.04 s a 0.3 s
    // slide ends on its eighth step, at 0.32; p was then 0.93, and finishCurrentTransition reports
    // the closing 1.
    const float p = transitionTime / shape.duration;
    if (transitionProgressBlock)
        transitionProgressBlock(p);
    const float e = shape.easing ? ZPInterpolate::GetInterpolatedValue(p, shape.easing) : std::clamp(p, 0.0f, 1.0f);
    // What is left of the movement. Incoming types scale their offsets by k and end at rest;
    // outgoing ones scale by e and start there.
    const float k = 1.0f - e;
    const float W = transitionCamera->getWidth();
    const float H = transitionCamera->getHeight();
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    const float Wp = gl->GetHardwareWidth();
    const float Hp = gl->GetHardwareHeight();

    zcore::Mat4 m = zcore::Mat4::IDENTITY;
    zcore::Vec4 color(1, 1, 1, p);
    switch (type) {
    case ZPTransitionType::PickUp:
        color.w = 1.0f - e;
        m.translate(100 * e, 300 * e, 600 * e);
        m.rotateX(-0.6f * e);
        m.rotateY(-0.2f * e);
        m.translate(-100 * e, -300 * e, 0);
        break;
    case ZPTransitionType::QuickSlideOutLeft: color.w = 1 - p; m.translate(-W * e, 0, 0); break;
    case ZPTransitionType::QuickSlideOutTop: color.w = 1 - p; m.translate(0, 400 * e, 0); break;
    case ZPTransitionType::QuickFadeOut: color.w = 1 - p; break;
    case ZPTransitionType::QuickSlideOutRight: color.w = 1 - p; m.translate(W * e, 0, 0); break;
    case ZPTransitionType::ZoomIn: color = zcore::Vec4(p, p, p, 1); m.translate(0, 0, -2800 * k); break;
    case ZPTransitionType::LayDown:
        m.translate(-300 * k, -300 * k, 1300 * k);
        m.rotateX(1.1f * k);
        m.rotateY(0.1f * k);
        m.translate(300 * k, 300 * k, 0);
        break;
    case ZPTransitionType::QuickSlideInLeft: m.translate(-W * k, 0, 0); break;
    case ZPTransitionType::QuickSlideInRight: m.translate(W * k, 0, 0); break;
    case ZPTransitionType::QuickSlideInBottom: m.translate(0, -400 * k, 0); break;
    // Old and new move by matching shares of the view. At e = 0.25 the quad still stands 0.75 of a
    // width to the right and the replaced screens have gone 0.25 to the left. The other three
    // replace types follow the same scheme.
    case ZPTransitionType::SlideLeftReplace:
        m.translate(W * k, 0, 0);
        m.rotateX(0.75f * k);
        slideOffset = zcore::Vec2(-Wp * e, 0);
        break;
    case ZPTransitionType::SlideRightReplace:
        m.translate(-W * k, 0, 0);
        m.rotateX(-0.75f * k);
        slideOffset = zcore::Vec2(Wp * e, 0);
        break;
    case ZPTransitionType::SlideUpReplace:
        m.translate(0, H * k, 0);
        m.rotateY(0.65f * k);
        slideOffset = zcore::Vec2(0, -Hp * e);
        break;
    case ZPTransitionType::SlideDownReplace:
        m.translate(0, -H * k, 0);
        m.rotateY(-0.65f * k);
        slideOffset = zcore::Vec2(0, Hp * e);
        break;
    default: break;
    }
    transitionColor = color;
    writeQuad(quadCorners.data(), transitionColor, m.m);
    transitionTime += dt;
    if (transitionTime > shape.duration)
        finishCurrentTransition();
}

void ZPScreenManager::drawFadeQuad(float alpha)
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    gl->flushSpriteBatch();
    gl->unbindVertexData();
    transitionStandardBlend();
    gl->useShader("Textureless");
    gl->setProjectionMatrix(zcore::Mat4::IDENTITY, zcore::Vec3(0, 0, -2));
    gl->bindVertexData(ZPScreenManagerConstants::FadeVertexDataName);
    const int color = gl->getAttributeLocation("color");
    // Turning the array off makes GL take one constant for all vertices: black with the given
    // alpha. The array is turned on again afterwards for the draws that follow. A negative
    // location means the shader has no such attribute.
    if (color >= 0) {
        glDisableVertexAttribArray(static_cast<GLuint>(color));
        glVertexAttrib4f(static_cast<GLuint>(color), 0.0f, 0.0f, 0.0f, alpha);
    }
    gl->noteDraw(nullptr, 0);
    zcore::ScreenChange::noteDrawValue(alpha);
    if (!gl->skipsScreenDraws())
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (color >= 0)
        glEnableVertexAttribArray(static_cast<GLuint>(color));
}

void ZPScreenManager::stepFade(float dt)
{
    using ZPScreenManagerConstants::FadePhaseTime;
    if (!fadeBrightening) {
        // The 4 is 1 / FadePhaseTime, so alpha runs from 0 towards 1 over 0.25 s: 0.125 s gives
        // 0.5. A change of the phase time has to be followed here, in the progress value and in
        // the brightening half.
        drawFadeQuad(4.0f * transitionTime);
        if (fadeProgressBlock)
            fadeProgressBlock(1.0f - 4.0f * transitionTime);
        transitionTime += dt;
        if (transitionTime > FadePhaseTime) {
            transitionTime = 0.0f;
            // Set to None while the block runs, so the block may start a transition of its own
            // without this fade being finished first. If it does, the test below sees another type
            // and the brightening half is left out.
            transitionType = ZPTransitionType::None;
            std::function<void()> block = std::move(fadeBlock);
            fadeBlock = nullptr;
            if (block)
                block();
            if (transitionType == ZPTransitionType::None) {
                transitionType = ZPTransitionType::Fade;
                fadeBrightening = true;
            }
        }
        return;
    }
    // The first brightening frame has alpha 1, so what the block changed first appears under full
    // black.
    drawFadeQuad(1.0f - 4.0f * transitionTime);
    transitionTime += dt;
    if (transitionTime > FadePhaseTime) {
        transitionTime = 0.0f;
        transitionType = ZPTransitionType::None;
    }
}

void ZPScreenManager::finishCurrentTransition()
{
    if (transitionProgressBlock) {
        // Moved out before the call, so it fires once and may set a new block for the next
        // transition.
        std::function<void(float)> progress = std::move(transitionProgressBlock);
        transitionProgressBlock = nullptr;
        progress(1.0f);
    }
    const ZPTransitionType type = transitionType;
    transitionTime = 0.0f;
    // Cleared before the callbacks below, since hide(), show() or the block may start the next
    // transition.
    transitionType = ZPTransitionType::None;
    if (ZPTransitionTypes::isIn(type)) {
        transitioningScreens.clear();
    } else if (ZPTransitionTypes::isOut(type)) {
        const std::vector<ZPScreen*> leaving = std::move(transitioningScreens);
        transitioningScreens.clear();
        for (ZPScreen* screen : leaving)
            screen->hide();
    } else if (ZPTransitionTypes::isReplace(type)) {
        const std::vector<ZPScreen*> coming = std::move(transitioningScreens);
        const std::vector<ZPScreen*> leaving = std::move(replacedScreens);
        transitioningScreens.clear();
        replacedScreens.clear();
        slideOffset = zcore::Vec2(0, 0);
        for (ZPScreen* screen : coming)
            screen->show();
        for (ZPScreen* screen : leaving)
            screen->hide();
    } else if (type == ZPTransitionType::Fade && fadeBlock) {
        // Completed early: the caller's block runs now rather than at some unrelated later fade.
        std::function<void()> block = std::move(fadeBlock);
        fadeBlock = nullptr;
        fadeProgressBlock = nullptr;
        block();
    }
}

bool ZPScreenManager::isScreenTransitioningOut(ZPScreen* screen) const
{
    // True for the old screens of a replace type alone; a screen leaving by an out type is in
    // transitioningScreens and gives false.
    return std::find(replacedScreens.begin(), replacedScreens.end(), screen) != replacedScreens.end();
}

// A call needs stopUsingBackBuffer after it, or the frame goes on drawing into the buffer.
void ZPScreenManager::prepareToDrawBackBuffer()
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    gl->flushSpriteBatch();
    gl->bindFrameBuffer(ZPScreenManagerConstants::FrameBufferName);
    gl->setFullScreenViewport();
    if (preRenderBlock)
        preRenderBlock();
    // Transparent, so places the moving screens leave empty show what lies below the quad.
    glClearColor(0, 0, 0, 0);
    gl->noteDraw(nullptr, 0);
    if (!gl->skipsScreenDraws())
        glClear(GL_COLOR_BUFFER_BIT);
    gl->setClippingFor(zcore::Rect::ZERO);
    glDisable(GL_SCISSOR_TEST);
}

void ZPScreenManager::stopUsingBackBuffer()
{
    transitionStandardBlend();
    ZPOpenGLManager::sharedManager()->bindFrameBuffer("Front");
}

void ZPScreenManager::renderTransitionFB()
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    gl->flushSpriteBatch();
    // The image is premultiplied, so its colour is taken with factor 1. A pixel of colour 0.5 and
    // alpha 0.5 under a quad alpha of 0.5 adds 0.25 and leaves 0.75 of what is behind.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl->setClippingFor(zcore::Rect::ZERO);
    glDisable(GL_SCISSOR_TEST);
    gl->setFullScreenViewport();
    transitionCamera->applyOpenGLTransformation();
    gl->useShader("Basic");
    gl->bindFrameBufferTexture(ZPScreenManagerConstants::FrameBufferName, "BasicColor");
    // Premultiplied white: the quad's alpha scales the whole image.
    for (ZPSpriteVertex& vertex : quadVertices)
        vertex.r = vertex.g = vertex.b = vertex.a;
    gl->unbindVertexData();
    gl->bindVertexArrayWithData(quadVertices.data());
    gl->noteDraw(quadVertices.data(), sizeof(ZPSpriteVertex) * quadVertices.size());
    if (!gl->skipsScreenDraws())
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, quadIndices.data());
    transitionStandardBlend();
}

void ZPScreenManager::renderScreenWithSlide(ZPScreen* screen)
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    gl->flushSpriteBatch();
    gl->setClippingFor(zcore::Rect::ZERO);
    glDisable(GL_SCISSOR_TEST);
    gl->viewportOffsetX = slideOffset.x;
    gl->viewportOffsetY = slideOffset.y;
    gl->setFullScreenViewport();
    screen->render();
    // Before the offset is reset, or sprites still in the batch would be drawn unshifted.
    gl->flushSpriteBatch();
    gl->viewportOffsetX = 0.0f;
    gl->viewportOffsetY = 0.0f;
    gl->setFullScreenViewport();
}
