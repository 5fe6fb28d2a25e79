/*
 * Draws an item into off-screen frame buffers and returns a map from channel postfix to buffer
 * name, which the caller reads and then releases. Each entry point makes a stage, builds the
 * item's node tree, aims the camera at it and runs one pass per channel. Channels that need their
 * own alpha are drawn as two passes into scratch buffers and merged. The passes share the GL state
 * of the current thread (bound buffer, viewport, blend mode), so their order matters, and
 * resetToDefaultRenderStateWithNodeController has to come last.
 */
#include "Skinning/ZPPreviewImageGenerator.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "Foundation/Core/Mat4.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPThreading.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSpriteManager.h"
#include "Rendering/ZPTextureFile.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"

namespace preview_generator_detail {

// Loops, sounds, scripts and new clusters would never end or would act outside the picture.
const std::unordered_set<std::string>& ignoredActionClasses()
{
    static const std::unordered_set<std::string> classes{"ActionLoop", "ActionPlaySound", "ActionLua",
                                                         "ActionAddCluster"};
    return classes;
}

// The sprite vertex layout of the batch: texture (2 floats), position (3 floats), colour
// (4 bytes), rotation (1 float): 28 bytes.
struct MergeVertex {
    float u, v;
    float x, y, z;
    uint8_t color[4];
    float rotation;
};
// 8 bytes of texture, 12 of position, 4 of colour and 4 of rotation leave no padding. The merge
// quad is handed over without a stride, so a changed struct has to fail here and not show up as a
// garbled draw.
static_assert(sizeof(MergeVertex) == 28, "the sprite vertex is 28 bytes");

// Triangle strip over the whole target; the colour bytes are those of the float 1.0.
const MergeVertex kMergeQuad[4] = {
    {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, {0x00, 0x00, 0x80, 0x3F}, 0.0f},
    {1.0f, 0.0f, 1.0f, -1.0f, 0.0f, {0x00, 0x00, 0x80, 0x3F}, 0.0f},
    {0.0f, 1.0f, -1.0f, 1.0f, 0.0f, {0x00, 0x00, 0x80, 0x3F}, 0.0f},
    {0.0f, 0.0f, -1.0f, -1.0f, 0.0f, {0x00, 0x00, 0x80, 0x3F}, 0.0f},
};

void standardBlend()
{
    // Alpha has its own factors so that coverage adds up: 0.5 drawn over 0.5 gives 0.5 + 0.5 * 0.5
    // = 0.75. With the colour factors used for alpha as well it would stay at 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void setViewport(const zcore::Rect& rect)
{
    glViewport(static_cast<GLint>(rect.origin.x), static_cast<GLint>(rect.origin.y),
               static_cast<GLsizei>(rect.size.width), static_cast<GLsizei>(rect.size.height));
}

void retainAndBind(const std::string& name, const ZPPreviewImageGenerator::Framing& framing)
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    // Each retain needs a matching release. Scratch buffers are released by the function that
    // asked for them; buffers named in the returned channels belong to the caller.
    gl->retainFrameBuffer(name, framing.width, framing.height, false);
    gl->bindFrameBuffer(name);
}

// The controller and camera of one preview, steps shared by every entry point.
struct Stage {
    // An empty controller means that makeStage failed; the entry points test only this member and
    // then return no channels.
    std::shared_ptr<ZPNodeController> controller;
    std::shared_ptr<ZPOpenGLTransformation> transform;
};

Stage makeStage(const char* entryPoint)
{
    Stage stage{ZPNodeController::createNodeController(), std::make_shared<ZPOpenGLTransformation>()};
    if (!stage.controller || !stage.transform) {
        ZPAlertMessage(std::string("ZPPreviewImageGenerator ") + entryPoint +
                       ": Invalid node controller and/or transform.");
        return {};
    }
    stage.controller->setUsedForPreviews(true);
    // The passes are written for the standard blend; whatever the thread drew last (a sprite's
    // own blend mode, a pass with blending off) must not decide the picture: under a
    // premultiplied blend the coverage pass fills every sprite's whole rectangle.
    ZPOpenGLManager::sharedManager()->flushSpriteBatch();
    // Set only after the flush above, so that sprites still waiting in the batch are drawn with
    // the state they were queued under.
    glEnable(GL_BLEND);
    standardBlend();
    return stage;
}

// Ignored actions, the tree, and its start-up actions run to their end.
void buildTree(const Stage& stage, const std::shared_ptr<ZPItem>& item, bool applySkin)
{
    std::shared_ptr<ZPActionController> actions = stage.controller->getActionController();
    // Set before the item generates its nodes, so the list is already in force when the item
    // brings actions of its own.
    if (actions)
        actions->setActionClassesToIgnore(ignoredActionClasses());
    // The item may be null: the fixed-PPM path is reached before the caller's check for a missing
    // item, and the tree then simply stays empty.
    if (item)
        item->generateInNodeController(stage.controller, nullptr, applySkin, "");
    if (actions)
        actions->runAndForceEndAction(nlohmann::json{{"ActionType", "Pause"}},
                                      std::weak_ptr<NodeBase>(stage.controller->getRootNode()), {}, 0.0f, false);
}

// Camera on the tree's bounds with a 5 % margin at the picture's aspect.
void frameTree(const Stage& stage, zcore::Size size)
{
    // A size of 200 x 100 gives 2; a zero height gives 0 instead of a division by zero.
    const float aspect = size.height > 0.0f ? size.width / size.height : 0.0f;
    // Needs the finished tree, since the bounds come from its nodes; call it after buildTree.
    stage.transform->goToRect(stage.controller->getBoundingRectForRootTree(), 0.05f, aspect);
}

// Colour and coverage passes into two scratch buffers, merged into name + key.
void mergedChannel(const std::string& result, const std::string& colorBuffer, const std::string& alphaBuffer,
                   const ZPPreviewImageGenerator::Framing& framing, bool centred)
{
    // The merge has to write the whole buffer, borders included, so the viewport is widened first.
    // With a centred picture the smaller viewport is put back afterwards, because the next pass
    // draws sprites again.
    setViewport(zcore::Rect(0.0f, 0.0f, static_cast<float>(framing.width), static_cast<float>(framing.height)));
    retainAndBind(result, framing);
    ZPPreviewImageGenerator::mergeColorFrameBuffer(colorBuffer, alphaBuffer);
    if (centred)
        setViewport(framing.viewport);
}

// The fixed-size and fixed-PPM previews after the camera is set: colour, then normal.
ZPPreviewChannels colourAndNormal(const Stage& stage, const std::string& name,
                                  const ZPPreviewImageGenerator::Framing& framing, bool centred)
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    ZPPreviewChannels channels;
    retainAndBind(name + "-StraightColor", framing);
    ZPPreviewImageGenerator::renderStraightColorForNodeController(stage.controller);
    retainAndBind(name + "-Shine", framing);
    ZPPreviewImageGenerator::renderShineForNodeController(stage.controller);
    // The key becomes part of the file or texture name at delivery, while the value is the frame
    // buffer to read and release.
    channels["-Color"] = name + "-Color";
    mergedChannel(name + "-Color", name + "-StraightColor", name + "-Shine", framing, centred);
    // The merge has already copied both scratch buffers into the result, so they can go before the
    // normal pass starts.
    gl->releaseFrameBuffer(name + "-Shine");
    gl->releaseFrameBuffer(name + "-StraightColor");
    channels["-Normal"] = name + "-Normal";
    // Normals are drawn straight into their final buffer: this pass blends colour and alpha
    // together and needs no merge.
    retainAndBind(name + "-Normal", framing);
    ZPPreviewImageGenerator::renderNormalChannelForNodeController(stage.controller);
    // Comes after the last pass, because it switches the sprites away from the pass shaders.
    ZPPreviewImageGenerator::resetToDefaultRenderStateWithNodeController(stage.controller);
    return channels;
}

}  // namespace preview_generator_detail

using namespace preview_generator_detail;

ZPPreviewImageGenerator::Framing ZPPreviewImageGenerator::framingForSize(zcore::Size size)
{
    Framing framing;
    const int w = static_cast<int>(size.width);
    const int h = static_cast<int>(size.height);
    // The buffer sides are powers of two and at least 2, so the buffer is usually larger than the
    // picture asked for.
    framing.width = std::max(2, ZPMath::lowestPowerOfTwoGreaterThan(w));
    framing.height = std::max(2, ZPMath::lowestPowerOfTwoGreaterThan(h));
    // Centres the picture in the buffer, cutting the offset to whole pixels. A width of 301 in a
    // 512 buffer starts at (512 - 301) * 0.5 = 105.5, cut to 105, which leaves 106 pixels on the
    // far side.
    framing.viewport = zcore::Rect(static_cast<float>(static_cast<int>((framing.width - size.width) * 0.5f)),
                                   static_cast<float>(static_cast<int>((framing.height - size.height) * 0.5f)),
                                   static_cast<float>(w), static_cast<float>(h));
    return framing;
}

// Keeps the density fixed by widening the camera instead of shrinking the viewport. Bounds 100
// wide at 3 pixels per unit need 300 pixels; in a 512 buffer the camera becomes 100 * 512 / 300 =
// 170.67 wide, and 512 / 170.67 is 3 again. The item then covers exactly pw by ph pixels in the
// middle of the buffer.
ZPPreviewImageGenerator::Framing ZPPreviewImageGenerator::framingForPPM(zcore::Rect bounds, float ppm,
                                                                        zcore::Rect* camera)
{
    // A tree thinner than a pixel still gets one: the camera rectangle divides by it.
    const int pw = std::max(1, static_cast<int>(bounds.size.width * ppm));
    const int ph = std::max(1, static_cast<int>(bounds.size.height * ppm));
    Framing framing;
    framing.width = std::max(2, ZPMath::lowestPowerOfTwoGreaterThan(pw));
    framing.height = std::max(2, ZPMath::lowestPowerOfTwoGreaterThan(ph));
    framing.viewport = zcore::Rect(0.0f, 0.0f, static_cast<float>(framing.width), static_cast<float>(framing.height));
    // The camera is optional; a null pointer asks for the framing alone.
    if (camera)
        *camera = expandRect(bounds, static_cast<float>(framing.width) / static_cast<float>(pw),
                             static_cast<float>(framing.height) / static_cast<float>(ph));
    return framing;
}

ZPPreviewChannels ZPPreviewImageGenerator::generateFixedSizePreviewForItem(std::shared_ptr<ZPItem> item,
                                                                          std::string name, zcore::Size size)
{
    Stage stage = makeStage("generateFixedSizePreviewForItem");
    if (!stage.controller)
        return {};
    stage.transform->setViewportSize(size);
    // The packages choose their resolution by the density at which the item fills the view.
    const ZPRow row = item->getBaseResourceInfo()->getPackage();
    // std::stof throws when the row holds no number. The exception leaves this function, and
    // renderAndDeliver turns it into a failed preview.
    const float widthInMM = std::stof(row["widthInMM"]);
    const float heightInMM = std::stof(row["heightInMM"]);
    stage.transform->transitionToRect(zcore::Rect(0.0f, 0.0f, widthInMM, heightInMM), 0.05f, 0.0f);
    // The camera is attached before the tree is built, so that the density set up above is there
    // when the packages are chosen.
    stage.controller->setTransform(stage.transform);
    buildTree(stage, item, true);
    // The millimetre rectangle served only to choose packages; the picture itself is framed on the
    // real bounds of the tree, which can differ from the nominal size.
    frameTree(stage, size);
    const Framing framing = framingForSize(size);
    setViewport(framing.viewport);
    return colourAndNormal(stage, name, framing, true);
}

ZPPreviewChannels ZPPreviewImageGenerator::generateFixedPPMPreviewForItem(std::shared_ptr<ZPItem> item,
                                                                         std::string name, float pixelsPerMillimeter)
{
    Stage stage = makeStage("generateFixedPPMPreviewForItem");
    if (!stage.controller)
        return {};
    // Fixes the density while the tree is built, in place of the rectangle the fixed-size path
    // uses. It is cleared again before the final camera is set.
    stage.transform->setPPMOverride(pixelsPerMillimeter);
    stage.controller->setTransform(stage.transform);
    buildTree(stage, item, true);
    stage.transform->setPPMOverride(0.0f);
    zcore::Rect camera;
    const Framing framing = framingForPPM(stage.controller->getBoundingRectForRootTree(), pixelsPerMillimeter, &camera);
    // Width and height were scaled by separate factors, so the rectangle need not have the
    // proportions of the item or of the buffer.
    stage.transform->goToDistortedRect(camera);
    setViewport(framing.viewport);
    // Not centred: the viewport already spans the whole buffer, so the merge has nothing to put
    // back.
    return colourAndNormal(stage, name, framing, false);
}

ZPPreviewChannels ZPPreviewImageGenerator::generateFixedSizePreviewWithAllChannelsForItem(std::shared_ptr<ZPItem> item,
                                                                                         std::string name,
                                                                                         zcore::Size size,
                                                                                         bool encodedOffset)
{
    Stage stage = makeStage("generateFixedSizePreviewWithAllChannelsForItem");
    if (!stage.controller)
        return {};
    stage.transform->setViewportSize(size);
    stage.controller->setTransform(stage.transform);
    // Builds the tree with applySkin false, unlike the other two entry points.
    buildTree(stage, item, false);
    frameTree(stage, size);
    const Framing framing = framingForSize(size);
    setViewport(framing.viewport);

    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    // One pair of scratch buffers serves every merged channel in turn. Each pass clears its target
    // first, so nothing carries over from the channel before.
    const std::string buffer1 = name + "-Buffer1";
    const std::string buffer2 = name + "-Buffer2";
    retainAndBind(buffer1, framing);
    retainAndBind(buffer2, framing);
    ZPPreviewChannels channels;
    for (const char* key : {"-Color", "-SkinInfo", "-Offset"}) {
        const std::string channel = key;
        if (channel == "-Offset" && encodedOffset) {
            // The code is complete in one pass; merging coverage into alpha would overwrite v.
            channels[channel] = name + channel;
            // Drawn directly into the result with the centred viewport still in place. The size
            // passed on is that of the whole buffer, not of the picture inside it.
            retainAndBind(name + channel, framing);
            renderEncodedOffsetForNodeController(
                stage.controller, zcore::Size(static_cast<float>(framing.width), static_cast<float>(framing.height)));
            continue;
        }
        // Has to be bound again on each turn, because the previous channel leaves its own result
        // buffer bound.
        gl->bindFrameBuffer(buffer1);
        if (channel == "-Color")
            renderStraightColorForNodeController(stage.controller);
        else if (channel == "-SkinInfo")
            renderSkinInfoRGBForNodeController(stage.controller, item);
        else
            renderOffsetRGBForNodeController(stage.controller);
        gl->bindFrameBuffer(buffer2);
        if (channel == "-Color")
            renderShineForNodeController(stage.controller);
        else if (channel == "-SkinInfo")
            renderSkinInfoAlphaForNodeController(stage.controller);
        else
            renderOffsetAlphaForNodeController(stage.controller);
        // Same postfix scheme as in colourAndNormal, so the deliveries can treat both kinds of
        // preview alike.
        channels[channel] = name + channel;
        mergedChannel(name + channel, buffer1, buffer2, framing, true);
        if (channel == "-Color")
            glFinish();
    }
    gl->releaseFrameBuffer(buffer1);
    gl->releaseFrameBuffer(buffer2);
    channels["-Normal"] = name + "-Normal";
    retainAndBind(name + "-Normal", framing);
    renderNormalChannelForNodeController(stage.controller);
    resetToDefaultRenderStateWithNodeController(stage.controller);
    return channels;
}

void ZPPreviewImageGenerator::renderStraightColorForNodeController(std::shared_ptr<ZPNodeController> controller)
{
    renderWithSpriteShader("ColorRender", std::move(controller));
}

// Its output is used as the alpha source when the colour channel is merged.
void ZPPreviewImageGenerator::renderShineForNodeController(std::shared_ptr<ZPNodeController> controller)
{
    renderWithSpriteShader("ShineRender", std::move(controller));
}

void ZPPreviewImageGenerator::renderSkinInfoRGBForNodeController(std::shared_ptr<ZPNodeController> controller,
                                                                 std::shared_ptr<ZPItem> item)
{
    // Checked here as well as in renderWithSpriteShader, since the draw hooks are set on the
    // controller before that call.
    if (!controller)
        return;
    const std::unordered_map<std::string, std::string> indices =
        item ? item->getItemPathToIndexMap() : std::unordered_map<std::string, std::string>();
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    gl->useShader("SkinInfoRGBRender");
    // Each node's sprites are drawn with its own item's index before the next node sets its
    // own; a node outside the map keeps the index set last.
    controller->setPreNodeDrawBlock([indices, gl](NodeBase& node) {
        auto found = indices.find(node.getItemPath());
        if (found != indices.end()) {
            // A uniform goes to the program in use, so the shader is selected again before the
            // index is set.
            gl->useShader("SkinInfoRGBRender");
            float index = 0.0f;
            try {
                // The map stores indices as text: "3" becomes 3.0, and text that is not a number
                // leaves 0 instead of ending the render.
                index = std::stof(found->second);
            } catch (const std::exception&) {
            }
            gl->setUniformFloat("guidIndex", index);
        }
        return true;
    });
    // Draws the batch after each node. Without it, sprites of several nodes would go out together
    // under whichever index was set last.
    controller->setPostNodeDrawBlock([](NodeBase&) { ZPSpriteManager::sharedManager()->executeDraw(); });
    renderWithSpriteShader("SkinInfoRGBRender", controller);
    // Neutral hooks replace the two above, because later passes use the same controller. Left in
    // place, the first hook would switch those passes back to the skin info shader.
    controller->setPreNodeDrawBlock([](NodeBase&) { return true; });
    controller->setPostNodeDrawBlock([](NodeBase&) {});
}

void ZPPreviewImageGenerator::renderSkinInfoAlphaForNodeController(std::shared_ptr<ZPNodeController> controller)
{
    renderWithSpriteShader("SkinInfoAlphaRender", std::move(controller));
}

void ZPPreviewImageGenerator::renderOffsetRGBForNodeController(std::shared_ptr<ZPNodeController> controller)
{
    renderWithSpriteShader("OffsetRGBRender", std::move(controller));
}

void ZPPreviewImageGenerator::renderOffsetAlphaForNodeController(std::shared_ptr<ZPNodeController> controller)
{
    renderWithSpriteShader("OffsetAlphaRender", std::move(controller));
}

void ZPPreviewImageGenerator::renderNormalChannelForNodeController(std::shared_ptr<ZPNodeController> controller)
{
    // Queued sprites belong to the previous blend mode and have to be drawn before it changes.
    ZPOpenGLManager::sharedManager()->flushSpriteBatch();
    // The normal program writes premultiplied normals.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    renderWithSpriteShader("NormalRender", std::move(controller));
    // The pass has already sent out its sprites when it returns, so restoring the blend here does
    // not affect them.
    standardBlend();
}

void ZPPreviewImageGenerator::renderColorChannelForNodeController(std::shared_ptr<ZPNodeController> controller)
{
    ZPOpenGLManager::sharedManager()->flushSpriteBatch();
    // Without blending, a sprite's pixels replace what lies beneath them, alpha included, instead
    // of mixing with it.
    glDisable(GL_BLEND);
    renderWithSpriteShader("ColorRender", std::move(controller));
    glEnable(GL_BLEND);
}

void ZPPreviewImageGenerator::renderOffsetChannelForNodeController(std::shared_ptr<ZPNodeController> controller)
{
    ZPOpenGLManager::sharedManager()->flushSpriteBatch();
    // Sets the blend itself instead of relying on what the previous pass left behind.
    glEnable(GL_BLEND);
    standardBlend();
    renderWithSpriteShader("OffsetRender", std::move(controller));
}

void ZPPreviewImageGenerator::useEncodedOffsetProgram(zcore::Size picture)
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    gl->useShader("OffsetEncodedRender");
    // Sides below 1 are raised to 1, so the program never receives a zero or negative size.
    gl->setUniformVec2("pictureSize", std::max(picture.width, 1.0f), std::max(picture.height, 1.0f));
}

void ZPPreviewImageGenerator::renderEncodedOffsetForNodeController(std::shared_ptr<ZPNodeController> controller,
                                                                   zcore::Size picture)
{
    ZPOpenGLManager::sharedManager()->flushSpriteBatch();
    // The size is set before the shared pass selects the same shader again; a GL program keeps its
    // uniform values while other programs are in use.
    useEncodedOffsetProgram(picture);
    // Blending would mix the codes of overlapping sprites into a value that belongs to neither, so
    // the sprite drawn last has to win outright.
    glDisable(GL_BLEND);
    renderWithSpriteShader("OffsetEncodedRender", std::move(controller));
    glEnable(GL_BLEND);
}

// The core of every sprite pass. The caller has to bind the target buffer and set the viewport and
// blend mode beforehand; this method switches the sprites to the shader, clears the target and
// draws the tree.
void ZPPreviewImageGenerator::renderWithSpriteShader(const std::string& shader,
                                                     std::shared_ptr<ZPNodeController> controller)
{
    if (!controller)
        return;
    switchSpritesToShader(shader, controller);
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    // Sprites left in the batch are drawn before the clear, so they cannot end up on top of the
    // new picture.
    gl->flushSpriteBatch();
    // Transparent black, so pixels that no sprite touches count as uncovered.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    gl->useShader(shader);
    if (std::shared_ptr<ZPOpenGLTransformation> transform = controller->getTransform())
        transform->applyOpenGLTransformation();
    controller->render();
    // Sends out the sprites still collected after the last node. Callers change the blend mode or
    // the bound buffer right after this method returns.
    ZPSpriteManager::sharedManager()->executeDraw();
}

void ZPPreviewImageGenerator::switchSpritesToShader(const std::string& shader,
                                                    std::shared_ptr<ZPNodeController> controller)
{
    if (!controller)
        return;
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    for (const std::string& id : controller->getAllSpriteResourceIDs()) {
        // Only groups with "SpriteMap" in their ID are switched. The reset uses the same test, so
        // it restores the same groups.
        if (id.find("SpriteMap") == std::string::npos)
            continue;
        gl->loadAdditionalTexturesForGroup(id, shader);
        gl->setPrimaryShaderForGroup(id, shader);
        if (shader == "SkinInfoRGBRender")
            if (std::shared_ptr<ZPTextureFile> zones = gl->getTextureForGroupResourceID(id, "SkinInfoMap"))
                zones->setAntialize(false);  // zone numbers must not blend into each other
    }
}

// Draws one quad that takes colour from the first buffer and alpha from the second. The target has
// to be bound and the viewport set beforehand, as mergedChannel does.
void ZPPreviewImageGenerator::mergeColorFrameBuffer(const std::string& colorFrameBuffer,
                                                    const std::string& alphaFrameBuffer)
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    gl->useShader("FBCombiner");
    // The quad's corners already lie at -1 and 1, so an identity projection fills the viewport.
    gl->setProjectionMatrix(zcore::Mat4::IDENTITY, zcore::Vec3(0.0f, 0.0f, -2.0f));
    gl->bindFrameBufferTexture(colorFrameBuffer, "ColorMap");
    gl->bindFrameBufferTexture(alphaFrameBuffer, "AlphaMap");
    gl->bindVertexArrayWithData(kMergeQuad);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBlendFunc(GL_ONE, GL_ZERO);
    // The merged pixel has to be stored as it is; blending would weight its colour by the alpha
    // just added.
    glDisable(GL_BLEND);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glEnable(GL_BLEND);
    // The sprite passes that follow count on the standard blend, so it is restored here.
    standardBlend();
}

void ZPPreviewImageGenerator::resetToDefaultRenderStateWithNodeController(std::shared_ptr<ZPNodeController> controller)
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    gl->flushSpriteBatch();
    standardBlend();
    // A null controller skips the sprites, but the GL state is still reset.
    if (controller)
        for (const std::string& id : controller->getAllSpriteResourceIDs()) {
            if (id.find("SpriteMap") == std::string::npos)
                continue;
            gl->setPrimaryShaderForGroup(id, "Standard");
            gl->clearUnneededTexturesForGroup(id);
        }
    // On the preview thread the last channel's buffer stays bound; only the main thread goes back
    // to "Front".
    if (ZPThreading::isMainThread())
        gl->bindFrameBuffer("Front");
    gl->setFullScreenViewport();
}

// Scales a rectangle about its centre, moving the origin back by half the growth. Origin 10 and
// width 100 at scale 1.28 grow by 28, giving origin -4 and width 128; a scale of 1 changes
// nothing.
zcore::Rect ZPPreviewImageGenerator::expandRect(zcore::Rect rect, float scaleX, float scaleY)
{
    const float growX = static_cast<float>((static_cast<double>(scaleX) - 1.0) * rect.size.width);
    const float growY = static_cast<float>((static_cast<double>(scaleY) - 1.0) * rect.size.height);
    return zcore::Rect(rect.origin.x - 0.5f * growX, rect.origin.y - 0.5f * growY, rect.size.width * scaleX,
                       rect.size.height * scaleY);
}
